#include <QApplication>

#include "EngineState.h"
#include "FracWindow.h"
#include "QtServices.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Veltrin"));
    QApplication::setDesktopFileName(QStringLiteral("veltrin"));

    // The one engine state of the process.
    veltrin::EngineState state{};
    veltrin::platform::QtServices services;
    veltrin::ui::FracWindow window(state, services.services());
    window.show();
    return QApplication::exec();
}
