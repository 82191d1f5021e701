/*
 * Collects typed pointers to the main window's widgets and actions, and bundles a window with the
 * state and fake services it runs on. A test builds a MainWindowRig, passes its window to Ui and
 * then works the controls through the struct it gets back. The window keeps ownership of
 * everything found, so the pointers are good only as long as the rig lives. Each call of Ui
 * searches anew; a control that is missing, or is of another type than asked for, comes back as
 * null and not as an error.
 */
#pragma once

// The main window's controls as a screen reader finds them: by their object
// names. Tests reach the window through this, never through its members.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include "Fakes.h"
#include "ui/main/FracWindow.h"
#include "ui/main/ProgressPanel.h"

namespace veltrin::test {

// Each member has the name of the object it points to. A new control needs a member here and a
// line in Ui; without the second it stays null, and a test that uses it crashes instead of failing
// with a message.
struct MainControls {
    QLabel* Label2 = nullptr;
    QTabWidget* ssOnglets = nullptr;
    QGroupBox* frmFrac = nullptr;
    QRadioButton* OptMandel = nullptr;
    QRadioButton* OptJulia = nullptr;
    QGroupBox* frmRes = nullptr;
    QComboBox* Resolution = nullptr;
    // The odd spelling is also that of the object name searched for in Ui. Names are matched
    // letter for letter, so the string there can change only together with the window's.
    QGroupBox* frnCol = nullptr;
    QRadioButton* ColBW = nullptr;
    QRadioButton* Col16Ban = nullptr;
    QRadioButton* Col16Fol = nullptr;
    QRadioButton* Col256 = nullptr;
    QRadioButton* ColTrueOpt = nullptr;
    QPushButton* ChoosePal = nullptr;
    QGroupBox* frmZoom = nullptr;
    QRadioButton* Zoom2 = nullptr;
    QRadioButton* Zoom4 = nullptr;
    QRadioButton* Zoom8 = nullptr;
    QGroupBox* frmJulia = nullptr;
    QLabel* lblCx = nullptr;
    // The tests type into this box with setEditText, so the value is its current text and need not
    // be one of the listed entries.
    QComboBox* CxInput = nullptr;
    QLabel* lblCy = nullptr;
    QComboBox* CyInput = nullptr;
    QGroupBox* frmMaxiter = nullptr;
    QLineEdit* mxIter = nullptr;
    QPushButton* btnDraw = nullptr;
    QPushButton* btnStop = nullptr;
    ui::ProgressPanel* drawProgress = nullptr;
    QGroupBox* frmNbFrames = nullptr;
    QLineEdit* nbFrames = nullptr;
    QGroupBox* frmStep = nullptr;
    QLineEdit* inputStep = nullptr;
    QGroupBox* frmOutput = nullptr;
    QLineEdit* inputOut = nullptr;
    QGroupBox* frmMisc = nullptr;
    QCheckBox* chkLoop = nullptr;
    QLabel* animSpeedTxt = nullptr;
    QLineEdit* animSpeed = nullptr;
    QPushButton* btnAnimationGo = nullptr;
    ui::ProgressPanel* progressAnim = nullptr;
    QLabel* noticeTxt = nullptr;
    QLabel* txtABout = nullptr;
    QLabel* internet = nullptr;
    QLabel* aboutPic1 = nullptr;
    QLabel* aboutPic2 = nullptr;
    QGroupBox* frmStatus = nullptr;
    // Actions are not widgets, but they are QObjects in the window's tree, so the same search by
    // name reaches them.
    QAction* fileExit = nullptr;
    QAction* savPic = nullptr;
    QAction* menuPalView = nullptr;
};

// A main window on fake services, with an engine state of its own; tests
// take its parts with `auto& [s, f, w] = rig;`.
struct MainWindowRig {
    // The order of the members matters: the window is built from the state and the services, so
    // both must exist before it. Destruction runs the other way round, and the window goes while
    // what it was given is still there.
    EngineState s{};
    FakeServices f;
    // A window cannot be copied, and so neither can the rig. That is why tests bind its parts with
    // auto& and not with plain auto.
    ui::FracWindow w{s, f.services()};
};

// Takes a const window yet returns pointers through which the controls can be changed, as
// findChild is itself const. The struct is returned by value and holds nothing to free.
inline MainControls Ui(const ui::FracWindow& w) {
    MainControls c;
    // findChild looks through the whole tree below the window, not just its direct children, so
    // controls inside tab pages and group boxes are found without naming their parents.
    c.Label2 = w.findChild<QLabel*>(QStringLiteral("Label2"));
    c.ssOnglets = w.findChild<QTabWidget*>(QStringLiteral("ssOnglets"));
    c.frmFrac = w.findChild<QGroupBox*>(QStringLiteral("frmFrac"));
    c.OptMandel = w.findChild<QRadioButton*>(QStringLiteral("OptMandel"));
    c.OptJulia = w.findChild<QRadioButton*>(QStringLiteral("OptJulia"));
    c.frmRes = w.findChild<QGroupBox*>(QStringLiteral("frmRes"));
    c.Resolution = w.findChild<QComboBox*>(QStringLiteral("Resolution"));
    c.frnCol = w.findChild<QGroupBox*>(QStringLiteral("frnCol"));
    c.ColBW = w.findChild<QRadioButton*>(QStringLiteral("ColBW"));
    c.Col16Ban = w.findChild<QRadioButton*>(QStringLiteral("Col16Ban"));
    c.Col16Fol = w.findChild<QRadioButton*>(QStringLiteral("Col16Fol"));
    c.Col256 = w.findChild<QRadioButton*>(QStringLiteral("Col256"));
    c.ColTrueOpt = w.findChild<QRadioButton*>(QStringLiteral("ColTrueOpt"));
    c.ChoosePal = w.findChild<QPushButton*>(QStringLiteral("ChoosePal"));
    c.frmZoom = w.findChild<QGroupBox*>(QStringLiteral("frmZoom"));
    c.Zoom2 = w.findChild<QRadioButton*>(QStringLiteral("Zoom2"));
    c.Zoom4 = w.findChild<QRadioButton*>(QStringLiteral("Zoom4"));
    c.Zoom8 = w.findChild<QRadioButton*>(QStringLiteral("Zoom8"));
    c.frmJulia = w.findChild<QGroupBox*>(QStringLiteral("frmJulia"));
    c.lblCx = w.findChild<QLabel*>(QStringLiteral("lblCx"));
    c.CxInput = w.findChild<QComboBox*>(QStringLiteral("CxInput"));
    c.lblCy = w.findChild<QLabel*>(QStringLiteral("lblCy"));
    c.CyInput = w.findChild<QComboBox*>(QStringLiteral("CyInput"));
    c.frmMaxiter = w.findChild<QGroupBox*>(QStringLiteral("frmMaxiter"));
    c.mxIter = w.findChild<QLineEdit*>(QStringLiteral("mxIter"));
    c.btnDraw = w.findChild<QPushButton*>(QStringLiteral("btnDraw"));
    c.btnStop = w.findChild<QPushButton*>(QStringLiteral("btnStop"));
    // The type counts as well as the name: an object called drawProgress that is not a
    // ProgressPanel would be passed over and leave null.
    c.drawProgress = w.findChild<ui::ProgressPanel*>(QStringLiteral("drawProgress"));
    c.frmNbFrames = w.findChild<QGroupBox*>(QStringLiteral("frmNbFrames"));
    c.nbFrames = w.findChild<QLineEdit*>(QStringLiteral("nbFrames"));
    c.frmStep = w.findChild<QGroupBox*>(QStringLiteral("frmStep"));
    c.inputStep = w.findChild<QLineEdit*>(QStringLiteral("inputStep"));
    c.frmOutput = w.findChild<QGroupBox*>(QStringLiteral("frmOutput"));
    c.inputOut = w.findChild<QLineEdit*>(QStringLiteral("inputOut"));
    c.frmMisc = w.findChild<QGroupBox*>(QStringLiteral("frmMisc"));
    c.chkLoop = w.findChild<QCheckBox*>(QStringLiteral("chkLoop"));
    c.animSpeedTxt = w.findChild<QLabel*>(QStringLiteral("animSpeedTxt"));
    c.animSpeed = w.findChild<QLineEdit*>(QStringLiteral("animSpeed"));
    c.btnAnimationGo = w.findChild<QPushButton*>(QStringLiteral("btnAnimationGo"));
    c.progressAnim = w.findChild<ui::ProgressPanel*>(QStringLiteral("progressAnim"));
    c.noticeTxt = w.findChild<QLabel*>(QStringLiteral("noticeTxt"));
    c.txtABout = w.findChild<QLabel*>(QStringLiteral("txtABout"));
    c.internet = w.findChild<QLabel*>(QStringLiteral("internet"));
    c.aboutPic1 = w.findChild<QLabel*>(QStringLiteral("aboutPic1"));
    c.aboutPic2 = w.findChild<QLabel*>(QStringLiteral("aboutPic2"));
    c.frmStatus = w.findChild<QGroupBox*>(QStringLiteral("frmStatus"));
    c.fileExit = w.findChild<QAction*>(QStringLiteral("fileExit"));
    c.savPic = w.findChild<QAction*>(QStringLiteral("savPic"));
    c.menuPalView = w.findChild<QAction*>(QStringLiteral("menuPalView"));
    return c;
}

}  // namespace veltrin::test
