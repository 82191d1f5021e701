/*
 * Turns RGB frames into a video through an ffmpeg child process fed over a pipe, or into a folder
 * of PNG files. VideoWriter is used as Open, one Write per frame, then Finish; Abandon, which the
 * destructor also runs, ends the child and removes its temporary file and log. The encoder writes
 * to a temporary name beside the target, and Finish renames it once ffmpeg has exited with 0, so a
 * failed encode leaves an existing video untouched. Write and Finish watch the cancel flag while
 * they wait for the encoder.
 */
#include "video/VideoFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <poll.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "files/ErrnoText.h"
#include "files/PendingFile.h"
#include "texts/DiveTexts.h"

extern char** environ;

namespace veltrin::video {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

const char* ContainerOf(VideoFormat f) {
    switch (f) {
        case VideoFormat::Mp4: return "mp4";
        case VideoFormat::Mkv: return "matroska";
        case VideoFormat::Webm: return "webm";
        case VideoFormat::Folder: break;
    }
    return "";
}

// Starts args[0] with its standard output and error in log and, when
// stdinPipe is given, its standard input from a new pipe. -1 on failure.
pid_t Spawn(const std::vector<std::string>& args, const std::string& log, int* stdinPipe, std::string& error) {
    int fds[2] = {-1, -1};
    // Close-on-exec leaves the child just its copy on descriptor 0: a write end left open there
    // would keep ffmpeg from seeing the end of its input.
    if (stdinPipe && ::pipe2(fds, O_CLOEXEC) != 0) {
        error = files::ErrnoText(errno);
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (stdinPipe)
        posix_spawn_file_actions_adddup2(&fa, fds[0], 0);
    else
        posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&fa, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Has to follow the open of descriptor 1. Both outputs then share one file position and do not
    // overwrite each other.
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    posix_spawnattr_t at;
    posix_spawnattr_init(&at);
    // Its own process group: a Ctrl+C reaches this program, which then ends
    // the encoder itself, and not the encoder behind its back.
    posix_spawnattr_setpgroup(&at, 0);
    // Ignored signals stay ignored across an exec, so these are put back to their default action
    // for the child.
    sigset_t def;
    sigemptyset(&def);
    sigaddset(&def, SIGPIPE);
    sigaddset(&def, SIGINT);
    sigaddset(&def, SIGTERM);
    sigaddset(&def, SIGHUP);
    posix_spawnattr_setsigdefault(&at, &def);
    posix_spawnattr_setflags(&at, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    // There is no PATH search, so args[0] must be a path. The error is the return value, not
    // errno.
    const int rc = posix_spawn(&pid, args[0].c_str(), &fa, &at, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&at);
    // With the parent's read end closed, a write after the encoder's exit fails instead of filling
    // a pipe nobody reads.
    if (stdinPipe) ::close(fds[0]);
    if (rc != 0) {
        if (stdinPipe) ::close(fds[1]);
        error = args[0] + ": " + files::ErrnoText(rc);
        return -1;
    }
    if (stdinPipe) *stdinPipe = fds[1];
    return pid;
}

// Blocks without looking at a cancel flag. The result is a raw wait status, or -1 when the wait
// itself failed.
int Wait(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return status;
}

// How often a wait on ffmpeg looks at the cancel flag: a Ctrl+C or the
// dialog's Cancel is seen within this, however long ffmpeg would take.
constexpr int kCancelPollMs = 50;

// Waits for pid, or until cancel is set (then false). The child's pidfd
// wakes the wait the moment it ends.
bool WaitUnlessCancelled(pid_t pid, const std::atomic<bool>* cancel, int& status) {
    // Without a pidfd, fd is -1 and poll gets no descriptors: it then just sleeps 50 ms between
    // two looks at the child.
    const int fd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = false;
    for (;;) {
        // Asked before the cancel flag, so a child that has already ended is reaped and reported
        // even when cancel is set.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid || (r < 0 && errno != EINTR)) {
            if (r < 0) status = -1;
            ended = true;
            break;
        }
        // The child stays unreaped, so its pid cannot be reused before Abandon kills it.
        if (cancel && cancel->load()) break;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, fd >= 0 ? 1 : 0, kCancelPollMs);
    }
    if (fd >= 0) ::close(fd);
    return ended;
}

// The last lines of a log, joined by " | ".
std::string Tail(const std::string& log, int lines) {
    std::ifstream in(log);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) {
        while (!l.empty() && (l.back() == '\r' || l.back() == ' ')) l.pop_back();
        // Keeps what follows the last carriage return inside the line. Trailing ones had to go
        // first, or nothing would be left.
        if (const std::size_t cr = l.rfind('\r'); cr != std::string::npos) l = l.substr(cr + 1);
        if (!l.empty()) all.push_back(l);
    }
    std::string out;
    // With 5 lines read and lines = 3 the loop starts at index 2; with 3 or fewer it starts at 0.
    for (std::size_t i = all.size() > static_cast<std::size_t>(lines) ? all.size() - lines : 0; i < all.size(); ++i)
        out += (out.empty() ? "" : " | ") + all[i];
    return out;
}

// The negative case must come before the macros, which can only take apart a real wait status.
std::string Described(int status) {
    char buf[64];
    if (status < 0) return "could not be waited for";
    if (WIFSIGNALED(status)) std::snprintf(buf, sizeof buf, "ended by signal %d", WTERMSIG(status));
    else std::snprintf(buf, sizeof buf, "exited with status %d", WEXITSTATUS(status));
    return buf;
}

// Removes what an encoder of a killed run left beside the video: its
// temporary file and its log, named with a process id no longer running.
void RemoveStale(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* d = ::opendir(dir.c_str());
    if (!d) return;
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(d)) {
        const std::string name = e->d_name;
        for (const std::string& prefix : {base + ".partial-", base + ".ffmpeg-"}) {
            if (name.compare(0, prefix.size(), prefix) != 0) continue;
            // strtol stops at the first non-digit, so clip.mp4.partial-123 and
            // clip.mp4.ffmpeg-123.log both give 123. A suffix without a number gives 0 and the
            // file is left alone.
            const long pid = std::strtol(name.c_str() + prefix.size(), nullptr, 10);
            // Signal 0 tests for existence alone. ESRCH means the process is gone, while EPERM
            // would mean that it runs under another user.
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.push_back(name);
        }
    }
    ::closedir(d);
    for (const std::string& n : stale) ::unlink((slash == std::string::npos ? n : dir + n).c_str());
}

}  // namespace

std::optional<VideoFormat> VideoFormatOf(const std::string& path) {
    if (path.empty()) return std::nullopt;
    // Checked before the extension, so an existing folder named clip.mp4 counts as a folder.
    if (path.back() == '/' || IsFolder(path)) return VideoFormat::Folder;
    const std::string l = Lower(path);
    if (EndsWith(l, ".mp4")) return VideoFormat::Mp4;
    if (EndsWith(l, ".mkv")) return VideoFormat::Mkv;
    if (EndsWith(l, ".webm")) return VideoFormat::Webm;
    return std::nullopt;
}

// The -1 stands for formats whose arguments take no crf.
int MaxCrf(VideoFormat f) { return f == VideoFormat::Mp4 ? 51 : f == VideoFormat::Webm ? 63 : -1; }

std::string FindFfmpeg() {
    // The variable is final when set: if it is empty or not executable the result is empty, with
    // no search in PATH.
    if (const char* e = std::getenv("VELTRIN_FFMPEG")) {
        const std::string p = e;
        return !p.empty() && ::access(p.c_str(), X_OK) == 0 ? p : "";
    }
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path ? path : "/usr/bin:/bin");
    for (std::string d; std::getline(dirs, d, ':');) {
        // An empty entry in PATH means the current directory. access can grant X_OK for folders
        // too, hence the IsFolder test.
        const std::string p = (d.empty() ? "." : d) + "/ffmpeg";
        if (::access(p.c_str(), X_OK) == 0 && !IsFolder(p)) return p;
    }
    return "";
}

// The options before the first -i describe the raw frames, input 0; the audio is input 1, and
// -shortest ends the file with the shorter of the two. A negative crf selects the default, 18 for
// mp4 and 31 for webm.
std::vector<std::string> FfmpegArguments(const VideoSpec& s, const std::string& out) {
    // -xerror: without it ffmpeg 5 exits 0 when its file could not be
    // written whole (a full disk while writing the trailer).
    std::vector<std::string> a = {s.ffmpeg, "-hide_banner", "-nostats", "-loglevel", "error", "-xerror", "-y",
                                  "-f", "rawvideo", "-pix_fmt", "rgb24",
                                  "-s", std::to_string(s.width) + "x" + std::to_string(s.height),
                                  "-r", std::to_string(s.fps), "-i", "pipe:0"};
    if (!s.audio.empty()) a.insert(a.end(), {"-i", s.audio, "-map", "0:v:0", "-map", "1:a:0", "-shortest"});
    switch (s.format) {
        case VideoFormat::Mp4:
            a.insert(a.end(), {"-c:v", "libx264", "-crf", std::to_string(s.crf < 0 ? 18 : s.crf), "-pix_fmt",
                               "yuv420p", "-movflags", "+faststart"});
            if (!s.audio.empty()) a.insert(a.end(), {"-c:a", "aac"});
            break;
        case VideoFormat::Mkv:
            // bgr0 keeps full RGB samples, so the lossless ffv1 stores the frames without the
            // chroma subsampling of yuv420p.
            a.insert(a.end(), {"-c:v", "ffv1", "-pix_fmt", "bgr0"});
            if (!s.audio.empty()) a.insert(a.end(), {"-c:a", "flac"});
            break;
        case VideoFormat::Webm:
            a.insert(a.end(), {"-c:v", "libvpx-vp9", "-crf", std::to_string(s.crf < 0 ? 31 : s.crf), "-b:v", "0",
                               "-pix_fmt", "yuv420p", "-row-mt", "1"});
            if (!s.audio.empty()) a.insert(a.end(), {"-c:a", "libopus"});
            break;
        case VideoFormat::Folder: break;
    }
    // The container is named because Open passes an out that ends in a process id, from which
    // ffmpeg cannot tell the format.
    a.insert(a.end(), {"-f", ContainerOf(s.format), out});
    return a;
}

// Frame 42 becomes frame-000042.png; from 1000000 on the number grows wider and names no longer
// sort by frame. The longest 64-bit number still fits: 6 + 20 + 4 characters and the terminator
// take 31 of 32 bytes.
std::string FrameFile(const std::string& folder, std::int64_t k) {
    char name[32];
    std::snprintf(name, sizeof name, "frame-%06lld.png", static_cast<long long>(k));
    return folder + (folder.empty() || folder.back() == '/' ? "" : "/") + name;
}

// rgb must hold width x height x 3 bytes, as the row stride 0 tells libpng that rows follow each
// other without padding.
bool WritePngFrame(const std::string& path, int width, int height, const std::vector<std::uint8_t>& rgb,
                   std::string& error) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(width);
    image.height = static_cast<png_uint_32>(height);
    image.format = PNG_FORMAT_RGB;
    png_alloc_size_t size = 0;
    // The null buffer makes this pass measure the PNG; the second fills a buffer of that size.
    if (!png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    std::vector<std::uint8_t> bytes(size);
    if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), 0, nullptr)) {
        error = path + ": " + image.message;
        return false;
    }
    files::PendingFile f(files::Durability::Deferred);
    if (!f.Open(path) || !f.Write(bytes.data(), size) || !f.Commit()) {
        error = path + ": " + f.Error();
        return false;
    }
    return true;
}

// An empty result means usable. ffmpeg decodes the first 0.05 seconds of the first audio stream,
// so a file without one fails whatever its name.
std::string CheckAudio(const std::string& ffmpeg, const std::string& audio) {
    if (::access(audio.c_str(), R_OK) != 0) return audio + ": " + files::ErrnoText(errno);
    // A folder, and a pipe or a device, which would hold ffmpeg (and this
    // wait for it) until something writes to it.
    struct stat st {};
    if (::stat(audio.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return audio + ": " + texts::kDiveNotAudio;
    char log[] = "/tmp/veltrin-audio-XXXXXX";
    const int fd = ::mkstemp(log);
    if (fd < 0) return audio + ": " + files::ErrnoText(errno);
    ::close(fd);
    std::string error;
    const pid_t pid = Spawn({ffmpeg, "-hide_banner", "-nostdin", "-loglevel", "error", "-i", audio, "-map", "0:a:0",
                             "-t", "0.05", "-f", "null", "-"},
                            log, nullptr, error);
    // A failed start must not reach Wait, since waitpid with -1 would take any child of this
    // process.
    const int status = pid < 0 ? -1 : Wait(pid);
    ::unlink(log);
    if (pid < 0) return error;
    if (status != 0) return audio + ": " + texts::kDiveNotAudio;
    return "";
}

VideoWriter::~VideoWriter() { Abandon(); }

bool VideoWriter::Open(const VideoSpec& req, std::string& error, const std::atomic<bool>* cancel) {
    spec_ = req;
    cancel_ = cancel;
    if (req.format == VideoFormat::Folder) {
        // EEXIST also comes for a plain file, which the IsFolder test below turns down.
        if (::mkdir(req.path.c_str(), 0777) != 0 && errno != EEXIST) {
            error = req.path + ": " + files::ErrnoText(errno);
            return false;
        }
        if (!IsFolder(req.path)) {
            error = req.path + ": " + texts::kDiveNotFolder;
            return false;
        }
        return true;
    }
    RemoveStale(req.path);
    const std::string pid = std::to_string(::getpid());
    // Both names are set before the start, so Abandon also cleans up after a failed one.
    temp_ = req.path + ".partial-" + pid;
    log_ = req.path + ".ffmpeg-" + pid + ".log";
    child_ = Spawn(FfmpegArguments(req, temp_), log_, &pipe_, error);
    if (child_ < 0) return false;
    // A full pipe is waited for with poll, which can look at the cancel flag.
    ::fcntl(pipe_, F_SETFL, ::fcntl(pipe_, F_GETFL) | O_NONBLOCK);
    return true;
}

std::string VideoWriter::LastLines() const { return Tail(log_, 3); }

// k just names PNG files; ffmpeg takes frames in the order of the calls. A false return can leave
// part of a frame in the pipe, so no further frame may follow it.
bool VideoWriter::Write(std::int64_t k, const std::vector<std::uint8_t>& rgb, std::string& error) {
    if (spec_.format == VideoFormat::Folder)
        return WritePngFrame(FrameFile(spec_.path, k), spec_.width, spec_.height, rgb, error);
    const std::uint8_t* p = rgb.data();
    std::size_t left = rgb.size();
    while (left > 0) {
        if (Cancelled()) {
            error = texts::kDiveInterrupted;
            return false;
        }
        // The pipe may take part of a frame, so p and left advance by what went in. A vanished
        // encoder shows as an error here only while this process ignores or blocks SIGPIPE.
        const ssize_t w = ::write(pipe_, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w < 0 && errno == EAGAIN) {
            pollfd q{pipe_, POLLOUT, 0};
            ::poll(&q, 1, kCancelPollMs);
            continue;
        }
        if (w <= 0) {
            // The encoder went away: its own words say why.
            ::close(pipe_);
            pipe_ = -1;
            int status = -1;
            // When cancelled, child_ keeps its pid, so Abandon still kills and reaps the encoder.
            if (!WaitUnlessCancelled(child_, cancel_, status)) {
                error = texts::kDiveInterrupted;
                return false;
            }
            // Already reaped: Abandon must not signal a pid that may by now belong to another
            // process.
            child_ = -1;
            const std::string tail = LastLines();
            error = std::string(texts::kDiveFfmpegFailed) + " (" + Described(status) + ")" +
                    (tail.empty() ? "" : ": " + tail);
            return false;
        }
        p += w;
        left -= static_cast<std::size_t>(w);
    }
    return true;
}

bool VideoWriter::Finish(std::string& error) {
    if (spec_.format == VideoFormat::Folder) {
        if (!files::SyncFolder(spec_.path, error)) {
            error = spec_.path + ": " + error;
            return false;
        }
        return true;
    }
    // Stays -1 when Write has already reaped the child, so Finish then fails too.
    int status = -1;
    // Tested before the pipe is closed, since the end of input would let ffmpeg complete the file.
    if (Cancelled()) {
        error = texts::kDiveInterrupted;
        Abandon();
        return false;
    }
    // The end of input makes ffmpeg write the trailer and exit; without it the wait below would
    // last until cancelled.
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    if (child_ >= 0 && !WaitUnlessCancelled(child_, cancel_, status)) {
        error = texts::kDiveInterrupted;
        Abandon();
        return false;
    }
    child_ = -1;
    if (status != 0) {
        // Read before Abandon, which removes the log.
        const std::string tail = LastLines();
        error = std::string(texts::kDiveFfmpegFailed) + " (" + Described(status) + ")" +
                (tail.empty() ? "" : ": " + tail);
        Abandon();
        return false;
    }
    // Both names lie in the same folder, so the rename replaces the target in one step.
    if (::rename(temp_.c_str(), spec_.path.c_str()) != 0) {
        error = spec_.path + ": " + files::ErrnoText(errno);
        Abandon();
        return false;
    }
    // Cleared so that the destructor's Abandon finds nothing to remove.
    temp_.clear();
    ::unlink(log_.c_str());
    log_.clear();
    return true;
}

// May be called repeatedly, as each handle and name is reset once dealt with. For a folder the
// names are empty, so frames already written stay.
void VideoWriter::Abandon() {
    if (pipe_ >= 0) ::close(pipe_);
    pipe_ = -1;
    // child_ is -1 when nothing runs, and kill with -1 would signal every process it may reach.
    if (child_ > 0) {
        // What it would still write is thrown away: no reason to let it
        // flush an encoder's queue first. Its group holds anything it started.
        ::kill(-child_, SIGKILL);
        ::kill(child_, SIGKILL);
        // Reaped before the files are unlinked, so the encoder can no longer write and no zombie
        // stays.
        Wait(child_);
    }
    child_ = -1;
    if (!temp_.empty()) ::unlink(temp_.c_str());
    if (!log_.empty()) ::unlink(log_.c_str());
    temp_.clear();
    log_.clear();
}

}  // namespace veltrin::video
