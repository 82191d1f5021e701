#include "app/CommandLine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "engine/AutoLimit.h"
#include "engine/Location.h"
#include "palette/PaletteFile.h"
#include "picture/LocationFile.h"
#include "picture/PictureFile.h"
#include "picture/PictureParams.h"
#include "picture/PictureRenderer.h"
#include "picture/PixelShape.h"
#include "picture/PngParams.h"
#include "picture/StagedProgress.h"
#include "texts/DiveTexts.h"
#include "texts/Texts.h"
#include "video/Frame.h"
#include "video/Plan.h"
#include "video/WorkFolder.h"

namespace veltrin::app {

namespace {

using picture::PictureParams;

// The signals that end an export: closing the terminal, Ctrl+C, kill, a
// reader of the output gone, a timer, the user's own. Each stops the render
// at once; the partial file is removed and the program ends with 128 + the
// signal's number, as if the signal had ended it.
constexpr int kEndingSignals[] = {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2};

std::atomic<bool> gInterrupted{false};
std::atomic<int> gSignal{0};  // the first ending signal that came

extern "C" void OnEndingSignal(int sig) {
    int none = 0;
    gSignal.compare_exchange_strong(none, sig);
    gInterrupted.store(true);
}

// A signal ignored when the program started (nohup, a shell's background
// job) stays ignored.
void CatchEndingSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnEndingSignal;
    sigemptyset(&sa.sa_mask);
    for (const int sig : kEndingSignals) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

// After an ending signal: the line that says so, and its status. An
// animation keeps the frames it finished, and the line says so.
int EndedBySignal(bool framesKept = false) {
    std::fprintf(stderr, "%s: %s\n", texts::kCliName,
                 framesKept ? texts::kCliInterruptedFramesKept : texts::kCliInterrupted);
    return 128 + gSignal.load();
}

// Bad arguments: one line naming the argument and what is wrong with it.
struct BadArgument {
    std::string what;
};

[[noreturn]] void Bad(std::string_view arg, std::string_view why) {
    throw BadArgument{std::string(arg) + ": " + std::string(why)};
}

std::vector<std::string_view> SplitCommas(std::string_view s) {
    std::vector<std::string_view> out;
    std::size_t pos = 0;
    while (true) {
        const std::size_t c = s.find(',', pos);
        out.push_back(s.substr(pos, c == std::string_view::npos ? std::string_view::npos : c - pos));
        if (c == std::string_view::npos) return out;
        pos = c + 1;
    }
}

bool Numbers(std::string_view s, std::size_t n, double* out) {
    const auto parts = SplitCommas(s);
    if (parts.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = picture::ParseNumber(parts[i]);
        if (!v) return false;
        out[i] = *v;
    }
    return true;
}

// A refused palette on one line: the message boxes' texts break lines with
// '\r', which a terminal would take as a return to the line's start.
std::string Refusal(const PaletteResult& r) {
    std::string text = r.Message();
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ')) text.pop_back();
    if (!r.error.empty())
        text += ' ' + r.error;
    else if (!text.empty() && text.back() == ':')
        text.pop_back();
    std::replace(text.begin(), text.end(), '\r', ' ');
    return text;
}

std::optional<picture::Palette> LoadPalette(const std::string& path, std::string* why) {
    // Read and stored as the window's Choose Palette does: every format it
    // takes, told apart by content, then by name.
    Palette256 p{};
    BitmapFileHeader fh;
    BitmapInfoHeader ih;
    const PaletteResult loaded = LoadPaletteFile(p, fh, ih, path);
    if (!loaded.Ok()) {
        // Like --from, a file that cannot be read says only why.
        if (loaded.status == PaletteStatus::Unreadable)
            *why = loaded.error.empty() ? std::string(texts::kCliCannotRead) : loaded.error;
        else
            *why = Refusal(loaded);
        return std::nullopt;
    }
    return ColorsOf(p);
}

struct Job {
    PictureParams params;
    std::string path;
    picture::PictureFormat format = picture::PictureFormat::Png;
    long long frames = 0;
    std::optional<double> step;
    int threads = 0;
    bool quiet = false;
    // --save-location: the file, and the location as given.
    std::string locationPath;
    Location savedLocation;
    // --limit auto: the floor of the automatic limit.
    std::optional<std::int32_t> autoFloor;
};

// What the options said, before they are put together.
struct Parsed {
    Job job;
    bool viewGiven = false;    // --view
    bool fromGiven = false;    // --from
    bool stretch = false;      // --stretch: the view exactly as given
    std::optional<FractalKind> kindAsked;  // by --kind
    std::optional<ColorMode> modeAsked;    // by --mode
    bool paletteGiven = false;
    std::string densityArg;    // "--density N" as given
    std::string transferArg;   // "--transfer T" as given
    std::string shadingArg;    // "--depth D" or "--shade K" as given
    bool distanceAsked = false;  // --mode distance
    std::string constantArg;   // "--c cx,cy" as given
    std::string paletteArg;    // "--palette FILE" as given
    // The constant as written by --c, for deep views.
    std::string constantRe, constantIm;
    // --center and --radius as read, and their arguments.
    std::optional<std::pair<std::string, std::string>> center;
    std::optional<std::string> radius;
    std::string centerArg, radiusArg, viewArg;
    bool locationGiven = false;  // --location
    std::string saveLocationArg;  // "--save-location FILE" as given
    int fromWidth = 0, fromHeight = 0;  // the size the picture of --from was drawn at
    bool sizeGiven = false;
    // --dive-frame K --work DIR: frame K of a zoom dive's plan as a still.
    std::optional<long long> diveFrame;
    std::string diveFrameArg, work;
};

// One option: its name, whether a value follows it, and what it does. The
// argument as given ("--limit 0") names the option in its refusal.
struct Option {
    std::string_view name;
    bool takesValue;
    void (*apply)(Parsed& s, std::string_view value, const std::string& arg);
};

void Check(const std::string& arg, const std::string& why) {
    if (!why.empty()) Bad(arg, why);
}

constexpr Option kOptionTable[] = {
    {"--export", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         s.job.path = std::string(v);
         // A folder, whatever its name, is refused when written, in the
         // words every other folder gets.
         std::error_code ec;
         const auto f = std::filesystem::is_directory(s.job.path, ec) ? std::optional(picture::PictureFormat::Png)
                                                                      : picture::FormatOfPath(s.job.path);
         if (!f) Bad(arg, texts::kCliFileType);
         s.job.format = *f;
     }},
    {"--size", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto size = picture::ParseSize(v);
         if (!size) Bad(arg, texts::kBadSize);
         Check(arg, picture::CheckSize(size->first, size->second));
         s.job.params.width = size->first;
         s.job.params.height = size->second;
         s.sizeGiven = true;
     }},
    {"--dive-frame", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto n = picture::ParseInt(v);
         if (!n || *n < 0) Bad(arg, texts::kDiveBadFrame);
         s.diveFrame = *n;
         s.diveFrameArg = arg;
     }},
    {"--work", true, [](Parsed& s, std::string_view v, const std::string&) { s.work = std::string(v); }},
    {"--kind", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto k = picture::KindFromText(v);
         if (!k) Bad(arg, texts::kBadKind);
         s.job.params.kind = *k;
         s.kindAsked = *k;
     }},
    {"--view", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         double n[4] = {};
         if (!Numbers(v, 4, n)) Bad(arg, texts::kBadView);
         Check(arg, picture::CheckView(n[0], n[1], n[2], n[3]));
         PictureParams& p = s.job.params;
         p.location.reset();  // of a deep picture of --from
         s.viewArg = arg;
         p.xMin = n[0];
         p.xMax = n[1];
         p.yMin = n[2];
         p.yMax = n[3];
         s.viewGiven = true;
     }},
    {"--stretch", false, [](Parsed& s, std::string_view, const std::string&) { s.stretch = true; }},
    {"--c", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         double n[2] = {};
         if (!Numbers(v, 2, n)) {
             // A constant of more digits than a double holds, for deep views.
             const auto parts = SplitCommas(v);
             if (parts.size() != 2 || ReadCentre(parts[0]).error != LocationError::kNone ||
                 ReadCentre(parts[1]).error != LocationError::kNone)
                 Bad(arg, texts::kBadConstant);
             n[0] = NearestDouble(parts[0]);
             n[1] = NearestDouble(parts[1]);
         }
         Check(arg, picture::CheckConstant(n[0], n[1]));
         s.job.params.cx = n[0];
         s.job.params.cy = n[1];
         const auto parts = SplitCommas(v);
         s.constantRe = std::string(parts[0]);
         s.constantIm = std::string(parts[1]);
         s.constantArg = arg;
     }},
    {"--center", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto parts = SplitCommas(v);
         if (parts.size() != 2) Bad(arg, texts::kCliBadCenter);
         const DecimalText re = ReadCentre(parts[0]), im = ReadCentre(parts[1]);
         for (const DecimalText* t : {&re, &im})
             if (t->error != LocationError::kNone) Bad(arg, picture::LocationErrorText(t->error));
         s.center = {re.text, im.text};
         s.centerArg = arg;
     }},
    {"--radius", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const DecimalText r = ReadRadius(v);
         if (r.error != LocationError::kNone) Bad(arg, picture::LocationErrorText(r.error));
         s.radius = r.text;
         s.radiusArg = arg;
     }},
    {"--location", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const picture::KfrResult k = picture::ReadKfrFile(std::string(v));
         if (!k.location) Bad(arg, k.error);
         PictureParams& p = s.job.params;
         p.kind = FractalKind::MandelbrotSet;
         p.location = *k.location;
         p.limit = k.limit;
         s.locationGiven = true;
     }},
    {"--save-location", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         s.job.locationPath = std::string(v);
         s.saveLocationArg = arg;
     }},
    {"--approx", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         if (v != "exact" && v != "fast") Bad(arg, texts::kCliBadApprox);
         s.job.params.exact = v == "exact";
     }},
    {"--limit", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         // auto, or auto:N with N the floor.
         if (v == "auto") {
             s.job.autoFloor = kAutoLimitFloor;
             return;
         }
         const bool automatic = v.substr(0, 5) == "auto:";
         const auto n = picture::ParseInt(automatic ? v.substr(5) : v);
         if (!n) Bad(arg, texts::kBadLimit);
         Check(arg, picture::CheckLimit(*n));
         s.job.params.limit = *n;
         if (automatic) s.job.autoFloor = *n;
     }},
    {"--mode", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         // Distance shading is drawn over Smooth Colors' value.
         s.distanceAsked = v == "distance";
         const auto m = s.distanceAsked ? std::optional(ColorMode::SmoothColors) : picture::ModeFromText(v);
         if (!m) Bad(arg, texts::kCliBadMode);
         s.job.params.mode = *m;
         s.job.params.distance = s.distanceAsked;
         s.modeAsked = *m;
     }},
    {"--transfer", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto t = picture::TransferFromText(v);
         if (!t) Bad(arg, texts::kBadTransfer);
         s.job.params.transfer = *t;
         s.transferArg = arg;
     }},
    {"--depth", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         PictureParams& p = s.job.params;
         p.autoDepth = v == "auto";
         if (!p.autoDepth) {
             const auto n = picture::ParseNumber(v);
             if (!n) Bad(arg, texts::kBadDepth);
             Check(arg, picture::CheckDepth(*n));
             p.depth = *n;
         }
         s.shadingArg = arg;
     }},
    {"--shade", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto n = picture::ParseNumber(v);
         if (!n) Bad(arg, texts::kBadShade);
         Check(arg, picture::CheckShade(*n));
         s.job.params.shade = *n;
         s.shadingArg = arg;
     }},
    {"--samples", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto n = picture::ParseInt(v);
         if (!n) Bad(arg, texts::kBadSamples);
         Check(arg, picture::CheckSamples(*n));
         s.job.params.samples = *n;
     }},
    {"--palette", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         std::string why;
         const auto pal = LoadPalette(std::string(v), &why);
         if (!pal) Bad(arg, why);
         s.job.params.palette = *pal;
         s.paletteGiven = true;
         s.paletteArg = arg;
     }},
    {"--density", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         PictureParams& p = s.job.params;
         p.autoDensity = v == "auto";
         if (!p.autoDensity) {
             const auto n = picture::ParseNumber(v);
             if (!n) Bad(arg, texts::kBadDensity);
             Check(arg, picture::CheckDensity(*n));
             p.density = *n;
         }
         s.densityArg = arg;
     }},
    {"--from", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const picture::PngParamsResult r = picture::ReadPngParamsFile(std::string(v));
         if (!r.params) Bad(arg, r.error);
         // Every parameter from the picture, drawn at the picture's own
         // size unless --size says otherwise.
         s.job.params = *r.params;
         s.fromWidth = r.params->width;
         s.fromHeight = r.params->height;
         s.job.params.width = r.width;
         s.job.params.height = r.height;
         s.fromGiven = true;
     }},
    {"--frames", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto n = picture::ParseInt(v);
         if (!n || *n < 1 || *n > 9999999) Bad(arg, texts::kCliBadFrames);
         s.job.frames = *n;
     }},
    {"--step", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto n = picture::ParseNumber(v);
         if (!n) Bad(arg, texts::kCliBadStep);
         s.job.step = *n;
     }},
    {"--threads", true,
     [](Parsed& s, std::string_view v, const std::string& arg) {
         const auto n = picture::ParseInt(v);
         if (!n || *n < 1 || *n > 1024) Bad(arg, texts::kCliBadThreads);
         s.job.threads = *n;
     }},
    {"--quiet", false, [](Parsed& s, std::string_view, const std::string&) { s.job.quiet = true; }},
    // Answered before any other option is read.
    {"--help", false, [](Parsed&, std::string_view, const std::string&) {}},
    {"--version", false, [](Parsed&, std::string_view, const std::string&) {}},
};

const Option* FindOption(std::string_view name) {
    for (const Option& o : kOptionTable)
        if (o.name == name) return &o;
    return nullptr;
}

Job Parse(const std::vector<std::string_view>& args) {
    struct Given {
        const Option* option;
        std::string_view value;
        std::string arg;
    };
    std::vector<Given> given;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        const Option* o = FindOption(a);
        if (!o) Bad(a, texts::kCliUnknown);
        for (const Given& g : given)
            if (g.option == o) Bad(a, texts::kCliGiven);
        std::string_view v;
        if (o->takesValue) {
            if (i + 1 >= args.size()) Bad(a, texts::kCliNeedsValue);
            v = args[++i];
        }
        given.push_back({o, v, o->takesValue ? std::string(a) + ' ' + std::string(v) : std::string(a)});
    }
    // --from first, then --location, so that every option given with them
    // overrides them, whatever their order.
    auto rank = [](const Given& g) { return g.option->name == "--from" ? 0 : g.option->name == "--location" ? 1 : 2; };
    std::stable_sort(given.begin(), given.end(), [&](const Given& a, const Given& b) { return rank(a) < rank(b); });
    Parsed s;
    for (const Given& g : given) g.option->apply(s, g.value, g.arg);

    Job& job = s.job;
    PictureParams& p = job.params;
    if (job.path.empty() && job.locationPath.empty()) throw BadArgument{texts::kCliNeedsExport};
    if (job.frames > 0 && !job.step) Bad("--frames", texts::kCliFramesNeedStep);
    if (job.step && job.frames == 0) Bad("--step", texts::kCliStepNeedsFrames);
    if (job.frames > 0) {
        // Create Animation always draws the Julia set.
        if (s.kindAsked == FractalKind::MandelbrotSet) Bad("--kind mandelbrot", texts::kCliFramesJulia);
        p.kind = FractalKind::JuliaSet;
    }
    if (!s.work.empty() && !s.diveFrame) Bad("--work " + s.work, texts::kDiveWorkNeedsFrame);
    if (s.diveFrame) {
        if (s.work.empty()) Bad(s.diveFrameArg, texts::kDiveFrameNeedsWork);
        video::Outcome why;
        const std::optional<video::Plan> plan = video::ReadFolderPlan(s.work, why);
        if (!plan) Bad("--work " + s.work, why.message);
        if (*s.diveFrame >= plan->frame.frames)
            Bad(s.diveFrameArg, std::string(texts::kDiveFrameOutside) + " " + std::to_string(plan->frame.frames - 1));
        // The view of the frame, drawn as a still of its own: the plan's
        // target, the frame's radius, the target's limit and the dive's colouring.
        const video::StripPart& sp = plan->strip;
        Location l;
        l.re = sp.re;
        l.im = sp.im;
        l.radius = plan->frame.frameRadii[static_cast<std::size_t>(*s.diveFrame)];
        if (sp.julia) {
            l.cre = sp.cre;
            l.cim = sp.cim;
        }
        p.location = l;
        p.kind = sp.julia ? FractalKind::JuliaSet : FractalKind::MandelbrotSet;
        p.limit = sp.limit;
        p.exact = sp.exact;
        if (!s.sizeGiven) {
            p.width = sp.width;
            p.height = sp.height;
        }
        // The plan holds its automatic density and depth already resolved.
        const video::DiveColouring c = video::ColouringFromText(plan->frame.colouring);
        if (!s.modeAsked) {
            p.mode = c.mode;
            p.distance = c.style.distance;
        }
        if (s.densityArg.empty()) {
            p.density = c.style.density;
            p.autoDensity = false;
        }
        if (s.transferArg.empty()) p.transfer = c.style.transfer;
        if (s.shadingArg.empty() && c.style.distance) {
            p.depth = c.style.depth;
            p.autoDepth = false;
            p.shade = c.style.shade;
        }
        s.locationGiven = true;
    }
    // A palette is for 256 Colors: given alone it chooses that mode.
    if (s.paletteGiven) {
        if (!s.modeAsked) p.mode = ColorMode::Colors256;
        if (p.mode != ColorMode::Colors256) Bad(s.paletteArg, texts::kCliPaletteMode);
    }
    // Another mode than distance turns off the shading of a --from picture.
    if (s.modeAsked && !s.distanceAsked) p.distance = false;
    // A density or a transfer is for Smooth Colors, in the same way.
    for (const auto& [given, why] : {std::pair{&s.densityArg, texts::kCliDensityMode},
                                     std::pair{&s.transferArg, texts::kCliTransferMode}}) {
        if (given->empty()) continue;
        if (!s.modeAsked) p.mode = ColorMode::SmoothColors;
        if (!p.Smooth()) Bad(*given, why);
    }
    if (!s.shadingArg.empty() && !p.distance) Bad(s.shadingArg, texts::kCliShadingMode);
    // A deep view: --center and --radius, over what --from or --location gave.
    if (s.center || s.radius) {
        if (s.viewGiven) Bad(s.viewArg, texts::kCliViewOrCenter);
        if (!p.location && !s.center) Bad(s.radiusArg, texts::kCliRadiusNeedsCenter);
        if (!p.location && !s.radius) Bad(s.centerArg, texts::kCliCenterNeedsRadius);
        Location l = p.location.value_or(Location{});
        if (s.center) std::tie(l.re, l.im) = *s.center;
        if (s.radius) l.radius = *s.radius;
        p.location = l;
    }
    if (s.locationGiven && s.viewGiven) Bad(s.viewArg, texts::kCliViewOrCenter);
    // The Julia constant of a deep view is the text of --c, every digit.
    if (p.location && !s.constantArg.empty()) {
        p.location->cre = s.constantRe;
        p.location->cim = s.constantIm;
    }
    const bool viewChosen = s.viewGiven || s.fromGiven || p.location;
    // The start-up view of the kind, with the constant of the first frame.
    if (!viewChosen) ResetView(p);
    // Square pixels, or the pixels of the picture of --from, unless the view
    // is to be stretched over the picture exactly as given.
    // A location's pixels have their own shape: square unless --from said.
    if (!s.stretch && !p.location) {
        if (s.fromGiven && !s.viewGiven)
            picture::KeepPixelShape(p, s.fromWidth, s.fromHeight, p.width, p.height);
        else
            picture::SquarePixels(p, p.width, p.height);
    }
    if (p.mode == ColorMode::Colors256 && !p.palette) Bad("--mode 256", texts::kNeedPalette);
    // A picture keeps a palette only where its colours come from one.
    if (p.mode != ColorMode::Colors256) p.palette.reset();
    // And a density and transfer only in Smooth Colors (a --from picture's
    // other mode), a depth and shade only with distance shading.
    if (!p.Smooth()) {
        p.density = kDefaultDensity;
        p.autoDensity = false;
        p.transfer = Transfer::Linear;
    }
    if (!p.distance) {
        const PictureParams start;
        p.depth = start.depth;
        p.autoDepth = start.autoDepth;
        p.shade = start.shade;
    }
    // Each option was checked on its own, so what is left comes from them
    // together: the Julia set's start-up view is centred on the constant.
    if (const std::string why = picture::Validate(p); !why.empty()) {
        if (!viewChosen && !s.constantArg.empty() && why == texts::kBadView)
            Bad(s.constantArg, texts::kCliConstantNoView);
        // A good --view so narrow along one axis that widening it overflows.
        if (s.viewGiven && !s.stretch && why == texts::kBadView) Bad(s.viewArg, texts::kCliViewNotWidened);
        Bad(texts::kCliTogether, why);
    }
    // The location as given, before a view that doubles resolve loses it.
    if (!job.locationPath.empty()) {
        job.savedLocation = p.location ? *p.location : LocationOf(p, p.width, p.height);
        const picture::KfrText k = picture::KfrOf(job.savedLocation, p.kind, p.limit, p.width, p.height);
        if (!k.error.empty()) Bad(s.saveLocationArg, k.error);
    }
    // A location that doubles resolve is drawn as its double view, and a
    // double view finer than doubles resolve is drawn deep.
    static_cast<View&>(p) = Resolve(p, p.width, p.height);
    return job;
}

// A one-line bar on a terminal, redrawn at most ten times a second: the
// staged progress of the window and the export dialog, the rows done, and
// the time left once a stage has run two seconds.
class ProgressBar {
public:
    ProgressBar(bool on, long long rows) : on_(on), rows_(rows) { staged_.Start(); }
    void Show(long long done, const std::string& prefix) {
        if (!on_) return;
        const double now = Now();
        staged_.Report(DeepStage::Pixels, rows_ > 0 ? static_cast<double>(done) / static_cast<double>(rows_) : 1, now);
        if (done < rows_ && now - last_ < 0.1) return;
        Draw(prefix, std::to_string(done) + '/' + std::to_string(rows_) + ' ' + texts::kExportRows +
                         staged_.TimeLeftSuffix(now));
    }
    // A deep view's reference orbit or approximation table, before its rows.
    void Stage(DeepStage stage, double fraction, const std::string& prefix) {
        if (!on_ || stage == DeepStage::Pixels) return;
        const double now = Now();
        staged_.Report(stage, fraction, now);
        if (fraction < 1 && now - last_ < 0.1) return;
        Draw(prefix, staged_.Caption(now));
    }
    void End() {
        if (on_ && drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    static double Now() {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void Draw(const std::string& prefix, const std::string& text) {
        last_ = Now();
        constexpr int kWidth = 30;
        const int filled = std::clamp(static_cast<int>(kWidth * staged_.Fraction()), 0, kWidth);
        // Spaces after it clear what a longer line before it left.
        std::fprintf(stderr, "\r%s[%s%s] %s          ", prefix.c_str(), std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), text.c_str());
        std::fflush(stderr);
        drawn_ = true;
    }
    bool on_;
    long long rows_;
    picture::StagedProgress staged_;
    double last_ = -1;
    bool drawn_ = false;
};

int Run(const Job& job) {
    // A write beyond the file size limit fails with a reason instead of a signal.
    CatchEndingSignals();
    std::signal(SIGXFSZ, SIG_IGN);

    PictureParams p = job.params;
    // The automatic limit from previews of the view, before anything is written.
    if (job.autoFloor) {
        const auto a = AutoLimitByPreview(p, p.width, p.height, *job.autoFloor, p.exact, &gInterrupted, job.threads);
        if (!a) return EndedBySignal();
        p.limit = a->limit;
        if (a->noneEscaped) std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kCliAutoNoneEscaped);
    }
    // The location first: it is written in an instant, as --export writes,
    // replacing a file that is there.
    if (!job.locationPath.empty()) {
        std::string error;
        const std::string text =
            picture::KfrOf(job.savedLocation, p.kind, p.limit, p.width, p.height).text;
        if (!picture::WriteKfrFile(job.locationPath, text, error)) {
            std::fprintf(stderr, "%s: %s %s: %s\n", texts::kCliName, texts::kCliCannotWrite, job.locationPath.c_str(),
                         error.c_str());
            return 1;
        }
        if (job.path.empty()) return 0;
    }
    const long long frames = std::max<long long>(job.frames, 1);
    ProgressBar bar(!job.quiet && ::isatty(STDERR_FILENO), frames * job.params.height);
    const double cx0 = p.cx, cy0 = p.cy;
    for (long long i = 1; i <= frames; ++i) {
        // A signal between two frames ends the run before the next one.
        if (gInterrupted.load()) {
            bar.End();
            return EndedBySignal(i > 1);
        }
        std::string path = job.path;
        if (job.frames > 0) {
            path = picture::FrameName(job.path, i);
            // The constants of Create Animation: frame i is drawn with the
            // first constant moved i - 1 steps.
            p.cx = FrameConstant(cx0, *job.step, i - 1);
            p.cy = FrameConstant(cy0, *job.step, i - 1);
            if (p.location) p.location->cre = p.location->cim = std::string();  // the moving doubles
            if (const std::string why = picture::CheckConstant(p.cx, p.cy); !why.empty()) {
                bar.End();
                std::fprintf(stderr, "%s: --step: %s\n", texts::kCliName, why.c_str());
                return 2;
            }
        }
        picture::RenderOptions o;
        o.threads = job.threads;
        o.cancel = &gInterrupted;
        const long long before = (i - 1) * p.height;
        const std::string prefix =
            job.frames > 0 ? std::to_string(i) + "/" + std::to_string(frames) + " " : std::string();
        o.progress = [&](long long rows) { bar.Show(before + rows, prefix); };
        // A deep view: its reference orbit and table first, in the bar.
        picture::PictureParams drawn = p;
        picture::ResolveDeep(drawn, o);
        o.deepProgress = [&](DeepStage stage, double fraction) { bar.Stage(stage, fraction, prefix); };
        const picture::ExportResult r = picture::ExportPicture(drawn, path, job.format, o);
        if (r.outcome == picture::RenderOutcome::Cancelled) {
            bar.End();
            return EndedBySignal(i > 1);
        }
        if (picture::OutcomeText(r.outcome)) {
            bar.End();
            std::fprintf(stderr, "%s: %s %s: %s\n", texts::kCliName, texts::kCliCannotDraw, path.c_str(), r.error.c_str());
            return 3;
        }
        if (!r.Ok()) {
            bar.End();
            std::fprintf(stderr, "%s: %s %s: %s\n", texts::kCliName, texts::kCliCannotWrite, path.c_str(), r.error.c_str());
            return 1;
        }
    }
    bar.End();
    return 0;
}

}  // namespace

namespace {
// The help, with the defaults it names taken from the start-up view.
std::string HelpText() {
    std::string t = texts::kCliHelp;
    const View start;
    auto fill = [&t](std::string_view mark, const std::string& value) {
        if (const std::size_t at = t.find(mark); at != std::string::npos) t.replace(at, mark.size(), value);
    };
    fill("{c}", picture::NumberText(start.cx) + ',' + picture::NumberText(start.cy));
    fill("{limit}", std::to_string(start.limit));
    return t;
}
}  // namespace

bool IsCommandLine(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (FindOption(argv[i])) return true;
    return false;
}

namespace {
// The options Qt takes for itself when it opens the windows (from
// QCoreApplication, QGuiApplication, QApplication and the display
// plugins), with one dash or two; the named ones take the next argument.
constexpr std::string_view kQtWithValue[] = {"platform", "platformpluginpath", "platformtheme", "plugin",
                                             "qwindowgeometry", "geometry", "qwindowtitle", "title",
                                             "qwindowicon", "icon", "session", "display", "name",
                                             "style", "stylesheet", "visual"};
constexpr std::string_view kQtFlags[] = {"reverse", "testability", "widgetcount", "sync", "nograb", "dograb"};
constexpr std::string_view kQtJoined[] = {"style=", "stylesheet=", "qmljsdebugger="};

template <std::size_t N>
bool In(const std::string_view (&list)[N], std::string_view s) {
    return std::find(std::begin(list), std::end(list), s) != std::end(list);
}

bool Set(const char* name) {
    const char* v = std::getenv(name);
    return v && *v;
}
}  // namespace

int CheckWindowArguments(int argc, char** argv) {
    // -platform chooses where the windows go, and -display names the X
    // display: either stands for the environment's display.
    bool displayGiven = false;
    for (int i = 1; i < argc; ++i) {
        std::string_view a = argv[i];
        std::string_view bare = a;
        if (bare.size() > 1 && bare[0] == '-') bare.remove_prefix(bare.size() > 2 && bare[1] == '-' ? 2 : 1);
        const bool dashed = bare.size() < a.size();
        if (dashed && In(kQtWithValue, bare) && i + 1 < argc) {
            displayGiven = displayGiven || bare == "platform" || bare == "display";
            ++i;
            continue;
        }
        if (dashed && In(kQtFlags, bare)) continue;
        if (dashed && std::any_of(std::begin(kQtJoined), std::end(kQtJoined),
                                  [&](std::string_view j) { return bare.substr(0, j.size()) == j; }))
            continue;
        std::fprintf(stderr, "%s: %s: %s\n", texts::kCliName, argv[i], texts::kCliUnknown);
        return 2;
    }
    if (!displayGiven && !Set("DISPLAY") && !Set("WAYLAND_DISPLAY") && !Set("QT_QPA_PLATFORM")) {
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kCliNoDisplay);
        return 1;
    }
    return -1;
}

std::string DisplayFailedText(int argc, char** argv) {
    std::string platform, display;
    for (int i = 1; i + 1 < argc; ++i) {
        std::string_view a = argv[i];
        if (a.substr(0, 2) == "--") a.remove_prefix(2);
        else if (a.substr(0, 1) == "-") a.remove_prefix(1);
        else continue;
        if (a == "platform") platform = argv[++i];
        else if (a == "display") display = argv[++i];
    }
    if (platform.empty() && Set("QT_QPA_PLATFORM")) platform = std::getenv("QT_QPA_PLATFORM");
    if (display.empty() && Set("DISPLAY")) display = std::getenv("DISPLAY");
    if (display.empty() && Set("WAYLAND_DISPLAY")) display = std::getenv("WAYLAND_DISPLAY");
    auto fill = [](std::string text, std::string_view key, std::string_view value) {
        if (const std::size_t at = text.find(key); at != std::string::npos) text.replace(at, key.size(), value);
        return text;
    };
    // The display is what failed unless another platform than X was asked for.
    const bool byDisplay = !display.empty() && (platform.empty() || platform == "xcb");
    const std::string where = byDisplay ? fill(texts::kCliWhereDisplay, "{name}", display)
                                        : fill(texts::kCliWherePlatform, "{name}", platform.empty() ? "xcb" : platform);
    return fill(texts::kCliDisplayFailed, "{where}", where);
}

int RunCommandLine(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    if (std::find(args.begin(), args.end(), "--help") != args.end()) {
        std::fputs(HelpText().c_str(), stdout);
        return 0;
    }
    if (std::find(args.begin(), args.end(), "--version") != args.end()) {
        std::printf("%s %s\n", texts::kCliName, texts::kVersion);
        return 0;
    }
    try {
        return Run(Parse(args));
    } catch (const BadArgument& b) {
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, b.what.c_str());
        return 2;
    } catch (const std::bad_alloc&) {
        // Out of memory outside the render (which reports its own): the
        // temporary file went with the stack that held it.
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kDrawOutOfMemory);
        return 3;
    } catch (...) {
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kDrawFailed);
        return 3;
    }
}

}  // namespace veltrin::app
