/*
 * Turns the numbers typed on a page into a view for the window to draw, and turns the drawn view
 * back into numbers to show, save or copy. Go checks the fields, builds the view and hands it over
 * through SelectView and DrawView; when the render ends, RenderEnded leads to ShowCurrent, which
 * refills the fields from the window's view. Opening or pasting a location just fills the fields,
 * so nothing is drawn until Go. Two members link these steps: typed_ keeps the user's own digits
 * for as long as their view is shown, and autoShown_ tells a limit written by the code from one
 * the user typed.
 */
#include "ui/main/LocationCommands.h"

#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <new>
#include <thread>

#include "engine/AutoLimit.h"
#include "engine/Location.h"
#include "picture/LocationFile.h"
#include "platform/LocaleNumbers.h"
#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/JuliaConstant.h"

namespace veltrin::ui {

using platform::Named;
using platform::Place;
using platform::T;

LocationCommands::LocationCommands(WindowPort& window, EngineState& state, platform::Services services, QWidget* page)
    : w_(window), s_(state), services_(services) {
    dialog_.title = T(texts::kOpenLocationTitle);
    dialog_.filter = T(texts::kOpenLocationFilter);
    saveDialog_.title = T(texts::kSaveLocationTitle);
    saveDialog_.filter = T(texts::kSaveLocationFilter);
    saveDialog_.addEnding = true;

    // Placed as the other pages' controls are, relative to the tab control.
    double strip = 0;
    // The loop runs on to the top of the parent chain, so with nested tab widgets the outermost
    // one gives the height; with none it stays 0.
    for (QWidget* p = page; p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) strip = tabs->tabBar()->sizeHint().height();
    const QFont font = platform::ProgramFont();
    auto field = [&](const char* caption, const char* name, double top, double width) {
        auto* label = Named(new QLabel(T(caption), page), (std::string("lbl") + name).c_str(), T(caption));
        label->setFont(font);
        // The label spans 240 to 1560, exactly where its field begins.
        Place(label, 240, top + 15, 1320, 315, strip);
        auto* edit = Named(new QLineEdit(page), name, T(caption));
        edit->setFont(font);
        // Never cut what is pasted: a text too long is refused by Go instead.
        edit->setMaxLength(std::numeric_limits<int>::max());
        label->setBuddy(edit);
        Place(edit, 1560, top, width, 330, strip);
        return edit;
    };
    re_ = field(texts::kLblCentreRe, "CentreRe", 600, 4335);
    im_ = field(texts::kLblCentreIm, "CentreIm", 1080, 4335);
    radius_ = field(texts::kLblRadius, "Radius", 1560, 4335);
    iterations_ = field(texts::kLblIterations, "Iterations", 2040, 1800);
    auto_ = Named(new QCheckBox(T(texts::kChkAutoLimit), page), "chkAutoLimit", T(texts::kChkAutoLimit));
    auto_->setFont(font);
    auto_->setToolTip(T(texts::kAutoLimitTip));
    Place(auto_, 3480, 2055, 1020, 315, strip);
    exact_ = Named(new QCheckBox(T(texts::kChkExact), page), "chkExact", T(texts::kChkExact));
    exact_->setFont(font);
    Place(exact_, 4620, 2055, 1275, 315, strip);
    depth_ = Named(new QLabel(page), "lblZoomDepth", T(texts::kAccZoomDepth));
    depth_->setFont(font);
    Place(depth_, 240, 2580, 5655, 315, strip);
    auto button = [&](const char* caption, const char* name, double left, double top, double width) {
        auto* b = Named(new QPushButton(T(caption), page), name, T(caption));
        b->setFont(font);
        Place(b, left, top, width, 435, strip);
        return b;
    };
    go_ = button(texts::kBtnGo, "btnGo", 240, 3120, 1650);
    open_ = button(texts::kBtnOpenLocation, "btnOpenLocation", 2040, 3120, 2400);
    save_ = button(texts::kBtnSaveLocation, "btnSaveLocation", 240, 3660, 2400);
    copy_ = button(texts::kBtnCopyLocation, "btnCopyLocation", 2790, 3660, 2400);
    QWidget* const order[] = {re_, im_, radius_, iterations_, auto_, exact_, go_, open_, save_, copy_};
    // setTabOrder links two widgets at a time, so the order is built as a chain of neighbouring
    // pairs. A new control belongs in the array at the place where Tab should reach it.
    for (std::size_t i = 1; i < std::size(order); ++i) QWidget::setTabOrder(order[i - 1], order[i]);

    connect(go_, &QPushButton::clicked, this, &LocationCommands::Go);
    connect(open_, &QPushButton::clicked, this, &LocationCommands::OpenLocation);
    connect(save_, &QPushButton::clicked, this, &LocationCommands::SaveLocation);
    connect(copy_, &QPushButton::clicked, this, &LocationCommands::CopyLocation);
    // textEdited fires for the user's edits and not for setText, so the Fill that Pasted does
    // cannot call Pasted again.
    connect(re_, &QLineEdit::textEdited, this, &LocationCommands::Pasted);
    connect(exact_, &QCheckBox::toggled, this, [this](bool on) { w_.SetExactDeep(on); });
    // The port's floor doubles as the on/off state: no value means Auto is off.
    connect(auto_, &QCheckBox::toggled, this, [this](bool on) {
        if (!on) return w_.SetAutoLimitFloor(std::nullopt);
        // The floor is the number in the field now, or the usual one.
        const auto typed = ReadDeepLimit(iterations_->text().trimmed().toStdString());
        // A field that does not read as a limit gives the usual floor instead of an error; Go
        // reports the bad field later.
        w_.SetAutoLimitFloor(typed.value_or(kAutoLimitFloor));
        // Marks the present text as already accounted for, so AutoFloorOf returns this floor until
        // the user edits the field.
        autoShown_ = iterations_->text();
    });
    // click() does nothing on a disabled button, so Enter obeys the same busy rule as the mouse,
    // through BusyChanged.
    connect(re_, &QLineEdit::returnPressed, go_, &QPushButton::click);
    connect(im_, &QLineEdit::returnPressed, go_, &QPushButton::click);
    connect(radius_, &QLineEdit::returnPressed, go_, &QPushButton::click);
    connect(iterations_, &QLineEdit::returnPressed, go_, &QPushButton::click);
    // Registered after the controls exist, because the callbacks use them.
    w_.Activity().AddListener(this);
    ShowCurrent();
}

// The activity must outlive this object; FracWindow declares activity_ before locations_, so its
// members are destroyed in the order this needs.
LocationCommands::~LocationCommands() { w_.Activity().RemoveListener(this); }

// Animation frames are skipped, so the fields do not change with every frame.
void LocationCommands::RenderEnded(bool returned) {
    if (returned && !s_.animating) ShowCurrent();
}

bool LocationCommands::Refused() const {
    // As every command that draws; before anything was drawn nothing runs.
    const RenderActivity& a = w_.Activity();
    // previewing_ matters because PreviewLimit pumps events: without it a second Go or Open could
    // start from inside the first.
    return previewing_ || (a.Busy() && !a.NothingDrawnYet());
}

// Keeps the floor from creeping up with each automatic limit. Say the floor is 1000 and the
// previews find 8000: ShowCurrent writes 8000 into the field and into autoShown_, so the next Go
// still starts from 1000. If the user types 3000 instead, the texts differ and 3000 becomes the
// floor.
std::int32_t LocationCommands::AutoFloorOf(std::int32_t typed) const {
    const auto kept = w_.AutoLimitFloor();
    if (kept && iterations_->text() == autoShown_) return *kept;
    return typed;
}

// Finds the limit on a worker thread while this thread keeps pumping events, so the window stays
// responsive and Stop can be pressed. Returns no value when the previews were stopped, failed or
// found nothing; a failure has then already been told to the user.
std::optional<std::int32_t> LocationCommands::PreviewLimit(const View& v, int width, int height, std::int32_t floor) {
    std::atomic<bool> cancel{false};
    std::optional<AutoLimit> found;
    std::atomic<bool> done{false};
    const char* failure = nullptr;  // written by the worker before done
    // Read once here, on the window's thread, so toggling the box during the previews does not
    // affect them.
    const bool exact = w_.ExactDeep();
    // Commands that draw are refused meanwhile, and Stop (or closing the
    // window) ends the previews, as it ends a render.
    previewing_ = true;
    // Cleared before the first pump, since a flag left set from earlier would cancel the previews
    // at once.
    s_.renderStopped = false;
    w_.Activity().Changed();
    {
        platform::BusyGuard busy(*services_.busy);
        std::thread worker([&] {
            // Nothing thrown leaves this thread (it would end the program):
            // memory that runs out at a high limit is said, as a render says it.
            try {
                found = AutoLimitByPreview(v, width, height, floor, exact, &cancel);
            } catch (const std::bad_alloc&) {
                failure = texts::kDrawOutOfMemory;
            } catch (...) {
                failure = texts::kDrawFailed;
            }
            // Pairs with the acquire loads below: once done reads true, the worker's writes to
            // found and failure are visible.
            done.store(true, std::memory_order_release);
        });
        // A stop only asks the worker to end; the loop still waits until it has, because the
        // worker refers to locals of this function. The 5 ms sleep keeps the wait from spinning,
        // and the second look at done skips it when the work is over.
        while (!done.load(std::memory_order_acquire)) {
            services_.pump->Pump();
            if (s_.renderStopped) cancel.store(true);
            if (!done.load(std::memory_order_acquire)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        worker.join();
    }
    // Taken before the flag is set again two lines below, or each run would look stopped.
    const bool stopped = s_.renderStopped;
    previewing_ = false;
    s_.renderStopped = true;
    w_.Activity().Changed();
    // Tested before the stop, so a failure is reported even if the user had also pressed Stop.
    if (failure) {
        services_.messages->Show(T(failure), texts::MessageStyle::Critical);
        return std::nullopt;
    }
    if (stopped || !found) return std::nullopt;
    // This is a notice, not a refusal: the limit is still returned and drawn with.
    if (found->noneEscaped) services_.messages->Show(T(texts::kAutoNoneEscaped), texts::MessageStyle::Information);
    return found->limit;
}

// Save and Copy stay enabled, as they read the current view and draw nothing.
void LocationCommands::BusyChanged() {
    const bool idle = !Refused();
    go_->setEnabled(idle);
    open_->setEnabled(idle);
}

void LocationCommands::ShowCurrent() {
    const View v = w_.CurrentView();
    const auto [width, height] = std::array<int, 2>{s_.resWidth, s_.resHeight};
    // Nothing drawn yet, or a view of doubles that is no view: the fields
    // keep what they hold.
    if (width < 2 || height < 2) return;
    // Testing the differences catches NaN and infinite bounds, and also finite ones whose width
    // overflows. A view with a location skips the test, because its bounds as doubles may
    // coincide.
    if (!v.location && !(std::isfinite(v.xMax - v.xMin) && std::isfinite(v.yMax - v.yMin) && v.xMin < v.xMax &&
                         v.yMin < v.yMax))
        return;
    if (ShowsTyped(v)) {
        for (auto [edit, text] : {std::pair{re_, &typed_->re}, std::pair{im_, &typed_->im}, std::pair{radius_, &typed_->radius}}) {
            edit->setText(*text);
            edit->setCursorPosition(0);
        }
        // The limit comes from the view and not from typed_, since an automatic limit may have
        // replaced the typed one.
        iterations_->setText(QString::number(v.limit));
        autoShown_ = iterations_->text();
        depth_->setText(T(texts::kZoomDepthPrefix) + QString::fromStdString(ZoomDepthText(typed_->location.radius)));
        return;
    }
    // Another view is on show, so the typed digits are dropped for good; coming back to their view
    // later shows numbers worked out from it.
    typed_.reset();
    const Location l = v.location ? *v.location : ShortestOf(v, width, height);
    Fill(l, v.limit);
    depth_->setText(T(texts::kZoomDepthPrefix) + QString::fromStdString(ZoomDepthText(l.radius)));
}

// Tells whether the window's view is the one Go last made from the fields. The resolution must
// match too, because the bounds are worked out from the location together with width and height.
bool LocationCommands::ShowsTyped(const View& v) const {
    if (!typed_ || typed_->width != s_.resWidth || typed_->height != s_.resHeight) return false;
    const Location& t = typed_->location;
    if (v.location) return v.location->re == t.re && v.location->im == t.im && v.location->radius == t.radius;
    // Drawn as doubles: the bounds Go put for it, to the bit.
    const Bounds b = DoubleBounds(t, typed_->width, typed_->height);
    // A copy of v with just the bounds replaced, so a difference in kind, limit or constant cannot
    // make the comparison fail.
    View made = v;
    made.xMin = b.xMin;
    made.xMax = b.xMax;
    made.yMin = b.yMin;
    made.yMax = b.yMax;
    return made.SameAs(v);
}

// Writes the fields without drawing. The limit also goes into autoShown_, so with Auto on it
// counts as shown and not typed, and Go keeps the floor already set.
void LocationCommands::Fill(const Location& l, std::int32_t limit) {
    // Shown from their first digit, where a centre differs from another.
    for (auto [edit, text] : {std::pair{re_, &l.re}, std::pair{im_, &l.im}, std::pair{radius_, &l.radius}}) {
        edit->setText(platform::DeepText(*text));
        edit->setCursorPosition(0);
    }
    iterations_->setText(QString::number(limit));
    autoShown_ = iterations_->text();
}

bool LocationCommands::Refuse(const char* field, const char* reason) {
    services_.messages->Show(T(field) + T(texts::kFieldSeparator) + T(reason), texts::MessageStyle::Critical);
    return false;
}

// Checks come first and changes after: a bad field, a missing palette or a bad Julia constant
// returns before the state or the view is touched.
void LocationCommands::Go() {
    if (Refused()) return;
    // The fields first, in their order; nothing changes until all are good.
    const DecimalText re = ReadCentre(platform::DottedText(re_->text()));
    if (re.error != LocationError::kNone) return (void)Refuse(texts::kLblCentreRe, picture::LocationErrorText(re.error));
    const DecimalText im = ReadCentre(platform::DottedText(im_->text()));
    if (im.error != LocationError::kNone) return (void)Refuse(texts::kLblCentreIm, picture::LocationErrorText(im.error));
    const DecimalText r = ReadRadius(platform::DottedText(radius_->text()));
    if (r.error != LocationError::kNone) return (void)Refuse(texts::kLblRadius, picture::LocationErrorText(r.error));
    const auto limit = ReadDeepLimit(iterations_->text().trimmed().toStdString());
    if (!limit) return (void)Refuse(texts::kLblIterations, texts::kLocLimitRange);

    // Then what render preparation checks of the Fractal tab: the
    // resolution, the palette of 256 Colors, and a Julia set's constant.
    const auto [width, height] = w_.ChosenResolution();
    if (w_.SelectedMode() == ColorMode::Colors256 && !w_.PaletteChosen()) {
        services_.messages->Show(T(texts::kChoosePalette), texts::MessageStyle::Information);
        return;
    }
    View v = w_.CurrentView();
    v.kind = w_.SelectedKind();
    Location l{re.text, im.text, r.text, 1, {}, {}};
    if (v.kind == FractalKind::JuliaSet) {
        const std::string cx = platform::DottedText(w_.CxText()), cy = platform::DottedText(w_.CyText());
        const bool cxOk = ReadCentre(cx).error == LocationError::kNone, cyOk = ReadCentre(cy).error == LocationError::kNone;
        if (!cxOk) {
            services_.messages->Show(T(texts::kCxNotNumber) + QLatin1Char('\r') + platform::DecimalHint(),
                                     texts::MessageStyle::Critical);
            return;
        }
        if (!cyOk) {
            services_.messages->Show(T(texts::kCyNotNumber) + QLatin1Char('\r') + platform::DecimalHint(),
                                     texts::MessageStyle::Critical);
            return;
        }
        // The range is tested on the nearest doubles, while the location below keeps the text,
        // with digits a double cannot hold.
        v.cx = NearestDouble(cx);
        v.cy = NearestDouble(cy);
        if (const char* fault = JuliaConstantFault(v.cx, v.cy)) {
            services_.messages->Show(T(fault), texts::MessageStyle::Critical);
            return;
        }
        l.cre = cx;
        l.cim = cy;
    } else {
        // The constant the window holds is the fields', drawn or not yet:
        // a picture of this view records it.
        const std::string cx = platform::DottedText(w_.CxText()), cy = platform::DottedText(w_.CyText());
        // Fields that do not read as numbers are no error here, as this kind is not drawn from the
        // constant; the view then keeps the one it had.
        if (ReadCentre(cx).error == LocationError::kNone && ReadCentre(cy).error == LocationError::kNone) {
            v.cx = NearestDouble(cx);
            v.cy = NearestDouble(cy);
        }
    }
    s_.resWidth = static_cast<std::int16_t>(width);
    s_.resHeight = static_cast<std::int16_t>(height);
    // The bounds are the location rounded to doubles. The view carries both, so a depth at which
    // the doubles no longer differ can still be drawn from the location.
    const Bounds b = DoubleBounds(l, width, height);
    v.xMin = b.xMin;
    v.xMax = b.xMax;
    v.yMin = b.yMin;
    v.yMax = b.yMax;
    v.limit = *limit;
    v.location = l;
    if (auto_->isChecked()) {
        // No picture to zoom from: previews of the view give the limit.
        const std::int32_t floor = AutoFloorOf(*limit);
        w_.SetAutoLimitFloor(floor);
        const auto found = PreviewLimit(v, width, height, floor);
        // Leaves before typed_ and SelectView, so after a stop or a failure the window keeps the
        // view it had.
        if (!found) return;
        v.limit = *found;
    }
    // Set before DrawView, because the end of that render reaches ShowCurrent, which compares the
    // drawn view with typed_. Without it the user's digits would be replaced by computed ones.
    typed_ = Typed{re_->text(), im_->text(), radius_->text(), l, width, height};
    w_.SelectView(v);
    // Not the start-up view: the next Draw asks before resetting it.
    s_.zoomReset = false;
    w_.DrawView();
}

void LocationCommands::OpenLocation() {
    if (Refused()) return;
    dialog_.initialDir = QString::fromStdString(s_.startDir);
    dialog_.fileName.clear();
    if (!services_.dialogs->Show(dialog_, platform::DialogMode::Open, &w_.Widget())) return;
    const QString name = dialog_.fileName;
    picture::KfrResult k;
    {
        // The guard covers just the read and is gone before a message can appear.
        platform::BusyGuard busy(*services_.busy);
        k = picture::ReadKfrFile(platform::LocalPath(name));
    }
    if (!k.location) {
        services_.messages->Show(platform::FileFault(texts::kCannotOpenLocation, name, QString::fromStdString(k.error)),
                                 texts::MessageStyle::Critical);
        return;
    }
    Fill(*k.location, k.limit);
    depth_->setText(T(texts::kZoomDepthPrefix) + QString::fromStdString(ZoomDepthText(k.location->radius)));
    // The location is taken as one of the Mandelbrot set, so the kind is switched to match; the
    // user still has to press Go.
    w_.SelectKind(FractalKind::MandelbrotSet);
}

// Gives the text that Save and Copy share, or no value once the user has been told why. It
// describes the drawn view, so edits not yet sent with Go are not in it.
std::optional<std::string> LocationCommands::LocationText() {
    const View v = w_.CurrentView();
    const int width = s_.resWidth, height = s_.resHeight;
    if (width < 2 || height < 2 ||
        (!v.location && !(std::isfinite(v.yMax - v.yMin) && std::isfinite(v.xMax - v.xMin) && v.xMin < v.xMax &&
                          v.yMin < v.yMax))) {
        services_.messages->Show(T(texts::kLocationDrawFirst), texts::MessageStyle::Information);
        return std::nullopt;
    }
    // The numbers as typed while their view is drawn, else as the view keeps them.
    const Location l = ShowsTyped(v) ? typed_->location : v.location ? *v.location : LocationOf(v, width, height);
    const picture::KfrText k = picture::KfrOf(l, v.kind, v.limit, width, height);
    if (!k.error.empty()) {
        services_.messages->Show(QString::fromStdString(k.error), texts::MessageStyle::Critical);
        return std::nullopt;
    }
    return k.text;
}

void LocationCommands::SaveLocation() {
    // Made before the dialog opens, so no file name is asked for when there is nothing to save.
    const auto text = LocationText();
    if (!text) return;
    saveDialog_.initialDir = QString::fromStdString(s_.startDir);
    saveDialog_.fileName.clear();
    // The dialog asks before an existing file is replaced.
    if (!services_.dialogs->Show(saveDialog_, platform::DialogMode::Save, &w_.Widget())) return;
    const QString name = saveDialog_.fileName;
    std::string error;
    bool saved = false;
    {
        platform::BusyGuard busy(*services_.busy);
        saved = picture::WriteKfrFile(platform::LocalPath(name), *text, error);
    }
    if (!saved)
        services_.messages->Show(platform::FileFault(texts::kCannotSaveLocation, name, QString::fromStdString(error)),
                                 texts::MessageStyle::Critical);
}

void LocationCommands::CopyLocation() {
    if (const auto text = LocationText()) QGuiApplication::clipboard()->setText(QString::fromStdString(*text));
}

// A line break marks a whole location pasted into the first field; ordinary typing has none and
// leaves at once. A text that reads as a location is spread over all four fields, and the fractal
// kind stays as selected.
void LocationCommands::Pasted(const QString& text) {
    if (!text.contains(QLatin1Char('\n'))) return;
    const picture::KfrResult k = picture::ReadKfr(text.toStdString());
    // Text that is not a location stays in the field, for Go to refuse.
    if (!k.location) return;
    Fill(*k.location, k.limit);
    depth_->setText(T(texts::kZoomDepthPrefix) + QString::fromStdString(ZoomDepthText(k.location->radius)));
}

}  // namespace veltrin::ui
