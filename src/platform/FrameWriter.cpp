#include "platform/FrameWriter.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>

#include "platform/BmpWriter.h"

namespace veltrin::platform {

FrameWriter::FrameWriter(int threads, int maxQueued) : maxQueued_(std::max(1, maxQueued)) {
    try {
        for (int i = 0; i < std::max(1, threads); ++i) threads_.emplace_back([this] { Work(); });
    } catch (...) {
        // The destructor does not run for a constructor that throws: the
        // workers already started must be ended here, or they stay joinable.
        Close();
        throw;
    }
}

FrameWriter::~FrameWriter() { Close(); }

void FrameWriter::Close() {
    {
        std::unique_lock lock(mutex_);
        closing_ = true;
    }
    changed_.notify_all();
    for (auto& t : threads_) t.join();
    threads_.clear();
}

void FrameWriter::Submit(const QImage& image, const QString& path) {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return static_cast<int>(queue_.size()) < maxQueued_; });
    queue_.push_back({submitted_++, image, path});
    changed_.notify_all();
}

std::optional<FrameWriter::Failure> FrameWriter::FirstFailureLocked() const {
    if (failures_.empty()) return std::nullopt;
    return failures_.front().second;
}

std::optional<FrameWriter::Failure> FrameWriter::FirstFailure() {
    std::unique_lock lock(mutex_);
    return FirstFailureLocked();
}

std::optional<FrameWriter::Failure> FrameWriter::Finish() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [&] { return queue_.empty() && busy_ == 0; });
    // The files were renamed in without waiting for the disk; they reach it
    // now, all together, before anyone is told they are written.
    std::vector<std::pair<QString, QString>> toSync;
    toSync.swap(unsynced_);
    lock.unlock();
    std::optional<Failure> syncFailure;
    for (const auto& [folder, lastPath] : toSync) {
        QString reason;
        if (!SyncFolder(folder, &reason) && !syncFailure) syncFailure = Failure{lastPath, reason};
    }
    lock.lock();
    if (syncFailure && failures_.empty()) failures_.push_back({submitted_, *syncFailure});
    return FirstFailureLocked();
}

void FrameWriter::NoteUnsynced(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    for (auto& [f, last] : unsynced_) {
        if (f == folder) {
            last = path;
            return;
        }
    }
    unsynced_.emplace_back(folder, path);
}

void FrameWriter::Work() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            // Files already asked for are still written when closing.
            changed_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (queue_.empty()) return;
            job = std::move(queue_.front());
            queue_.pop_front();
            ++busy_;
        }
        changed_.notify_all();
        QString reason;
        PendingBmp bmp(files::Durability::Deferred);
        bool ok = bmp.Write(job.image, job.path, &reason);
        job.image = QImage();  // let go of the picture before waiting
        {
            // Files appear in the order they were asked for, and none after
            // one that failed: a later frame is abandoned, never renamed in.
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return nextCommit_ == job.index; });
            const bool earlierFailed = !failures_.empty();
            // Only this job may rename now; the others wait for their turn,
            // so the lock need not be held while it does.
            lock.unlock();
            if (earlierFailed) {
                bmp.Cancel();
            } else if (ok) {
                ok = bmp.Commit(&reason);
            }
            lock.lock();
            if (!earlierFailed && !ok) failures_.push_back({job.index, {job.path, reason}});
            if (!earlierFailed && ok) NoteUnsynced(job.path);
            ++nextCommit_;
            --busy_;
        }
        changed_.notify_all();
    }
}

}  // namespace veltrin::platform
