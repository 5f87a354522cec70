// Loading of BMP and TGA pictures: hand-written files with the expected pixels
// worked out from the formats, the reader choice by extension, the reports,
// and files that lie about their size.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "support/ImageWriters.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

using testdata::Bytes;

namespace {

class ImageLoad : public ::testing::Test {
protected:
    std::string write(const std::string& name, const Bytes& bytes)
    {
        std::string path = dir.file(name);
        EXPECT_TRUE(testdata::writeFile(path, bytes)) << path;
        return path;
    }

    static uint32_t at(const CImage32& image, int x, int y)
    {
        return image.getPixels()[static_cast<size_t>(y) * image.getWidth() + x];
    }

    static std::vector<uint32_t> pixelsOf(const CImage32& image)
    {
        return std::vector<uint32_t>(image.getPixels(), image.getPixels() + image.pixelCount());
    }

    void expectOnlyMessage(MessageKind kind, const std::string& text)
    {
        ASSERT_EQ(sink.count(), 1u) << (sink.count() ? sink.messages()[0].text : "");
        EXPECT_EQ(sink.messages()[0].kind, kind);
        EXPECT_EQ(sink.messages()[0].caption, "CImage32FromData");
        EXPECT_EQ(sink.messages()[0].text, text);
        EXPECT_EQ(isQuitPosted(), kind == MessageKind::Error);
    }

    testdata::ScratchDir dir;
    RecordingSink sink;
};

// A 3x2 BMP, byte by byte. Rows are 3 * 3 + (3 AND 3) = 12 bytes; the first
// row in the file is the bottom row of the picture. The padding bytes are not
// zero, to show that they are skipped rather than read as pixels.
Bytes bmp3x2()
{
    return Bytes{
        'B', 'M', 78, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0,           // file header (skipped)
        40, 0, 0, 0, 3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 24, 0,           // size, width, height, planes, bits
        0, 0, 0, 0, 24, 0, 0, 0, 0x13, 0x0B, 0, 0, 0x13, 0x0B, 0, 0,  // compression, size, resolutions
        0, 0, 0, 0, 0, 0, 0, 0,                                     // colour counts
        0x10, 0x20, 0x30, 0x01, 0x02, 0x03, 0xFF, 0x00, 0x80, 0xAA, 0xAA, 0xAA,  // bottom row
        0x00, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0xFF, 0x00, 0x00, 0xBB, 0xBB, 0xBB,  // top row
    };
}

// Top row first: red, green, blue; then the bottom row.
const std::vector<uint32_t> BMP3X2_PIXELS = {
    0x00FF0000, 0x0000FF00, 0x000000FF,
    0x00302010, 0x00030201, 0x008000FF,
};

TEST_F(ImageLoad, BmpRowsArePaddedAndStoredBottomUp)
{
    CImage32FromData image(write("pic.bmp", bmp3x2()).c_str());
    ASSERT_EQ(image.getWidth(), 3);
    ASSERT_EQ(image.getHeight(), 2);
    EXPECT_EQ(pixelsOf(image), BMP3X2_PIXELS);
    // The odd width is reported, and loading goes on.
    expectOnlyMessage(MessageKind::Warning, "width uneven");
    EXPECT_STREQ(image.getName(), dir.file("pic.bmp").c_str());
}

TEST_F(ImageLoad, EvenWidthBmpLoadsWithoutReport)
{
    // 2x1: row of 6 bytes + 2 bytes of padding.
    Bytes bytes = bmp3x2();
    bytes[18] = 2;
    bytes[22] = 1;
    bytes.resize(54);
    Bytes row = {1, 2, 3, 4, 5, 6, 0xCC, 0xCC};
    bytes.insert(bytes.end(), row.begin(), row.end());
    CImage32FromData image(write("two.bmp", bytes).c_str());
    ASSERT_EQ(image.getWidth(), 2);
    ASSERT_EQ(image.getHeight(), 1);
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x00030201, 0x00060504}));
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(ImageLoad, BmpDimensionsAreTheLow16BitsOfTheirFields)
{
    Bytes bytes = bmp3x2();
    bytes[20] = 1;  // width field 0x00010003: width 3
    bytes[24] = 5;  // height field 0x00050002: height 2
    CImage32FromData image(write("wide.bmp", bytes).c_str());
    ASSERT_EQ(image.getWidth(), 3);
    ASSERT_EQ(image.getHeight(), 2);
    EXPECT_EQ(pixelsOf(image), BMP3X2_PIXELS);
}

TEST_F(ImageLoad, BmpWithNegativeHeightIsReadTopRowFirst)
{
    Bytes bytes = bmp3x2();
    // Height -2: the same bytes now hold the top row first.
    bytes[22] = 0xFE;
    bytes[23] = 0xFF;
    bytes[24] = 0xFF;
    bytes[25] = 0xFF;
    CImage32FromData image(write("down.bmp", bytes).c_str());
    ASSERT_EQ(image.getHeight(), 2);
    EXPECT_EQ(at(image, 0, 0), 0x00302010u);
    EXPECT_EQ(at(image, 0, 1), 0x00FF0000u);
}

TEST_F(ImageLoad, TruncatedBmpKeepsTheRowsItHolds)
{
    Bytes bytes = bmp3x2();
    bytes.resize(54 + 12 + 4);  // bottom row and one pixel and a byte of the top row
    CImage32FromData image(write("cut.bmp", bytes).c_str());
    ASSERT_EQ(image.getHeight(), 2);
    EXPECT_EQ(at(image, 0, 1), 0x00302010u);
    EXPECT_EQ(at(image, 2, 1), 0x008000FFu);
    // The top row lies past the end: the first pixel is whole, the rest read as 0.
    EXPECT_EQ(at(image, 0, 0), 0x00FF0000u);
    EXPECT_EQ(at(image, 1, 0), 0x00000000u);
    EXPECT_EQ(at(image, 2, 0), 0x00000000u);
}

struct ExtensionCase {
    const char* name;   // file name inside the scratch folder
    bool writeBmp;      // the file holds the 3x2 BMP
    int result;         // what load returns
    int width;          // 3 when loaded as BMP, 0 otherwise
    const char* error;  // expected error text, with the path in place of %s
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.name; }

class ImageLoadExtension : public ImageLoad, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ImageLoadExtension, ChoosesTheReaderByTheLastThreeLetters)
{
    const ExtensionCase& c = GetParam();
    std::string path = dir.file(c.name);
    if (c.writeBmp)
        write(c.name, bmp3x2());
    CImage32FromData image;
    EXPECT_EQ(image.load(path.c_str()), c.result);
    EXPECT_EQ(image.getWidth(), c.width);
    if (c.width) {
        EXPECT_EQ(pixelsOf(image), BMP3X2_PIXELS);
        expectOnlyMessage(MessageKind::Warning, "width uneven");
    } else if (c.error) {
        EXPECT_FALSE(image.hasPixels());
        std::string text = c.error;
        text.replace(text.find("%s"), 2, path);
        expectOnlyMessage(MessageKind::Error, text);
    } else {
        EXPECT_FALSE(image.hasPixels());
        EXPECT_EQ(image.getHeight(), 0);
        EXPECT_EQ(sink.count(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Names, ImageLoadExtension,
    ::testing::Values(ExtensionCase{"lower.bmp", true, 1, 3, nullptr},
                      ExtensionCase{"UPPER.BMP", true, 1, 3, nullptr},
                      ExtensionCase{"mixed.bMp", true, 1, 3, nullptr},
                      ExtensionCase{"nodotBMP", true, 1, 3, nullptr},
                      // A JPEG name loads nothing and says nothing, even when no such file exists.
                      ExtensionCase{"photo.jpg", false, 1, 0, nullptr},
                      ExtensionCase{"PHOTO.JPG", false, 1, 0, nullptr},
                      ExtensionCase{"photo.jpeg", false, 0, 0, "file %s: extension not supported"},
                      ExtensionCase{"picture.png", true, 0, 0, "file %s: extension not supported"},
                      ExtensionCase{"pic.bmp.txt", true, 0, 0, "file %s: extension not supported"}),
    [](const ::testing::TestParamInfo<ExtensionCase>& info) {
        std::string name = info.param.name;
        for (char& c : name)
            if (c == '.')
                c = '_';
        return name;
    });

TEST_F(ImageLoad, ShortAndNullNamesAreRefused)
{
    CImage32FromData shortName;
    EXPECT_EQ(shortName.load("mp"), 0);
    CImage32FromData noName;
    EXPECT_EQ(noName.load(nullptr), 0);
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.messages()[0].text, "file mp: extension not supported");
    EXPECT_EQ(sink.messages()[1].text, "load: NULL name");
    for (const Message& m : sink.messages()) {
        EXPECT_EQ(m.kind, MessageKind::Error);
        EXPECT_EQ(m.caption, "CImage32FromData");
    }
    EXPECT_TRUE(isQuitPosted());
    EXPECT_EQ(quitExitCode(), 1);
    EXPECT_FALSE(noName.hasPixels());
}

TEST_F(ImageLoad, MissingFileIsAWarningForEitherReader)
{
    for (const char* name : {"absent.bmp", "absent.tga"}) {
        sink.clear();
        std::string path = dir.file(name);
        CImage32FromData image;
        EXPECT_EQ(image.load(path.c_str()), 0);
        EXPECT_FALSE(image.hasPixels());
        expectOnlyMessage(MessageKind::Warning, "cant load file " + path);
    }
}

TEST_F(ImageLoad, NamesAreResolvedAsWrittenOnWindows)
{
    std::filesystem::create_directory(dir.file("pics"));
    write("pics/pic.bmp", bmp3x2());
    std::string name = dir.path() + "\\pics\\pic.bmp";
    CImage32FromData image(name.c_str());
    EXPECT_EQ(pixelsOf(image), BMP3X2_PIXELS);
    EXPECT_STREQ(image.getName(), name.c_str());
    // Letter case as authored on Windows need not match the disk.
    CImage32FromData upper((dir.path() + "\\PICS\\Pic.Bmp").c_str());
    EXPECT_EQ(pixelsOf(upper), BMP3X2_PIXELS);
}

// --- TGA ---

// The 18-byte header, field by field.
Bytes tgaHeader(uint8_t idLength, uint8_t imageType, uint16_t mapLength, uint16_t width, uint16_t height,
                uint8_t depth, uint8_t descriptor = 0)
{
    return Bytes{idLength,
                 static_cast<uint8_t>(mapLength ? 1 : 0),
                 imageType,
                 0, 0,
                 static_cast<uint8_t>(mapLength), static_cast<uint8_t>(mapLength >> 8),
                 static_cast<uint8_t>(mapLength ? 24 : 0),
                 0, 0, 0, 0,
                 static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                 static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8),
                 depth,
                 descriptor};
}

Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The 256 palette entries used below: entry i is blue i, green 0x80, red 255 - i.
Bytes palette256()
{
    Bytes b;
    for (int i = 0; i < 256; ++i) {
        b.push_back(static_cast<uint8_t>(i));
        b.push_back(0x80);
        b.push_back(static_cast<uint8_t>(255 - i));
    }
    return b;
}

TEST_F(ImageLoad, TgaSkipsTheIdFieldAndTheColourMapOf24BitFiles)
{
    // A 20-byte ID field: the pixels start at offset 18 + 20 = 38.
    Bytes id(20, 0xEE);
    Bytes file = tgaHeader(20, 2, 0, 2, 1, 24) + id + Bytes{1, 2, 3, 4, 5, 6};
    ASSERT_EQ(file.size(), 38u + 6u);
    CImage32FromData withId(write("id.tga", file).c_str());
    EXPECT_EQ(pixelsOf(withId), (std::vector<uint32_t>{0x00030201, 0x00060504}));

    // A 24-bit file skips its ID field, then its colour map: 2 entries of 3 bytes.
    Bytes mapped = tgaHeader(1, 2, 2, 2, 1, 24) + Bytes{0xEE} + Bytes(6, 0x77) + Bytes{1, 2, 3, 4, 5, 6};
    CImage32FromData withMap(write("map.tga", mapped).c_str());
    EXPECT_EQ(pixelsOf(withMap), (std::vector<uint32_t>{0x00030201, 0x00060504}));
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(ImageLoad, PalettedTgaAlwaysReads256Entries)
{
    // The header announces 16 entries; 768 bytes of palette are read all the same.
    // Indices in file order: bottom row 0, 255; top row 16, 17.
    Bytes file = tgaHeader(0, 1, 16, 2, 2, 8) + palette256() + Bytes{0, 255, 16, 17};
    CImage32FromData image(write("pal.tga", file).c_str());
    ASSERT_EQ(image.getWidth(), 2);
    // Entry 16: blue 0x10, green 0x80, red 0xEF; entry 17: 0x11, 0x80, 0xEE;
    // entry 0: 0x00, 0x80, 0xFF; entry 255: 0xFF, 0x80, 0x00.
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x00EF8010, 0x00EE8011, 0x00FF8000, 0x000080FF}));
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(ImageLoad, TgaRowsAreBottomUpWhateverTheDescriptorSays)
{
    // Descriptor 0x20 asks for a top-left origin; the first file row still lands at the bottom.
    Bytes file = tgaHeader(0, 2, 0, 1, 2, 24, 0x20) + Bytes{1, 2, 3, 4, 5, 6};
    CImage32FromData image(write("top.tga", file).c_str());
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x00060504, 0x00030201}));
}

struct RunLengthCase {
    const char* what;
    int width, height, depth, type;
    Bytes data;                     // after the header (and the palette for 8-bit files)
    std::vector<uint32_t> expected; // top row first
};

void PrintTo(const RunLengthCase& c, std::ostream* os) { *os << c.what; }

class TgaRunLength : public ImageLoad, public ::testing::WithParamInterface<RunLengthCase> {};

TEST_P(TgaRunLength, DecodesPacketsIntoTheBottomUpPicture)
{
    const RunLengthCase& c = GetParam();
    Bytes file = tgaHeader(0, static_cast<uint8_t>(c.type), c.depth == 8 ? 256 : 0, static_cast<uint16_t>(c.width),
                           static_cast<uint16_t>(c.height), static_cast<uint8_t>(c.depth));
    if (c.depth == 8)
        file = file + palette256();
    file = file + c.data;
    CImage32FromData image;
    EXPECT_EQ(image.load(write("rle.tga", file).c_str()), 1);
    ASSERT_EQ(image.getWidth(), c.width);
    ASSERT_EQ(image.getHeight(), c.height);
    EXPECT_EQ(pixelsOf(image), c.expected);
    EXPECT_EQ(sink.count(), 0u);
}

constexpr uint32_t A = 0x00030201;  // bytes 1, 2, 3
constexpr uint32_t B = 0x00060504;  // bytes 4, 5, 6

INSTANTIATE_TEST_SUITE_P(
    Packets, TgaRunLength,
    ::testing::Values(
        // 0x83 repeats one triple 4 times (the bottom row); 0x03 is followed by 4 literal triples.
        RunLengthCase{"RunThenLiterals", 4, 2, 24, 10,
                      Bytes{0x83, 1, 2, 3, 0x03, 10, 11, 12, 20, 21, 22, 30, 31, 32, 40, 41, 42},
                      {0x000C0B0A, 0x00161514, 0x00201F1E, 0x002A2928, A, A, A, A}},
        // A run of 5 crosses from the bottom row into the top row.
        RunLengthCase{"RunAcrossRows", 3, 2, 24, 10, Bytes{0x84, 1, 2, 3, 0x00, 4, 5, 6}, {A, A, B, A, A, A}},
        // A run of 6 where only one pixel is left stops at the last pixel; the bytes after it are never read.
        RunLengthCase{"RunPastTheEnd", 2, 2, 24, 10, Bytes{0x82, 1, 2, 3, 0x85, 4, 5, 6, 0xFF, 9, 9, 9},
                      {A, B, A, A}},
        // Four literals announced, two used.
        RunLengthCase{"LiteralsPastTheEnd", 2, 1, 24, 10, Bytes{0x03, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {A, B}},
        // The data ends inside a literal packet: what is missing stays 0.
        RunLengthCase{"StreamEndsEarly", 2, 2, 24, 10, Bytes{0x02, 1, 2, 3, 4, 5}, {0, 0, A, 0}},
        // 8-bit runs of indices: entry i is 0x00(255-i)80(i).
        RunLengthCase{"PalettedRunAndLiterals", 2, 2, 8, 9, Bytes{0x81, 5, 0x01, 7, 9},
                      {0x00F88007, 0x00F68009, 0x00FA8005, 0x00FA8005}},
        // A run of 128 for a single pixel: entry 200 is blue 0xC8, green 0x80, red 55.
        RunLengthCase{"PalettedRunPastTheEnd", 1, 1, 8, 9, Bytes{0xFF, 200, 0xFF, 1}, {0x003780C8}}),
    [](const ::testing::TestParamInfo<RunLengthCase>& info) { return std::string(info.param.what); });

struct RefusedTgaCase {
    const char* what;
    uint8_t type;
    uint8_t depth;
    int result;
    bool pictureAllocated;
    const char* error;  // nullptr: no report
};

void PrintTo(const RefusedTgaCase& c, std::ostream* os) { *os << c.what; }

class TgaModes : public ImageLoad, public ::testing::WithParamInterface<RefusedTgaCase> {};

TEST_P(TgaModes, RefusesOrSkipsWhatItCannotDecode)
{
    const RefusedTgaCase& c = GetParam();
    Bytes file = tgaHeader(0, c.type, 0, 2, 2, c.depth) + Bytes(256 * 3 + 2 * 2 * 4, 0x55);
    std::string path = write("mode.tga", file);
    CImage32FromData image;
    EXPECT_EQ(image.load(path.c_str()), c.result);
    EXPECT_EQ(image.hasPixels(), c.pictureAllocated);
    if (c.pictureAllocated) {
        EXPECT_EQ(image.getWidth(), 2);
        EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>(4, 0u));
    }
    if (c.error)
        expectOnlyMessage(MessageKind::Error, std::string("file ") + path + c.error);
    else
        EXPECT_EQ(sink.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, TgaModes,
    ::testing::Values(RefusedTgaCase{"Depth16", 2, 16, 0, false, ": mode not supported"},
                      RefusedTgaCase{"Depth32", 2, 32, 0, false, ": mode not supported"},
                      RefusedTgaCase{"Depth32RunLength", 10, 32, 0, false, ": mode not supported"},
                      // An unknown type is refused after the picture has been allocated.
                      RefusedTgaCase{"Type3", 3, 8, 0, true, ": mode not supported"},
                      RefusedTgaCase{"Type11", 11, 24, 0, true, ": mode not supported"},
                      // A type with the other depth decodes nothing and succeeds.
                      RefusedTgaCase{"TrueColourTypeWith8Bits", 2, 8, 1, true, nullptr},
                      RefusedTgaCase{"PaletteTypeWith24Bits", 1, 24, 1, true, nullptr},
                      RefusedTgaCase{"PaletteRunLengthWith24Bits", 9, 24, 1, true, nullptr},
                      RefusedTgaCase{"TrueColourRunLengthWith8Bits", 10, 8, 1, true, nullptr}),
    [](const ::testing::TestParamInfo<RefusedTgaCase>& info) { return std::string(info.param.what); });

TEST_F(ImageLoad, TruncatedRawTgaKeepsWholePixels)
{
    // 2x2, only the bottom row and one byte more.
    Bytes file = tgaHeader(0, 2, 0, 2, 2, 24) + Bytes{1, 2, 3, 4, 5, 6, 7};
    CImage32FromData image(write("cut.tga", file).c_str());
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0, 0, A, B}));
    EXPECT_EQ(sink.count(), 0u);
}

// --- files that lie about their size ---

TEST_F(ImageLoad, HugeDimensionsInATinyFileAreRefusedWithoutAllocating)
{
    struct Case {
        const char* name;
        Bytes bytes;
    };
    Bytes bmpHeader = bmp3x2();
    bmpHeader.resize(54);
    bmpHeader[18] = bmpHeader[19] = 0xFF;  // 65535 x 65535
    bmpHeader[22] = bmpHeader[23] = 0xFF;
    std::vector<Case> cases = {
        {"huge.bmp", bmpHeader + Bytes(12, 1)},
        {"huge.tga", tgaHeader(0, 10, 0, 0xFFFF, 0xFFFF, 24) + Bytes{0xFF, 1, 2, 3}},
        {"hugepal.tga", tgaHeader(0, 9, 256, 0xFFFF, 0xFFFF, 8) + palette256() + Bytes{0xFF, 1}},
        // 300 x 300 = 90000 pixels cannot come from 64 bytes, not even as runs of 128.
        {"tall.tga", tgaHeader(0, 2, 0, 300, 300, 24) + Bytes(64, 9)},
        // A header cut short.
        {"short.bmp", Bytes{'B', 'M', 0, 0}},
        {"short.tga", Bytes{0, 0, 2}},
    };
    for (const Case& c : cases) {
        sink.clear();
        std::string path = write(c.name, c.bytes);
        CImage32FromData image;
        EXPECT_EQ(image.load(path.c_str()), 0) << c.name;
        EXPECT_FALSE(image.hasPixels()) << c.name;
        expectOnlyMessage(MessageKind::Warning, "cant load file " + path);
    }
}

TEST_F(ImageLoad, DensestRunLengthFileStillLoads)
{
    // 128 x 2 pixels from two 2-byte packets: 64 pixels per byte after the palette.
    Bytes file = tgaHeader(0, 9, 256, 128, 2, 8) + palette256() + Bytes{0xFF, 3, 0xFF, 4};
    CImage32FromData image(write("dense.tga", file).c_str());
    ASSERT_EQ(image.getWidth(), 128);
    EXPECT_EQ(at(image, 127, 1), 0x00FC8003u);
    EXPECT_EQ(at(image, 0, 0), 0x00FB8004u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(ImageLoad, ZeroDimensionsGiveAnEmptyPicture)
{
    Bytes bmp = bmp3x2();
    bmp[18] = 0;
    CImage32FromData emptyBmp;
    EXPECT_EQ(emptyBmp.load(write("empty.bmp", bmp).c_str()), 0);
    EXPECT_FALSE(emptyBmp.hasPixels());
    CImage32FromData emptyTga;
    EXPECT_EQ(emptyTga.load(write("empty.tga", tgaHeader(0, 2, 0, 5, 0, 24) + Bytes(30, 1)).c_str()), 0);
    EXPECT_FALSE(emptyTga.hasPixels());
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(ImageLoad, CorruptedFilesLoadOrReportButNeverReadOutOfBounds)
{
    // Valid files of every kind, then seeded random damage: bytes overwritten
    // (headers included) and the end cut off. Under the address sanitizer any
    // read or write outside a buffer fails the test.
    std::vector<uint32_t> picture;
    for (int i = 0; i < 9 * 6; ++i)
        picture.push_back(static_cast<uint32_t>(i % 4 == 0 ? 0x123456 : i * 0x010203));
    std::vector<uint8_t> indices(picture.size());
    for (size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint8_t>(i / 5);
    std::vector<uint32_t> colours(256, 0x00445566);
    struct Source {
        const char* name;
        Bytes bytes;
    };
    const std::vector<Source> sources = {
        {"c.bmp", testdata::makeBmp24(9, 6, picture)},
        {"c.tga", testdata::makeTga24(9, 6, picture, false)},
        {"r.tga", testdata::makeTga24(9, 6, picture, true)},
        {"p.tga", testdata::makeTga8(9, 6, colours, indices, false)},
        {"q.tga", testdata::makeTga8(9, 6, colours, indices, true)},
    };
    uint32_t state = 2024;
    auto next = [&state](uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    for (const Source& source : sources) {
        for (int round = 0; round < 100; ++round) {
            Bytes bytes = source.bytes;
            int damage = 1 + static_cast<int>(next(6));
            for (int d = 0; d < damage; ++d) {
                // Headers are where lies do harm: aim half the damage at the first 60 bytes.
                size_t at = next(2) ? next(60) : next(static_cast<uint32_t>(bytes.size()));
                if (at < bytes.size())
                    bytes[at] = static_cast<uint8_t>(next(256));
            }
            if (next(3) == 0)
                bytes.resize(next(static_cast<uint32_t>(bytes.size())));
            sink.clear();
            std::string path = write(source.name, bytes);
            CImage32FromData image;
            int result = image.load(path.c_str());
            EXPECT_TRUE(result == 0 || result == 1);
            if (image.hasPixels()) {
                EXPECT_GT(image.getWidth(), 0);
                EXPECT_GT(image.getHeight(), 0);
                EXPECT_LE(image.pixelCount(), bytes.size() * 64);
                for (size_t i = 0; i < image.pixelCount(); ++i)
                    ASSERT_EQ(image.getPixels()[i] >> 24, 0u) << "the fourth channel of a loaded pixel is 0";
            }
            for (const Message& m : sink.messages())
                EXPECT_TRUE(m.text == "width uneven" || m.text == "cant load file " + path ||
                            m.text == "file " + path + ": mode not supported")
                    << m.text;
        }
    }
}

// --- files written by outside tools ---

// Pictures written by ImageMagick and by Pillow are loaded and compared pixel
// for pixel with what the same tool decodes from them.
class OutsideToolFiles : public ImageLoad {
protected:
    static bool run(const std::string& command)
    {
        return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
    }

    static std::string quoted(const std::string& path) { return "'" + path + "'"; }

    static bool haveImageMagick() { return run("command -v convert"); }

    // The first Python that has Pillow, or "".
    static std::string pillowPython()
    {
        for (const char* python : {"python3", "/usr/bin/python3"})
            if (run(std::string(python) + " -c 'import PIL'"))
                return python;
        return "";
    }

    // A source picture with both noise and long runs (some longer than one
    // packet and across row ends), as a binary PPM.
    std::string writeSource(int width, int height)
    {
        std::string header = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
        Bytes ppm(header.begin(), header.end());
        uint32_t state = 12345;
        auto next = [&state]() {
            state = state * 1103515245u + 12345u;
            return static_cast<uint8_t>(state >> 16);
        };
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                bool run = y % 2 == 1 || x > width / 2;
                uint8_t r = run ? static_cast<uint8_t>(40 * y) : next();
                uint8_t g = run ? 200 : next();
                uint8_t b = run ? static_cast<uint8_t>(x > width / 2 ? 9 : 3) : next();
                ppm.push_back(r);
                ppm.push_back(g);
                ppm.push_back(b);
            }
        return write("source.ppm", ppm);
    }

    // Loads the file and compares it with the tool's own decoding (raw RGB,
    // top row first). TGA rows are always taken as bottom-up, so a file that
    // the tool wrote with a top-left origin is expected upside down.
    void expectSameAsTool(const std::string& file, const std::string& rawFile)
    {
        SCOPED_TRACE(file);
        Bytes raw, bytes;
        ASSERT_TRUE(testdata::readFile(rawFile, raw));
        ASSERT_TRUE(testdata::readFile(file, bytes));
        if (file.find("_rle.tga") != std::string::npos) {
            EXPECT_TRUE(bytes.size() > 2 && (bytes[2] == 9 || bytes[2] == 10)) << "not run-length encoded";
        }
        bool topLeftTga = file.size() > 4 && file.substr(file.size() - 4) == ".tga" && bytes.size() > 17 &&
                          (bytes[17] & 0x20) != 0;
        CImage32FromData image;
        sink.clear();
        EXPECT_EQ(image.load(file.c_str()), 1);
        ASSERT_TRUE(image.hasPixels());
        int w = image.getWidth();
        int h = image.getHeight();
        ASSERT_EQ(raw.size(), static_cast<size_t>(w) * h * 3);
        for (const Message& m : sink.messages())
            EXPECT_EQ(m.text, "width uneven");
        int mismatches = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                size_t i = (static_cast<size_t>(topLeftTga ? h - 1 - y : y) * w + x) * 3;
                uint32_t expected = (uint32_t(raw[i]) << 16) | (uint32_t(raw[i + 1]) << 8) | raw[i + 2];
                if (at(image, x, y) != expected && ++mismatches <= 5)
                    ADD_FAILURE() << "pixel (" << x << ", " << y << "): " << std::hex << at(image, x, y)
                                  << " instead of " << expected;
            }
        EXPECT_EQ(mismatches, 0);
    }
};

TEST_F(OutsideToolFiles, ImageMagickBmpAndTga)
{
    if (!haveImageMagick())
        GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (auto [width, height] : {std::pair{7, 5}, std::pair{130, 3}}) {
        std::string source = writeSource(width, height);
        std::string bmp = dir.file("im.bmp"), tga = dir.file("im.tga"), rle = dir.file("im_rle.tga");
        ASSERT_TRUE(run("convert " + quoted(source) + " -type TrueColor BMP3:" + quoted(bmp)));
        ASSERT_TRUE(run("convert " + quoted(source) + " -type TrueColor " + quoted(tga)));
        ASSERT_TRUE(run("convert " + quoted(source) + " -type TrueColor -compress RLE " + quoted(rle)));
        for (const std::string& file : {bmp, tga, rle}) {
            std::string raw = file + ".raw";
            // ImageMagick hands out its TGA rows in file order unless told to apply the
            // orientation the file declares.
            ASSERT_TRUE(run("convert " + quoted(file) + " -auto-orient -depth 8 rgb:" + quoted(raw)));
            expectSameAsTool(file, raw);
        }
    }
}

TEST_F(OutsideToolFiles, PillowBmpAndTga)
{
    std::string python = pillowPython();
    if (python.empty())
        GTEST_SKIP() << "Python with Pillow is not installed";
    std::string script = dir.file("write.py");
    {
        std::ofstream out(script);
        out << "import sys\n"
               "from PIL import Image\n"
               "src, out = sys.argv[1], sys.argv[2]\n"
               "im = Image.open(src).convert('RGB')\n"
               "im.save(out + '/pil.bmp')\n"
               "im.save(out + '/pil.tga')\n"
               "im.save(out + '/pil_rle.tga', rle=True)\n"
               "w, h = im.size\n"
               "p = Image.new('P', (w, h))\n"
               "p.putpalette([(i * 7 + c * 85) & 255 for i in range(256) for c in range(3)])\n"
               "p.putdata([((x // 3) * 37 + y * 11) & 255 for y in range(h) for x in range(w)])\n"
               "p.save(out + '/pil8.tga')\n"
               "p.save(out + '/pil8_rle.tga', rle=True)\n"
               "for name in sys.argv[3:]:\n"
               "    data = Image.open(out + '/' + name).convert('RGB').tobytes()\n"
               "    open(out + '/' + name + '.raw', 'wb').write(data)\n";
    }
    const std::vector<std::string> names = {"pil.bmp", "pil.tga", "pil_rle.tga", "pil8.tga", "pil8_rle.tga"};
    for (auto [width, height] : {std::pair{7, 5}, std::pair{130, 3}}) {
        std::string source = writeSource(width, height);
        std::string command = python + " " + quoted(script) + " " + quoted(source) + " " + quoted(dir.path());
        for (const std::string& name : names)
            command += " " + name;
        ASSERT_TRUE(run(command));
        for (const std::string& name : names) {
            std::string file = dir.file(name);
            Bytes bytes;
            ASSERT_TRUE(testdata::readFile(file, bytes));
            // Paletted files are read with 256 entries; one with a shorter map is not comparable.
            if (bytes.size() > 16 && bytes[16] == 8) {
                ASSERT_EQ(bytes[5] | (bytes[6] << 8), 256) << name << ": the tool wrote a short colour map";
            }
            if (name.find("pil8") == 0) {
                EXPECT_EQ(bytes[16], 8) << name;
            }
            expectSameAsTool(file, file + ".raw");
        }
    }
}

}  // namespace
