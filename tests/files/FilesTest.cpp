// The one safe-write path and the guarded opener: what reaches the target,
// what is refused and why, and what is left when a write fails half way.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "files/ErrnoText.h"
#include "files/InputFile.h"
#include "files/PendingFile.h"
#include "files/ScopeExit.h"
#include "texts/Texts.h"
#include "ui/FileSizeLimit.h"

namespace veltrin {
namespace {

namespace fs = std::filesystem;

// A scratch directory that lives as long as one test. Each test declares it first, so the files
// and writers declared later are destroyed before the directory is removed. Two random numbers in
// the name keep parallel runs apart.
struct Folder {
    fs::path path;
    Folder() {
        std::random_device rd;
        path = fs::temp_directory_path() / ("veltrin-files-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path);
    }
    // The error_code overload reports a failed removal without throwing, as an exception leaving a
    // destructor would end the program. Symbolic links are removed themselves, not followed.
    ~Folder() {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string File(const std::string& name) const { return (path / name).string(); }
    // Lists one level, hidden names included, so a temporary file left behind makes a comparison
    // fail. Directory order is unspecified, hence the sort; expected lists must be in byte order
    // too.
    std::vector<std::string> Names() const {
        std::vector<std::string> v;
        for (const auto& e : fs::directory_iterator(path)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }
};

// The stream is a temporary, closed at the end of the statement, so the bytes can be read back on
// the next line. An existing file is truncated first.
void Put(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// A file that cannot be opened reads as an empty string, so a missing file shows up as a mismatch
// with the expected contents.
std::string Get(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs open, write and commit in that order and stops at the first that fails, so the error text
// belongs to that step. It is copied out before the writer is destroyed, and is overwritten on
// success as well.
bool Save(const std::string& path, const std::string& bytes, std::string* error = nullptr) {
    files::PendingFile f;
    const bool ok = f.Open(path) && f.Write(bytes.data(), bytes.size()) && f.Commit();
    if (error) *error = f.Error();
    return ok;
}

TEST(PendingFile, ReplacesInPlaceKeepingTheModeAndLeavesNothingElse) {
    Folder d;
    Put(d.File("a.txt"), "old");
    // Set with chmod because the mode of a newly created file depends on the umask. A replacement
    // that did not carry the mode over would show a different one below.
    ASSERT_EQ(::chmod(d.File("a.txt").c_str(), 0640), 0);
    ASSERT_TRUE(Save(d.File("a.txt"), "new contents"));
    EXPECT_EQ(Get(d.File("a.txt")), "new contents");
    struct stat st {};
    ASSERT_EQ(::stat(d.File("a.txt").c_str(), &st), 0);
    // The mask drops the file type bits: a regular file's 0100640 becomes 0640, while set-id and
    // sticky bits would still be noticed.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    // A new file, larger than the write buffer so it bypasses it.
    const std::string big(3 << 20, 'b');
    ASSERT_TRUE(Save(d.File("b.bin"), big));
    EXPECT_EQ(Get(d.File("b.bin")), big);
    EXPECT_EQ(d.Names(), (std::vector<std::string>{"a.txt", "b.bin"}));
}

// A link stays a link; the file it points to, relative to the link's own
// folder, is the one written, even when it does not exist yet.
TEST(PendingFile, WritesThroughSymbolicLinksAndKeepsThem) {
    Folder d;
    fs::create_directories(d.path / "real");
    Put(d.File("real/a.png"), "old");
    // The target is stored as written and resolves against the link's folder, not the working
    // directory. A save that used the text as it stands would miss the file.
    fs::create_symlink("real/a.png", d.path / "link.png");
    fs::create_symlink("link.png", d.path / "chain.png");
    fs::create_symlink("real/new.png", d.path / "dangling.png");
    ASSERT_TRUE(Save(d.File("chain.png"), "through two links"));
    ASSERT_TRUE(Save(d.File("dangling.png"), "created"));
    EXPECT_TRUE(fs::is_symlink(d.path / "link.png"));
    EXPECT_TRUE(fs::is_symlink(d.path / "chain.png"));
    EXPECT_TRUE(fs::is_symlink(d.path / "dangling.png"));
    EXPECT_EQ(Get(d.File("real/a.png")), "through two links");
    EXPECT_EQ(Get(d.File("real/new.png")), "created");
    EXPECT_EQ(d.Names(), (std::vector<std::string>{"chain.png", "dangling.png", "link.png", "real"}));

    // Each link names the other, so following them never reaches a file. The save must give up
    // with the system's reason instead of looping.
    fs::create_symlink("loop2", d.path / "loop1");
    fs::create_symlink("loop1", d.path / "loop2");
    std::string error;
    EXPECT_FALSE(Save(d.File("loop1"), "x", &error));
    EXPECT_EQ(error, std::strerror(ELOOP));
}

TEST(PendingFile, RefusesWhatMustNotBeReplacedAndLeavesItAsItWas) {
    Folder d;
    fs::create_directories(d.path / "folder");
    ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0600), 0);
    fs::create_symlink("folder", d.path / "to-folder");
    // The same folder appears with and without a trailing slash: with it the path has no file
    // name, without it the path names a folder. The two must give different reasons.
    const struct {
        std::string path, reason;
    } cases[] = {
        {"", texts::kNoFileName},
        {d.File("folder") + "/", texts::kNoFileName},
        {d.File("folder"), texts::kIsFolder},
        {d.File("to-folder"), texts::kIsFolder},
        {d.File("pipe"), texts::kNotRegularFile},
        {"/dev/null", texts::kNotRegularFile},
        {d.File("missing/a.txt"), std::strerror(ENOENT)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        std::string error;
        EXPECT_FALSE(Save(c.path, "x", &error));
        EXPECT_EQ(error, c.reason);
    }
    // The pipe and the link are still there, no temporary file remains, and the absent parent
    // folder was not created on the way.
    EXPECT_EQ(d.Names(), (std::vector<std::string>{"folder", "pipe", "to-folder"}));
    EXPECT_TRUE(fs::is_empty(d.path / "folder"));
}

TEST(PendingFile, AFailedWriteKeepsTheOldFileAndGivesTheReason) {
    Folder d;
    Put(d.File("old.bin"), "old");
    // 64 KiB against a limit of 4096 bytes, tried once over an existing file and once for a new
    // name.
    const std::string big(64 << 10, 'z');
    for (const char* name : {"old.bin", "new.bin"}) {
        SCOPED_TRACE(name);
        files::PendingFile f;
        ASSERT_TRUE(f.Open(d.File(name)));
        bool ok = true;
        {
            test::FileSizeLimit limit(4096);
            // The failure may come from the write or, if the bytes are still buffered, from the
            // commit, so either one counts.
            ok = f.Write(big.data(), big.size()) && f.Commit();
        }
        EXPECT_FALSE(ok);
        EXPECT_EQ(f.Error(), std::strerror(EFBIG));
        EXPECT_FALSE(f.Commit());  // nothing is renamed in after a failure
    }
    EXPECT_EQ(Get(d.File("old.bin")), "old");
    // The writers were destroyed at the end of their loop rounds. Neither new.bin nor a temporary
    // file may remain.
    EXPECT_EQ(d.Names(), std::vector<std::string>{"old.bin"});

    {
        // Destroyed without a commit, though its write succeeded: leaving the block must discard
        // the new bytes and their temporary file.
        files::PendingFile abandoned;
        ASSERT_TRUE(abandoned.Open(d.File("old.bin")));
        ASSERT_TRUE(abandoned.Write("new", 3));
    }
    EXPECT_EQ(Get(d.File("old.bin")), "old");
    EXPECT_EQ(d.Names(), std::vector<std::string>{"old.bin"});
}

// A crashed run with the same process id (in a container it repeats at
// every start) left its temporary files: other names are taken.
TEST(PendingFile, PassesOverTemporaryFilesLeftByACrash) {
    Folder d;
    std::vector<std::string> left;
    for (int k = 0; k < 20; ++k) {
        // Occupies the names numbered 0 to 19 for this process, so a save that tries one of them
        // finds it taken and has to move on.
        left.push_back(".veltrin-" + std::to_string(::getpid()) + "-" + std::to_string(k) + ".part");
        Put(d.File(left.back()), "left");
    }
    ASSERT_TRUE(Save(d.File("a.txt"), "saved"));
    EXPECT_EQ(Get(d.File("a.txt")), "saved");
    left.push_back("a.txt");
    // The list was built in number order but Names() sorts as text, where "-10.part" comes before
    // "-2.part".
    std::sort(left.begin(), left.end());
    EXPECT_EQ(d.Names(), left);
}

TEST(InputFile, OpensRegularFilesOnlyWithoutBlockingOnAPipe) {
    Folder d;
    Put(d.File("a.txt"), "hello");
    fs::create_directories(d.path / "folder");
    ASSERT_EQ(::mkfifo(d.File("pipe").c_str(), 0600), 0);
    files::InputFile f;
    ASSERT_TRUE(f.Open(d.File("a.txt")));
    EXPECT_EQ(f.Size(), 5u);
    char buf[8] = {};
    std::size_t got = 0;
    ASSERT_TRUE(f.Skip(1));
    // Asks for 8 bytes when 4 are left after the skipped "h". A short read at the end of the file
    // is a success, and the count tells how much of the buffer is valid.
    ASSERT_TRUE(f.ReadUpTo(buf, sizeof buf, got));
    EXPECT_EQ(std::string(buf, got), "ello");

    const struct {
        std::string path, reason;
    } refused[] = {
        {d.File("folder"), texts::kIsFolder},
        {d.File("pipe"), texts::kNotRegularFile},  // no writer: opening it would block
        {"/dev/zero", texts::kNotRegularFile},
        {d.File("missing"), std::strerror(ENOENT)},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        // The same object is reused and still holds a.txt at the first round, so a refused open
        // must also close what was open before.
        EXPECT_FALSE(f.Open(c.path));
        EXPECT_FALSE(f.IsOpen());
        EXPECT_EQ(f.Error(), c.reason);
    }
}

TEST(Files, ErrnoTextIsTheSystemsOwnOnAnyThread) {
    EXPECT_EQ(files::ErrnoText(ENOSPC), std::strerror(ENOSPC));
    std::vector<std::thread> threads;
    // Sized before the threads start, so no reallocation happens while they write. Thread t writes
    // slot t alone, and the slots are read after the joins, so no lock is needed.
    std::vector<std::string> seen(8);
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([t, &seen] {
            // Numbers without a message of their own get a text that carries the number. Thread 3
            // must see 5003 at the end; a buffer shared by the threads could show another's.
            for (int i = 0; i < 2000; ++i) seen[static_cast<std::size_t>(t)] = files::ErrnoText(5000 + t);
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 0; t < 8; ++t) {
        const std::string& s = seen[static_cast<std::size_t>(t)];
        EXPECT_TRUE(s.ends_with(std::to_string(5000 + t))) << s;
    }
}

TEST(Files, ScopeExitRunsOnEveryWayOut) {
    int runs = 0;
    {
        const files::ScopeExit guard([&] { ++runs; });
    }
    EXPECT_EQ(runs, 1);
    try {
        const files::ScopeExit guard([&] { ++runs; });
        // Unwinding destroys the guard before the handler is entered, so the count is already 2
        // after the catch.
        throw 1;
    } catch (int) {
    }
    EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace veltrin
