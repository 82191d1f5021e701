#pragma once

#include <QWidget>

#include "EngineState.h"
#include "Services.h"

namespace veltrin::ui {

// The palette viewer: lists, paints and inspects the 256 colours of a
// palette file, without touching the engine's palettes.
class PalForm : public QWidget {
    Q_OBJECT
public:
    PalForm(EngineState& state, platform::Services services, QWidget* parent = nullptr);

private:
    EngineState& state_;
    platform::Services services_;
};

}  // namespace veltrin::ui
