// The frame writer on its own: files appear in the order asked for, none
// after one that failed, and a writer that cannot start all its threads
// fails cleanly.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <thread>
#include <type_traits>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "platform/BmpWriter.h"
#include "platform/FrameWriter.h"
#include "platform/QtServices.h"

namespace veltrin {
namespace {

QImage Picture(int shade) {
    QImage img(8, 4, QImage::Format_RGB32);
    img.fill(qRgb(shade, 255 - shade, 7));
    return img;
}

TEST(FrameWriter, WritesEveryFrameInOrderAndNoneAfterAFailure) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString blocked = dir.filePath("f03.bmp");
    ASSERT_TRUE(QDir().mkpath(blocked));  // a folder where frame 3 should go
    {
        platform::FrameWriter writer(4, 2);
        for (int i = 1; i <= 8; ++i) writer.Submit(Picture(i * 20), dir.filePath(QStringLiteral("f%1.bmp").arg(i, 2, 10, QLatin1Char('0'))));
        const auto failure = writer.Finish();
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->path, blocked);
        EXPECT_FALSE(failure->reason.isEmpty());
    }
    const QStringList files = QDir(dir.path()).entryList({"*.bmp"}, QDir::Files, QDir::Name);
    EXPECT_EQ(files, QStringList({"f01.bmp", "f02.bmp"}));
    EXPECT_EQ(QImage(dir.filePath("f02.bmp")).pixel(0, 0), Picture(40).pixel(0, 0));
    // Nothing of the temporary files is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A crashed run with the same process id (in a container it repeats at
// every start) left temporary files in the folder: Save Picture and the
// frames take other names instead of failing with "File exists".
TEST(FrameWriter, SavesPassOverTemporaryFilesLeftByACrash) {
    QTemporaryDir dir;
    QStringList left;
    for (int k = 0; k < 20; ++k) {
        left << QStringLiteral(".veltrin-%1-%2.part").arg(::getpid()).arg(k);
        QFile f(dir.filePath(left.back()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QString error;
    EXPECT_TRUE(platform::SaveBmp(Picture(9), dir.filePath("saved.bmp"), &error)) << error.toStdString();
    {
        platform::FrameWriter writer(2, 2);
        for (int i = 1; i <= 3; ++i) writer.Submit(Picture(i), dir.filePath(QStringLiteral("Julia0%1.bmp").arg(i)));
        const auto failure = writer.Finish();
        EXPECT_FALSE(failure.has_value()) << failure->reason.toStdString();
    }
    EXPECT_EQ(QDir(dir.path()).entryList({"*.bmp"}, QDir::Files, QDir::Name),
              QStringList({"Julia01.bmp", "Julia02.bmp", "Julia03.bmp", "saved.bmp"}));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), left.size() + 4);
}

TEST(FrameWriter, AllFramesWrittenReportNoFailure) {
    QTemporaryDir dir;
    platform::FrameWriter writer(3, 1);
    for (int i = 0; i < 20; ++i) writer.Submit(Picture(i), dir.filePath(QStringLiteral("g%1.bmp").arg(i)));
    EXPECT_FALSE(writer.Finish().has_value());
    EXPECT_EQ(QDir(dir.path()).entryList({"*.bmp"}, QDir::Files).size(), 20);
}

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define VELTRIN_SANITIZED 1
#endif

#ifndef VELTRIN_SANITIZED
// Run in a child process whose address space leaves room for about one more
// thread stack: the second thread cannot start. The writer must end the one
// it started and report the failure, not leave it joinable (which aborts).
[[noreturn]] void StartWriterWithRoomForOneThread() {
    long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    rlimit stack{};
    getrlimit(RLIMIT_STACK, &stack);
    const rlim_t stackBytes = stack.rlim_cur == RLIM_INFINITY ? (8u << 20) : stack.rlim_cur;
    const rlim_t room =
        static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + stackBytes + stackBytes / 2;
    const rlimit as{room, room};
    setrlimit(RLIMIT_AS, &as);
    try {
        platform::FrameWriter writer(8, 2);
    } catch (const std::system_error&) {
        std::_Exit(3);
    }
    std::_Exit(0);  // every thread started after all
}
#endif

TEST(FrameWriterDeathTest, AThreadThatCannotStartFailsTheConstructorCleanly) {
#ifdef VELTRIN_SANITIZED
    GTEST_SKIP() << "address-space limits do not mix with sanitizer shadow memory";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(StartWriterWithRoomForOneThread(), testing::ExitedWithCode(3), "");
#endif
}

// The services struct points into the object that owns them.
static_assert(!std::is_copy_constructible_v<platform::QtServices> && !std::is_copy_assignable_v<platform::QtServices>);

}  // namespace
}  // namespace veltrin
