#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/EngineState.h"
#include "palette/BmpPalette.h"
#include "palette/JascPalette.h"
#include "palette/PaletteFile.h"
#include "palette/PaletteResult.h"

namespace veltrin {
// The loaders fill the engine state's palette fields; the tests keep one state.
inline PaletteResult LoadBitmapPalette(EngineState& s, const std::string& path) {
    return LoadBitmapPalette(s.palette256, s.bmpFileHeader, s.bmpInfoHeader, path);
}
inline PaletteResult LoadJascEntries(EngineState& s, JascFile& f) { return LoadJascEntries(s.palette256, f); }
// What Choose Palette loads a chosen file with.
inline PaletteResult LoadPaletteFile(EngineState& s, const std::string& path) {
    return LoadPaletteFile(s.palette256, s.bmpFileHeader, s.bmpInfoHeader, path);
}

inline void PrintTo(PaletteStatus status, std::ostream* os) {
    static const char* const names[] = {"Loaded",          "RejectedNot8Bit",   "RejectedNotJasc",
                                        "RejectedNot256Jasc", "Unreadable",     "NotRead",
                                        "RejectedBmpLayout", "RejectedRiff",    "RejectedGimp",
                                        "RejectedMap"};
    *os << names[static_cast<int>(status)];
}
}  // namespace veltrin

namespace veltrin::testing {

// A marker colour no loader would write by chance, to see what was left alone.
inline constexpr PalEntry kUntouched{7, 77, 177};

inline void MarkPalette(EngineState& s) { s.palette256.fill(kUntouched); }

// Each test gets its own folder of fixtures, removed afterwards.
class PaletteFiles : public ::testing::Test {
protected:
    void SetUp() override {
        static std::atomic<int> counter{0};
        dir_ = std::filesystem::temp_directory_path() /
               ("veltrin-palette-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::create_directories(dir_);
        MarkPalette(s_);
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }

    std::string Write(const std::string& name, const std::string& bytes) const {
        const auto path = dir_ / name;
        std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        return Write(name, std::string(bytes.begin(), bytes.end()));
    }
    std::string Path(const std::string& name) const { return (dir_ / name).string(); }

    std::filesystem::path dir_;
    EngineState s_{};
};

// Runs call() on a path that is a FIFO with no writer. A reader that opened
// it for reading would block; after a grace period a watchdog opens the write
// end to free it, and the test fails instead of hanging.
template <class Call>
bool ReturnsPromptlyOnFifo(const std::string& fifo, Call call) {
    if (::mkfifo(fifo.c_str(), 0600) != 0) return false;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool hung = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        if (!cv.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) {
            hung = true;
            const int fd = ::open(fifo.c_str(), O_WRONLY);
            if (fd >= 0) ::close(fd);
        }
    });
    call();
    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    return !hung;
}

}  // namespace veltrin::testing
