#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "deep/DeepPicture.h"
#include "engine/View.h"

namespace veltrin {

// The deep engine's job for a deep view (one with a location) drawn as a
// width x height picture of the given kind.
DeepJob DeepJobOf(const View& v, FractalKind kind, int width, int height, bool exact);

// How the preparation of a deep view ended: its picture is ready, or it was
// cancelled (Stop, a signal), refused (a job the engine does not draw:
// DeepSupported, a limit below 1, fewer than 2 x 2 pixels), or it failed
// (memory ran out, or another fault was thrown).
enum class DeepOutcome { Ready, Cancelled, Refused, OutOfMemory, Failed };

using DeepPreparer = std::function<std::unique_ptr<const DeepPicture>(
    const DeepJob&, const std::atomic<bool>&, const std::function<void(DeepStage, double)>&)>;

// Prepares job on the calling thread with PrepareDeep and the cache (or a
// test's prepare), catching whatever it throws: the boundary of every thread
// that prepares a deep view. *out is the picture when Ready, nullptr otherwise.
DeepOutcome PrepareCaught(const DeepJob& job, const std::atomic<bool>& cancel,
                          const std::function<void(DeepStage, double)>& progress,
                          std::shared_ptr<const DeepPicture>* out, deep::ReferenceCache* cache = nullptr,
                          const DeepPreparer& prepare = {});

// The reference orbits and table of a deep view, prepared on a worker so the
// caller can keep answering the user meanwhile. Destroying it cancels the
// work and waits for the worker, which stops within a few milliseconds.
class DeepPreparation {
public:
    // The reference is taken from the cache when one there serves the job
    // (and a new one is kept there); the cache must outlive the preparation.
    // A test's prepare stands for PrepareDeep.
    explicit DeepPreparation(const DeepJob& job, deep::ReferenceCache* cache = nullptr, DeepPreparer prepare = {});
    ~DeepPreparation();
    DeepPreparation(const DeepPreparation&) = delete;
    DeepPreparation& operator=(const DeepPreparation&) = delete;

    const DeepJob& Job() const { return job_; }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // The stage and its fraction (0 .. 1) reported last.
    DeepStage Stage() const { return static_cast<DeepStage>(stage_.load(std::memory_order_relaxed)); }
    double Fraction() const { return fraction_.load(std::memory_order_relaxed); }
    // How it ended, once Done.
    DeepOutcome Outcome() const { return Done() ? outcome_ : DeepOutcome::Cancelled; }
    // The picture once Done and Ready; nullptr otherwise.
    std::shared_ptr<const DeepPicture> Result() const;
    void Cancel();

private:
    const DeepJob job_;
    deep::ReferenceCache* const cache_;
    const DeepPreparer prepare_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> stage_{0};
    std::atomic<double> fraction_{0};
    DeepOutcome outcome_ = DeepOutcome::Cancelled;
    std::shared_ptr<const DeepPicture> result_;
    std::thread worker_;
};

}  // namespace veltrin
