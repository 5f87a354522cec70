// Image classes: owned buffers with guard rows, reporting, and the
// whole-image pixel operations, checked against values worked by hand.
#include "core/Messages.h"
#include "image2d/CImage32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

// Lets a test see the allocation behind the pixels.
class PeekBuffered : public CImage32Buffered {
public:
    using CImage32Buffered::CImage32Buffered;
    // m_pBuffer is the start of the allocation. The guard rows lie between it and getPixels.
    const uint32_t* buffer() const { return m_pBuffer; }
};

std::vector<uint32_t> pixelsOf(const CImage32& image)
{
    const uint32_t* p = image.getPixels();
    return std::vector<uint32_t>(p, p + image.pixelCount());
}

// If the sizes differ, the ASSERT returns early and leaves the image untouched. Values are written
// in row order, top row first.
void setAll(CImage32& image, const std::vector<uint32_t>& values)
{
    ASSERT_EQ(values.size(), image.pixelCount());
    for (size_t i = 0; i < values.size(); ++i)
        image.getPixels()[i] = values[i];
}

}  // namespace

// --- construction, guard rows, reporting ---

TEST(CImage32Buffered, OnePixelImageOwnsFiveZeroWordsWithThePixelThird)
{
    RecordingSink sink;
    // A width of 1 with two guard rows on each side gives 1 * (1 + 4) = 5 words, with the pixel at
    // word 2.
    PeekBuffered image(1, 1);
    ASSERT_NE(image.buffer(), nullptr);
    EXPECT_EQ(image.getPixels(), image.buffer() + 2);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(image.buffer()[i], 0u) << "word " << i;
    EXPECT_EQ(sink.count(), 0u);
}

TEST(CImage32Buffered, GuardRowsAreTwoZeroRowsEachSide)
{
    // 3x2 picture: 3 * (2 + 4) = 18 words, the pixels from word 6 to word 11.
    PeekBuffered image(3, 2);
    EXPECT_EQ(image.getWidth(), 3);
    EXPECT_EQ(image.getHeight(), 2);
    // Two guard rows of width 3 come before the pixels, which therefore start at word 6.
    EXPECT_EQ(image.getPixels(), image.buffer() + 6);
    // fill writes only the six pixels. Words 0 to 5 and 12 to 17 must stay zero.
    image.fill(0xFFFFFFFFu);
    for (int i = 0; i < 18; ++i)
        EXPECT_EQ(image.buffer()[i], (i >= 6 && i < 12) ? 0xFFFFFFFFu : 0u) << "word " << i;
}

// Each non-positive side is tried through create and through the constructor. Both must give one
// Error, post a quit and leave an empty image of width 0.
TEST(CImage32Buffered, BadDimensionsReportTheErrorAndLeaveNoPixels)
{
    struct Case { int width, height; };
    for (Case c : {Case{0, 5}, Case{5, 0}, Case{-1, 3}, Case{3, -7}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        {
            RecordingSink sink;
            CImage32Buffered image;
            image.create(c.width, c.height);
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
            EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
            EXPECT_EQ(sink.messages()[0].text, "dimensions must be greater than zero");
            EXPECT_TRUE(isQuitPosted());
            EXPECT_FALSE(image.hasPixels());
            EXPECT_EQ(image.getWidth(), 0);
            EXPECT_EQ(image.getHeight(), 0);
        }
        {
            RecordingSink sink;
            CImage32Buffered image(c.width, c.height);
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].text, "dimensions must be greater than zero");
            EXPECT_TRUE(isQuitPosted());
            EXPECT_FALSE(image.hasPixels());
        }
    }
}

// After create, the new 2x3 picture is all zeros, not the old fill, and its pixels start two guard
// rows of width 2 in, at buffer + 4.
TEST(CImage32Buffered, CreateOnAnImageWithPixelsReplacesThem)
{
    RecordingSink sink;
    PeekBuffered image(4, 4);
    image.fill(0x12345678u);
    image.create(2, 3);
    EXPECT_EQ(image.getWidth(), 2);
    EXPECT_EQ(image.getHeight(), 3);
    EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>(6, 0u));
    EXPECT_EQ(image.getPixels(), image.buffer() + 4);
    // A refused size leaves no pixels rather than the old ones.
    image.create(0, 3);
    EXPECT_FALSE(image.hasPixels());
    EXPECT_EQ(sink.count(), 1u);
}

// Each size is tried twice. It is passed to the constructor directly, and to create on a 1x1
// image, which must then lose its old pixel too. Either way the report is the allocation error and
// the width goes back to 0.
TEST(CImage32Buffered, ASizeThatCannotBeAllocatedSaysMemoryRanOut)
{
    // Positive sides whose picture cannot be had: the report is about memory,
    // not about the size being zero.
    struct Case { int width, height; };
    for (Case c : {Case{65536, 65536}, Case{8192, 8193}, Case{1, 0x7FFFFFFF}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height);
        for (bool constructed : {false, true}) {
            RecordingSink sink;
            CImage32Buffered made(constructed ? c.width : 1, constructed ? c.height : 1);
            if (!constructed)
                made.create(c.width, c.height);
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
            EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
            EXPECT_EQ(sink.messages()[0].text, "create: can t allocate mem");
            EXPECT_TRUE(isQuitPosted());
            EXPECT_FALSE(made.hasPixels());
            EXPECT_EQ(made.getWidth(), 0);
        }
    }
}

// new[] runs the default constructor, so each element starts without pixels. The widths are 1, 2
// and 3 at height 2, so the last holds 6 pixels, and delete[] must destroy all three.
TEST(CImage32Buffered, ArraysConstructAndDestroyEveryElement)
{
    CImage32Buffered* images = new CImage32Buffered[3];
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(images[i].hasPixels());
        images[i].create(i + 1, 2);
    }
    EXPECT_EQ(images[2].pixelCount(), 6u);
    delete[] images;
}

// The image points straight at the stack array. setPixel(2, 1) writes word 1 * 3 + 2 = 5 of it,
// and the array must still hold that value after the image is destroyed.
TEST(CImage32External, WrapsMemoryWithoutCopyingOrFreeing)
{
    RecordingSink sink;
    uint32_t memory[6] = {1, 2, 3, 4, 5, 6};
    {
        CImage32External image;
        EXPECT_FALSE(image.hasPixels());
        image.setPixelData(3, 2, memory);
        EXPECT_EQ(image.getPixels(), memory);
        EXPECT_EQ(image.getWidth(), 3);
        EXPECT_EQ(image.getHeight(), 2);
        image.setPixel(2, 1, 0xABu);
    }
    EXPECT_EQ(memory[5], 0xABu);
    EXPECT_EQ(sink.count(), 0u);
}

// The null pointer is checked first, so {0, 0, null} reports "pixelData NULL" rather than the
// dimension error. Every refusal leaves the image without pixels.
TEST(CImage32External, RefusesNullPixelsBeforeBadDimensions)
{
    uint32_t memory[4] = {};
    struct Case { int width, height; bool null; const char* text; };
    const Case cases[] = {
        {2, 2, true, "pixelData NULL"},
        {0, 0, true, "pixelData NULL"},
        {0, 2, false, "dimensions must be greater than zero"},
        {2, -1, false, "dimensions must be greater than zero"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingSink sink;
        CImage32External image;
        image.setPixelData(c.width, c.height, c.null ? nullptr : memory);
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(sink.messages()[0].caption, "CImage32External");
        EXPECT_EQ(sink.messages()[0].text, c.text);
        EXPECT_TRUE(isQuitPosted());
        EXPECT_FALSE(image.hasPixels());
    }
}

// Changing the caller's array after setName must not show up in getName. A null name is an error
// that keeps the earlier name.
TEST(CImage32FromData, SetNameKeepsACopyAndRefusesNull)
{
    RecordingSink sink;
    CImage32FromData image;
    char name[] = "data\\pic.bmp";
    image.setName(name);
    name[0] = 'X';
    EXPECT_STREQ(image.getName(), "data\\pic.bmp");
    image.setName(nullptr);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32FromData");
    EXPECT_EQ(sink.messages()[0].text, "setName: NULL");
    EXPECT_STREQ(image.getName(), "data\\pic.bmp");
}

// Each report carries the caption of the class it came from. Warnings do not post a quit, and the
// first error does.
TEST(CImage32, ReportsCarryTheClassCaption)
{
    RecordingSink sink;
    CImage32Buffered buffered;
    CImage32External external;
    CImage32FromData fromData;
    buffered.warning("w1");
    external.warning("w2");
    fromData.warning("w3");
    EXPECT_FALSE(isQuitPosted());
    fromData.error("e1");
    EXPECT_TRUE(isQuitPosted());
    ASSERT_EQ(sink.count(), 4u);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
    EXPECT_EQ(sink.messages()[1].caption, "CImage32External");
    EXPECT_EQ(sink.messages()[2].caption, "CImage32FromData");
    EXPECT_EQ(sink.messages()[2].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[3].caption, "CImage32FromData");
    EXPECT_EQ(sink.messages()[3].kind, MessageKind::Error);
}

// --- per-pixel operations ---

struct PixelCase {
    // Label shown by SCOPED_TRACE.
    const char* what;
    std::function<void(CImage32&)> op;
    // Value filled into every pixel before op runs.
    uint32_t before;
    // Value every pixel must hold afterwards.
    uint32_t after;
};

TEST(CImage32PixelOps, WorkedValues)
{
    // Each case fills a 2x2 image, which is even wide as invert and maskPixel need, runs op, and
    // expects the same value in all four pixels with no report.
    const PixelCase cases[] = {
        // g = (5b + 16g + 11r) >> 5; white: (32 * 255) >> 5 = 255 in all four bytes.
        {"toGrey white", [](CImage32& i) { i.toGrey(); }, 0x00FFFFFFu, 0xFFFFFFFFu},
        // Pure red: (11 * 255) >> 5 = 2805 >> 5 = 87 = 0x57.
        {"toGrey red", [](CImage32& i) { i.toGrey(); }, 0x00FF0000u, 0x57575757u},
        // The top byte is not an input: 0xFF000000 is black.
        {"toGrey ignores X", [](CImage32& i) { i.toGrey(); }, 0xFF000000u, 0x00000000u},
        // b=0x10, g=0x20, r=0x30: (80 + 512 + 528) >> 5 = 1120 >> 5 = 35 = 0x23.
        {"toGrey mixed", [](CImage32& i) { i.toGrey(); }, 0x00302010u, 0x23232323u},
        // Pure blue: (5 * 255) >> 5 = 1275 >> 5 = 39 = 0x27.
        {"greyToRed blue", [](CImage32& i) { i.greyToRed(); }, 0x000000FFu, 0x00270000u},
        // Pure green: (16 * 255) >> 5 = 127 = 0x7F.
        {"greyToGreen green", [](CImage32& i) { i.greyToGreen(); }, 0xAA00FF00u, 0x00007F00u},
        {"greyToBlue mixed", [](CImage32& i) { i.greyToBlue(); }, 0x00302010u, 0x00000023u},
        {"invert black", [](CImage32& i) { i.invert(); }, 0x00000000u, 0xFFFFFFFFu},
        {"invert mixed", [](CImage32& i) { i.invert(); }, 0x12F0800Fu, 0xED0F7FF0u},
        {"fill", [](CImage32& i) { i.fill(0xDEADBEEFu); }, 0x01020304u, 0xDEADBEEFu},
        // 2 * 0xFF clamps, 2 * 0x7F = 0xFE, 2 * 0x01 = 0x02.
        {"doubleIntensity", [](CImage32& i) { i.doubleIntensity(); }, 0x00FF7F01u, 0x00FFFE02u},
        {"doubleIntensity X", [](CImage32& i) { i.doubleIntensity(); }, 0x80400000u, 0xFF800000u},
        // F0+80 clamps to FF, 10+80 = 90, 08+80 = 88; X 0+0 = 0.
        {"addColor", [](CImage32& i) { i.addColor(0x00808080u); }, 0x00F01008u, 0x00FF9088u},
        // No carry out of the top byte: FF+01 stays FF, the blue byte 01+FF stays FF.
        {"addColor X", [](CImage32& i) { i.addColor(0x010000FFu); }, 0xFF000001u, 0xFF0000FFu},
        // F0-80 = 70, 10-80 clamps to 0, 08-80 clamps to 0.
        {"subColor", [](CImage32& i) { i.subColor(0x00808080u); }, 0x00F01008u, 0x00700000u},
        // No borrow: each byte clamps alone.
        {"subColor X", [](CImage32& i) { i.subColor(0x01000100u); }, 0x00010000u, 0x00010000u},
        {"maskPixel", [](CImage32& i) { i.maskPixel(0xFF00FF0Fu); }, 0x12345678u, 0x12005608u},
    };
    // A fresh sink per case, so a report from one case cannot hide in another's count.
    for (const PixelCase& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        CImage32Buffered image(2, 2);
        image.fill(c.before);
        c.op(image);
        EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>(4, c.after));
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(CImage32PixelOps, EachPixelIsTreatedOnItsOwn)
{
    // Two different pixels side by side show that neither changes the other. The second has blue
    // 0xFF, which minus 0x80 leaves 0x7F.
    CImage32Buffered image(2, 1);
    setAll(image, {0x00F01008u, 0x000000FFu});
    image.subColor(0x00808080u);
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x00700000u, 0x0000007Fu}));
    image.greyToRed();
    // 0x00700000: (11 * 0x70) >> 5 = 1232 >> 5 = 38 = 0x26; 0x7F blue: 635 >> 5 = 19 = 0x13.
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x00260000u, 0x00130000u}));
}

// Width 3 is odd, so invert and maskPixel refuse with a Warning, not an Error. No quit is posted,
// and the filled pixels stay as they were.
TEST(CImage32PixelOps, PackedOperationsRefuseAnOddWidth)
{
    struct Case {
        const char* text;
        std::function<void(CImage32&)> op;
    };
    const Case cases[] = {
        {"invert: width must be even", [](CImage32& i) { i.invert(); }},
        {"maskPixel: width must be even", [](CImage32& i) { i.maskPixel(0u); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingSink sink;
        CImage32Buffered image(3, 2);
        image.fill(0x11223344u);
        c.op(image);
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
        EXPECT_EQ(sink.messages()[0].text, c.text);
        EXPECT_FALSE(isQuitPosted());
        EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>(6, 0x11223344u));
    }
}

// Each operation runs on a default-built image. None may report, and none may give it pixels.
TEST(CImage32PixelOps, OperationsOnAnImageWithoutPixelsChangeNothing)
{
    const std::function<void(CImage32&)> ops[] = {
        [](CImage32& i) { i.toGrey(); },
        [](CImage32& i) { i.greyToRed(); },
        [](CImage32& i) { i.greyToGreen(); },
        [](CImage32& i) { i.greyToBlue(); },
        [](CImage32& i) { i.invert(); },
        [](CImage32& i) { i.fill(1u); },
        [](CImage32& i) { i.doubleIntensity(); },
        [](CImage32& i) { i.addColor(1u); },
        [](CImage32& i) { i.subColor(1u); },
        [](CImage32& i) { i.maskPixel(1u); },
        [](CImage32& i) { i.setPixel(0, 0, 1u); },
        [](CImage32& i) { i.clearFirstLine(); },
        [](CImage32& i) { i.clearLastLine(); },
        [](CImage32& i) { i.clearFirstColumn(); },
    };
    RecordingSink sink;
    for (const auto& op : ops) {
        CImage32Buffered image;
        op(image);
        EXPECT_FALSE(image.hasPixels());
        EXPECT_EQ(image.getWidth(), 0);
    }
    CImage32Buffered source(2, 2);
    CImage32Buffered empty;
    // copyRect with an empty image on either side copies nothing, so the source stays at its zero
    // start.
    empty.copyRect(&source, 0, 0);
    source.copyRect(&empty, 0, 0);
    EXPECT_EQ(pixelsOf(source), std::vector<uint32_t>(4, 0u));
    EXPECT_EQ(sink.count(), 0u);
}

TEST(CImage32PixelOps, SetPixelWritesOnlyInsideThePicture)
{
    CImage32Buffered image(3, 2);
    struct Case { int x, y; };
    // Coordinates just outside each edge, and INT32_MIN, must leave all six pixels zero.
    for (Case c : {Case{-1, 0}, Case{3, 0}, Case{0, -1}, Case{0, 2}, Case{-1, -1}, Case{INT32_MIN, 0}}) {
        image.setPixel(c.x, c.y, 0xFFFFFFFFu);
        EXPECT_EQ(pixelsOf(image), std::vector<uint32_t>(6, 0u)) << c.x << "," << c.y;
    }
    // (2, 1) is index 1 * 3 + 2 = 5 and (0, 0) is index 0, as the expected vector shows.
    image.setPixel(2, 1, 0x01020304u);
    image.setPixel(0, 0, 0x05060708u);
    EXPECT_EQ(pixelsOf(image), (std::vector<uint32_t>{0x05060708u, 0, 0, 0, 0, 0x01020304u}));
}

// In a 3x3 image, words 0 to 5 are the guard rows above, the pixels fill words 6 to 14, and words
// 15 to 20 are the guard rows below.
TEST(CImage32PixelOps, BorderClears)
{
    // 3x3, pixel (x, y) = 0x10 * (y + 1) + x + 1.
    const std::vector<uint32_t> start = {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33};
    struct Case {
        const char* what;
        std::function<void(CImage32&)> op;
        std::vector<uint32_t> after;
    };
    const Case cases[] = {
        {"first line", [](CImage32& i) { i.clearFirstLine(); }, {0, 0, 0, 0x21, 0x22, 0x23, 0x31, 0x32, 0x33}},
        {"last line", [](CImage32& i) { i.clearLastLine(); }, {0x11, 0x12, 0x13, 0x21, 0x22, 0x23, 0, 0, 0}},
        {"first column", [](CImage32& i) { i.clearFirstColumn(); }, {0, 0x12, 0x13, 0, 0x22, 0x23, 0, 0x32, 0x33}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PeekBuffered image(3, 3);
        setAll(image, start);
        c.op(image);
        EXPECT_EQ(pixelsOf(image), c.after);
        // The guard rows stay zero.
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(image.buffer()[i], 0u);
            EXPECT_EQ(image.buffer()[15 + i], 0u);
        }
    }
}

// copyRect fills the whole destination from the source region whose top-left is at the given x and
// y. The 0xAB top byte shows that all 32 bits are copied.
TEST(CImage32PixelOps, CopyRectTakesTheRegionAtTheGivenCorner)
{
    // Source 4x3, pixel (x, y) = 0x10 * y + x.
    CImage32Buffered source(4, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixel(x, y, static_cast<uint32_t>(0x10 * y + x) | 0xAB000000u);

    CImage32Buffered corner(2, 2);
    // A 2x2 copy from (1, 1) takes (1,1), (2,1), (1,2) and (2,2), which are 0x11, 0x12, 0x21 and
    // 0x22.
    corner.copyRect(&source, 1, 1);
    EXPECT_EQ(pixelsOf(corner), (std::vector<uint32_t>{0xAB000011u, 0xAB000012u, 0xAB000021u, 0xAB000022u}));

    // The region may touch the source's right and bottom edges.
    CImage32Buffered edge(3, 1);
    // A 3x1 copy from (1, 2) uses columns 1 to 3 of width 4 and row 2, the last of 3, touching
    // both edges.
    edge.copyRect(&source, 1, 2);
    EXPECT_EQ(pixelsOf(edge), (std::vector<uint32_t>{0xAB000021u, 0xAB000022u, 0xAB000023u}));
}

TEST(CImage32PixelOps, CopyRectRefusesARegionOutsideTheSource)
{
    CImage32Buffered source(4, 3);
    source.fill(0x55u);
    struct Case { int x, y; };
    // A 2x2 region at x = 3 would need column 4, and one at y = 2 would need row 3. Negative and
    // extreme corners must be refused too, so the region keeps its 0x77 fill.
    for (Case c : {Case{3, 0}, Case{0, 2}, Case{-1, 0}, Case{0, -1}, Case{INT32_MAX, 0}, Case{0, INT32_MIN}}) {
        CImage32Buffered region(2, 2);
        region.fill(0x77u);
        region.copyRect(&source, c.x, c.y);
        EXPECT_EQ(pixelsOf(region), std::vector<uint32_t>(4, 0x77u)) << c.x << "," << c.y;
    }
    // Five columns cannot come from a four-wide source, and a null source has nothing to copy.
    // Both leave the zeros that the image was created with.
    CImage32Buffered tooBig(5, 1);
    tooBig.copyRect(&source, 0, 0);
    EXPECT_EQ(pixelsOf(tooBig), std::vector<uint32_t>(5, 0u));
    tooBig.copyRect(nullptr, 0, 0);
    EXPECT_EQ(pixelsOf(tooBig), std::vector<uint32_t>(5, 0u));
}

TEST(CImage32Buffered, CopyFromMakesAnExactCopyOfAnyKind)
{
    RecordingSink sink;
    uint32_t memory[3] = {0xFF000000u, 0x00FFFFFFu, 0x80402010u};
    CImage32External source;
    source.setPixelData(3, 1, memory);  // odd width: the copy does not need an even one

    // The 7x7 destination with a fill shows that copyFrom takes the source's size and values, not
    // its own.
    CImage32Buffered copy(7, 7);
    copy.fill(0x12345678u);
    copy.copyFrom(&source);
    EXPECT_EQ(copy.getWidth(), 3);
    EXPECT_EQ(copy.getHeight(), 1);
    EXPECT_EQ(pixelsOf(copy), (std::vector<uint32_t>{0xFF000000u, 0x00FFFFFFu, 0x80402010u}));
    // The copy lives in the image's own buffer, not the wrapped array.
    EXPECT_NE(copy.getPixels(), memory);

    // Onto itself or from nothing: stays as it is.
    copy.copyFrom(&copy);
    copy.copyFrom(nullptr);
    EXPECT_EQ(pixelsOf(copy), (std::vector<uint32_t>{0xFF000000u, 0x00FFFFFFu, 0x80402010u}));
    EXPECT_EQ(sink.count(), 0u);
}

TEST(CImage32Buffered, CopyFromAnImageWithoutPixelsReportsTheDimensions)
{
    RecordingSink sink;
    CImage32Buffered empty;
    CImage32Buffered copy(2, 2);
    // Copying an image without pixels gives the dimension error and leaves the destination without
    // pixels.
    copy.copyFrom(&empty);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
    EXPECT_EQ(sink.messages()[0].text, "dimensions must be greater than zero");
    EXPECT_FALSE(copy.hasPixels());
}
