#include <QApplication>
#include <QIcon>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/DiveCommand.h"
#include "engine/EngineState.h"
#include "ui/main/FracWindow.h"
#include "platform/QtServices.h"
#include "texts/Texts.h"

namespace {
// The icon of every window, from the sizes built into the program.
QIcon AppIcon() {
    QIcon icon;
    for (int n : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/icons/%1x%1/veltrin.png").arg(n), QSize(n, n));
    }
    return icon;
}
// While the application opens its display, Qt's messages are held back: a
// display or platform that cannot start ends the program with one line of
// ours and status 1, instead of Qt's abort; one that starts gets them all.
struct OpeningDisplay {
    bool opening = false;
    std::string failed;  // the line said if it cannot start
    QtMessageHandler previous = nullptr;
    struct Held {
        QtMsgType type;
        std::string category;
        QString text;
    };
    std::vector<Held> held;
} opening;

void OnQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (!opening.opening) return opening.previous(type, context, text);
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "%s: %s\n", veltrin::texts::kCliName, opening.failed.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }
    opening.held.push_back({type, context.category ? context.category : "", text});
}

void DisplayOpened() {
    opening.opening = false;
    for (const auto& h : opening.held) {
        const QMessageLogContext context(nullptr, 0, nullptr, h.category.c_str());
        opening.previous(h.type, context, h.text);
    }
    opening.held.clear();
}
}  // namespace

int main(int argc, char** argv) {
    // The command-line renderer runs with no display and no Qt at all.
    if (veltrin::app::IsDiveCommand(argc, argv)) return veltrin::app::RunDive(argc, argv);
    if (veltrin::app::IsCommandLine(argc, argv)) return veltrin::app::RunCommandLine(argc, argv);
    if (const int status = veltrin::app::CheckWindowArguments(argc, argv); status >= 0) return status;

    // A file size limit fails a save with its reason, as a full disk does,
    // instead of ending the program with the user's work.
    std::signal(SIGXFSZ, SIG_IGN);
    opening.failed = veltrin::app::DisplayFailedText(argc, argv);
    opening.opening = true;
    opening.previous = qInstallMessageHandler(OnQtMessage);
    QApplication app(argc, argv);
    DisplayOpened();
    QApplication::setApplicationName(QString::fromUtf8(veltrin::texts::kAppTitle));
    QApplication::setDesktopFileName(QStringLiteral("veltrin"));
    QApplication::setWindowIcon(AppIcon());

    // The one engine state of the process.
    veltrin::EngineState state{};
    veltrin::platform::QtServices services;
    veltrin::ui::FracWindow window(state, services.services());
    window.show();
    return QApplication::exec();
}
