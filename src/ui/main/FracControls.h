#pragma once

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace veltrin::ui {

class ProgressPanel;

// The main window's controls. Each one's object name is its member name.
struct FracControls {
    QLabel* Label2 = nullptr;
    QTabWidget* ssOnglets = nullptr;
    // "Fractal" tab
    QGroupBox* frmFrac = nullptr;
    QRadioButton* OptMandel = nullptr;
    QRadioButton* OptJulia = nullptr;
    QGroupBox* frmRes = nullptr;
    QComboBox* Resolution = nullptr;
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
    QComboBox* CxInput = nullptr;
    QLabel* lblCy = nullptr;
    QComboBox* CyInput = nullptr;
    QGroupBox* frmMaxiter = nullptr;
    QLineEdit* mxIter = nullptr;
    QPushButton* btnDraw = nullptr;
    QPushButton* btnStop = nullptr;
    ProgressPanel* drawProgress = nullptr;
    // "Animation" tab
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
    ProgressPanel* progressAnim = nullptr;
    QLabel* noticeTxt = nullptr;
    // "About" tab
    QLabel* txtABout = nullptr;
    QLabel* internet = nullptr;
    QLabel* aboutPic1 = nullptr;
    QLabel* aboutPic2 = nullptr;
    QGroupBox* frmStatus = nullptr;
    // Menu
    QAction* fileExit = nullptr;
    QAction* savPic = nullptr;
    QAction* menuPalView = nullptr;
};

}  // namespace veltrin::ui
