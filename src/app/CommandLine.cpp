#include "app/CommandLine.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "palette/PaletteFile.h"
#include "picture/PictureFile.h"
#include "picture/PictureParams.h"
#include "picture/PngParams.h"
#include "texts/Texts.h"

namespace veltrin::app {

namespace {

using picture::PictureParams;

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

constexpr std::string_view kOptions[] = {"--export", "--size",  "--kind",   "--view",  "--c",
                                         "--limit",  "--mode",  "--palette", "--from",  "--frames",
                                         "--step",   "--threads", "--quiet", "--help", "--version"};

bool TakesValue(std::string_view o) { return o != "--quiet" && o != "--help" && o != "--version"; }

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
    std::string text = r.message();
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
    const PaletteFile file = ReadPalette(path);
    if (!file.result.ok()) {
        // Like --from, a file that cannot be read says only why.
        if (file.result.status == PaletteStatus::Unreadable)
            *why = file.result.error.empty() ? std::string(texts::kCliCannotRead) : file.result.error;
        else
            *why = Refusal(file.result);
        return std::nullopt;
    }
    Palette256 p{};
    StorePalette(file, p);
    return ColorsOf(p);
}

struct Job {
    PictureParams params;
    std::string path;
    picture::PictureFormat format = picture::PictureFormat::Png;
    bool viewSet = false;
    long long frames = 0;
    std::optional<double> step;
    int threads = 0;
    bool quiet = false;
};

Job Parse(const std::vector<std::string_view>& args) {
    Job job;
    bool kindGiven = false;
    std::optional<FractalKind> kindAsked;
    std::string constantArg;  // "--c cx,cy" as given
    std::vector<std::string_view> seen;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view a = args[i];
        if (std::find(std::begin(kOptions), std::end(kOptions), a) == std::end(kOptions)) Bad(a, texts::kCliUnknown);
        if (std::find(seen.begin(), seen.end(), a) != seen.end()) Bad(a, texts::kCliGiven);
        seen.push_back(a);
        std::string_view v;
        if (TakesValue(a)) {
            if (i + 1 >= args.size()) Bad(a, texts::kCliNeedsValue);
            v = args[++i];
        }
        auto check = [&](const std::string& why) {
            if (!why.empty()) Bad(std::string(a) + ' ' + std::string(v), why);
        };
        PictureParams& p = job.params;
        if (a == "--export") {
            job.path = std::string(v);
            const auto f = picture::FormatOfPath(job.path);
            if (!f) Bad(std::string(a) + ' ' + std::string(v), texts::kCliFileType);
            job.format = *f;
        } else if (a == "--size") {
            const auto s = picture::ParseSize(v);
            if (!s) check(texts::kBadSize);
            check(picture::CheckSize(s->first, s->second));
            p.width = s->first;
            p.height = s->second;
        } else if (a == "--kind") {
            const auto k = picture::KindFromText(v);
            if (!k) check(texts::kBadKind);
            p.kind = *k;
            kindGiven = true;
            kindAsked = *k;
        } else if (a == "--view") {
            double n[4] = {};
            if (!Numbers(v, 4, n)) check(texts::kBadView);
            check(picture::CheckView(n[0], n[1], n[2], n[3]));
            p.xMin = n[0];
            p.xMax = n[1];
            p.yMin = n[2];
            p.yMax = n[3];
            job.viewSet = true;
        } else if (a == "--c") {
            double n[2] = {};
            if (!Numbers(v, 2, n)) check(texts::kBadConstant);
            check(picture::CheckConstant(n[0], n[1]));
            p.cx = n[0];
            p.cy = n[1];
            constantArg = std::string(a) + ' ' + std::string(v);
        } else if (a == "--limit") {
            const auto n = picture::ParseInt(v);
            if (!n) check(texts::kBadLimit);
            check(picture::CheckLimit(*n));
            p.limit = *n;
        } else if (a == "--mode") {
            const auto m = picture::ModeFromText(v);
            if (!m) check(texts::kBadMode);
            p.mode = *m;
        } else if (a == "--palette") {
            std::string why;
            const auto pal = LoadPalette(std::string(v), &why);
            if (!pal) check(why);
            p.palette = *pal;
        } else if (a == "--from") {
            const picture::ParseResult r = picture::ReadPngParamsFile(std::string(v));
            if (!r.params) check(r.error);
            // Every parameter from the picture; the options after it win.
            const auto keepPalette = p.palette;
            p = *r.params;
            if (!p.palette) p.palette = keepPalette;
            job.viewSet = true;
            kindGiven = true;
        } else if (a == "--frames") {
            const auto n = picture::ParseInt(v);
            if (!n || *n < 1 || *n > 9999999) check(texts::kCliBadFrames);
            job.frames = *n;
        } else if (a == "--step") {
            const auto s = picture::ParseNumber(v);
            if (!s) check(texts::kCliBadStep);
            job.step = *s;
        } else if (a == "--threads") {
            const auto n = picture::ParseInt(v);
            if (!n || *n < 1 || *n > 1024) check(texts::kCliBadThreads);
            job.threads = *n;
        } else if (a == "--quiet") {
            job.quiet = true;
        }
    }
    if (job.path.empty()) throw BadArgument{texts::kCliNeedsExport};
    if (job.frames > 0 && !job.step) Bad("--frames", texts::kCliFramesNeedStep);
    if (job.step && job.frames == 0) Bad("--step", texts::kCliStepNeedsFrames);
    if (job.frames > 0) {
        // Create Animation always draws the Julia set.
        if (kindAsked == FractalKind::MandelbrotSet) Bad("--kind mandelbrot", texts::kCliFramesJulia);
        if (!kindGiven || !kindAsked) job.params.kind = FractalKind::JuliaSet;
        if (job.params.kind != FractalKind::JuliaSet) Bad("--frames", texts::kCliFramesJulia);
    }
    // The start-up view of the kind, with the constant of the first frame.
    if (!job.viewSet) ResetView(job.params);
    if (job.params.mode == ColorMode::Colors256 && !job.params.palette) Bad("--mode 256", texts::kNeedPalette);
    // A picture keeps a palette only where its colours come from one.
    if (job.params.mode != ColorMode::Colors256) job.params.palette.reset();
    // Each option was checked on its own, so what is left comes from them
    // together: the Julia set's start-up view is centred on the constant.
    if (const std::string why = picture::Validate(job.params); !why.empty())
        Bad(!job.viewSet && !constantArg.empty() ? constantArg : std::string(texts::kCliTogether), why);
    return job;
}

// A one-line bar on a terminal, redrawn at most ten times a second.
class ProgressBar {
public:
    ProgressBar(bool on, long long rows) : on_(on), rows_(rows), start_(Clock::now()) {}
    void Show(long long done, const std::string& prefix) {
        if (!on_) return;
        const auto now = Clock::now();
        if (done < rows_ && now - last_ < std::chrono::milliseconds(100)) return;
        last_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double left = done > 0 ? elapsed * static_cast<double>(rows_ - done) / static_cast<double>(done) : 0;
        constexpr int kWidth = 30;
        const int filled = rows_ > 0 ? static_cast<int>(kWidth * done / rows_) : kWidth;
        const long long secs = static_cast<long long>(left + 0.5);
        std::fprintf(stderr, "\r%s[%s%s] %lld/%lld %s, %lld:%02lld %s ", prefix.c_str(), std::string(filled, '#').c_str(),
                     std::string(kWidth - filled, '.').c_str(), done, rows_, texts::kExportRows, secs / 60, secs % 60,
                     texts::kCliRowsLeft);
        std::fflush(stderr);
        drawn_ = true;
    }
    void End() {
        if (on_ && drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    bool on_;
    long long rows_;
    Clock::time_point start_, last_{};
    bool drawn_ = false;
};

int Run(const Job& job) {
    // Ctrl+C stops the render at once; the partial file is removed. A write
    // beyond the file size limit fails with a reason instead of a signal.
    struct sigaction sa {};
    sa.sa_handler = OnInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    std::signal(SIGXFSZ, SIG_IGN);

    const long long frames = std::max<long long>(job.frames, 1);
    ProgressBar bar(!job.quiet && ::isatty(STDERR_FILENO), frames * job.params.height);
    PictureParams p = job.params;
    const double cx0 = p.cx, cy0 = p.cy;
    for (long long i = 1; i <= frames; ++i) {
        std::string path = job.path;
        if (job.frames > 0) {
            path = picture::FrameName(job.path, i);
            // The constants of Create Animation: frame i is drawn with the
            // first constant moved i - 1 steps.
            p.cx = FrameConstant(cx0, *job.step, i - 1);
            p.cy = FrameConstant(cy0, *job.step, i - 1);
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
        const picture::ExportResult r = picture::ExportPicture(p, path, job.format, o);
        if (r.outcome == picture::RenderOutcome::Cancelled) {
            bar.End();
            std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kCliInterrupted);
            return 130;
        }
        if (!r.ok()) {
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
    for (int i = 1; i < argc; ++i) {
        if (std::find(std::begin(kOptions), std::end(kOptions), std::string_view(argv[i])) != std::end(kOptions))
            return true;
    }
    return false;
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
    }
}

}  // namespace veltrin::app
