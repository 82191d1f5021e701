/*
 * Feeds both palette loaders paths that cannot be read as files and checks that the engine state
 * stays as it was. Each test runs through the loader table, sets a marker width in the bitmap
 * header, loads, and hands the result and state to one shared check. The cases are missing files,
 * folders, devices, an empty path, named pipes and a file without read permission.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

#include "palette/BmpPalette.h"
#include "palette/JascPalette.h"
#include "PaletteFixture.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using testing::kUntouched;
using testing::PaletteFiles;

using Loader = std::function<PaletteResult(EngineState&, const std::string&)>;

const struct {
    const char* name;
    Loader load;
} kLoaders[] = {
    {"bmp", [](EngineState& s, const std::string& p) { return LoadBitmapPalette(s, p); }},
    {"chosen", [](EngineState& s, const std::string& p) { return LoadPaletteFile(s, p); }},
};

// Callers must set biWidth to 4242 before the load. A failed ASSERT_EQ leaves this helper, not the
// calling test, so the remaining loaders and paths still run.
void ExpectUnreadableAndUnchanged(const PaletteResult& r, const EngineState& s) {
    EXPECT_EQ(r.status, PaletteStatus::Unreadable);
    EXPECT_EQ(r.Message(), texts::kCannotRead);
    EXPECT_FALSE(r.error.empty());
    for (const PalEntry& e : s.palette256) ASSERT_EQ(e, kUntouched);
    EXPECT_EQ(s.bmpInfoHeader.biWidth, 4242);  // never stale or fresh header data
}

TEST_F(PaletteFiles, PathsThatAreNotReadableFilesChangeNothing) {
    std::filesystem::create_directory(dir_ / "folder.pal");
    const std::string paths[] = {Path("missing.bmp"), Path("folder.pal"), "/dev/null", "/dev/zero", "",
                                 Path("missing-folder/x.pal")};
    for (const auto& loader : kLoaders) {
        for (const std::string& path : paths) {
            SCOPED_TRACE(std::string(loader.name) + " " + path);
            // Set again for each path, so a loader that overwrites the header fails its own case
            // and not the ones after it.
            s_.bmpInfoHeader.biWidth = 4242;
            ExpectUnreadableAndUnchanged(loader.load(s_, path), s_);
        }
    }
    s_.bmpInfoHeader.biWidth = 4242;
    // An empty read would also fail, so the exact text shows that /dev/null is refused for its
    // file type.
    const PaletteResult r = LoadBitmapPalette(s_, "/dev/null");
    EXPECT_EQ(r.error, texts::kNotRegularFile);
}

TEST_F(PaletteFiles, NamedPipeIsRefusedWithoutBlocking) {
    for (const auto& loader : kLoaders) {
        SCOPED_TRACE(loader.name);
        const std::string fifo = Path(std::string("pipe-") + loader.name);
        s_.bmpInfoHeader.biWidth = 4242;
        PaletteResult r;
        // Opening a pipe for reading normally waits for a writer, so the load runs under a helper
        // that reports whether it came back in time. The result is captured by reference and
        // checked afterwards.
        ASSERT_TRUE(testing::ReturnsPromptlyOnFifo(fifo, [&] { r = loader.load(s_, fifo); }));
        ExpectUnreadableAndUnchanged(r, s_);
        EXPECT_EQ(r.error, texts::kNotRegularFile);
    }
}

TEST_F(PaletteFiles, FileWithoutReadPermissionIsUnreadable) {
    // Root bypasses the permission bits, so mode 0 would not make the read fail.
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const std::string path = Write("locked.pal", "JASC-PAL 0100 256 1 2 3");
    ::chmod(path.c_str(), 0);
    for (const auto& loader : kLoaders) {
        SCOPED_TRACE(loader.name);
        s_.bmpInfoHeader.biWidth = 4242;
        ExpectUnreadableAndUnchanged(loader.load(s_, path), s_);
    }
}

}  // namespace
}  // namespace veltrin
