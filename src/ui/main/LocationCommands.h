#pragma once

#include <QObject>
#include <QString>
#include <optional>
#include <string>

#include "engine/EngineState.h"
#include "platform/Services.h"
#include "ui/main/RenderActivity.h"
#include "ui/main/WindowPort.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace veltrin::ui {

// The Location tab: the view shown as its exact centre, radius and limit,
// kept up to date after every render; Go draws a typed or pasted location,
// Open Location… reads a .kfr file into the fields. The window is reached
// through its port.
class LocationCommands : public QObject, private RenderActivity::Listener {
public:
    // Builds the tab's controls on page.
    LocationCommands(WindowPort& window, EngineState& state, platform::Services services, QWidget* page);
    ~LocationCommands() override;

    void Go();
    void OpenLocation();
    // The view drawn as a .kfr file, or as its text on the clipboard.
    void SaveLocation();
    void CopyLocation();
    // Shows the view in force in the fields and the depth line.
    void ShowCurrent();

private:
    void RenderEnded(bool returned) override;
    void BusyChanged() override;
    bool Refuse(const char* field, const char* reason);
    bool Refused() const;
    // The floor of the automatic limit from Iterations' text: typed anew, or
    // the one kept while the field shows the limit used.
    std::int32_t AutoFloorOf(std::int32_t typed) const;
    // The automatic limit of v from previews, on a worker while events are
    // answered (Stop cancels it): nullopt when cancelled.
    std::optional<std::int32_t> PreviewLimit(const View& v, int width, int height, std::int32_t floor);
    void Fill(const Location& l, std::int32_t limit);
    // Whether the view drawn now is the one Go made of the fields' texts.
    bool ShowsTyped(const View& v) const;
    // The .kfr text of the view drawn, or nothing after a message saying why.
    std::optional<std::string> LocationText();
    // A location's text pasted into Centre Re fills all four fields.
    void Pasted(const QString& text);

    WindowPort& w_;
    EngineState& s_;
    platform::Services services_;
    platform::FileDialogState dialog_;
    QLineEdit* re_ = nullptr;
    QLineEdit* im_ = nullptr;
    QLineEdit* radius_ = nullptr;
    QLineEdit* iterations_ = nullptr;
    QCheckBox* exact_ = nullptr;
    QCheckBox* auto_ = nullptr;
    // Auto: the limit last shown in Iterations, so that a text the user
    // has not changed is not taken for a new floor.
    QString autoShown_;
    bool previewing_ = false;
    QPushButton* go_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* copy_ = nullptr;
    platform::FileDialogState saveDialog_;
    QLabel* depth_ = nullptr;
    // The texts Go read and the view it made of them: while that view is
    // drawn, the fields show the numbers as they were typed.
    struct Typed {
        QString re, im, radius;
        Location location;
        int width = 0, height = 0;
    };
    std::optional<Typed> typed_;
};

}  // namespace veltrin::ui
