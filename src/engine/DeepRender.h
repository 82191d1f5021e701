#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

#include "deep/DeepPicture.h"
#include "engine/View.h"

namespace veltrin {

// The deep engine's job for a deep view (one with a location) drawn as a
// width x height picture of the given kind.
DeepJob DeepJobOf(const View& v, FractalKind kind, int width, int height, bool exact);

// The reference orbits and table of a deep view, prepared on a worker so the
// caller can keep answering the user meanwhile. Destroying it cancels the
// work and waits for the worker, which stops within a few milliseconds.
class DeepPreparation {
public:
    // The reference is taken from the cache when one there serves the job
    // (and a new one is kept there); the cache must outlive the preparation.
    explicit DeepPreparation(const DeepJob& job, deep::ReferenceCache* cache = nullptr);
    ~DeepPreparation();
    DeepPreparation(const DeepPreparation&) = delete;
    DeepPreparation& operator=(const DeepPreparation&) = delete;

    const DeepJob& Job() const { return job_; }
    bool Done() const { return done_.load(std::memory_order_acquire); }
    // The stage and its fraction (0 .. 1) reported last.
    DeepStage Stage() const { return static_cast<DeepStage>(stage_.load(std::memory_order_relaxed)); }
    double Fraction() const { return fraction_.load(std::memory_order_relaxed); }
    // The picture once Done; nullptr when cancelled or the job cannot be drawn.
    std::shared_ptr<const DeepPicture> Result() const;
    void Cancel();

private:
    const DeepJob job_;
    std::atomic<bool> cancel_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> stage_{0};
    std::atomic<double> fraction_{0};
    std::shared_ptr<const DeepPicture> result_;
    std::thread worker_;
};

}  // namespace veltrin
