/*
 * Runs the plan and strip steps against a real temporary folder and checks what is kept, rendered
 * again or refused. WritePlan has to come first, since RenderStrips takes the plan and the
 * reference from the folder, and StripKept then tells whether a strip on disk still belongs to the
 * plan's strip part. Each test changes files or settings between such calls. The statuses seen
 * here are 0 for success, 2 for a request that does not fit (settings, range or path) and 1 for
 * trouble with the folder's contents or access.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "DiveFixtures.h"
#include "video/PlanFile.h"
#include "video/WorkFolder.h"

namespace veltrin::video {
namespace {

namespace fs = std::filesystem;

// Gives each test its own folder, named by process id and test name so that parallel runs do not
// collide. SetUp clears leftovers but does not create the folder, which lets a test start with
// none.
class DiveFolder : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = (fs::temp_directory_path() / ("veltrin-dive-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                   .string();
        fs::remove_all(dir_);
        settings_ = test::DiveTo("flake.kfr", 300, 16, 16);
        settings_.radius = "1e-6";  // a short dive: few strips
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Leaves the resulting plan in plan_, which the tests read for strip counts and hashes.
    Outcome Plan(const DiveSettings& s, bool fresh = false) {
        return WritePlan(s, dir_, fresh, cancel_, {}, &plan_);
    }
    // Both ends of the range are inclusive, so {0, 0} is one strip; nullopt renders them all.
    Outcome Strips(std::optional<std::pair<int, int>> range, StripRun* run) {
        return RenderStrips(dir_, range, 2, cancel_, {}, run);
    }
    static std::string Bytes(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }

    std::string dir_;
    DiveSettings settings_;
    // Qualified because the member function Plan hides the type's name inside this class.
    video::Plan plan_;
    std::atomic<bool> cancel_{false};
};

TEST_F(DiveFolder, RerunKeepsWholeStripsAndRendersDamagedOnes) {
    ASSERT_EQ(Plan(settings_).status, 0);
    const int J = plan_.strip.strips;
    ASSERT_GE(J, 4);
    StripRun first;
    ASSERT_EQ(Strips(std::nullopt, &first).status, 0);
    EXPECT_EQ(first.rendered, J);
    const std::string strip1 = Bytes(StripPath(dir_, 1));

    // Cut short, its bytes changed, its record gone, another strip's file
    // and record in its place: each is rendered again, the rest kept.
    fs::resize_file(StripPath(dir_, 0), fs::file_size(StripPath(dir_, 0)) / 2);
    {
        // Opening for both reading and writing keeps the file's contents, where writing alone
        // would truncate it. The size stays the same, so only a check of the contents can notice
        // the change. The enclosing block closes the stream, and so flushes the byte, before the
        // strip is checked.
        std::fstream f(StripPath(dir_, 1), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(100);
        f.put('\x7f');
    }
    fs::remove(RecordPath(dir_, 2));
    // The copied file and record agree with each other, so only their belonging to strip 3 can
    // give them away.
    fs::copy_file(StripPath(dir_, 3), StripPath(dir_, J - 1), fs::copy_options::overwrite_existing);
    fs::copy_file(RecordPath(dir_, 3), RecordPath(dir_, J - 1), fs::copy_options::overwrite_existing);
    for (const int j : {0, 1, 2, J - 1}) EXPECT_FALSE(StripKept(dir_, StripPartHash(plan_.strip), j)) << j;

    StripRun again;
    ASSERT_EQ(Strips(std::nullopt, &again).status, 0);
    EXPECT_EQ(again.rendered, 4);
    EXPECT_EQ(again.replaced, 4);
    EXPECT_EQ(again.kept, J - 4);
    // Rendering the strip again must restore the very same bytes, not just a valid file.
    EXPECT_EQ(Bytes(StripPath(dir_, 1)), strip1);
    for (int j = 0; j < J; ++j) EXPECT_TRUE(StripKept(dir_, StripPartHash(plan_.strip), j)) << j;
}

TEST_F(DiveFolder, StripPartChangeIsRefusedFramePartChangeKeepsStrips) {
    ASSERT_EQ(Plan(settings_).status, 0);
    StripRun run;
    ASSERT_EQ(Strips(std::pair{0, 1}, &run).status, 0);
    // Taken before the later calls to Plan, which write to plan_, so the check after the frame
    // change uses the hash the strips were rendered under.
    const std::string hash = StripPartHash(plan_.strip);

    DiveSettings wider = settings_;
    wider.width = 18;
    const Outcome refused = Plan(wider);
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.message.find("width"), std::string::npos) << refused.message;
    DiveSettings fixed = settings_;
    fixed.limitRule = LimitRule::Fixed;
    EXPECT_NE(Plan(fixed).message.find("limit_rule"), std::string::npos);

    DiveSettings slower = settings_;
    slower.fps = 30;
    slower.hold = 5;
    ASSERT_EQ(Plan(slower).status, 0);
    EXPECT_EQ(plan_.frame.fps, 30);
    EXPECT_TRUE(StripKept(dir_, hash, 0));
    // Reads the plan back from disk, because plan_ alone would not show that the file was
    // rewritten.
    const PlanRead r = ReadPlan(Bytes(PlanPath(dir_)));
    ASSERT_TRUE(r.plan);
    EXPECT_EQ(r.plan->frame.fps, 30);

    // --fresh starts over with the new strip part.
    ASSERT_EQ(Plan(wider, true).status, 0);
    EXPECT_FALSE(fs::exists(StripPath(dir_, 0)));
    EXPECT_EQ(plan_.strip.width, 18);
}

TEST_F(DiveFolder, BadFoldersAndRangesGetTheirStatus) {
    EXPECT_EQ(Strips(std::nullopt, nullptr).status, 2);  // no folder
    fs::create_directories(dir_);
    const Outcome none = Strips(std::nullopt, nullptr);
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.message.find("--plan"), std::string::npos) << none.message;
    ASSERT_EQ(Plan(settings_).status, 0);
    const int J = plan_.strip.strips;
    // Strips run from 0 to J - 1, so this range starts on the last one and ends one past it.
    const Outcome outside = Strips(std::pair{J - 1, J}, nullptr);
    EXPECT_EQ(outside.status, 2);
    EXPECT_NE(outside.message.find(std::to_string(J - 1)), std::string::npos) << outside.message;

    // A damaged reference is named; the plan writes it again.
    {
        std::fstream f(ReferencePath(dir_), std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(80);
        f.put('\x01');
    }
    const Outcome damaged = Strips(std::pair{0, 0}, nullptr);
    EXPECT_EQ(damaged.status, 1);
    EXPECT_NE(damaged.message.find("reference.bin"), std::string::npos) << damaged.message;
    // Planning again with unchanged settings has to repair the reference, so the strip refused
    // just above can now be rendered.
    ASSERT_EQ(Plan(settings_).status, 0);
    EXPECT_EQ(Strips(std::pair{0, 0}, nullptr).status, 0);

    // A plan damaged or from another version says so and how to start over.
    std::ofstream(PlanPath(dir_)) << "{\"format\": \"veltrin-dive-plan\", \"version\": \"0.1\"}";
    const Outcome old = Plan(settings_);
    EXPECT_EQ(old.status, 1);
    EXPECT_NE(old.message.find("--fresh"), std::string::npos) << old.message;

    const std::string file = dir_ + "/file";
    // The temporary stream closes at the end of the statement, so a regular file already stands
    // where WritePlan expects a folder.
    std::ofstream(file) << "x";
    EXPECT_EQ(WritePlan(settings_, file, false, cancel_, {}, nullptr).status, 2);
    // Root ignores permission bits, so the check would fail there. Mode 0500 allows listing but no
    // creating or deleting. The expectation does not stop the test when it fails, so the mode is
    // still restored and TearDown can remove the folder.
    if (::geteuid() != 0) {
        ::chmod(dir_.c_str(), 0500);
        EXPECT_EQ(Plan(settings_, true).status, 1);
        ::chmod(dir_.c_str(), 0700);
    }
}

}  // namespace
}  // namespace veltrin::video
