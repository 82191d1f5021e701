/*
 * Hands frames from a producer to a single writer thread through a bounded queue. Push moves a
 * frame into waiting_, and Run takes it out and writes it with the mutex released, so that the
 * next frame can be queued meanwhile. Written buffers travel back through spare_ to a later Push.
 * Producer, drainer and writer share one condition variable, and the first failed write ends Run
 * for good.
 */
#include "video/FrameQueue.h"

namespace veltrin::video {

// thread_ is declared last in the class, so the mutex and the flags exist before Run first touches
// them.
FrameQueue::FrameQueue(VideoWriter& writer, std::size_t depth)
    : writer_(writer), depth_(depth < 1 ? 1 : depth), thread_([this] { Run(); }) {}

FrameQueue::~FrameQueue() { Stop(); }

bool FrameQueue::Push(std::int64_t k, std::vector<std::uint8_t>& rgb, std::string& error) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return failed_ || waiting_.size() < depth_; });
    if (failed_) {
        error = error_;
        return false;
    }
    waiting_.emplace_back(k, std::move(rgb));
    peak_ = std::max(peak_, waiting_.size() + (writing_ ? 1 : 0));
    rgb.clear();
    if (!spare_.empty()) {
        rgb = std::move(spare_.back());
        spare_.pop_back();
    }
    changed_.notify_all();
    return true;
}

bool FrameQueue::Drain(std::string& error) {
    std::unique_lock lock(mutex_);
    // The last frame leaves waiting_ before it is written, so an empty queue alone does not mean
    // done.
    changed_.wait(lock, [&] { return failed_ || (waiting_.empty() && !writing_); });
    if (failed_) error = error_;
    return !failed_;
}

void FrameQueue::Stop() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
        changed_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

std::size_t FrameQueue::PeakHeld() const {
    std::lock_guard lock(mutex_);
    return peak_;
}

void FrameQueue::Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || !waiting_.empty(); });
        if (stop_) return;
        auto [k, rgb] = std::move(waiting_.front());
        waiting_.pop_front();
        writing_ = true;
        lock.unlock();
        std::string error;
        const bool ok = writer_.Write(k, rgb, error);
        lock.lock();
        writing_ = false;
        if (!ok) {
            failed_ = true;
            error_ = std::move(error);
            waiting_.clear();
        }
        // The buffer goes back to be filled again: no allocation per frame.
        if (spare_.size() < depth_) spare_.push_back(std::move(rgb));
        changed_.notify_all();
        if (failed_) return;
    }
}

}  // namespace veltrin::video
