/*
 * Makes a zoom video from a job: settles automatic colouring, writes the plan, renders the strips
 * into the work folder, then assembles frames from them and passes these through a queue to the
 * video writer. The plan is read back from the folder before assembly, so a full run and an
 * assemble-only run go on from the same source. One cancel flag reaches the long stages, and a
 * failure that occurs while it is set is mostly reported as an interruption.
 */
#include "video/DiveVideo.h"

#include <mpfr.h>

#include <chrono>
#include <string_view>

#include "engine/Coloring.h"
#include "picture/PictureParams.h"
#include "picture/PictureRenderer.h"
#include "texts/DiveTexts.h"
#include "video/FrameQueue.h"
#include "video/PlanFile.h"
#include "video/VideoFile.h"

namespace veltrin::video {

namespace {

DiveVideoResult Failure(Outcome o) {
    DiveVideoResult r;
    r.outcome = std::move(o);
    return r;
}

// Status 3 is the interrupted outcome, which MakeDiveVideo also looks for in what the strip stages
// return.
DiveVideoResult Cancelled() { return Failure({3, texts::kDiveInterrupted}); }

}  // namespace

// Trailing slashes go first, so that "out/" gives "out.parts" beside the folder and not
// "out/.parts" inside it. A lone "/" is left as it is.
std::string DefaultWorkFolder(std::string video) {
    while (video.size() > 1 && video.back() == '/') video.pop_back();
    return video + ".parts";
}

// Prepares one picture at the dive's target and size and takes the automatic values from it.
// Returns true at once when there is nothing to settle; on false, settings and colouring are
// unchanged.
bool ResolveAutoColouring(DiveSettings& s, DiveColouring& c, bool autoDensity, bool autoDepth, int threads,
                          const std::atomic<bool>& cancel) {
    // Density is settled for smooth colours alone and depth for distance shading alone; elsewhere
    // the request is ignored.
    const bool density = autoDensity && c.mode == ColorMode::SmoothColors;
    const bool depth = autoDepth && c.style.distance;
    if (!density && !depth) return true;
    picture::PictureParams p;
    Location l;
    l.re = s.re;
    l.im = s.im;
    l.radius = s.radius;
    if (s.julia) {
        l.cre = s.cre;
        l.cim = s.cim;
    }
    p.location = l;
    p.kind = s.julia ? FractalKind::JuliaSet : FractalKind::MandelbrotSet;
    p.limit = s.limit;
    p.exact = s.exact;
    p.width = s.width;
    p.height = s.height;
    p.mode = ColorMode::SmoothColors;
    p.transfer = c.style.transfer;
    p.density = c.style.density;
    p.autoDensity = density;
    p.distance = c.style.distance;
    p.depth = c.style.depth;
    p.autoDepth = depth;
    p.shade = c.style.shade;
    picture::RenderOptions o;
    o.threads = threads;
    o.cancel = &cancel;
    picture::ResolveDeep(p, o);
    const picture::PreparedPicture prepared = picture::PreparePicture(p, o);
    if (!prepared.ok) return false;
    c.style.density = prepared.params.density;
    c.style.depth = prepared.params.depth;
    // The text must follow the new values: WritePlan receives the settings, not the colouring, and
    // the frames are later coloured from the plan's text.
    s.colouring = ColouringText(c);
    return true;
}

// Works from the plan's geometry without rendering: 900 frames at 30 a second give 30 seconds.
DiveEstimate EstimateDive(const DiveSettings& s) {
    const Plan plan = PlanGeometry(s);
    DiveEstimate e;
    e.frames = plan.frame.frames;
    e.seconds = static_cast<double>(plan.frame.frames) / plan.frame.fps;
    e.strips = plan.strip.strips;
    // A count and a fraction a texel, and the distance when asked, unpacked:
    // the files are no bigger.
    const std::int64_t texel = s.distance ? 12 : 8;
    // The first factor is widened so the whole product is computed in 64 bits: 4096 columns, 1024
    // rows, 8 bytes and 100 strips make 3355443200, too much for 32.
    e.workBytes = static_cast<std::int64_t>(plan.strip.columns) * plan.strip.rows * texel * plan.strip.strips;
    return e;
}

// The steps depend on each other: strips need a written plan, frames need the strips, and the work
// folder may go only once the writer has finished.
DiveVideoResult MakeDiveVideo(const DiveVideoJob& job, const std::atomic<bool>& cancel, const DiveVideoEvents& events) {
    // The window runs a video on a thread that ends with it: MPFR's constants
    // cached for this thread go with the video, not with the thread.
    struct FreeCache {
        // As a local object's destructor this runs on every return below.
        ~FreeCache() { mpfr_free_cache2(MPFR_FREE_LOCAL_CACHE); }
    } freeCache;
    const DiveProgressFn progress = [&](const DiveProgress& p) {
        if (events.progress) events.progress(p);
    };
    auto note = [&](const std::string& line) {
        if (events.note) events.note(line);
    };
    VideoSpec req;
    req.path = job.video;
    req.format = *VideoFormatOf(job.video);
    req.crf = job.crf;
    req.audio = job.audio;
    if (req.format != VideoFormat::Folder) {
        req.ffmpeg = FindFfmpeg();
        // Without ffmpeg the job goes on and writes a folder of frames under another name; the
        // result's path names that folder. The audio is then not checked.
        if (req.ffmpeg.empty()) {
            req.path = job.video + ".frames";
            req.format = VideoFormat::Folder;
            note(std::string(texts::kDiveNoFfmpeg) + " " + req.path + "/");
        } else if (!req.audio.empty()) {
            // Checked before the plan and strips, so that unusable audio ends the job before the
            // long rendering.
            if (const std::string why = CheckAudio(req.ffmpeg, req.audio); !why.empty())
                return Failure({2, "--audio " + why});
        }
    }
    Outcome o;
    Plan plan;
    if (!job.assembleOnly) {
        // Copies, because settling the colouring writes into both and the job is const.
        DiveSettings settings = job.settings;
        DiveColouring colour = job.colour;
        if (!ResolveAutoColouring(settings, colour, job.autoDensity, job.autoDepth, job.threads, cancel))
            return cancel.load() ? Cancelled() : Failure({1, texts::kDiveAutoFailed});
        o = WritePlan(settings, job.work, job.fresh, cancel, progress, &plan);
        if (o.status == 0) o = RenderStrips(job.work, std::nullopt, job.threads, cancel, progress);
        // Tested before other failures, so a stop is reported as a stop whatever status the stage
        // returned.
        if (o.status == 3 || cancel.load()) return Cancelled();
        if (o.status != 0) return Failure(o);
    }
    const std::optional<Plan> read = ReadFolderPlan(job.work, o);
    if (!read) return Failure(o);
    plan = *read;
    const std::string hash = StripPartHash(plan.strip);
    // This path renders no strips, so each must already be kept under this plan's hash. The
    // message names the first eight missing: with ten gone it gives the count 10, eight numbers
    // and " ...".
    if (job.assembleOnly) {
        std::string missing;
        int count = 0;
        for (int j = 0; j < plan.strip.strips; ++j) {
            if (StripKept(job.work, hash, j)) continue;
            if (++count <= 8) {
                missing += ' ';
                missing += std::to_string(j);
            }
        }
        if (count > 0) {
            if (count > 8) missing += " ...";
            return Failure({1, job.work + ": " + std::to_string(count) + " " + texts::kDiveStripsMissing + missing});
        }
    }
    req.width = plan.strip.width;
    req.height = plan.strip.height;
    req.fps = plan.frame.fps;
    // The colouring comes from the plan read back, so an assemble-only run does not use the job's
    // own.
    FrameAssembler frames(plan, job.work, hash, ColouringFromText(plan.frame.colouring), job.threads);
    VideoWriter writer;
    std::string error;
    if (!writer.Open(req, error, &cancel)) return Failure({1, error});
    std::vector<std::uint8_t> rgb;
    const auto start = std::chrono::steady_clock::now();
    DiveProgress p;
    p.stage = DiveProgress::Stage::Frames;
    p.total = static_cast<int>(frames.Frames());
    // The encoder takes frame k while frame k + 1 is assembled.
    FrameQueue queue(writer);
    // The queue is stopped before the writer is abandoned, since it is what feeds the writer.
    auto stop = [&] {
        queue.Stop();
        writer.Abandon();
    };
    for (std::int64_t k = 0; k < frames.Frames(); ++k) {
        if (cancel.load()) {
            stop();
            return Cancelled();
        }
        ResumeTestStep();
        if (!frames.Assemble(k, rgb, error)) {
            stop();
            return cancel.load() ? Cancelled() : Failure({1, error});
        }
        if (events.frame) events.frame(k, req.width, req.height, rgb);
        if (!queue.Push(k, rgb, error)) {
            stop();
            return cancel.load() ? Cancelled() : Failure({1, error});
        }
        p.done = static_cast<int>(k + 1);
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Assumes the frames to come take the average time so far: 100 of 300 done in 40 seconds
        // leaves 0.4 * 200 = 80.
        p.secondsLeft = spent / p.done * (p.total - p.done);
        progress(p);
    }
    // Frames already pushed may still be with the encoder, so their errors can surface here, after
    // the loop.
    if (!queue.Drain(error)) {
        stop();
        return cancel.load() ? Cancelled() : Failure({1, error});
    }
    queue.Stop();
    // The encoder's own end: the last frames' encoding and the file's index.
    if (req.format != VideoFormat::Folder) {
        p.stage = DiveProgress::Stage::Encoding;
        // A negative time stands for no estimate: the frame average says nothing about the
        // encoder's end.
        p.secondsLeft = -1;
        progress(p);
    }
    if (!writer.Finish(error)) return cancel.load() ? Cancelled() : Failure({1, error});
    // From here the video is whole under its name: a stop now is too late to
    // undo it, and the folder is removed as after any success.
    if (!job.keepWork && !job.assembleOnly) {
        // Failing to remove the folder does not fail the job: the status stays 0 and the reason
        // travels as the result's message.
        if (const Outcome r = RemoveWork(job.work); r.status != 0) return {{0, {}}, req.path, r.message};
    }
    return {{0, {}}, req.path, {}};
}

}  // namespace veltrin::video
