#pragma once

#include <QElapsedTimer>
#include <QStringList>

#include "platform/Services.h"

namespace veltrin::platform {

class QtMessageService : public MessageService {
public:
    int Show(const QString& text, texts::MessageStyle style) override;
};

class QtBusyPointer : public BusyPointer {
public:
    void Set() override;
    void Restore() override;

private:
    int depth_ = 0;
};

class QtEventPump : public EventPump {
public:
    void Pump() override;
};

class QtClock : public Clock {
public:
    QtClock() { timer_.start(); }
    double Seconds() override { return static_cast<double>(timer_.nsecsElapsed()) * 1e-9; }

private:
    QElapsedTimer timer_;
};

class QtFileDialogService : public FileDialogService {
public:
    bool Show(FileDialogState& d, DialogMode mode, QWidget* parent) override;
};

class QtUrlOpener : public UrlOpener {
public:
    bool Open(const QString& url) override;
};

// "desc|pat;pat|desc|pat" -> Qt name filters "desc (pat pat)". The
// description is shown as written; the patterns decide what is listed.
QStringList QtNameFilters(const QString& filter);

// The real services, owned together.
class QtServices {
public:
    QtServices();
    // services_ points into the members: a copy would point into the original.
    QtServices(const QtServices&) = delete;
    QtServices& operator=(const QtServices&) = delete;
    Services services() { return services_; }

private:
    QtMessageService messages_;
    QtBusyPointer busy_;
    QtEventPump pump_;
    QtClock clock_;
    QtFileDialogService dialogs_;
    QtUrlOpener urls_;
    Services services_;
};

}  // namespace veltrin::platform
