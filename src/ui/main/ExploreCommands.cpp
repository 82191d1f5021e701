// The exploring commands: history, zoom out, the wheel, a Julia set from a
// point and the precision warning.
#include "ui/main/ExploreCommands.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <tuple>
#include <utility>

#include "engine/Mapping.h"
#include "platform/LocaleNumbers.h"
#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/FracControls.h"
#include "ui/main/FracWindow.h"

namespace veltrin::ui {

using platform::T;

namespace {
// One notch of a common mouse wheel.
constexpr int kWheelNotch = 120;


bool SameBits(std::pair<double, double> a, std::pair<double, double> b) {
    return std::memcmp(&a.first, &b.first, sizeof(double)) == 0 &&
           std::memcmp(&a.second, &b.second, sizeof(double)) == 0;
}

// One axis widened f times about its centre. The width of the axis is exact
// and so is its product by the factor; what rounds is the centre, and the
// zoom that made the view rounded too, by up to f / 2 units in the last
// place once widened. So among the doubles that close to the result, the
// pair that a zoom about the centre maps back to this very axis is taken
// when there is one: Zoom Out then undoes such a zoom to the last bit.
std::pair<double, double> WidenAxis(double lo, double hi, double f, double size) {
    const double w = hi - lo;
    const double c = lo + w / 2;
    const std::pair<double, double> plain{c - w * f / 2, c + w * f / 2};
    const int reach = static_cast<int>(f / 2) + 1;
    std::pair<double, double> best = plain;
    int bestSteps = -1;
    double a = plain.first;
    for (int i = 0; i < reach; ++i) a = std::nextafter(a, -INFINITY);
    for (int i = -reach; i <= reach; ++i, a = std::nextafter(a, INFINITY)) {
        double b = plain.second;
        for (int j = 0; j < reach; ++j) b = std::nextafter(b, -INFINITY);
        for (int j = -reach; j <= reach; ++j, b = std::nextafter(b, INFINITY)) {
            const int steps = std::abs(i) + std::abs(j);
            if (bestSteps >= 0 && steps >= bestSteps) continue;
            if (SameBits(ZoomedAxis(a, b, size / 2, size, f), {lo, hi})) {
                best = {a, b};
                bestSteps = steps;
            }
        }
    }
    return best;
}

bool Finite(const View& v) {
    return std::isfinite(v.xMin) && std::isfinite(v.xMax) && std::isfinite(v.yMin) && std::isfinite(v.yMax);
}
}  // namespace

ExploreCommands::ExploreCommands(FracWindow& window, const FracControls& controls, EngineState& state,
                                 platform::Services services)
    : QObject(&window), w_(window), c_(controls), s_(state), services_(services) {

    QMenu* view = w_.menuBar()->addMenu(T(texts::kMenuView));
    view->setObjectName(QStringLiteral("menuView"));
    back_ = AddCommand("viewBack", texts::kViewBack, QKeySequence(Qt::ALT | Qt::Key_Left));
    forward_ = AddCommand("viewForward", texts::kViewForward, QKeySequence(Qt::ALT | Qt::Key_Right));
    zoomOut_ = AddCommand("viewZoomOut", texts::kViewZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus));
    juliaHere_ = AddCommand("viewJuliaHere", texts::kViewJuliaHere, QKeySequence());
    view->addAction(back_);
    view->addAction(forward_);
    view->addSeparator();
    view->addAction(zoomOut_);
    view->addAction(juliaHere_);
    connect(back_, &QAction::triggered, this, &ExploreCommands::Back);
    connect(forward_, &QAction::triggered, this, &ExploreCommands::Forward);
    connect(zoomOut_, &QAction::triggered, this, &ExploreCommands::ZoomOut);
    connect(juliaHere_, &QAction::triggered, this, &ExploreCommands::JuliaSetHere);
    // Stop and closing a window end a render's busy state before the render
    // reports its end: check again before showing.
    connect(view, &QMenu::aboutToShow, this, &ExploreCommands::UpdateActions);

    // Keys people expect, in both windows; none is a menu item of its own.
    auto key = [this](const char* name, const QKeySequence& keys, auto&& run) {
        QAction* a = AddCommand(name, "", keys);
        connect(a, &QAction::triggered, this, run);
    };
    key("keyStop", QKeySequence(Qt::Key_Escape), [this] { w_.Stop(); });
    key("keyDraw", QKeySequence(Qt::Key_F5), [this] { c_.drawButton->click(); });
    key("keySave", QKeySequence(Qt::CTRL | Qt::Key_S), [this] { w_.SavePicture(); });
    key("keyExit", QKeySequence(Qt::CTRL | Qt::Key_Q), [this] { w_.close(); });

    w_.Render()->SetExploreHandler(this);
    UpdateActions();
}

ExploreCommands::~ExploreCommands() { w_.Render()->SetExploreHandler(nullptr); }

QAction* ExploreCommands::AddCommand(const char* name, const char* caption, const QKeySequence& keys) {
    auto* a = new QAction(T(caption), &w_);
    a->setObjectName(QString::fromUtf8(name));
    a->setShortcut(keys);
    // Active in the main window and over the picture.
    w_.addAction(a);
    w_.Render()->addAction(a);
    return a;
}


bool ExploreCommands::Running() const { return depth_ > 0 || s_.animating; }

void ExploreCommands::UpdateActions() {
    const bool idle = !Running();
    const ViewRecord* current = history_.Current();
    back_->setEnabled(idle && history_.CanGoBack());
    forward_->setEnabled(idle && history_.CanGoForward());
    zoomOut_->setEnabled(idle && current);
    juliaHere_->setEnabled(idle && current && current->kind == FractalKind::MandelbrotSet);
}

void ExploreCommands::RenderStarting() {
    ++depth_;
    UpdateActions();
}

void ExploreCommands::RenderEnded(bool returned) {
    --depth_;
    if (!returned) {
        UpdateActions();
        return;
    }
    const ViewRecord v = ViewRecord::Of(s_, w_.SelectedKind());
    if (s_.animating) {
        lastFrame_ = v;
    } else {
        history_.Record(v);
        const bool beyond = BeyondPrecision(s_);
        const bool crossed = beyond && !beyondPrecision_;
        beyondPrecision_ = beyond;
        if (crossed) services_.messages->Show(T(texts::kPrecisionLimit), texts::MessageStyle::Information);
    }
    UpdateActions();
}

ExploreCommands::AnimationScope::AnimationScope(ExploreCommands& e) : e_(e) {
    ++e_.depth_;
    e_.lastFrame_.reset();
    e_.UpdateActions();
}

ExploreCommands::AnimationScope::~AnimationScope() {
    --e_.depth_;
    if (e_.lastFrame_) e_.history_.Record(*e_.lastFrame_);
    e_.lastFrame_.reset();
    e_.UpdateActions();
}

void ExploreCommands::RenderView() {
    RenderWindow* r = w_.Render();
    if (!r->isVisible()) r->show();
    r->ClearSurface();
    s_.renderStopped = false;
    w_.RunRender();
    s_.zoomReset = false;
}

void ExploreCommands::ShowRecord(const ViewRecord& v) {
    const bool julia = v.kind == FractalKind::JuliaSet;
    (julia ? c_.juliaOption : c_.mandelbrotOption)->setChecked(true);
    if (julia) {
        // The fields show the constant drawn, so Draw keeps it.
        auto* cx = c_.cxField;
        auto* cy = c_.cyField;
        if (platform::ParseNumber(cx->currentText()) != v.cx) cx->setEditText(platform::ExactNumberText(v.cx));
        if (platform::ParseNumber(cy->currentText()) != v.cy) cy->setEditText(platform::ExactNumberText(v.cy));
    }
    v.ApplyTo(s_);
    RenderView();
}

void ExploreCommands::Back() {
    if (Running()) return;
    if (const auto v = history_.Back()) ShowRecord(*v);
}

void ExploreCommands::Forward() {
    if (Running()) return;
    if (const auto v = history_.Forward()) ShowRecord(*v);
}

void ExploreCommands::ScaleAbout(double px, double py, double factor) {
    View next = View::Of(s_, w_.SelectedKind());
    if (factor >= 1) {
        next.xMin = px + (s_.xMin - px) * factor;
        next.xMax = px + (s_.xMax - px) * factor;
        next.yMin = py + (s_.yMin - py) * factor;
        next.yMax = py + (s_.yMax - py) * factor;
    } else {
        // Divided rather than multiplied by the inverse: a x2 zoom in then
        // out gives the same view back whenever the arithmetic allows.
        const double by = 1 / factor;
        next.xMin = px + (s_.xMin - px) / by;
        next.xMax = px + (s_.xMax - px) / by;
        next.yMin = py + (s_.yMin - py) / by;
        next.yMax = py + (s_.yMax - py) / by;
    }
    ShowView(next);
}

void ExploreCommands::ShowView(const View& next) {
    // A view widened past the largest double has no picture to show.
    if (!Finite(next)) return;
    s_.xMin = next.xMin;
    s_.xMax = next.xMax;
    s_.yMin = next.yMin;
    s_.yMax = next.yMax;
    RenderView();
}

void ExploreCommands::ZoomOut() {
    if (Running() || !history_.Current()) return;
    const double f = static_cast<double>(w_.SelectedZoomFactor());
    RenderWindow* r = w_.Render();
    View next = View::Of(s_, w_.SelectedKind());
    std::tie(next.xMin, next.xMax) = WidenAxis(s_.xMin, s_.xMax, f, r->SurfaceWidth());
    std::tie(next.yMin, next.yMax) = WidenAxis(s_.yMin, s_.yMax, f, r->SurfaceHeight());
    ShowView(next);
}

void ExploreCommands::RenderWheel(int delta, float x, float y) {
    if (Running() || !history_.Current()) {
        wheel_ = 0;
        return;
    }
    wheel_ += delta;
    if (wheel_ > -kWheelNotch && wheel_ < kWheelNotch) return;  // a fine wheel: wait for a notch
    const bool in = wheel_ > 0;
    wheel_ = 0;
    // The point of the pixel under the pointer stays there.
    RenderWindow* r = w_.Render();
    const double px = PointedPixelToPlane(s_.xMin, s_.xMax, x, r->SurfaceWidth());
    const double py = PointedPixelToPlane(s_.yMin, s_.yMax, y, r->SurfaceHeight());
    const double f = static_cast<double>(w_.SelectedZoomFactor());
    ScaleAbout(px, py, in ? 1 / f : f);
}

bool ExploreCommands::RenderPick(float x, float y) {
    const ViewRecord* current = history_.Current();
    if (Running() || !current || current->kind != FractalKind::MandelbrotSet) return false;
    // The constant the pixel under the pointer was drawn with.
    RenderWindow* r = w_.Render();
    JuliaFrom(PointedPixelToPlane(s_.xMin, s_.xMax, x, r->SurfaceWidth()),
              PointedPixelToPlane(s_.yMin, s_.yMax, y, r->SurfaceHeight()));
    return true;
}

void ExploreCommands::JuliaSetHere() {
    const ViewRecord* current = history_.Current();
    if (Running() || !current || current->kind != FractalKind::MandelbrotSet) return;
    JuliaFrom(s_.xMin + (s_.xMax - s_.xMin) / 2, s_.yMin + (s_.yMax - s_.yMin) / 2);
}

void ExploreCommands::JuliaFrom(double cx, double cy) {
    // The constants Draw accepts, with its messages.
    if (!(cx >= -2 && cx <= 2)) {
        services_.messages->Show(T(texts::kCxRange), texts::MessageStyle::Critical);
        return;
    }
    if (!(cy >= -2 && cy <= 2)) {
        services_.messages->Show(T(texts::kCyRange), texts::MessageStyle::Critical);
        return;
    }
    c_.cxField->setEditText(platform::ExactNumberText(cx));
    c_.cyField->setEditText(platform::ExactNumberText(cy));
    c_.juliaOption->setChecked(true);
    s_.juliaCx = cx;
    s_.juliaCy = cy;
    ResetJuliaView(s_);
    RenderView();
    // The view drawn is the Julia set's own: Draw keeps it without asking.
    s_.zoomReset = true;
}

}  // namespace veltrin::ui
