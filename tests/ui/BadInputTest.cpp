// Every kind of bad input a user can give: palette files, field texts and
// places to write. Each case names the message it must produce and proves
// that nothing else changed.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include "../palette/FormatFixtures.h"
#include "Fakes.h"
#include "MainWindowRig.h"
#include "ui/main/FracWindow.h"
#include "PaletteFixtures.h"

namespace veltrin {
namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

// A recognisable table to load over: entries 1 and up are {7, 7, 7} and entry 0 keeps its default
// value. An entry that still reads {7, 7, 7} was not loaded.
std::array<PalEntry, kPalette256Size> Before() {
    std::array<PalEntry, kPalette256Size> p{};
    for (std::size_t i = 1; i < p.size(); ++i) p[i] = {7, 7, 7};
    return p;
}

// Builds a JASC file whose header promises 256 colours whatever n is, so that n = 10 gives a file
// that is too short and n = 300 one that is too long. Without finalNewline only the last line
// loses its line end.
QByteArray JascLines(int n, const std::function<std::string(int)>& line, bool finalNewline = true) {
    std::string t = "JASC-PAL\r\n0100\r\n256\r\n";
    for (int i = 0; i < n; ++i) t += line(i) + (i + 1 < n || finalNewline ? "\r\n" : "");
    return QByteArray::fromStdString(t);
}

// A picture and an animation cheap enough to run for every case.
void SmallPicture(ui::FracWindow& w) {
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);  // 64*64
    test::Find<QLineEdit>(w, "mxIter")->setText("16");
    test::Find<QLineEdit>(w, "nbFrames")->setText("1");
}

// The colour line for index i, counted from 0, which lands in palette entry i + 1: Rgb(4) is "4
// 251 2". No index gives {7, 7, 7}, so a loaded line can be told from the values of Before. From
// 256 on the numbers leave the range 0 to 255.
std::string Rgb(int i) { return std::to_string(i) + " " + std::to_string(255 - i) + " " + std::to_string(i / 2); }

TEST(BadInput, PaletteFiles) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const test::Colors colors = test::SampleColors();
    const QByteArray bmp = test::BmpBytes(colors);
    // One row per file. The path comes from a function, so the file is made when its row runs and
    // not when the table is built.
    struct Case {
        const char* what;
        std::function<QString()> make;  // the path the dialog returns
        QString message;                // "" none; otherwise the start of the message
        int loaded;                     // entries 1..loaded come from the file; the rest stay as they were
        bool blackTable = false;        // loaded entries are black (a short file read as if padded)
    };
    // Returns a maker that keeps its own copy of the bytes but refers to d, which must outlive the
    // table.
    auto file = [&](const char* name, QByteArray bytes) { return [&d, name, bytes] { return test::WriteFile(d, name, bytes); }; };
    auto jasc = [&](const char* name, int n, std::function<std::string(int)> line, bool nl = true) {
        return [&d, name, n, line, nl] { return test::WriteFile(d, name, JascLines(n, line, nl)); };
    };
    const QString notBmp = T(texts::kNot8BitPalette), cannot = T(texts::kCannotRead);
    // A bad JASC line is no error: loading stops there without a message and keeps what came
    // before. A bad value at index 4 leaves indexes 0 to 3, so entries 1 to 4 are loaded. Among
    // the bitmaps, 1077 bytes is one less than the 54 header bytes plus 256 * 4 table bytes, and
    // must still load in full. With 53 bytes the table is missing altogether and reads as black.
    const Case cases[] = {
        {"empty", file("empty.bmp", {}), notBmp, 0},
        {"1 byte", file("one.bmp", "B"), notBmp, 0},
        {"53 bytes of an 8-bit header", file("short53.bmp", bmp.left(53)), "", 256, true},
        {"53 bytes of a 24-bit header", file("short53-24.bmp", test::BmpBytes(colors, 24).left(53)), notBmp, 0},
        {"1077 bytes", file("short1077.bmp", bmp.left(1077)), "", 256},
        {"larger than 1 GiB (sparse)",
         [&] {
             // Growing the file with truncate takes almost no disk space, and the palette at its
             // front stays as written. A failure gives an empty path, which the check in the loop
             // below catches.
             const QString p = test::WriteFile(d, "huge.bmp", bmp);
             return truncate(QFile::encodeName(p).constData(), (1LL << 30) + 4096) == 0 ? p : QString();
         },
         "", 256},
        {"a folder", [&] { d.mkdir("folder.pal"); return d.filePath("folder.pal"); }, cannot, 0},
        {"a named pipe",
         [&] {
             // A plain open of a pipe for reading waits until somebody writes to it. Nobody does
             // here, so the loader has to refuse the pipe without waiting.
             const QString p = d.filePath("pipe.pal");
             return mkfifo(QFile::encodeName(p).constData(), 0600) == 0 ? p : QString();
         },
         cannot, 0},
        {"a device", [] { return QStringLiteral("/dev/zero"); }, cannot, 0},
        {"removed after the dialog", [&] { return d.filePath("gone.pal"); }, cannot, 0},
        {"name with spaces", file("my sunset palette.bmp", bmp), "", 256},
        {"name with non-ASCII letters", file("\xc3\xa9t\xc3\xa9 \xe6\x97\xa5.pal", test::JascBytes(colors)), "", 256},
        {"name with a leading dash", file("-rf.pal", test::JascBytes(colors)), "", 256},
        {"JASC with CRLF", file("crlf.pal", test::JascBytes(colors)), "", 256},
        {"JASC with tabs", jasc("tabs.pal", 256, [](int i) { return std::to_string(i) + "\t1\t2"; }), "", 256},
        {"JASC without a final line end", jasc("nofinal.pal", 256, Rgb, false), "", 256},
        {"JASC 1e3", jasc("exp.pal", 256, [](int i) { return i == 4 ? std::string("1e3 0 0") : Rgb(i); }), "", 4},
        {"JASC -1", jasc("neg.pal", 256, [](int i) { return i == 4 ? std::string("0 -1 0") : Rgb(i); }), "", 4},
        {"JASC 256", jasc("big.pal", 256, [](int i) { return i == 4 ? std::string("0 0 256") : Rgb(i); }), "", 4},
        {"JASC 70000", jasc("huge.pal", 256, [](int i) { return i == 9 ? std::string("70000 0 0") : Rgb(i); }), "", 9},
        {"JASC 99999999999",
         jasc("huger.pal", 256, [](int i) { return i == 9 ? std::string("99999999999 0 0") : Rgb(i); }), "", 9},
        {"JASC unterminated last line", jasc("unterminated.pal", 200, Rgb, false), "", 200},
        {"JASC 300 colour lines", jasc("300.pal", 300, Rgb), "", 256},
        {"JASC 10 colour lines", jasc("10.pal", 10, Rgb), "", 10},
        {"JASC 10 MiB line",
         jasc("longline.pal", 256, [](int i) { return i == 2 ? std::string(10 << 20, '7') : Rgb(i); }), "", 2},
        {"JASC lower-case header", file("lower.pal", test::JascBytes(colors, "jasc-pal")), T(texts::kNotJasc), 0},
        {"JASC 16 colours", file("sixteen.pal", test::JascBytes(colors, "JASC-PAL", 16)), T(texts::kNot256Jasc), 0},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++n;
        // A new window per row, so that messages and palette entries cannot carry over from the
        // row before.
        test::MainWindowRig rig;
        auto& [s, f, w] = rig;
        s.palette256 = Before();
        const QString path = c.make();
        // An empty path means that the row could not set up its file, not that the loader failed.
        ASSERT_FALSE(path.isEmpty());
        f.dialogs.answers = {path};
        // A bad file must never hang the window: a hang is the test's time-out.
        w.ChoosePalette();
        // An empty message in the table demands silence, also for files that load only in part.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(f.messages.shown.empty()) << f.messages.Texts().join("|").toStdString();
        } else {
            ASSERT_EQ(f.messages.shown.size(), 1u);
            EXPECT_TRUE(f.messages.shown[0].first.startsWith(c.message)) << f.messages.shown[0].first.toStdString();
            EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
            // The message for an unreadable file also has to say which file it was.
            if (c.message == cannot) {
                EXPECT_TRUE(f.messages.shown[0].first.contains(QDir::toNativeSeparators(path)));
            }
        }
        // The depth must be back at 0 after a refusal as well as after a load.
        EXPECT_EQ(f.busy.depth, 0);
        // The dialog remembers the chosen path even when the file was refused.
        EXPECT_EQ(w.SharedFileDialog().fileName, path);
        const auto before = Before();
        // Files fill entries 1 to 256; entry 0 is never theirs to set.
        EXPECT_EQ(s.palette256[0], (PalEntry{}));
        // The order of the branches matters: entries past the loaded count are judged first, and
        // only the loaded ones are then split into black and coloured.
        for (int i = 1; i <= 256; ++i) {
            if (i > c.loaded) {
                ASSERT_EQ(s.palette256[i], before[i]) << "entry " << i << " must keep its value";
            } else if (c.blackTable) {
                ASSERT_EQ(s.palette256[i], (PalEntry{})) << "entry " << i;
            } else {
                // Shows only that the old value is gone, not that the colour is the right one.
                ASSERT_NE(s.palette256[i], before[i]) << "entry " << i << " must be loaded";
            }
        }
    }
    RecordProperty("cases", n);
}

// The header layouts and the other formats: every refusal names the file,
// says what is wrong and changes nothing; the window goes on.
TEST(BadInput, PaletteFilesOfEveryFormat) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const fixtures::Colors c256 = fixtures::Distinct(256);
    // The length is passed along because these files contain zero bytes, at which a conversion
    // from a C string would stop.
    const auto bytes = [](const std::string& b) { return QByteArray(b.data(), static_cast<qsizetype>(b.size())); };
    // Offset 14 follows the 14-byte file header and holds the size of the info header. Writing a
    // wrong size there leaves the rest of the file correct, so only that field can cause the
    // refusal.
    const auto bmpSize = [&](std::uint32_t size) {
        std::string b = fixtures::BmpFile(c256, {40, 0, 0});
        fixtures::PutU32(b, 14, size);
        return b;
    };
    std::string pastEnd = fixtures::BmpFile(fixtures::Distinct(200), {40, 0, 200});
    // The header announces 200 colours, but the file ends after 150 of them, at 54 + 600 = 654
    // bytes.
    pastEnd.resize(54 + 4 * 150);
    std::string riffLong = fixtures::RiffFile(fixtures::Distinct(16));
    // Offset 16 holds the length of the data chunk. Here it claims 5000 bytes in a file of 16
    // colours, far past the end.
    fixtures::PutU32(riffLong, 16, 5000);
    std::string riffOdd = fixtures::RiffFile(fixtures::Distinct(16));
    // Sixteen colours need 4 + 16 * 4 = 68 bytes, so 67 cuts into the last one.
    fixtures::PutU32(riffOdd, 16, 67);
    // Has one good colour line before the bad line that a row adds. That colour must not reach the
    // palette either.
    const std::string gimp = "GIMP Palette\nName: bad\n1 2 3\n";
    const std::string map = fixtures::MapFile(c256);
    std::string mapLetters = map;
    // Puts a letter where the second line should begin with a digit; the first line stays good.
    mapLetters[map.find('\n') + 1] = 'q';
    const QString bmp = T(texts::kBadBmpLayout), riff = T(texts::kBadRiff), gpl = T(texts::kBadGimp),
                  fractint = T(texts::kBadMap), cannot = T(texts::kCannotRead);
    // The last two rows have no bytes because the loop makes a pipe and a folder for them instead
    // of a file.
    const struct {
        const char* name;
        std::string bytes;
        QString message;
    } cases[] = {
        {"size0.bmp", bmpSize(0), bmp},
        {"size39.bmp", bmpSize(39), bmp},
        {"size41.bmp", bmpSize(41), bmp},
        {"size1g.bmp", bmpSize(1u << 30), bmp},
        {"used257.bmp", fixtures::BmpFile(c256, {40, 0, 257}), bmp},
        {"pastend.bmp", pastEnd, bmp},
        {"longchunk.pal", riffLong, riff},
        {"odd.pal", riffOdd, riff},
        {"v256.gpl", gimp + "1 256 3\n", gpl},
        {"minus.gpl", gimp + "-1 2 3\n", gpl},
        {"missing.gpl", gimp + "1 2\n", gpl},
        {"longline.gpl", gimp + "1 2 3 " + std::string(10u << 20, 'n') + "\n", gpl},
        {"none.gpl", "GIMP Palette\n# nothing here\n", gpl},
        {"three.map", fixtures::MapFile(fixtures::Distinct(3)), fractint},
        {"letters.map", mapLetters, fractint},
        {"300.map", fixtures::MapFile(fixtures::Distinct(300)), fractint},
        {"fifo.gpl", {}, cannot},
        {"folder.map", {}, cannot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::MainWindowRig rig;
        auto& [s, f, w] = rig;
        s.palette256 = Before();
        QString path = d.filePath(QString::fromUtf8(c.name));
        // These two names need something other than a plain file at the path; the other rows write
        // their bytes.
        if (path.endsWith(QLatin1String("fifo.gpl"))) {
            ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (path.endsWith(QLatin1String("folder.map"))) {
            ASSERT_TRUE(d.mkdir(QStringLiteral("folder.map")));
        } else {
            path = test::WriteFile(d, QString::fromUtf8(c.name), bytes(c.bytes));
        }
        f.dialogs.answers = {path};
        w.ChoosePalette();
        ASSERT_EQ(f.messages.shown.size(), 1u);
        const QString shown = f.messages.shown[0].first;
        // The message is the text for the format, the path with native separators, a carriage
        // return and the reason.
        EXPECT_TRUE(shown.startsWith(c.message + QDir::toNativeSeparators(path) + QLatin1Char('\r'))) << shown.toStdString();
        // The 2 covers the carriage return and one more character, so the reason must be at least
        // two characters long.
        EXPECT_GT(shown.size(), c.message.size() + path.size() + 2) << "the reason follows the name";
        EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_EQ(f.busy.depth, 0);
        // The whole table is compared: these refusals are all or nothing, unlike a JASC file with
        // a bad line, which keeps the colours before it.
        EXPECT_EQ(s.palette256, Before());

        // The window goes on: a good file loads next.
        f.dialogs.answers = {test::WriteFile(d, QStringLiteral("good.map"), bytes(map))};
        w.ChoosePalette();
        // Still the one message of the refusal, so the good file loaded silently.
        EXPECT_EQ(f.messages.shown.size(), 1u);
        // The last colour of the file, index 255, goes into the last entry, 256.
        EXPECT_EQ(s.palette256[256], c256[255]);
    }
}

TEST(BadInput, PaletteFileWithoutReadPermission) {
    // Root can read a file whatever its mode, so the refusal could not be provoked.
    if (geteuid() == 0) GTEST_SKIP() << "running as root: permissions do not stop reads";
    QTemporaryDir dir;
    const QString p = test::WriteFile(QDir(dir.path()), "secret.bmp", test::BmpBytes(test::SampleColors()));
    // Mode 0 takes the read permission from the owner too, so the file exists but cannot be
    // opened.
    ASSERT_EQ(chmod(QFile::encodeName(p).constData(), 0), 0);
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    s.palette256 = Before();
    f.dialogs.answers = {p};
    w.ChoosePalette();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.messages.shown[0].first.startsWith(T(texts::kCannotRead)));
    EXPECT_EQ(s.palette256, Before());
}

// The fields a user types into, with texts that are not numbers (or not
// sensible ones). NaN and the infinities are not numbers, so no loop can
// run forever on them.
TEST(BadInput, FieldTexts) {
    const QString tenThousandDigits(10000, QLatin1Char('9'));
    // The texts cover blanks, a value too large for a double, NaN and the infinities, hexadecimal,
    // and commas as decimal or group sign. Only -40000 is a number, and it tests what happens to a
    // value outside the sensible range.
    const QString texts[] = {"", " ", "1e400", "nan", "inf", "-inf", "-40000", "2048,5", "0x10", "1,000",
                             tenThousandDigits};
    // The order counts: names is indexed by it, and the fields from Frames on are those of the
    // animation, which the checks at the end rely on.
    enum Field { MaxIter, Cx, Cy, Frames, Step, Speed };
    const char* names[] = {"Max Iterations", "Cx", "Cy", "frames", "step", "speed"};
    int n = 0;
    for (int field = MaxIter; field <= Speed; ++field) {
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(names[field]) + " = '" + text.left(20).toStdString() + "'");
            ++n;
            const bool number = text == "-40000";  // the only number of the list in a dot locale
            QTemporaryDir dir;
            test::MainWindowRig rig;
            auto& [s, f, w] = rig;
            s.startDir = dir.path().toStdString();
            SmallPicture(w);
            // Copied after the set-up and before the command, so the comparisons below show only
            // what the command changed.
            const EngineState start = s;
            QString expected;
            switch (field) {
                case MaxIter:
                    test::Find<QLineEdit>(w, "mxIter")->setText(text);
                    // A number outside the range is no error for this field: it is brought into
                    // range without a message.
                    expected = number ? QString() : T(texts::kMaxIterNotNumber);
                    w.PrepareRender();
                    break;
                case Cx:
                case Cy:
                    // The constant takes part only in Julia pictures, so that fractal is chosen
                    // before its field is tested.
                    test::Find<QRadioButton>(w, "OptJulia")->click();
                    (field == Cx ? test::Find<QComboBox>(w, "CxInput") : test::Find<QComboBox>(w, "CyInput"))->setEditText(text);
                    // Two different refusals: -40000 is a number but out of range, while the other
                    // texts are not numbers and also get the hint about the dot.
                    expected = number ? T(field == Cx ? texts::kCxRange : texts::kCyRange)
                                      : T(field == Cx ? texts::kCxNotNumber : texts::kCyNotNumber) + "\r" +
                                            T(texts::kUseDot);
                    w.PrepareRender();
                    break;
                case Frames:
                case Step:
                case Speed:
                    (field == Frames ? test::Find<QLineEdit>(w, "nbFrames") : field == Step ? test::Find<QLineEdit>(w, "inputStep") : test::Find<QLineEdit>(w, "animSpeed"))->setText(text);
                    expected = T(field == Frames ? texts::kBadFrames : field == Step ? texts::kBadStep : texts::kBadSpeed);
                    // The animation accepts -40000 in any of its three fields and runs to its
                    // completion message. As a frame count it simply draws no frames.
                    if (number) expected = T(texts::kAnimationComplete);
                    w.CreateAnimation();
                    break;
            }
            if (expected.isEmpty()) {
                EXPECT_TRUE(f.messages.shown.empty());
                // -40000 is held at -32768, the smallest 16-bit signed value.
                EXPECT_EQ(s.maxIter, -32768);
                continue;
            }
            ASSERT_FALSE(f.messages.shown.empty());
            // Looks at the last message and only at its beginning, because the completion text is
            // followed by the seconds.
            EXPECT_TRUE(f.messages.shown.back().first.startsWith(expected)) << f.messages.shown.back().first.toStdString();
            if (number) continue;  // a number: the command ran as asked
            // Refused: nothing the command guards has changed.
            EXPECT_EQ(f.messages.shown.size(), 1u);
            // A refused text must leave the iteration limit, the constant, the view and zoomReset
            // as they were, even where a fractal was chosen first.
            EXPECT_EQ(s.maxIter, start.maxIter);
            EXPECT_EQ(s.juliaCx, start.juliaCx);
            EXPECT_EQ(s.juliaCy, start.juliaCy);
            EXPECT_EQ(s.xMin, start.xMin);
            EXPECT_EQ(s.yMax, start.yMax);
            EXPECT_EQ(s.zoomReset, start.zoomReset);
            EXPECT_FALSE(s.animating);
            // The animation fields are checked before the fractal is switched or a size is set, so
            // for them even those must be untouched, and no file may appear.
            if (field >= Frames) {
                EXPECT_TRUE(test::Find<QRadioButton>(w, "OptMandel")->isChecked()) << "not even the kind of fractal changes";
                EXPECT_EQ(s.resWidth, start.resWidth);
                EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
            }
        }
    }
    RecordProperty("cases", n);
}

// Places a picture or a frame cannot be written to: a clear critical
// message names the file and an existing file stays byte for byte as it was.
TEST(BadInput, Writes) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    const QByteArray old = "the user's precious old file";
    // One row per place. Folder and name are kept apart because Save Picture takes a full path,
    // while the animation takes a start-up folder and an output name.
    struct Case {
        const char* what;
        QString folder;   // the folder written into
        QString name;     // the file name (Save) or output name (animation)
        bool rootSkips;   // permissions do not stop root
        std::function<void()> setup;
    };
    const QString readOnly = d.filePath("ro");
    // The rows with a setup put an old file under both names that may be written: name.bmp for
    // Save Picture and name01.bmp for the first frame.
    const Case cases[] = {
        {"a folder that does not exist", d.filePath("missing/deeper"), "pic", false, nullptr},
        {"a read-only folder", readOnly, "pic", true,
         [&] {
             d.mkdir("ro");
             test::WriteFile(QDir(readOnly), "pic01.bmp", old);
             test::WriteFile(QDir(readOnly), "pic.bmp", old);
             // Mode 0555 lets files in the folder be read but none be created, renamed or removed.
             chmod(QFile::encodeName(readOnly).constData(), 0555);
         }},
        {"over a read-only file", dir.path(), "locked", true,
         [&] {
             for (const char* n : {"locked01.bmp", "locked.bmp"}) {
                 const QString p = test::WriteFile(d, n, old);
                 // Here the folder stays writable and only the file is protected, so replacing it
                 // by a rename would work; it must be refused all the same.
                 chmod(QFile::encodeName(p).constData(), 0444);
             }
         }},
        {"onto a full device", "/dev", "full", false, nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Both ways of writing a picture have to fail in the same clear manner.
        for (const bool animation : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (animation ? " (animation frame)" : " (Save Picture)"));
            // Reports the skip on the output and goes on, so that the rows which do not depend on
            // permissions still run as root.
            if (c.rootSkips && geteuid() == 0) {
                std::cout << "skipped as root: " << c.what << "\n";
                continue;
            }
            ++n;
            if (c.setup) c.setup();
            test::MainWindowRig rig;
            auto& [s, f, w] = rig;
            SmallPicture(w);
            QString target;
            if (animation) {
                // /dev/full itself is the frame's name: "full" + "01" would miss it.
                const bool device = c.folder == "/dev";
                test::Find<QLineEdit>(w, "inputOut")->setText(device ? QString("full") : c.name);
                s.startDir = c.folder.toStdString();
                // The first frame is the output name with 01.bmp added, which is the path the
                // message must contain.
                target = device ? QString("/dev/full01.bmp") : QDir(c.folder).filePath(c.name + "01.bmp");
                if (device) continue;  // a frame name always ends in 01.bmp; covered by Save Picture
                w.CreateAnimation();
            } else {
                // There must be a picture before it can be saved. Messages from drawing are
                // cleared, so that only those of the save are judged.
                test::Find<QPushButton>(w, "btnDraw")->click();
                f.messages.shown.clear();
                target = c.folder == "/dev" ? QString("/dev/full") : QDir(c.folder).filePath(c.name + ".bmp");
                f.dialogs.answers = {target};
                w.SavePicture();
            }
            // Finds the first critical message, wherever it stands among the others, and gives
            // null when there is none. The pointer refers into the list of shown messages, so that
            // list must not change while it is used.
            const auto* critical = [&]() -> const std::pair<QString, texts::MessageStyle>* {
                for (const auto& m : f.messages.shown) {
                    if (m.second == texts::MessageStyle::Critical) return &m;
                }
                return nullptr;
            }();
            ASSERT_NE(critical, nullptr) << f.messages.Texts().join("|").toStdString();
            EXPECT_TRUE(critical->first.contains(QDir::toNativeSeparators(target))) << critical->first.toStdString();
            EXPECT_FALSE(s.animating);
            QFile existing(target);
            // Only rows with a setup have an old file to compare; for the others there is nothing
            // at the target that must keep its bytes.
            if (c.setup && existing.open(QIODevice::ReadOnly)) {
                EXPECT_EQ(existing.readAll(), old);
            }
        }
    }
    struct stat st{};
    // Saving by writing a new file and renaming it over the target would leave a plain file in
    // place of the device. This shows that the device was not replaced.
    ASSERT_EQ(stat("/dev/full", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode)) << "/dev/full must still be the device";

    // Output names an animation refuses before writing anything.
    for (const QString& name : {QString(), QString("sub/dir"), QString("..\\up")}) {
        SCOPED_TRACE(name.toStdString());
        ++n;
        test::MainWindowRig rig;
        auto& [s, f, w] = rig;
        s.startDir = dir.path().toStdString();
        SmallPicture(w);
        test::Find<QLineEdit>(w, "inputOut")->setText(name);
        // Folders are listed as well as files, so a folder created for "sub/dir" would be noticed.
        const QStringList before = d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        w.CreateAnimation();
        ASSERT_FALSE(f.messages.shown.empty());
        // The last message is the refusal, so no completion message came after it.
        EXPECT_EQ(f.messages.shown.back().second, texts::MessageStyle::Critical);
        EXPECT_TRUE(f.messages.shown.back().first.startsWith(T(texts::kCannotSaveFrame)));
        EXPECT_EQ(d.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    }
    RecordProperty("cases", n);
    // Gives the folder its write permission back, without which the temporary folder could not be
    // emptied and removed. When the read-only row was skipped, the folder does not exist and the
    // call has no effect.
    chmod(QFile::encodeName(readOnly).constData(), 0755);
}

}  // namespace
}  // namespace veltrin
