#pragma once

#include <QImage>
#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace veltrin::platform {

// Writes pictures as BMP files on background threads, so the next frame of
// an animation renders while the last ones are written. Each file is written
// to a temporary file and renamed into place, in the order asked for; after
// a failure no later file is renamed in. Finish makes them all reach the
// disk at once. At most a few pictures wait in memory; Submit blocks when
// more would.
class FrameWriter {
public:
    struct Failure {
        QString path;
        QString reason;
    };

    explicit FrameWriter(int threads = 4, int maxQueued = 6);
    ~FrameWriter();  // waits for every file
    FrameWriter(const FrameWriter&) = delete;
    FrameWriter& operator=(const FrameWriter&) = delete;

    // The image is shared, not copied: the caller may go on drawing.
    void Submit(const QImage& image, const QString& path);
    // The file that could not be written, if one failed so far (then no
    // later one was written).
    std::optional<Failure> FirstFailure();
    // Waits for every file and flushes them to disk, then the same.
    std::optional<Failure> Finish();

private:
    struct Job {
        long long index;
        QImage image;
        QString path;
    };
    void Work();
    void Close();  // lets the workers finish what was asked for and joins them
    void NoteUnsynced(const QString& path);  // with mutex_ held
    std::optional<Failure> FirstFailureLocked() const;

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Job> queue_;
    int busy_ = 0;
    bool closing_ = false;
    long long submitted_ = 0;
    long long nextCommit_ = 0;  // index of the next file to be renamed into place
    const int maxQueued_;
    std::vector<std::pair<long long, Failure>> failures_;
    std::vector<std::pair<QString, QString>> unsynced_;  // folder, last file renamed into it
    std::vector<std::thread> threads_;
};

}  // namespace veltrin::platform
