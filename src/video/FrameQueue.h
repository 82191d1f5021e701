#pragma once

// Frames handed to the video on a thread of their own, so that ffmpeg reads
// a frame (or a PNG frame is encoded) while the next one is assembled. At
// most a few frames wait, so memory does not grow with the dive.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "video/VideoFile.h"

namespace veltrin::video {

class FrameQueue {
public:
    explicit FrameQueue(VideoWriter& writer, std::size_t depth = 2);
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    // Frame k: its bytes are taken from rgb, which gets a buffer to fill
    // next. Waits while depth frames wait. False with the writer's error
    // once a frame could not be written.
    bool Push(std::int64_t k, std::vector<std::uint8_t>& rgb, std::string& error);
    // Waits until every frame is written: false with the writer's error.
    bool Drain(std::string& error);
    // Ends the thread after the frame being written; the others are dropped.
    void Stop();

    // The most frames held at once, waiting or being written (for the memory bound).
    std::size_t PeakHeld() const;

private:
    void Run();

    VideoWriter& writer_;
    const std::size_t depth_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<std::int64_t, std::vector<std::uint8_t>>> waiting_;
    std::vector<std::vector<std::uint8_t>> spare_;
    bool writing_ = false, stop_ = false, failed_ = false;
    std::string error_;
    std::size_t peak_ = 0;
    std::thread thread_;
};

}  // namespace veltrin::video
