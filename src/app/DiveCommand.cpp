/*
 * Runs a zoom dive from the command line, as one of three jobs: writing a plan, rendering strips
 * of a planned dive, or making a whole video. RunDive turns the arguments into a Request through
 * Parse, installs the signal handlers, and then hands the request to the video functions with a
 * progress callback. Bad arguments travel as a thrown Bad and end in status 2 before any work
 * starts. Signals and work meet in two globals: the handler sets them, the long calls are given
 * the stop flag, and the exit status is built from the signal number. Messages and progress share
 * standard error, so the progress line has to be ended before a message is printed.
 */
#include "app/DiveCommand.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Coloring.h"
#include "engine/Location.h"
#include "picture/LocationFile.h"
#include "picture/PictureParams.h"
#include "picture/PictureRenderer.h"
#include "picture/StagedProgress.h"
#include "texts/DiveTexts.h"
#include "texts/Texts.h"
#include "video/DiveVideo.h"
#include "video/Plan.h"
#include "video/VideoFile.h"
#include "video/WorkFolder.h"

namespace veltrin::app {

namespace {

// Passed to the long video calls as their stop flag; nothing here clears it, so one signal stops
// the run for good.
std::atomic<bool> gStop{false};
// The first signal that arrived, 0 while there was none.
std::atomic<int> gSignal{0};

// Runs in signal context, so it does no more than touch two atomics. The number is stored before
// the flag, so code that sees gStop set by a signal also finds the number for its exit status.
extern "C" void OnDiveSignal(int sig) {
    int none = 0;
    // Swaps only from 0, so a second signal cannot replace the first: SIGINT followed by SIGTERM
    // still reports SIGINT.
    gSignal.compare_exchange_strong(none, sig);
    gStop.store(true);
}

// Sends the usual ending signals to OnDiveSignal. No SA_RESTART is set, so a signal makes a
// blocking call such as poll return early and the stop flag is looked at sooner.
void CatchSignals() {
    struct sigaction sa {};
    sa.sa_handler = OnDiveSignal;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
        // A signal the parent process set to be ignored stays ignored, as SIGHUP is under nohup;
        // catching it would undo that.
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) == 0 && old.sa_handler == SIG_IGN) continue;
        sigaction(sig, &sa, nullptr);
    }
}

// Thrown by Parse and its helpers and caught in RunDive, which prints the text and returns 2.
struct Bad {
    std::string what;
};

[[noreturn]] void Refuse(const std::string& arg, const std::string& why) { throw Bad{arg + ": " + why}; }

// Takes the text only if all of it is one number in range for T: "12" gives 12, while "12x", an
// empty text, a leading "+" and an overflowing value give nullopt.
template <class T>
std::optional<T> Whole(std::string_view s) {
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

std::optional<double> Real(std::string_view s) {
    const auto v = picture::ParseNumber(s);
    return v;
}

// Splits at the one comma: "-0.5,0.25" gives "-0.5" and "0.25". No comma or a second one is
// refused, so a decimal comma cannot slip through. An empty half passes here and is left to the
// number reader. The views point into v and must not outlive its text.
std::pair<std::string_view, std::string_view> Pair(std::string_view v, const std::string& arg, const char* why) {
    const std::size_t c = v.find(',');
    if (c == std::string_view::npos || v.find(',', c + 1) != std::string_view::npos) Refuse(arg, why);
    return {v.substr(0, c), v.substr(c + 1)};
}

// What the arguments asked for. The text fields that end in Arg keep an option as it was typed,
// for checks that must wait until all arguments are read; empty means it was not given.
struct Request {
    bool plan = false, fresh = false, quiet = false;
    bool assemble = false, keepWork = false;
    std::string video;  // --video FILE
    // -1 means not given.
    int crf = -1;
    std::string crfArg, audio, samplesArg;
    video::DiveColouring colour;
    bool autoDensity = false, autoDepth = true;
    std::string shadingArg;
    std::optional<std::pair<int, int>> strips;
    std::string work;
    // 0 means not given; Parse accepts 1 to 1024.
    int threads = 0;
    video::DiveSettings s;
    // Set by --location, --center and --radius in turn, to tell a chosen target from the defaults
    // in s.
    bool targetGiven = false, centreGiven = false, radiusGiven = false;
};

// Works in two passes: the loop checks each option by itself, then the rules between options are
// checked once their order no longer matters. A repeated option overwrites the earlier one. Throws
// Bad at the first problem.
Request Parse(int argc, char** argv) {
    Request q;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        // Moves i onto the value, so the loop does not read it again as an option. It must be
        // called once per option, or the next option would be swallowed.
        auto value = [&]() -> std::string_view {
            if (i + 1 >= argc) Refuse(name, texts::kCliNeedsValue);
            return argv[++i];
        };
        if (name == "--plan") {
            q.plan = true;
        } else if (name == "--fresh") {
            q.fresh = true;
        } else if (name == "--quiet") {
            q.quiet = true;
        } else if (name == "--distance") {
            q.s.distance = true;
        } else if (name == "--assemble") {
            q.assemble = true;
        } else if (name == "--keep-work") {
            q.keepWork = true;
        } else if (name == "--work") {
            q.work = std::string(value());
        } else {
            const std::string_view v = value();
            const std::string arg = name + " " + std::string(v);
            if (name == "--video") {
                q.video = std::string(v);
                // Checked here so that the format can be dereferenced without a test after the
                // loop.
                if (!video::VideoFormatOf(q.video)) Refuse(arg, texts::kDiveBadVideo);
            } else if (name == "--crf") {
                const auto n = Whole<int>(v);
                // Only the widest range, since --video may come later; the limit of the format
                // itself is applied after the loop.
                if (!n || *n < 0 || *n > 63) Refuse(arg, texts::kDiveBadCrf);
                q.crf = *n;
                q.crfArg = arg;
            } else if (name == "--audio") {
                q.audio = std::string(v);
            } else if (name == "--mode") {
                // Distance shading is drawn over Smooth Colors' value.
                q.colour.style.distance = v == "distance";
                const auto m = q.colour.style.distance ? std::optional(ColorMode::SmoothColors) : picture::ModeFromText(v);
                // 256 Colors needs a palette file, which a dive does not record yet.
                if (!m || *m == ColorMode::Colors256) Refuse(arg, texts::kBadMode);
                q.colour.mode = *m;
            } else if (name == "--density") {
                // With "auto" the number in the style is left alone here and settled later from
                // the target view. A later --density with a number turns auto off again.
                q.autoDensity = v == "auto";
                if (!q.autoDensity) {
                    const auto n = picture::ParseNumber(v);
                    if (!n) Refuse(arg, texts::kBadDensity);
                    if (const std::string why = picture::CheckDensity(*n); !why.empty()) Refuse(arg, why);
                    q.colour.style.density = *n;
                }
            } else if (name == "--depth") {
                q.autoDepth = v == "auto";
                if (!q.autoDepth) {
                    const auto n = picture::ParseNumber(v);
                    if (!n) Refuse(arg, texts::kBadDepth);
                    if (const std::string why = picture::CheckDepth(*n); !why.empty()) Refuse(arg, why);
                    q.colour.style.depth = *n;
                }
                // Kept even for "auto": --depth in any form needs distance shading, which is
                // checked after the loop because --mode may follow.
                q.shadingArg = arg;
            } else if (name == "--shade") {
                const auto n = picture::ParseNumber(v);
                if (!n) Refuse(arg, texts::kBadShade);
                if (const std::string why = picture::CheckShade(*n); !why.empty()) Refuse(arg, why);
                q.colour.style.shade = *n;
                q.shadingArg = arg;
            } else if (name == "--transfer") {
                const auto t = picture::TransferFromText(v);
                if (!t) Refuse(arg, texts::kBadTransfer);
                q.colour.style.transfer = *t;
            } else if (name == "--strips") {
                // "3-7" gives 3 and 7, and "5" gives 5 and 5, since substr up to npos takes the
                // whole text. "7-3", "3-" and "-3" are refused, the last because its first half is
                // empty.
                const std::size_t dash = v.find('-');
                const auto a = Whole<int>(v.substr(0, dash));
                const auto b = dash == std::string_view::npos ? a : Whole<int>(v.substr(dash + 1));
                if (!a || !b || *a < 0 || *b < *a) Refuse(arg, texts::kDiveBadStrips);
                q.strips = std::pair{*a, *b};
            } else if (name == "--location") {
                const picture::KfrResult k = picture::ReadKfrFile(std::string(v));
                if (!k.location) Refuse(arg, k.error);
                // A location sets the whole target and the limit, so it overrides a --center,
                // --radius or --limit before it, and is itself changed by one after it.
                q.s.re = k.location->re;
                q.s.im = k.location->im;
                q.s.radius = k.location->radius;
                q.s.limit = k.limit;
                q.targetGiven = true;
            } else if (name == "--center") {
                const auto [re, im] = Pair(v, arg, texts::kCliBadCenter);
                const DecimalText r = ReadCentre(re), m = ReadCentre(im);
                // Both parts are checked before either is stored, and the message names the error
                // of the first bad one.
                for (const DecimalText* t : {&r, &m})
                    if (t->error != LocationError::kNone) Refuse(arg, picture::LocationErrorText(t->error));
                q.s.re = r.text;
                q.s.im = m.text;
                q.centreGiven = true;
            } else if (name == "--radius") {
                const DecimalText r = ReadRadius(v);
                if (r.error != LocationError::kNone) Refuse(arg, picture::LocationErrorText(r.error));
                q.s.radius = r.text;
                q.radiusGiven = true;
            } else if (name == "--start" || name == "--start-radius") {
                const DecimalText r = ReadRadius(v);
                if (r.error != LocationError::kNone) Refuse(arg, texts::kDiveBadStart);
                q.s.radiusStart = r.text;
            } else if (name == "--kind") {
                if (v != "mandelbrot" && v != "julia") Refuse(arg, texts::kBadKind);
                q.s.julia = v == "julia";
            } else if (name == "--c") {
                const auto [re, im] = Pair(v, arg, texts::kBadConstant);
                const DecimalText r = ReadCentre(re), m = ReadCentre(im);
                if (r.error != LocationError::kNone || m.error != LocationError::kNone) Refuse(arg, texts::kBadConstant);
                q.s.cre = r.text;
                q.s.cim = m.text;
            } else if (name == "--limit") {
                const auto n = ReadDeepLimit(v);
                if (!n) Refuse(arg, texts::kBadLimit);
                q.s.limit = *n;
            } else if (name == "--size") {
                const auto size = picture::ParseSize(v);
                if (!size) Refuse(arg, texts::kDiveBadSize);
                q.s.width = size->first;
                q.s.height = size->second;
            } else if (name == "--fps") {
                // Only the form is checked here; the settings are judged together by CheckSettings
                // when a dive is to be planned.
                const auto n = Whole<int>(v);
                if (!n) Refuse(arg, texts::kDiveBadFps);
                q.s.fps = *n;
            } else if (name == "--speed" || name == "--ease" || name == "--hold") {
                const auto x = Real(v);
                const char* why = name == "--speed" ? texts::kDiveBadSpeed
                                  : name == "--ease" ? texts::kDiveBadEase
                                                     : texts::kDiveBadHold;
                if (!x) Refuse(arg, why);
                (name == "--speed" ? q.s.speed : name == "--ease" ? q.s.ease : q.s.hold) = *x;
            } else if (name == "--oversampling" || name == "--samples") {
                const auto n = Whole<int>(v);
                if (!n) Refuse(arg, name == "--samples" ? texts::kDiveBadSamples : texts::kDiveBadOversampling);
                (name == "--samples" ? q.s.samples : q.s.oversampling) = *n;
                // Remembered so that an explicit count can be told from the default, which differs
                // for a video.
                if (name == "--samples") q.samplesArg = arg;
            } else if (name == "--dive-limit") {
                if (v != "auto" && v != "fixed") Refuse(arg, texts::kDiveBadDiveLimit);
                q.s.limitRule = v == "fixed" ? video::LimitRule::Fixed : video::LimitRule::Auto;
            } else if (name == "--approx") {
                if (v != "exact" && v != "fast") Refuse(arg, texts::kCliBadApprox);
                q.s.exact = v == "exact";
            } else if (name == "--threads") {
                const auto n = Whole<int>(v);
                if (!n || *n < 1 || *n > 1024) Refuse(arg, texts::kCliBadThreads);
                q.threads = *n;
            } else {
                Refuse(name, texts::kCliUnknown);
            }
        }
    }
    // Depth and shade are refused without distance shading. This waits for the end so that
    // "--shade X --mode distance" works in either order.
    if (!q.shadingArg.empty() && !q.colour.style.distance) throw Bad{q.shadingArg + ": " + texts::kCliShadingMode};
    // Strips carry the estimate that distance shading reads.
    if (q.colour.style.distance) q.s.distance = true;
    // Made after the loop, when mode and style are final.
    q.s.colouring = video::ColouringText(q.colour);
    if (!q.video.empty() || q.assemble) {
        if (q.plan || q.strips) throw Bad{texts::kDivePlanOrStrips};
        // Also makes sure that q.video is not empty below, and so that its format was checked in
        // the loop.
        if (q.assemble && (q.work.empty() || q.video.empty())) throw Bad{texts::kDiveAssembleNeeds};
        const video::VideoFormat f = *video::VideoFormatOf(q.video);
        // A negative MaxCrf marks a format that takes no such setting, so any --crf is refused
        // with its own message.
        if (!q.crfArg.empty() && video::MaxCrf(f) < 0) throw Bad{q.crfArg + ": " + texts::kDiveCrfLossless};
        if (!q.crfArg.empty() && q.crf > video::MaxCrf(f)) Refuse(q.crfArg, texts::kDiveBadCrf);
        if (!q.samplesArg.empty() && q.s.samples > 8) Refuse(q.samplesArg, texts::kDiveBadVideoSamples);
        // A video without --samples uses 2, whatever the default in the settings is.
        if (q.samplesArg.empty()) q.s.samples = 2;
        if (q.work.empty()) q.work = video::DefaultWorkFolder(q.video);
        // Joining what a work folder already holds needs no target, so neither the target nor the
        // settings are checked for it.
        if (!q.assemble) {
            if (!q.targetGiven && !(q.centreGiven && q.radiusGiven)) throw Bad{texts::kDiveNeedsVideoTarget};
            if (const std::string why = video::CheckSettings(q.s); !why.empty()) throw Bad{why};
        }
        return q;
    }
    // True when both or neither were given: exactly one of --plan and --strips must remain here.
    if (q.plan == q.strips.has_value()) throw Bad{texts::kDivePlanOrStrips};
    if (q.work.empty()) throw Bad{texts::kDiveNeedsWork};
    if (q.plan) {
        // --center and --radius make a target, or change a location's.
        if (!q.targetGiven && !(q.centreGiven && q.radiusGiven)) throw Bad{texts::kDiveNeedsTarget};
        if (const std::string why = video::CheckSettings(q.s); !why.empty()) throw Bad{why};
    }
    return q;
}

// One line on a terminal, redrawn in place: the stage, strips j of J, and
// the time left.
class ProgressLine {
public:
    explicit ProgressLine(bool on) : on_(on) {}
    void Show(const video::DiveProgress& p) {
        if (!on_) return;
        const auto now = std::chrono::steady_clock::now();
        using Stage = video::DiveProgress::Stage;
        // The closing update of a stage must get past the time limit below, or the line could stay
        // at 97% after the stage is done.
        const bool last = p.stage == Stage::Reference ? p.fraction >= 1 : p.stage == Stage::Encoding || p.done == p.total;
        // At most about ten redraws a second, however often the work reports.
        if (!last && now - shown_ < std::chrono::milliseconds(100)) return;
        shown_ = now;
        // The stage's name and the time left in the words of every other
        // progress display (picture/StagedProgress.h).
        if (p.stage == Stage::Reference) {
            // The trailing blanks cover what a longer earlier line left behind, as "\r" moves the
            // cursor without erasing.
            std::fprintf(stderr, "\r%s %3d%%            ", picture::StageName(DeepStage::Reference).c_str(),
                         static_cast<int>(p.fraction * 100));
        } else if (p.stage == Stage::Encoding) {
            std::fprintf(stderr, "\r%s                              ", texts::kDiveEncoding);
        } else {
            std::fprintf(stderr, "\r%s %d %s %d", p.stage == Stage::Strips ? texts::kDiveStripsStage : texts::kDiveFramesStage,
                         p.done, texts::kDiveOf, p.total);
            // A negative time means there is no estimate, and the part is left out.
            if (p.secondsLeft >= 0)
                std::fprintf(stderr, "%s%s", texts::kProgressParts, picture::TimeLeftText(p.secondsLeft).c_str());
            std::fputs("          ", stderr);
        }
        std::fflush(stderr);
        drawn_ = true;
    }
    // Moves off the progress line so that the next message starts on its own. Harmless to repeat:
    // without a new Show in between it prints nothing.
    void End() {
        if (drawn_) std::fputc('\n', stderr);
        drawn_ = false;
    }

private:
    bool on_;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point shown_{};
};

// An automatic density or depth, resolved once from the target view as a
// still of it at the dive's size settles them, and recorded in the plan.
bool ResolveAuto(Request& q) {
    return video::ResolveAutoColouring(q.s, q.colour, q.autoDensity, q.autoDepth, q.threads, gStop);
}

// Returns the shell's usual status for a signal: SIGINT is 2, so 130.
int Interrupted() {
    std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kDiveInterrupted);
    return 128 + gSignal.load();
}

int Failed(const video::Outcome& o) {
    std::fprintf(stderr, "%s: %s\n", texts::kCliName, o.message.c_str());
    return o.status;
}

// For the signal tests: VELTRIN_DIVE_HOLD=reference|strips|frames|encoding
// holds the video in that stage (strips and frames once one is done), after
// printing "held STAGE" on standard output, until a signal arrives or a line
// (or the end) comes on standard input. Nothing otherwise.
class TestHold {
public:
    TestHold() {
        if (const char* v = std::getenv("VELTRIN_DIVE_HOLD")) stage_ = v;
    }
    void At(const video::DiveProgress& p) {
        if (stage_.empty()) return;
        using Stage = video::DiveProgress::Stage;
        const char* name = p.stage == Stage::Reference ? "reference"
                           : p.stage == Stage::Strips  ? "strips"
                           : p.stage == Stage::Frames  ? "frames"
                                                       : "encoding";
        if (stage_ != name || ((p.stage == Stage::Strips || p.stage == Stage::Frames) && p.done < 1)) return;
        // Clearing the name makes the hold happen once; later updates of the same stage pass
        // straight through.
        stage_.clear();
        std::printf("held %s\n", name);
        // Standard output is buffered when it is a pipe, and a test waiting for this line would
        // otherwise never see it.
        std::fflush(stdout);
        while (!gStop.load()) {
            // Waits 20 ms at a time so that gStop is looked at between waits. The end of input
            // counts as ready too, so a closed standard input releases the hold.
            pollfd in{STDIN_FILENO, POLLIN, 0};
            if (::poll(&in, 1, 20) > 0) break;
        }
    }

private:
    std::string stage_;
};

// --video: plan, strips, frames and the file, resuming from the work folder.
int RunVideo(Request& q, ProgressLine& line) {
    video::DiveVideoJob job;
    job.settings = q.s;
    job.video = q.video;
    job.work = q.work;
    job.crf = q.crf;
    job.audio = q.audio;
    job.fresh = q.fresh;
    job.keepWork = q.keepWork;
    job.assembleOnly = q.assemble;
    job.threads = q.threads;
    job.colour = q.colour;
    job.autoDensity = q.autoDensity;
    job.autoDepth = q.autoDepth;
    video::DiveVideoEvents events;
    TestHold hold;
    // Drawn first, then held, so the line on the terminal already shows the stage in which the run
    // stops. The hold blocks whichever thread reports the progress.
    events.progress = [&](const video::DiveProgress& p) {
        line.Show(p);
        hold.At(p);
    };
    events.note = [&](const std::string& text) {
        // Without this the note would be written onto the end of the progress line; the next
        // update draws a new one.
        line.End();
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, text.c_str());
    };
    const video::DiveVideoResult r = video::MakeDiveVideo(job, gStop, events);
    line.End();
    // A signal after the video is whole is too late to matter: it is written.
    if (r.outcome.status == 3) return Interrupted();
    if (r.outcome.status != 0) return Failed(r.outcome);
    // Text about a work folder left behind is printed like a failure, but the returned 1 is
    // dropped: the video is written and the run still ends with 0.
    if (!r.workLeft.empty() && !q.quiet) Failed({1, r.workLeft});
    if (!q.quiet) std::fprintf(stderr, "%s: %s %s\n", texts::kCliName, texts::kDiveVideoDone, r.written.c_str());
    return 0;
}

}  // namespace

// Looks for the exact words at any position, without parsing, so main can choose this path before
// Qt is started.
bool IsDiveCommand(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (a == "--plan" || a == "--strips" || a == "--video" || a == "--assemble") return true;
    }
    return false;
}

int RunDive(int argc, char** argv) {
    // Help wins over everything else, even over arguments that Parse would refuse.
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--help") {
            std::fputs(texts::kDiveHelp, stdout);
            return 0;
        }
    }
    Request q;
    try {
        q = Parse(argc, argv);
    } catch (const Bad& b) {
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, b.what.c_str());
        return 2;
    }
    // Done after parsing: until here a signal simply ends the program, as there is nothing to wind
    // up.
    CatchSignals();
    // Drawn only on a terminal, so a log file does not fill with redraws.
    ProgressLine line(!q.quiet && ::isatty(STDERR_FILENO));
    if (!q.video.empty()) {
        // A dead encoder shows as a failed write, not as a signal.
        ::signal(SIGPIPE, SIG_IGN);
        return RunVideo(q, line);
    }
    auto progress = [&](const video::DiveProgress& p) { line.Show(p); };
    video::Outcome o;
    video::Plan plan;
    video::StripRun run;
    if (q.plan) {
        // Must come before WritePlan, which records the settled density and depth.
        if (!ResolveAuto(q)) {
            if (gStop.load()) return Interrupted();
            std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kDiveAutoFailed);
            return 1;
        }
        o = video::WritePlan(q.s, q.work, q.fresh, gStop, progress, &plan);
    } else {
        // Gets the work folder and no settings, so picture options given along with --strips are
        // checked but do not change the strips.
        o = video::RenderStrips(q.work, q.strips, q.threads, gStop, progress, &run);
    }
    line.End();
    // Unlike in RunVideo, a signal turns even a finished plan or strip run into an interrupted
    // one. A real failure keeps its own message and status.
    if (o.status == 3 || (o.status == 0 && gStop.load() && gSignal.load() != 0)) {
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, texts::kDiveInterrupted);
        return 128 + gSignal.load();
    }
    if (o.status != 0) {
        std::fprintf(stderr, "%s: %s\n", texts::kCliName, o.message.c_str());
        return o.status;
    }
    // Only RenderStrips fills run, so this is about strips made again.
    if (run.replaced > 0 && !q.quiet)
        std::fprintf(stderr, "%s: %d %s\n", texts::kCliName, run.replaced, texts::kDiveReplaced);
    if (q.plan) {
        if (plan.frame.easeShrunk && !q.quiet)
            std::fprintf(stderr, "%s: %s %.17g s\n", texts::kCliName, texts::kDiveEaseShrunk, plan.frame.ease);
        // The number of strips is all a plan run prints on standard output; its messages go to
        // standard error, so a script can read the count directly.
        std::printf("%d\n", plan.strip.strips);
    }
    return 0;
}

}  // namespace veltrin::app
