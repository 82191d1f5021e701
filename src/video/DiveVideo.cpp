#include "video/DiveVideo.h"

#include <charconv>
#include <chrono>
#include <string_view>

#include "engine/Coloring.h"
#include "picture/PictureParams.h"
#include "texts/DiveTexts.h"
#include "video/PlanFile.h"
#include "video/VideoFile.h"

namespace veltrin::video {

namespace {

template <class T>
std::optional<T> Whole(std::string_view s) {
    T v{};
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

DiveVideoResult Failure(Outcome o) {
    DiveVideoResult r;
    r.outcome = std::move(o);
    return r;
}

DiveVideoResult Cancelled() { return Failure({3, texts::kDiveInterrupted}); }

}  // namespace

std::string DefaultWorkFolder(std::string video) {
    while (video.size() > 1 && video.back() == '/') video.pop_back();
    return video + ".parts";
}

DiveColouring ColouringOf(const std::string& text) {
    DiveColouring c;
    std::vector<std::string> part;
    for (std::size_t at = 0;;) {
        const std::size_t colon = text.find(':', at);
        part.push_back(text.substr(at, colon == std::string::npos ? std::string::npos : colon - at));
        if (colon == std::string::npos) break;
        at = colon + 1;
    }
    if (const auto m = picture::ModeFromText(part[0]); m && *m != ColorMode::Colors256) c.mode = *m;
    if (part.size() > 1)
        if (const auto d = Whole<int>(part[1]); d && DensityInRange(*d)) c.density = *d;
    if (part.size() > 2)
        if (const auto t = picture::TransferFromText(part[2])) c.transfer = *t;
    return c;
}

DiveEstimate EstimateDive(const DiveSettings& s) {
    const Plan plan = PlanGeometry(s);
    DiveEstimate e;
    e.frames = plan.frame.frames;
    e.seconds = static_cast<double>(plan.frame.frames) / plan.frame.fps;
    e.strips = plan.strip.strips;
    // A count and a fraction a texel, and the distance when asked, unpacked:
    // the files are no bigger.
    const std::int64_t texel = s.distance ? 12 : 8;
    e.workBytes = static_cast<std::int64_t>(plan.strip.columns) * plan.strip.rows * texel * plan.strip.strips;
    return e;
}

DiveVideoResult MakeDiveVideo(const DiveVideoJob& job, const std::atomic<bool>& cancel, const DiveVideoEvents& events) {
    const DiveProgressFn progress = [&](const DiveProgress& p) {
        if (events.progress) events.progress(p);
    };
    auto note = [&](const std::string& line) {
        if (events.note) events.note(line);
    };
    VideoSpec spec;
    spec.path = job.video;
    spec.format = *VideoFormatOf(job.video);
    spec.crf = job.crf;
    spec.audio = job.audio;
    if (spec.format != VideoFormat::Folder) {
        spec.ffmpeg = FindFfmpeg();
        if (spec.ffmpeg.empty()) {
            spec.path = job.video + ".frames";
            spec.format = VideoFormat::Folder;
            note(std::string(texts::kDiveNoFfmpeg) + " " + spec.path + "/");
        } else if (!spec.audio.empty()) {
            if (const std::string why = CheckAudio(spec.ffmpeg, spec.audio); !why.empty())
                return Failure({2, "--audio " + why});
        }
    }
    Outcome o;
    Plan plan;
    if (!job.assembleOnly) {
        o = WritePlan(job.settings, job.work, job.fresh, cancel, progress, &plan);
        if (o.status == 0) o = RenderStrips(job.work, std::nullopt, job.threads, cancel, progress);
        if (o.status == 3 || cancel.load()) return Cancelled();
        if (o.status != 0) return Failure(o);
    }
    const std::optional<Plan> read = ReadFolderPlan(job.work, o);
    if (!read) return Failure(o);
    plan = *read;
    const std::string hash = StripPartHash(plan.strip);
    if (job.assembleOnly) {
        std::string missing;
        int count = 0;
        for (int j = 0; j < plan.strip.strips; ++j) {
            if (StripKept(job.work, hash, j)) continue;
            if (++count <= 8) missing += " " + std::to_string(j);
        }
        if (count > 0) {
            if (count > 8) missing += " ...";
            return Failure({1, job.work + ": " + std::to_string(count) + " " + texts::kDiveStripsMissing + missing});
        }
    }
    spec.width = plan.strip.width;
    spec.height = plan.strip.height;
    spec.fps = plan.frame.fps;
    FrameAssembler frames(plan, job.work, hash, ColouringOf(plan.frame.colouring), job.threads);
    VideoWriter writer;
    std::string error;
    if (!writer.Open(spec, error)) return Failure({1, error});
    std::vector<std::uint8_t> rgb;
    const auto start = std::chrono::steady_clock::now();
    DiveProgress p;
    p.stage = DiveProgress::Stage::Frames;
    p.total = static_cast<int>(frames.Frames());
    for (std::int64_t k = 0; k < frames.Frames(); ++k) {
        if (cancel.load()) {
            writer.Abandon();
            return Cancelled();
        }
        ResumeTestStep();
        if (!frames.Assemble(k, rgb, error) || !writer.Write(k, rgb, error)) {
            writer.Abandon();
            return Failure({1, error});
        }
        if (events.frame) events.frame(k, spec.width, spec.height, rgb);
        p.done = static_cast<int>(k + 1);
        const double spent = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        p.secondsLeft = spent / p.done * (p.total - p.done);
        progress(p);
    }
    if (!writer.Finish(error)) return Failure({1, error});
    if (cancel.load()) return Cancelled();
    if (!job.keepWork && !job.assembleOnly) {
        if (const Outcome r = RemoveWork(job.work); r.status != 0) return {{0, {}}, spec.path, r.message};
    }
    return {{0, {}}, spec.path, {}};
}

}  // namespace veltrin::video
