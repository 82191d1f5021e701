#pragma once

#include <QApplication>
#include <QString>
#include <deque>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/Services.h"
#include "texts/Texts.h"

namespace veltrin::test {

// Records every message with its style; answers Yes/No questions from a
// script (Yes when the script is empty).
class FakeMessages : public platform::MessageService {
public:
    std::vector<std::pair<QString, texts::MessageStyle>> shown;
    std::deque<int> answers;
    std::function<void(const QString&, texts::MessageStyle)> onShow;

    int Show(const QString& text, texts::MessageStyle style) override {
        shown.emplace_back(text, style);
        if (onShow) onShow(text, style);
        if (style == texts::MessageStyle::YesNo) {
            if (answers.empty()) return texts::kResultYes;
            const int a = answers.front();
            answers.pop_front();
            return a;
        }
        return texts::kResultOk;
    }
    QStringList Texts() const {
        QStringList l;
        for (const auto& m : shown) l << m.first;
        return l;
    }
};

class FakeBusy : public platform::BusyPointer {
public:
    int depth = 0;
    int sets = 0;
    void Set() override {
        ++depth;
        ++sets;
    }
    void Restore() override { --depth; }
};

// Processes pending Qt events, then runs the test's hook.
class FakePump : public platform::EventPump {
public:
    int pumps = 0;
    std::function<void(int)> onPump;
    void Pump() override {
        ++pumps;
        QApplication::processEvents();
        if (onPump) onPump(pumps);
    }
};

// Advances by a fixed step at every reading.
class FakeClock : public platform::Clock {
public:
    double now = 100.0;
    double step = 0.0;
    double Seconds() override {
        const double t = now;
        now += step;
        return t;
    }
};

// Answers file dialogs from a script: a path, or nullopt for Cancel.
class FakeDialogs : public platform::FileDialogService {
public:
    struct Seen {
        platform::FileDialogState state;  // as the command set it up
        platform::DialogMode mode;
    };
    std::vector<Seen> seen;
    std::deque<std::optional<QString>> answers;

    bool Show(platform::FileDialogState& d, platform::DialogMode mode, QWidget*) override {
        seen.push_back({d, mode});
        if (answers.empty()) return false;
        auto a = answers.front();
        answers.pop_front();
        if (!a) return false;
        d.fileName = *a;
        return true;
    }
};

class FakeUrls : public platform::UrlOpener {
public:
    QStringList opened;
    bool Open(const QString& url) override {
        opened << url;
        return true;
    }
};

struct FakeServices {
    FakeMessages messages;
    FakeBusy busy;
    FakePump pump;
    FakeClock clock;
    FakeDialogs dialogs;
    FakeUrls urls;
    platform::Services services() {
        return {&messages, &busy, &pump, &clock, &dialogs, &urls};
    }
};

}  // namespace veltrin::test
