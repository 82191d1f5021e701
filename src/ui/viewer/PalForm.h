#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/EngineState.h"
#include "platform/Services.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace veltrin {
struct PaletteFile;
}

namespace veltrin::ui {

class PictureBox;
class LinkLabel;

// The viewer's controls, named for what they are; the object names that tests
// and screen readers know them by are given where they are made.
struct PalControls {
    QPushButton* openButton = nullptr;
    QPushButton* exitButton = nullptr;
    QPushButton* saveAsButton = nullptr;  // enabled while colours are shown
    QListWidget* colorsList = nullptr;
    PictureBox* stripes = nullptr;  // the colours as stripes, 20 twips each
    QLabel* previewLabel = nullptr;
    PictureBox* previewSwatch = nullptr;  // the colour under the pointer
    PictureBox* chosenSwatch = nullptr;  // the colour selected in the list
    QLabel* redLabel = nullptr;
    QLabel* greenLabel = nullptr;
    QLabel* blueLabel = nullptr;
    QLineEdit* redField = nullptr;
    QLineEdit* greenField = nullptr;
    QLineEdit* blueField = nullptr;
    QGroupBox* aboutFrame = nullptr;
    QLabel* copyrightLabel = nullptr;
    LinkLabel* homePageLink = nullptr;  // opens the makers' web page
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

    // The stripe under the pointer, and whether the last BMP opened was refused.
    std::int16_t hoverIndex = 0;
    std::int16_t bitmapRejected = 0;

    // Commands and handlers of the window.
    void Open();
    // Writes the shown colours, as 256, in the format the dialog's filter or
    // the name's ending chooses.
    void SaveAs();
    // The pointer over the stripes, in twips, and a click on them.
    void PointerOverStripes(double xTwips, double yTwips);
    void StripesClicked();
    void ShowSelectedColor();
    void OpenHomePage();
    // Back to the state it opens in: nothing listed or shown, the
    // inspecting controls disabled.
    void Reset();

    platform::FileDialogState& Dialog() { return dialog_; }
    platform::FileDialogState& SaveDialog() { return saveDialog_; }

    // Colour k as a stripe: twips y0 + 20k to y0 + 20k + 19.
    // A pixel row belongs to the stripe that holds its centre, so the colour
    // under the pointer is the stripe a click selects.
    void PaintStripe(int k, int y0Twips, std::uint32_t packed);

private:
    void CreateControls();
    void ConnectHandlers();
    void ClearDisplays();
    void EnableDisplays(bool enabled = true);
    int Message(const QString& text, texts::MessageStyle style);
    // Lists and paints the colours of a loaded file; y0 is the stripes' top.
    void ShowColors(const PaletteFile& file, int y0Twips);

    EngineState& state_;
    platform::Services services_;
    platform::FileDialogState dialog_;
    platform::FileDialogState saveDialog_;
    // The colours listed, as painted (clamped to bytes), for Save As.
    std::vector<PalEntry> shown_;
    // The busy pointer of a running Open; released before any message.
    std::optional<platform::BusyGuard> busy_;
};

}  // namespace veltrin::ui
