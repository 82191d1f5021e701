#include <QApplication>
#include <QIcon>
#include <csignal>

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
}  // namespace

int main(int argc, char** argv) {
    // The command-line renderer runs with no display and no Qt at all.
    if (veltrin::app::IsDiveCommand(argc, argv)) return veltrin::app::RunDive(argc, argv);
    if (veltrin::app::IsCommandLine(argc, argv)) return veltrin::app::RunCommandLine(argc, argv);
    if (const int status = veltrin::app::CheckWindowArguments(argc, argv); status >= 0) return status;

    // A file size limit fails a save with its reason, as a full disk does,
    // instead of ending the program with the user's work.
    std::signal(SIGXFSZ, SIG_IGN);
    QApplication app(argc, argv);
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
