/*
 * Loads the palettes found in VELTRIN_PALETTES_DIR and checks that copies of one palette in
 * different formats give the same colours. The first test starts from each .pal file and loads it
 * and its .bmp twin into separate engine states. The second starts from each .gpl or .map file,
 * reads it and stores its colours by hand, then compares with the .pal twin. Both find the twin by
 * swapping the extension, so copies must share a base name.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "palette/BmpPalette.h"
#include "palette/JascPalette.h"
#include "palette/PaletteFile.h"
#include "PaletteFixture.h"

namespace veltrin {
namespace {

// Every shipped palette comes in both formats with the same 256 colours.
TEST(ShippedPalettes, EachLoadsInBothFormatsWithTheSameColors) {
    const std::filesystem::path dir = VELTRIN_PALETTES_DIR;
    int pairs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        if (entry.path().extension() != ".pal") continue;
        const std::filesystem::path bmp = std::filesystem::path(entry.path()).replace_extension(".bmp");
        SCOPED_TRACE(entry.path().filename().string());
        ASSERT_TRUE(std::filesystem::exists(bmp));

        EngineState fromJasc{}, fromBmp{};
        // Equal markers in both states let the whole-array comparison below cover slot 0 too,
        // which neither loader may write because file colours go to slots 1 to 256.
        testing::MarkPalette(fromJasc);
        testing::MarkPalette(fromBmp);
        const PaletteResult j = LoadPaletteFile(fromJasc, entry.path().string());
        const PaletteResult b = LoadBitmapPalette(fromBmp, bmp.string());
        ASSERT_TRUE(j.Ok());
        ASSERT_TRUE(b.Ok());
        EXPECT_EQ(j.colorsRead, 256);
        EXPECT_EQ(fromJasc.palette256, fromBmp.palette256);
        EXPECT_EQ(fromBmp.palette256[0], testing::kUntouched);

        // A real bitmap for image viewers: signature, size and pixel offset agree.
        EXPECT_EQ(fromBmp.bmpFileHeader.bfType, 0x4D42);
        EXPECT_EQ(fromBmp.bmpFileHeader.bfSize, std::filesystem::file_size(bmp));
        EXPECT_EQ(fromBmp.bmpFileHeader.bfOffBits, kBmpReadBytes);
        EXPECT_EQ(fromBmp.bmpInfoHeader.biSize, 40u);
        ++pairs;
    }
    // A folder with no .pal files would run no checks and pass, so the count sets a floor.
    EXPECT_GE(pairs, 6);
}

// The GIMP and Fractint copies hold the same colours as the JASC file.
TEST(ShippedPalettes, OtherFormatsHoldTheSameColors) {
    const std::filesystem::path dir = VELTRIN_PALETTES_DIR;
    int copies = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const auto ext = entry.path().extension();
        if (ext != ".gpl" && ext != ".map") continue;
        SCOPED_TRACE(entry.path().filename().string());
        const PaletteFile f = ReadPalette(entry.path().string());
        ASSERT_TRUE(f.result.Ok()) << f.result.error;
        EXPECT_EQ(f.format, ext == ".gpl" ? PaletteFormat::Gimp : PaletteFormat::Map);
        EXPECT_EQ(f.colors.size(), 256u);
        EngineState fromFile{}, fromJasc{};
        // Neither state is marked here, so slot 0 keeps its initial value on both sides and cannot
        // cause a difference.
        StorePalette(f, fromFile.palette256);
        const auto jasc = std::filesystem::path(entry.path()).replace_extension(".pal");
        ASSERT_TRUE(LoadPaletteFile(fromJasc, jasc.string()).Ok());
        EXPECT_EQ(fromFile.palette256, fromJasc.palette256);
        ++copies;
    }
    EXPECT_GE(copies, 6);
}

}  // namespace
}  // namespace veltrin
