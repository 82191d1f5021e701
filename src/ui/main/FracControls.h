/*
 * Gathers pointers to the main window's controls in one plain struct, filled while the menus and
 * tabs are built and used by the handlers afterwards. It owns nothing: the controls belong to
 * their Qt parents, and a pointer is null until the code that builds its part of the window has
 * run.
 */
#pragma once

// Declarations are enough here, since the struct holds pointers only; code that uses a control
// includes its Qt header.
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

// The main window's controls. Their object names are the names the program
// has always known them by (tests, screen readers and the end-to-end checks
// find them so); the members say what they are.
struct FracControls {
    QLabel* titleLabel = nullptr;
    QTabWidget* tabs = nullptr;
    // "Fractal" tab
    QGroupBox* kindFrame = nullptr;
    QRadioButton* mandelbrotOption = nullptr;
    QRadioButton* juliaOption = nullptr;
    QGroupBox* resolutionFrame = nullptr;
    QComboBox* resolutionList = nullptr;
    QGroupBox* colorsFrame = nullptr;
    // The colour mode options are created and read through the pointers to members in
    // kModeOptions, so renaming or retyping one means changing that table too.
    QRadioButton* blackWhiteOption = nullptr;
    QRadioButton* banded16Option = nullptr;
    QRadioButton* folded16Option = nullptr;
    QRadioButton* colors256Option = nullptr;
    QRadioButton* trueColorsOption = nullptr;
    QRadioButton* smoothOption = nullptr;
    QLabel* densityLabel = nullptr;
    QLineEdit* densityField = nullptr;  // Smooth Colors' density
    QPushButton* choosePaletteButton = nullptr;
    QGroupBox* zoomFrame = nullptr;
    QRadioButton* zoom2Option = nullptr;
    QRadioButton* zoom4Option = nullptr;
    QRadioButton* zoom8Option = nullptr;
    QGroupBox* juliaFrame = nullptr;
    QLabel* cxLabel = nullptr;
    // Editable lists: the constant is the text shown, not a selected item.
    QComboBox* cxField = nullptr;
    QLabel* cyLabel = nullptr;
    QComboBox* cyField = nullptr;
    QGroupBox* maxIterFrame = nullptr;
    QLineEdit* maxIterField = nullptr;
    QPushButton* drawButton = nullptr;
    QPushButton* stopButton = nullptr;
    // The render host keeps to this panel, so it has to exist before the host is made.
    ProgressPanel* renderProgress = nullptr;
    // "Animation" tab
    QGroupBox* framesFrame = nullptr;
    QLineEdit* framesField = nullptr;
    QGroupBox* stepFrame = nullptr;
    QLineEdit* stepField = nullptr;
    QGroupBox* outputFrame = nullptr;
    QLineEdit* outputField = nullptr;
    QGroupBox* miscFrame = nullptr;
    // Created disabled, together with the speed field and their frame.
    QCheckBox* loopCheck = nullptr;
    QLabel* speedLabel = nullptr;
    QLineEdit* speedField = nullptr;
    QPushButton* animateButton = nullptr;
    ProgressPanel* animationProgress = nullptr;
    QLabel* noticeLabel = nullptr;
    // "About" tab
    QLabel* aboutText = nullptr;
    QLabel* webLink = nullptr;
    QLabel* mandelbrotPicture = nullptr;
    QLabel* juliaPicture = nullptr;
    QGroupBox* statusFrame = nullptr;
    // Menu
    QAction* exitAction = nullptr;
    QAction* savePictureAction = nullptr;
    QAction* paletteViewerAction = nullptr;
};

}  // namespace veltrin::ui
