/*
 * Builds deep render jobs from views and prepares their pictures, either in the caller's thread or
 * on a worker. PrepareCaught turns every ending, exceptions included, into a DeepOutcome.
 * DeepPreparation runs it on its own thread, publishes progress through atomics and hands out the
 * result once done_ is set.
 */
#include "engine/DeepRender.h"

#include <new>

namespace veltrin {

// cx and cy are copied only for a Julia job, so Mandelbrot views that differ just in those give
// the same job.
DeepJob DeepJobOf(const View& v, FractalKind kind, int width, int height, bool exact) {
    DeepJob j;
    j.julia = kind == FractalKind::JuliaSet;
    if (v.location) {
        j.location = *v.location;
        // A Mandelbrot view has no constant: the same picture is one job.
        if (!j.julia) j.location.cre = j.location.cim = std::string();
    }
    if (j.julia) {
        j.cx = v.cx;
        j.cy = v.cy;
    }
    j.limit = v.limit;
    j.width = width;
    j.height = height;
    j.exact = exact;
    return j;
}

DeepOutcome PrepareCaught(const DeepJob& job, const std::atomic<bool>& cancel,
                          const std::function<void(DeepStage, double)>& progress,
                          std::shared_ptr<const DeepPicture>* out, deep::ReferenceCache* cache,
                          const DeepPreparer& prepare) {
    // Emptied first, so an exception cannot leave an earlier picture in place.
    out->reset();
    try {
        *out = prepare ? prepare(job, cancel, progress) : PrepareDeep(job, cancel, progress, cache);
    } catch (const std::bad_alloc&) {
        return DeepOutcome::OutOfMemory;
    } catch (...) {
        return DeepOutcome::Failed;
    }
    // A picture finished after cancel was set is dropped too. No picture without the flag means
    // Refused.
    if (*out && !cancel.load()) return DeepOutcome::Ready;
    const bool cancelled = cancel.load();
    out->reset();
    return cancelled ? DeepOutcome::Cancelled : DeepOutcome::Refused;
}

DeepPreparation::DeepPreparation(const DeepJob& job, deep::ReferenceCache* cache, DeepPreparer prepare)
    : job_(job), cache_(cache), prepare_(std::move(prepare)) {
    // Started in the constructor body, when the members the worker uses are already initialised.
    worker_ = std::thread([this] {
        outcome_ = PrepareCaught(
            job_, cancel_,
            [this](DeepStage stage, double f) {
                stage_.store(static_cast<int>(stage), std::memory_order_relaxed);
                fraction_.store(f, std::memory_order_relaxed);
            },
            &result_, cache_, prepare_);
        // Stored last with release order, so a thread that acquires done_ also sees outcome_ and
        // result_.
        done_.store(true, std::memory_order_release);
    });
}

// The worker uses this object's members, so it must be joined before they go.
DeepPreparation::~DeepPreparation() { Cancel(); }

void DeepPreparation::Cancel() {
    cancel_.store(true);
    // Blocks until the worker returns. The joinable test allows repeated calls.
    if (worker_.joinable()) worker_.join();
}

std::shared_ptr<const DeepPicture> DeepPreparation::Result() const {
    return Done() ? result_ : nullptr;
}

}  // namespace veltrin
