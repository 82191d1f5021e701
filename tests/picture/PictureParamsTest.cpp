/*
 * Checks that picture parameters survive as text, by ToText and ParseText, and inside PNG files,
 * by ReadPngParams and ReadPngParamsFile. Samples supplies values that are hard to write exactly,
 * CommaLocale sets a decimal comma, and ExpectSameBits compares what comes back. For the damaged
 * and rewritten files Chunk, Ihdr and Params build PNG bytes in memory, which Read passes to the
 * reader without a file. The last tests go to disk for what a path can show: a huge chunk, the
 * file type and a file swapped while it is opened.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <locale>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <zlib.h>

#include "engine/View.h"
#include "PictureFixtures.h"
#include "engine/Location.h"
#include "picture/PictureFile.h"
#include "picture/PictureParams.h"
#include "picture/PngParams.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using picture::PictureParams;


// Bits are compared because == takes -0.0 for 0.0 and would miss a lost sign. The closing
// comparison covers the other fields; the single lines before it name the number that differs.
void ExpectSameBits(const PictureParams& a, const PictureParams& b) {
    EXPECT_TRUE(SameBits(a.xMin, b.xMin));
    EXPECT_TRUE(SameBits(a.xMax, b.xMax));
    EXPECT_TRUE(SameBits(a.yMin, b.yMin));
    EXPECT_TRUE(SameBits(a.yMax, b.yMax));
    EXPECT_TRUE(SameBits(a.cx, b.cx));
    EXPECT_TRUE(SameBits(a.cy, b.cy));
    EXPECT_EQ(a, b);
}

// Views a user reaches by zooming: widths near 1e-14, numbers whose
// shortest text has 17 digits, a negative zero, a subnormal constant.
std::vector<PictureParams> Samples() {
    std::vector<PictureParams> v;
    PictureParams deep;
    // Near 0.74 doubles lie 1.1e-16 apart, so this view is only some 117 doubles wide and one
    // wrong last digit would move an edge.
    deep.xMin = -0.7436438870371587;
    deep.xMax = std::nextafter(deep.xMin + 1.3e-14, 1.0);
    deep.yMin = 0.13182590420531198;
    deep.yMax = deep.yMin + 9.7e-15;
    deep.width = 3840;
    deep.height = 2160;
    deep.limit = 32767;
    v.push_back(deep);
    PictureParams julia;
    julia.kind = FractalKind::JuliaSet;
    // 0.1 + 0.2 is 0.30000000000000004, which needs all 17 digits.
    julia.cx = 0.1 + 0.2;
    julia.cy = -0.0;
    julia.mode = ColorMode::Colors256;
    julia.palette = test::SamplePalette();
    ResetView(julia);
    julia.limit = 1;
    // The widest and lowest picture allowed: 1000001 and 1 are refused further down.
    julia.width = 1000000;
    julia.height = 2;
    v.push_back(julia);
    PictureParams tiny;
    tiny.cx = std::numeric_limits<double>::denorm_min();
    tiny.cy = -1.7976931348623157e308;
    tiny.xMin = -1e-300;
    tiny.xMax = 1e-300;
    tiny.mode = ColorMode::Colors16Folded;
    v.push_back(tiny);
    PictureParams smooth;
    smooth.mode = ColorMode::SmoothColors;
    smooth.density = 4096;
    smooth.limit = 2147483647;
    // Outside the set, where every orbit escapes at once: quick at any limit.
    smooth.xMin = smooth.yMin = 2;
    smooth.xMax = smooth.yMax = 3;
    v.push_back(smooth);
    // A depth and shade chosen while distance shading is off are kept too.
    PictureParams shaded = smooth;
    shaded.transfer = Transfer::Log;
    shaded.autoDepth = false;
    shaded.depth = 12.5;
    shaded.shade = 0.25;
    v.push_back(shaded);
    // Deep views: their location is what is drawn, every digit of it, with
    // bounds that may all be one double.
    PictureParams minibrot;
    minibrot.location = Location{"-1.99996619445037030418434688506350579675531241540724851511761922944801584"
                                 "2423426843813761297788689138122870464065609498643538105757447721664856",
                                 "3.0013824367909383240724973039775924987346831190773335270174257280120e-34",
                                 "1.42515083496189029836540893838e-433", 0.75, {}, {}};
    // Both edges are the same double, which ParseText refuses in a plain view (0.5,0.5) but must
    // accept beside a location.
    minibrot.xMin = minibrot.xMax = -1.9999661944503703;
    minibrot.yMin = minibrot.yMax = 3.0013824367909383e-34;
    minibrot.limit = 1000;
    minibrot.mode = ColorMode::SmoothColors;
    v.push_back(minibrot);
    PictureParams julia2 = julia;
    // The constant's last digit lies far beyond a double, so it must travel as text, and 3.7E-1024
    // is below the double range.
    julia2.location = Location{"0.1", "-0.25", "3.7E-1024", 1, "-0.7454300000000000000000000000000000000001", "0.11301"};
    v.push_back(julia2);
    return v;
}

// A locale whose streams write a decimal comma, with C's own locale set to
// one too when the system has one.
struct CommaLocale {
    struct Punct : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    // global returns the locale it replaces, which the destructor puts back. The new locale owns
    // Punct and deletes it.
    std::locale old = std::locale::global(std::locale(std::locale::classic(), new Punct));
    // With nullptr setlocale only asks. The answer is copied because a later setlocale call may
    // overwrite the buffer.
    std::string oldC = std::setlocale(LC_ALL, nullptr);
    CommaLocale() {
        // The first installed name wins; with none of them C's locale stays as it is and only
        // streams write the comma.
        for (const char* name : {"fr_FR.UTF-8", "de_DE.UTF-8", "fr_FR", "de_DE"})
            if (std::setlocale(LC_ALL, name)) break;
    }
    ~CommaLocale() {
        // The order matters: setting a named C++ locale also sets C's, so C's own is restored
        // after it.
        std::locale::global(old);
        std::setlocale(LC_ALL, oldC.c_str());
    }
};

TEST(PictureParams, TextRoundTripsBitForBitOnEveryLocale) {
    CommaLocale comma;
    for (const PictureParams& p : Samples()) {
        const std::string text = picture::ToText(p);
        EXPECT_EQ(text.find(' '), std::string::npos);
        const auto back = picture::ParseText(text);
        ASSERT_TRUE(back.params) << back.error;
        ExpectSameBits(*back.params, p);
    }
}

// The density is written where it matters, so the other modes' text is what
// it always was; Smooth Colors' text from before the density was drawn one
// ramp entry per count, and reads so.
TEST(PictureParams, DensityInTheText) {
    PictureParams p;
    EXPECT_EQ(picture::ToText(p).find("density"), std::string::npos);
    p.mode = ColorMode::SmoothColors;
    const std::string smooth = picture::ToText(p);
    EXPECT_NE(smooth.find("\ndensity=16\n"), std::string::npos);
    std::string old = smooth;
    // The 11 characters of density=16 and its line end; the line end before it stays, so the
    // neighbouring lines are not joined.
    old.erase(old.find("density=16\n"), 11);
    const auto earlier = picture::ParseText(old);
    ASSERT_TRUE(earlier.params) << earlier.error;
    // Without the line Smooth Colors reads 1, not the default; True Colors, below, reads
    // kDefaultDensity.
    EXPECT_EQ(earlier.params->density, 1);
    p.mode = ColorMode::TrueColors;
    EXPECT_EQ(picture::ParseText(picture::ToText(p)).params->density, kDefaultDensity);
}

TEST(PictureParams, RoundTripThroughPngOnACommaLocale) {
    CommaLocale comma;
    test::TempDir dir;
    for (PictureParams p : Samples()) {
        p.width = 40;  // the parameters, not the pixels, are under test
        p.height = 3;
        ASSERT_TRUE(picture::ExportPicture(p, dir.File("p.png"), picture::PictureFormat::Png).Ok());
        const auto back = picture::ReadPngParamsFile(dir.File("p.png"));
        ASSERT_TRUE(back.params) << back.error;
        ExpectSameBits(*back.params, p);
    }
}

TEST(PictureParams, AMillionDigitCentreIsWrittenToThePlacesItsPixelsNeed) {
    PictureParams p;
    p.location = Location{"-0." + std::string(999990, '3'), "0.5", "1e-100", 1, {}, {}};
    const std::string text = picture::ToText(p);
    EXPECT_LE(text.size(), picture::kMaxTextBytes);
    const auto back = picture::ParseText(text);
    ASSERT_TRUE(back.params) << back.error;
    // 2^-64 of a pixel of 2e-100 / 255 is 4e-122: 122 places.
    EXPECT_EQ(back.params->location->re, "-0." + std::string(122, '3'));
    EXPECT_EQ(back.params->location->im, "0.5");
}

TEST(PictureParams, ParsesOnlyWhatCanBeRendered) {
    const std::string good = picture::ToText(PictureParams{});
    ASSERT_TRUE(picture::ParseText(good).params);
    // Swaps the first occurrence of from in the good text, so a case differs from a readable text
    // in one place. The expectation catches a from that the default text no longer contains.
    auto with = [&](const std::string& from, const std::string& to) {
        std::string t = good;
        const auto at = t.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return t.replace(at, from.size(), to);
    };
    std::string pal255 = "mode=256\npalette=";
    for (int i = 0; i < 255; ++i) pal255 += i ? ",000000" : "000000";
    struct Case {
        std::string text;
        const char* why;
    };
    // Where two faults meet, the order of the checks shows: colour=red also removes the limit, yet
    // the unknown key is reported. A palette is checked even in a mode that does not use it. Edge
    // values sit one step outside the range, such as 4097, 1000001 and 2147483648, while
    // 99999999999 does not fit 32 bits at all.
    const Case cases[] = {
        {"", texts::kParamsBadLine},
        {with("view=-1.5,", "view=nan,"), texts::kBadView},
        {with("view=-1.5,", "view=-inf,"), texts::kBadView},
        {with("view=-1.5,0.5,", "view=0.5,0.5,"), texts::kBadView},
        {with("view=-1.5,0.5,", "view=0.5,-1.5,"), texts::kBadView},
        {with("view=-1.5,0.5,", "view=-1e308,1e308,"), texts::kBadView},  // a span beyond double
        {with("view=-1.5,0.5,", "view=-1.5,0,5,"), texts::kBadView},      // a comma for a dot
        {with("view=-1.5", "view= -1.5"), texts::kBadView},
        {with("c=-0.74543", "c=0x1p-3"), texts::kBadConstant},
        {with("mode=true", "mode=smooth\ndensity=0"), texts::kBadDensity},
        {with("mode=true", "mode=smooth\ndensity=4097"), texts::kBadDensity},
        {with("mode=true", "mode=smooth\ndensity=0.0002"), texts::kBadDensity},  // below 1/4096
        {with("mode=true", "mode=smooth\ndensity=1,5"), texts::kBadDensity},
        {with("mode=true", "mode=smooth\ndensity=auto"), texts::kBadDensity},  // files hold the density chosen
        {with("mode=true", "mode=smooth\ntransfer=sqrt"), texts::kBadTransfer},
        {with("mode=true", "mode=smooth\ndistance=2"), texts::kBadDistance},
        {with("mode=true", "mode=smooth\ndistance=1\ndepth=0.5"), texts::kBadDepth},
        {with("mode=true", "mode=smooth\ndistance=1\ndepth=65"), texts::kBadDepth},
        {with("mode=true", "mode=smooth\ndistance=1\nshade=-0.1"), texts::kBadShade},
        {with("mode=true", "mode=smooth\ndistance=1\nshade=1.5"), texts::kBadShade},
        {with("mode=true", "mode=true\nsamples=0"), texts::kBadSamples},
        {with("mode=true", "mode=true\nsamples=9"), texts::kBadSamples},
        {with("mode=true", "mode=true\nsamples=2.0"), texts::kBadSamples},
        {with("mode=true", "mode=smooth\ndensity=3\ndensity=3"), texts::kParamsTwice},
        {with("size=256x256", "size=-5x256"), texts::kBadSize},
        {with("size=256x256", "size=1x256"), texts::kBadSize},
        {with("size=256x256", "size=1000001x2"), texts::kBadSize},
        {with("size=256x256", "size=99999999999x2"), texts::kBadSize},
        {with("limit=2048", "limit=0"), texts::kBadLimit},
        {with("limit=2048", "limit=2147483648"), texts::kBadLimit},
        {with("limit=2048", "limit=2048.5"), texts::kBadLimit},
        {with("kind=mandelbrot", "kind=newton"), texts::kBadKind},
        {with("mode=true", "mode=sepia"), texts::kBadMode},
        {with("mode=true", "mode=256"), texts::kNeedPalette},
        {with("mode=true", pal255), texts::kBadPalette},
        {with("mode=true", "mode=true\npalette=zz"), texts::kBadPalette},
        {with("limit=2048", "limit=2048\nlimit=2048"), texts::kParamsTwice},
        {with("limit=2048", "colour=red"), texts::kParamsUnknownKey},
        {with("limit=2048\n", ""), texts::kParamsMissing},
        {with("kind=mandelbrot", "kind=mandelbr\xc3\xb6t"), texts::kParamsNotText},
        {with("kind=mandelbrot", "kind=mandelbrot\r"), texts::kParamsNotText},
        {std::string(picture::kMaxTextBytes + 1, 'a'), texts::kParamsTooLong},
        {with("limit=2048", "center=0,0.1\nlimit=2048"), texts::kParamsCentrePair},
        {with("limit=2048", "radius=1e-300\nlimit=2048"), texts::kParamsCentrePair},
        {with("limit=2048", "center=0,0.1\naspect=0\nradius=1\nlimit=2048"), texts::kParamsAspect},
        {with("limit=2048", "center=0,4.5\nradius=1\nlimit=2048"), texts::kParamsCentre},
        {with("limit=2048", "center=0;1\nradius=1\nlimit=2048"), texts::kParamsCentrePair},
        {with("limit=2048", "center=0,1\nradius=0\nlimit=2048"), texts::kParamsRadius},
        {with("limit=2048", "center=0,1\nradius=1e-10001\nlimit=2048"), texts::kParamsRadius},
        {with("limit=2048", "center=0,1\nradius=1\nc-text=x,0\nlimit=2048"), texts::kBadConstant},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 80));
        const auto r = picture::ParseText(c.text);
        EXPECT_FALSE(r.params);
        // rfind from position 0 asks whether the error begins with the expected text; more may
        // follow it.
        EXPECT_EQ(r.error.rfind(c.why, 0), 0u) << r.error;
    }
}

// A PNG chunk: length, type, data, CRC.
std::string Chunk(const std::string& type, const std::string& data, bool goodCrc = true) {
    std::string c;
    // The length counts the data alone, not the type or the CRC, and PNG numbers have the high
    // byte first.
    const auto len = static_cast<std::uint32_t>(data.size());
    for (int s : {24, 16, 8, 0}) c += static_cast<char>(len >> s);
    c += type + data;
    // The CRC covers type and data; the 4 length bytes in front are skipped.
    std::uint32_t crc = static_cast<std::uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), static_cast<uInt>(c.size() - 4)));
    if (!goodCrc) crc ^= 1;
    for (int s : {24, 16, 8, 0}) c += static_cast<char>(crc >> s);
    return c;
}

std::string Ihdr(std::uint32_t w, std::uint32_t h) {
    std::string d;
    for (std::uint32_t v : {w, h})
        for (int s : {24, 16, 8, 0}) d += static_cast<char>(v >> s);
    // Eight bits a sample, RGB, then zeros for compression, filter and interlace. The count of 5
    // is needed because the string would otherwise end at its first zero.
    d += std::string("\x08\x02\x00\x00\x00", 5);
    return Chunk("IHDR", d);
}

const std::string kSig("\x89PNG\r\n\x1a\n", 8);

// A tEXt chunk is key, zero byte, text. The zero is added as a character; as a string literal it
// would add nothing.
std::string Params(const std::string& text, bool goodCrc = true) {
    return Chunk("tEXt", std::string(picture::kParamsKey) + '\0' + text, goodCrc);
}

picture::PngParamsResult Read(const std::string& bytes) {
    return picture::ReadPngParams({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

TEST(PngParams, ReadsTheChunkAndRefusesDamagedFiles) {
    PictureParams p;
    p.width = 64;
    p.height = 48;
    const std::string text = picture::ToText(p);
    // Finding the parameters must not depend on the pixels, so the picture data may be nonsense as
    // long as its CRC is right.
    const std::string idat = Chunk("IDAT", "not really deflate");
    const std::string end = Chunk("IEND", "");
    // A foreign text chunk stands first and must be passed over. Its 16 bytes are 8 + 1 + 7, zero
    // byte included.
    const std::string good = kSig + Ihdr(64, 48) + Chunk("tEXt", std::string("Software\0Veltrin", 16)) +
                             Params(text) + idat + end;
    const auto ok = Read(good);
    ASSERT_TRUE(ok.params) << ok.error;
    EXPECT_EQ(*ok.params, p);

    struct Case {
        const char* name;
        std::string bytes;
        const char* why;
    };
    // The cut in the picture data drops the end chunk and 5 bytes more, the CRC and one byte of
    // data; whole parameters ahead of it do not save the file. In the header case offset 10 is the
    // third byte of the width, after 4 of length and 4 of type, so 64 becomes 320 under the old
    // CRC.
    const Case cases[] = {
        {"empty", "", texts::kNotPng},
        {"a BMP", "BM" + std::string(60, '\0'), texts::kNotPng},
        {"no parameters", kSig + Ihdr(64, 48) + idat + end, texts::kNoParams},
        {"cut in the picture data", good.substr(0, good.size() - end.size() - 5), texts::kPngTruncated},
        {"cut before the end chunk", good.substr(0, good.size() - end.size()), texts::kPngTruncated},
        {"cut in the parameters", kSig + Ihdr(64, 48) + Params(text).substr(0, 30), texts::kPngTruncated},
        {"parameter CRC", kSig + Ihdr(64, 48) + Params(text, false) + idat + end, texts::kPngDamaged},
        {"header CRC", kSig + Ihdr(64, 48).replace(10, 1, "\x01") + Params(text) + end, texts::kPngDamaged},
        {"no header first", kSig + Params(text) + Ihdr(64, 48) + end, texts::kPngDamaged},
        {"bad chunk type", kSig + Ihdr(64, 48) + Chunk("I D@", "x") + end, texts::kPngDamaged},
        {"parameters twice", kSig + Ihdr(64, 48) + Params(text) + Params(text) + end, texts::kPngDamaged},
        {"parameters in UTF-8", kSig + Ihdr(64, 48) + Params("kind=\xc3\xa9") + end, texts::kParamsNotText},
        {"unreadable parameters", kSig + Ihdr(64, 48) + Params("limit=big") + end, texts::kBadLimit},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Read(c.bytes);
        EXPECT_FALSE(r.params);
        EXPECT_EQ(r.error, c.why);
    }
}

std::string Deflated(const std::string& text) {
    uLongf n = compressBound(static_cast<uLong>(text.size()));
    std::string out(n, '\0');
    EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &n, reinterpret_cast<const Bytef*>(text.data()),
                        static_cast<uLong>(text.size()), 9),
              Z_OK);
    out.resize(n);
    return out;
}

// Other programs rewrite the text chunks: compressed, international, with
// CR LF line ends, or of a picture they resized. The parameters stay.
TEST(PngParams, ParametersAsOtherProgramsRewriteThem) {
    PictureParams p;
    p.width = 64;
    p.height = 48;
    p.mode = ColorMode::Colors16Folded;
    const std::string text = picture::ToText(p);
    std::string crlf;
    // ParseText itself refuses a carriage return, so the PNG reader has to turn these line ends
    // back first.
    for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const std::string key = std::string(picture::kParamsKey) + '\0';
    const std::string end = Chunk("IEND", "");
    struct Case {
        const char* name;
        std::string chunk;
    };
    // After the key and its zero, zTXt has a method byte, 0 for deflate. iTXt has a compression
    // flag, a method, then a language and a translated key, each ended by a zero: 2 + 3 + 10 = 15
    // bytes with en and Parameter, 4 with both left empty.
    const Case cases[] = {
        {"CR LF", Params(crlf)},
        {"zTXt", Chunk("zTXt", key + '\0' + Deflated(text))},
        {"iTXt", Chunk("iTXt", key + std::string("\0\0en\0Parameter\0", 15) + crlf)},
        {"compressed iTXt", Chunk("iTXt", key + std::string("\1\0\0\0", 4) + Deflated(text))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = Read(kSig + Ihdr(64, 48) + c.chunk + end);
        ASSERT_TRUE(r.params) << r.error;
        EXPECT_EQ(*r.params, p);
    }
    // A copy resized to 128 x 80: the view's own size, and the picture's.
    const auto r = Read(kSig + Ihdr(128, 80) + Params(text) + end);
    ASSERT_TRUE(r.params) << r.error;
    EXPECT_EQ(*r.params, p);
    EXPECT_EQ(r.width, 128);
    EXPECT_EQ(r.height, 80);

    // The long one is tiny when compressed, so the bound has to hold for the inflated text. The
    // last one has no zero after en, so the start of its text cannot be found.
    const Case refused[] = {
        {"zTXt of no deflate", Chunk("zTXt", key + '\0' + "not deflate")},
        {"zTXt of another method", Chunk("zTXt", key + '\1' + Deflated(text))},
        {"a zTXt that inflates past any parameters", Chunk("zTXt", key + '\0' + Deflated(std::string(2 * picture::kMaxTextBytes + 1, 'a')))},
        {"iTXt without its tags", Chunk("iTXt", key + std::string("\0\0en", 4))},
    };
    const char* why[] = {texts::kPngDamaged, texts::kPngDamaged, texts::kParamsTooLong, texts::kPngDamaged};
    for (std::size_t i = 0; i < std::size(refused); ++i) {
        SCOPED_TRACE(refused[i].name);
        const auto bad = Read(kSig + Ihdr(64, 48) + refused[i].chunk + end);
        EXPECT_FALSE(bad.params);
        EXPECT_EQ(bad.error, why[i]);
    }
}

TEST(PngParams, AHundredMebibyteParameterChunkIsRefusedUnread) {
    test::TempDir dir;
    const std::string path = dir.File("big.png");
    // 104857600 bytes, written by hand into the head because Chunk would have to hold them in
    // memory.
    const std::uint32_t len = 100u << 20;
    std::string head = kSig + Ihdr(64, 48);
    for (int s : {24, 16, 8, 0}) head += static_cast<char>(len >> s);
    head += "tEXt" + std::string(picture::kParamsKey) + '\0';
    {
        std::ofstream f(path, std::ios::binary);
        f << head;
    }
    // The rest of the chunk as a hole in the file: nothing is written.
    std::filesystem::resize_file(path, head.size() + len + 4);
    const auto r = picture::ReadPngParamsFile(path);
    EXPECT_FALSE(r.params);
    // The file is at least as long as the chunk claims, so the refusal is for size and not for a
    // cut file.
    EXPECT_EQ(r.error, texts::kParamsTooLong);
}

TEST(PngParams, FilesThatCannotBeRead) {
    test::TempDir dir;
    EXPECT_EQ(picture::ReadPngParamsFile(dir.File("none.png")).error, std::strerror(ENOENT));
    EXPECT_EQ(picture::ReadPngParamsFile(dir.path.string()).error, texts::kIsFolder);
    // /dev/zero has no end, so it must be refused by its type, not read until it stops.
    EXPECT_EQ(picture::ReadPngParamsFile("/dev/zero").error, texts::kNotRegularFile);
}

// Opening a FIFO to read waits for a writer that never comes: a FIFO is
// refused, even one swapped in for the picture while it is being opened.
TEST(PngParams, AFifoIsRefusedAtOnceEvenWhenSwappedInForThePicture) {
    test::TempDir dir;
    const std::string png = dir.File("p.png"), fifo = dir.File("fifo.png");
    PictureParams p;
    p.width = 8;
    p.height = 8;
    ASSERT_TRUE(picture::ExportPicture(p, png, picture::PictureFormat::Png).Ok());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Should a read block, the watchdog stops the swaps and frees it by
    // opening the write end, so the test fails instead of hanging.
    std::atomic<bool> stop{false};
    std::mutex m;
    std::condition_variable cv;
    bool done = false, hung = false;
    std::thread watchdog([&] {
        std::unique_lock lock(m);
        // The predicate catches a done set before the wait begins as well as spurious wakeups.
        // Five seconds are ten times the swapping phase.
        if (cv.wait_for(lock, std::chrono::seconds(5), [&] { return done; })) return;
        hung = true;
        stop = true;
        // Gives the swapper time to see stop, so that the names hold still while they are opened.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // After an odd number of swaps the FIFO is under the picture's name, so both are tried.
        for (const std::string& name : {png, fifo}) {
            // Without O_NONBLOCK opening a FIFO for writing would wait for a reader; with it the
            // open fails when none is there and frees one that is blocked.
            const int fd = ::open(name.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) ::close(fd);
        }
    });

    EXPECT_EQ(picture::ReadPngParamsFile(fifo).error, texts::kNotRegularFile);
    // RENAME_EXCHANGE trades the two names in one step, so p.png exists at every moment and a read
    // never fails for a missing file.
    std::thread swapper([&] {
        while (!stop) ::renameat2(AT_FDCWD, png.c_str(), AT_FDCWD, fifo.c_str(), RENAME_EXCHANGE);
    });
    int read = 0, refused = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (!stop && std::chrono::steady_clock::now() < until) {
        const picture::ParseResult r = picture::ReadPngParamsFile(png);
        // Two results are allowed, the whole parameters or the refusal of a non-regular file; an
        // empty params is unequal to p.
        if (r.params == p) {
            ++read;
        } else {
            EXPECT_EQ(r.error, texts::kNotRegularFile);
            ++refused;
        }
    }
    stop = true;
    swapper.join();
    {
        // done changes under the lock, so the watchdog cannot miss it between its check and its
        // wait.
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_one();
    watchdog.join();
    EXPECT_FALSE(hung);
    // Both counts must be above zero, or the reads met only one of the two files and the swap went
    // untested.
    EXPECT_GT(read, 0);
    EXPECT_GT(refused, 0);
}

}  // namespace
}  // namespace veltrin
