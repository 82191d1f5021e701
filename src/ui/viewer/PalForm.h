#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "engine/EngineState.h"
#include "platform/Services.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace veltrin {
class JascFile;
}

namespace veltrin::ui {

class PictureBox;
class LinkLabel;

// The viewer's controls. Each one's object name is its member name.
struct PalControls {
    QPushButton* btnOpen = nullptr;
    QPushButton* btnExit = nullptr;
    QListWidget* colorsList = nullptr;
    PictureBox* displayColors = nullptr;
    QLabel* lblPreview = nullptr;
    PictureBox* displayPreview = nullptr;
    PictureBox* displayChoosenColor = nullptr;
    QLabel* lblRed = nullptr;
    QLabel* lblGreen = nullptr;
    QLabel* lblBlue = nullptr;
    QLineEdit* rValue = nullptr;
    QLineEdit* gValue = nullptr;
    QLineEdit* bValue = nullptr;
    QGroupBox* frmABout = nullptr;
    QLabel* lblCopyright = nullptr;
    LinkLabel* lblEmail = nullptr;
};

// The palette viewer: lists, paints and inspects the 256 colours of a
// palette file, without touching the engine's palettes (it shares only the
// two BMP header records).
class PalForm : public QWidget {
    Q_OBJECT
public:
    PalForm(EngineState& state, platform::Services services, QWidget* parent = nullptr);
    ~PalForm() override;

    PalControls ui;

    // The stripe under the pointer, and whether MakeBMP256 refused its file.
    std::int16_t hoverIndex = 0;
    std::int16_t bitmapRejected = 0;

    // Commands and handlers of the window.
    void Open();
    void MakeBMP256(const QString& paletteFile);
    void MakeJASC(JascFile& file);  // reads from the open file; the caller closes it
    // The pointer over displayColors, in twips.
    void DisplayColorsMouseMove(double xTwips, double yTwips);
    void DisplayColorsClick();
    void ShowSelectedColor();
    void OpenHomePage();

    platform::FileDialogState& Dialog() { return dialog_; }

    // Colour k as a stripe of displayColors: twips y0 + 20k to y0 + 20k + 19.
    // A pixel row belongs to the stripe that holds its centre, so the colour
    // under the pointer is the stripe a click selects.
    void PaintStripe(int k, int y0Twips, std::uint32_t packed);

private:
    void CreateControls();
    void ConnectHandlers();
    void ClearDisplays();
    void EnableDisplays();
    void Message(const QString& text, texts::MessageStyle style);

    EngineState& state_;
    platform::Services services_;
    platform::FileDialogState dialog_;
    // The busy pointer of a running Open; released before any message.
    std::optional<platform::BusyGuard> busy_;
};

}  // namespace veltrin::ui
