#pragma once

#include <QString>

#include "texts/Texts.h"

class QWidget;

namespace veltrin::platform {

// Modal message box. Styles: 0 OK, 16 OK + critical icon, 64 OK +
// information icon, 4 Yes/No. Returns 1 for OK, 6 for Yes, 7 for No.
class MessageService {
public:
    virtual ~MessageService() = default;
    virtual int Show(const QString& text, texts::MessageStyle style) = 0;
};

// Screen-wide busy pointer.
class BusyPointer {
public:
    virtual ~BusyPointer() = default;
    virtual void Set() = 0;
    virtual void Restore() = 0;
};

// Shows the busy pointer for its lifetime, so every way out restores it.
class BusyGuard {
public:
    explicit BusyGuard(BusyPointer& p) : pointer_(p) { pointer_.Set(); }
    ~BusyGuard() { pointer_.Restore(); }
    BusyGuard(const BusyGuard&) = delete;
    BusyGuard& operator=(const BusyGuard&) = delete;

private:
    BusyPointer& pointer_;
};

// Processes all pending window events and returns.
class EventPump {
public:
    virtual ~EventPump() = default;
    virtual void Pump() = 0;
};

// Monotonic seconds, so an elapsed time never goes negative.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double Seconds() = 0;
};

enum class DialogMode { Open, Save };

// One file dialog object: it keeps its file name between uses.
// The filter is "description|patterns|description|patterns...", the
// patterns of one pair joined by ";".
struct FileDialogState {
    QString title;
    QString filter;
    QString fileName;
    QString initialDir;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // Shows the dialog. On OK stores the chosen path in d.fileName and returns
    // true; on cancel (or failure to show) leaves d.fileName as it was and
    // returns false.
    virtual bool Show(FileDialogState& d, DialogMode mode, QWidget* parent) = 0;
};

// Opens an address in the desktop's browser, with no shell in between.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual bool Open(const QString& url) = 0;
};

// The services a window needs; not owned.
struct Services {
    MessageService* messages = nullptr;
    BusyPointer* busy = nullptr;
    EventPump* pump = nullptr;
    Clock* clock = nullptr;
    FileDialogService* dialogs = nullptr;
    UrlOpener* urls = nullptr;
};

}  // namespace veltrin::platform
