// The exploring commands: history, zoom out, the wheel and a Julia set from a
// point, in views of doubles and in deep ones.
#include "ui/main/ExploreCommands.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <tuple>
#include <utility>

#include "engine/Location.h"
#include "engine/Mapping.h"
#include "platform/LocaleNumbers.h"
#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/JuliaConstant.h"

namespace veltrin::ui {

using platform::T;

namespace {
// One notch of a common mouse wheel.
constexpr int kWheelNotch = 120;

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
            const std::pair<double, double> back = ZoomedAxis(a, b, size / 2, size, f);
            if (SameBits(back.first, lo) && SameBits(back.second, hi)) {
                best = {a, b};
                bestSteps = steps;
            }
        }
    }
    return best;
}

// A view of doubles at the widest radius, 10, to within the rounding of
// its bounds: Zoom Out and the wheel go no wider.
bool AtWidest(const EngineState& s) { return !((s.yMax - s.yMin) / 2 < kWidestRadius * (1 - 1e-9)); }

// The view widened about (px, py) to the widest radius, for the step out
// that would pass it. Rounding may leave it wider: then its y bounds move
// towards the point by units in the last place until it is not.
View WidestAbout(View v, const EngineState& s, double px, double py) {
    const double g = 2.0 * kWidestRadius / (s.yMax - s.yMin);
    v.xMin = px + (s.xMin - px) * g;
    v.xMax = px + (s.xMax - px) * g;
    v.yMin = py + (s.yMin - py) * g;
    v.yMax = py + (s.yMax - py) * g;
    while (std::isfinite(v.yMin) && std::isfinite(v.yMax) && !WithinWidest(v.yMin, v.yMax)) {
        v.yMin = std::nextafter(v.yMin, py);
        v.yMax = std::nextafter(v.yMax, py);
    }
    return v;
}

bool Finite(const View& v) {
    return std::isfinite(v.xMin) && std::isfinite(v.xMax) && std::isfinite(v.yMin) && std::isfinite(v.yMax);
}
}  // namespace

ExploreCommands::ExploreCommands(WindowPort& window, EngineState& state, platform::Services services,
                                 QMenuBar* bar)
    : QObject(&window.Widget()), w_(window), s_(state), services_(services) {
    QMenu* view = bar->addMenu(T(texts::kMenuView));
    view->setObjectName(QStringLiteral("menuView"));
    // Alt+Left and Alt+Right by name: the standard Back and Forward add
    // Backspace on some desktops.
    back_ = AddCommand("viewBack", texts::kViewBack, QKeySequence(Qt::ALT | Qt::Key_Left));
    forward_ = AddCommand("viewForward", texts::kViewForward, QKeySequence(Qt::ALT | Qt::Key_Right));
    zoomOut_ = AddCommand("viewZoomOut", texts::kViewZoomOut, QKeySequence(QKeySequence::ZoomOut));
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
    // The flags are the engine state's, which anything may set: check again
    // before showing.
    connect(view, &QMenu::aboutToShow, this, &ExploreCommands::UpdateActions);

    w_.RenderSurface().SetExploreHandler(this);
    w_.Activity().AddListener(this);
    UpdateActions();
}

ExploreCommands::~ExploreCommands() {
    w_.Activity().RemoveListener(this);
    w_.RenderSurface().SetExploreHandler(nullptr);
}

QAction* ExploreCommands::AddCommand(const char* name, const char* caption, const QKeySequence& keys) {
    QWidget& window = w_.Widget();
    auto* a = new QAction(T(caption), &window);
    a->setObjectName(QString::fromUtf8(name));
    a->setShortcut(keys);
    // Active in the main window and over the picture.
    window.addAction(a);
    w_.RenderSurface().addAction(a);
    return a;
}

bool ExploreCommands::Refused() const { return w_.Activity().Busy(); }

void ExploreCommands::UpdateActions() {
    const bool idle = !Refused();
    const ViewRecord* current = history_.Current();
    back_->setEnabled(idle && history_.CanGoBack());
    forward_->setEnabled(idle && history_.CanGoForward());
    zoomOut_->setEnabled(idle && current);
    juliaHere_->setEnabled(idle && current && current->kind == FractalKind::MandelbrotSet);
}

void ExploreCommands::RenderStarting() { UpdateActions(); }

void ExploreCommands::RenderEnded(bool returned) {
    if (returned) {
        const ViewRecord v = Recorded();
        if (s_.animating) {
            lastFrame_ = v;
        } else {
            history_.Record(v);
        }
    }
    UpdateActions();
}

void ExploreCommands::AnimationStarting() {
    lastFrame_.reset();
    UpdateActions();
}

void ExploreCommands::AnimationEnded() {
    // The frames are one entry: the last one drawn.
    if (lastFrame_) history_.Record(*lastFrame_);
    lastFrame_.reset();
    UpdateActions();
}

void ExploreCommands::BusyChanged() { UpdateActions(); }

void ExploreCommands::RenderView() {
    w_.DrawView();
    s_.zoomReset = false;
}

ViewRecord ExploreCommands::Recorded() const {
    ViewRecord v = ViewRecord::Of(s_, w_.SelectedKind());
    const View now = w_.CurrentView();
    v.location = now.location;
    v.limit = now.limit;
    return v;
}

void ExploreCommands::ShowRecord(const ViewRecord& v) {
    w_.SelectKind(v.kind);
    if (v.kind == FractalKind::JuliaSet) {
        // The fields show the constant drawn, so Draw keeps it; a text that
        // already reads as it stays as the user typed it.
        const bool same = platform::ParseNumber(w_.CxText()) == v.cx && platform::ParseNumber(w_.CyText()) == v.cy;
        if (!same) {
            const QString cx = platform::ParseNumber(w_.CxText()) == v.cx ? w_.CxText() : platform::ExactNumberText(v.cx);
            const QString cy = platform::ParseNumber(w_.CyText()) == v.cy ? w_.CyText() : platform::ExactNumberText(v.cy);
            w_.SetConstantTexts(cx, cy);
        }
    }
    // A Mandelbrot record has no constant: the one in force stays.
    View shown = v;
    if (v.kind != FractalKind::JuliaSet) {
        shown.cx = s_.juliaCx;
        shown.cy = s_.juliaCy;
    }
    w_.SelectView(shown);
    RenderView();
}

void ExploreCommands::ShowLocation(const Location& next) {
    if (ReadRadius(next.radius).error == LocationError::kRadiusTooDeep) {
        services_.messages->Show(T(texts::kDeepestView), texts::MessageStyle::Information);
        return;
    }
    View v = w_.CurrentView();
    v.location = next;
    const Bounds b = DoubleBounds(next, s_.resWidth, s_.resHeight);
    v.xMin = b.xMin;
    v.xMax = b.xMax;
    v.yMin = b.yMin;
    v.yMax = b.yMax;
    w_.SelectView(v);
    w_.AutoLimitForZoom();
    RenderView();
}

std::pair<int, int> ExploreCommands::PixelUnder(float x, float y) const {
    const RenderWindow& r = w_.RenderSurface();
    auto pixel = [](float at, int surface, int n) {
        const int i = static_cast<int>(std::floor(static_cast<double>(at) * n / std::max(surface, 1)));
        return std::clamp(i, 0, n - 1);
    };
    return {pixel(x, r.SurfaceWidth(), s_.resWidth), pixel(y, r.SurfaceHeight(), s_.resHeight)};
}

void ExploreCommands::Back() {
    if (Refused()) return;
    if (const auto v = history_.Back()) ShowRecord(*v);
}

void ExploreCommands::Forward() {
    if (Refused()) return;
    if (const auto v = history_.Forward()) ShowRecord(*v);
}

void ExploreCommands::ScaleAbout(double px, double py, double factor) {
    View next = View::Of(s_, w_.SelectedKind());
    if (factor > 1 && !WithinWidest(py + (s_.yMin - py) * factor, py + (s_.yMax - py) * factor)) {
        if (AtWidest(s_)) return;
        return ShowView(WidestAbout(next, s_, px, py));
    }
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
    w_.AutoLimitForZoom();
    RenderView();
}

void ExploreCommands::ZoomOut() {
    if (Refused() || !history_.Current()) return;
    // A deep view: the view before the zoom that made it, else the view
    // widened about its centre, up to a radius of 10.
    if (const View now = w_.CurrentView(); now.location) {
        if (const auto before = w_.TakeZoomedFrom()) {
            ShowRecord(*before);
        } else if (const auto wider = Widened(*now.location, w_.SelectedZoomFactor())) {
            ShowLocation(*wider);
        }
        return;
    }
    const double f = static_cast<double>(w_.SelectedZoomFactor());
    const RenderWindow& r = w_.RenderSurface();
    View next = View::Of(s_, w_.SelectedKind());
    std::tie(next.xMin, next.xMax) = WidenAxis(s_.xMin, s_.xMax, f, r.SurfaceWidth());
    std::tie(next.yMin, next.yMax) = WidenAxis(s_.yMin, s_.yMax, f, r.SurfaceHeight());
    if (!WithinWidest(next.yMin, next.yMax)) {
        if (AtWidest(s_)) return;
        next = WidestAbout(next, s_, s_.xMin + (s_.xMax - s_.xMin) / 2, s_.yMin + (s_.yMax - s_.yMin) / 2);
    }
    ShowView(next);
}

void ExploreCommands::RenderWheel(int delta, float x, float y) {
    if (Refused() || !history_.Current()) {
        wheel_ = 0;
        return;
    }
    wheel_ += delta;
    if (wheel_ > -kWheelNotch && wheel_ < kWheelNotch) return;  // a fine wheel: wait for a notch
    const bool in = wheel_ > 0;
    wheel_ = 0;
    if (const View now = w_.CurrentView(); now.location) {
        // The point of the pixel under the pointer stays there, exactly.
        const auto [col, row] = PixelUnder(x, y);
        if (const auto next = ScaledAbout(*now.location, s_.resWidth, s_.resHeight, col, row,
                                          w_.SelectedZoomFactor(), in))
            ShowLocation(*next);
        return;
    }
    // The point of the pixel under the pointer stays there.
    const RenderWindow& r = w_.RenderSurface();
    const double px = PointedPixelToPlane(s_.xMin, s_.xMax, x, r.SurfaceWidth());
    const double py = PointedPixelToPlane(s_.yMin, s_.yMax, y, r.SurfaceHeight());
    const double f = static_cast<double>(w_.SelectedZoomFactor());
    ScaleAbout(px, py, in ? 1 / f : f);
}

bool ExploreCommands::RenderPick(float x, float y) {
    const ViewRecord* current = history_.Current();
    if (Refused() || !current || current->kind != FractalKind::MandelbrotSet) return false;
    // The constant the pixel under the pointer was drawn with.
    if (const View now = w_.CurrentView(); now.location) {
        const auto [col, row] = PixelUnder(x, y);
        const auto [re, im] = PixelPoint(*now.location, s_.resWidth, s_.resHeight, col, row);
        JuliaFrom(NearestDouble(re), NearestDouble(im), platform::DeepText(re), platform::DeepText(im));
        return true;
    }
    const RenderWindow& r = w_.RenderSurface();
    JuliaFrom(PointedPixelToPlane(s_.xMin, s_.xMax, x, r.SurfaceWidth()),
              PointedPixelToPlane(s_.yMin, s_.yMax, y, r.SurfaceHeight()));
    return true;
}

void ExploreCommands::JuliaSetHere() {
    const ViewRecord* current = history_.Current();
    if (Refused() || !current || current->kind != FractalKind::MandelbrotSet) return;
    if (const View now = w_.CurrentView(); now.location) {
        const Location& l = *now.location;
        JuliaFrom(NearestDouble(l.re), NearestDouble(l.im), platform::DeepText(l.re), platform::DeepText(l.im));
        return;
    }
    JuliaFrom(s_.xMin + (s_.xMax - s_.xMin) / 2, s_.yMin + (s_.yMax - s_.yMin) / 2);
}

void ExploreCommands::JuliaFrom(double cx, double cy, const QString& cxText, const QString& cyText) {
    // The constants Draw accepts, with its messages.
    if (const char* fault = JuliaConstantFault(cx, cy)) {
        services_.messages->Show(T(fault), texts::MessageStyle::Critical);
        return;
    }
    w_.SetConstantTexts(cxText.isEmpty() ? platform::ExactNumberText(cx) : cxText,
                        cyText.isEmpty() ? platform::ExactNumberText(cy) : cyText);
    // The Julia set's own start-up view, which doubles resolve.
    View julia = w_.CurrentView();
    julia.kind = FractalKind::JuliaSet;
    julia.cx = cx;
    julia.cy = cy;
    julia.location.reset();
    ResetView(julia);
    w_.SelectView(julia);
    RenderView();
    // The view drawn is the Julia set's own: Draw keeps it without asking.
    s_.zoomReset = true;
}

}  // namespace veltrin::ui
