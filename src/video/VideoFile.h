#pragma once

// Where a dive's frames go: an ffmpeg child process fed raw RGB on its
// standard input (the program links no encoder), or a folder of PNG
// frames. A video is written under a temporary name beside its own, in its
// own container, and renamed only when ffmpeg has exited 0.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace veltrin::video {

enum class VideoFormat { Mp4, Mkv, Webm, Folder };

// By the name: a trailing '/' or an existing folder is a folder of frames;
// else .mp4, .mkv or .webm (any case). Empty for any other name.
std::optional<VideoFormat> VideoFormatOf(const std::string& path);

// The highest --crf of the format (-1: none is taken).
int MaxCrf(VideoFormat f);

// The ffmpeg to run: $VELTRIN_FFMPEG when set, else ffmpeg on the PATH;
// empty when there is none.
std::string FindFfmpeg();

struct VideoSpec {
    std::string path;  // the video, or the folder of frames
    VideoFormat format = VideoFormat::Mp4;
    int width = 0, height = 0, fps = 60;
    int crf = -1;       // -1: the format's default
    std::string audio;  // a soundtrack, cut to the video's length
    std::string ffmpeg; // the program (for a video)
};

// The ffmpeg arguments that encode raw RGB from standard input into out.
std::vector<std::string> FfmpegArguments(const VideoSpec& req, const std::string& out);

class VideoWriter {
public:
    VideoWriter() = default;
    ~VideoWriter();  // abandons an unfinished video
    VideoWriter(const VideoWriter&) = delete;
    VideoWriter& operator=(const VideoWriter&) = delete;

    // Write and Finish give up, false, soon after cancel is set, however
    // slowly ffmpeg reads or ends; the caller then abandons the video.
    bool Open(const VideoSpec& req, std::string& error, const std::atomic<bool>* cancel = nullptr);
    // Frame k, W x H x 3 bytes of sRGB.
    bool Write(std::int64_t k, const std::vector<std::uint8_t>& rgb, std::string& error);
    // Waits for ffmpeg and renames the video into place.
    bool Finish(std::string& error);
    // Ends ffmpeg at once and removes the temporary file.
    void Abandon();

private:
    std::string LastLines() const;
    bool Cancelled() const { return cancel_ && cancel_->load(); }

    VideoSpec spec_;
    std::string temp_, log_;
    pid_t child_ = -1;
    int pipe_ = -1;
    const std::atomic<bool>* cancel_ = nullptr;
};

// A soundtrack ffmpeg can read, or the reason it cannot ("" when it is one).
std::string CheckAudio(const std::string& ffmpeg, const std::string& audio);

// Frame k's file in a folder of frames: frame-000000.png, ...
std::string FrameFile(const std::string& folder, std::int64_t k);

// Writes W x H x 3 bytes of sRGB as a PNG file, whole or not at all.
bool WritePngFrame(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                   std::string& error);

}  // namespace veltrin::video
