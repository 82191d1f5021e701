#pragma once

#include <QString>
#include <optional>

#include "engine/Coloring.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QWidget;

namespace veltrin::ui {

// What the Colouring tab says, as Draw reads it. The density itself is the
// colours frame's field; the tab says whether it is chosen automatically.
struct ColouringChoice {
    Transfer transfer = Transfer::Linear;
    bool autoDensity = false;
    bool distance = false;
    bool autoDepth = true;
    double depth = kMinDepth;
    double shade = kDefaultShade;
};

// The Colouring tab: Transfer, the density's Auto box, Distance, Depth (with
// its Auto box) and Shade. Numbers follow the user's locale.
class ColouringTab {
public:
    explicit ColouringTab(QWidget* page);

    // The choice, or the message naming the first bad field.
    struct Read {
        std::optional<ColouringChoice> choice;
        const char* error = nullptr;
    };
    Read Choice() const;
    // Shows a choice (Open Picture); the Auto boxes stay as they are unless
    // asked.
    void Show(const ColouringChoice& c);
    // Writes the depth Auto chose, leaving the box checked.
    void ShowDepth(double depth);
    bool AutoDensity() const;

private:
    QComboBox* transfer_ = nullptr;
    QCheckBox* autoDensity_ = nullptr;
    QCheckBox* distance_ = nullptr;
    QLineEdit* depth_ = nullptr;
    QCheckBox* autoDepth_ = nullptr;
    QLineEdit* shade_ = nullptr;
};

}  // namespace veltrin::ui
