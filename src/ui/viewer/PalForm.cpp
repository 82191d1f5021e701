#include "PalForm.h"

#include "Texts.h"

namespace veltrin::ui {

PalForm::PalForm(EngineState& state, platform::Services services, QWidget* parent)
    : QWidget(parent), state_(state), services_(services) {
    setObjectName(QStringLiteral("PalForm"));
    setWindowTitle(QString::fromUtf8(texts::kViewerCaption));
}

}  // namespace veltrin::ui
