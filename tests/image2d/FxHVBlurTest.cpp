// Directional blur: divisors, worked rows and columns, modes, reports, and a
// direct-sum reference on seeded random pictures.
#include "image2d/FxHVBlur.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"

#include "support/FilterReferences.h"
#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using namespace filterref;

}  // namespace

// Checks how setSize rounds and classifies the window and what multiply-and-shift pair it stores
// in place of a division; a fresh filter per case keeps one case's settings from leaking into the
// next.
TEST(FxHVBlur, DivisorAndSizeSettings)
{
    struct Case {
        int requested;
        int size;
        bool powerOfTwo;
        int log2Size;  // trailing zero bits
        int shift;     // -1: not computed by setSize
        int multiplier;
    };
    // Every computed multiplier is 2^shift / size rounded up, and each lands between 128 and 255.
    // A request of 0 reports 32 trailing zero bits and is not a power of two.
    const Case cases[] = {
        {6, 6, false, 1, 10, 171},     // 1024 / 6 = 170.67
        {10, 10, false, 1, 11, 205},   // 2048 / 10 = 204.8
        {100, 100, false, 2, 14, 164}, // 16384 / 100 = 163.84
        {5, 6, false, 1, 10, 171},     // odd sizes go up to the next even one
        {64, 64, true, 6, -1, 0},
        {1, 2, true, 1, -1, 0},
        {12, 12, false, 2, 11, 171},   // 2048 / 12 = 170.67
        {0, 0, false, 32, -1, 0},
    };
    // The sink gathers warnings, so the final count proves that no requested size, zero included,
    // is reported.
    RecordingSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.requested);
        FxHVBlur blur(8, 4);
        blur.setSize(c.requested);
        EXPECT_EQ(blur.getSize(), c.size);
        EXPECT_EQ(blur.isPowerOfTwo(), c.powerOfTwo);
        EXPECT_EQ(blur.getLog2Size(), c.log2Size);
        // For powers of two and for zero, setSize leaves the shift and multiplier unchecked; only
        // the explicit computeDivisor below pins them.
        if (c.shift >= 0) {
            EXPECT_EQ(blur.getDivShift(), c.shift);
            EXPECT_EQ(blur.getDivMultiplier(), c.multiplier);
        }
    }
    // A power of two 2^k, asked for explicitly, gets 256 and shift k + 8.
    FxHVBlur blur(8, 4);
    blur.setSize(64);
    // 64 = 2^6, so multiplying by 256 and shifting by 14 divides by exactly 64, the same as a
    // plain shift of 6.
    blur.computeDivisor();
    EXPECT_EQ(blur.getDivShift(), 14);
    EXPECT_EQ(blur.getDivMultiplier(), 256);
    EXPECT_EQ(sink.count(), 0u);
}

// Each line is blurred once as a one-row picture and once as a one-column picture, and both must
// give the same pixels, so rows and columns share one window and edge rule.
TEST(FxHVBlur, WorkedRowsAndColumns)
{
    struct Case {
        const char* name;
        int size;
        std::vector<uint32_t> line;
        std::vector<uint32_t> expected;
    };
    const uint32_t c200 = splat(200);
    // Size 4 uses the window k-1 .. k+2, with pixels outside the line counted as zero: 3 * 200 at
    // both ends, 2 * 200 = 400 >> 2 = 100 at the last. In the size 2 row, (100 + 50) >> 1 = 75 and
    // (255 + 1) >> 1 = 128. In the channel row, 0xFF and 0x01 give 0x80 with no carry into the
    // next byte.
    const Case cases[] = {
        // (p(k) + p(k+1)) >> 1; the last pixel is p(last) >> 1.
        {"size 2", 2, {splat(100), splat(50), splat(255), splat(1)}, {splat(75), splat(152), splat(128), splat(0)}},
        // (3 * 200) >> 2 = 150 at the start; 150 and 100 at the end.
        {"size 4 constant", 4, std::vector<uint32_t>(8, c200),
         {splat(150), c200, c200, c200, c200, c200, splat(150), splat(100)}},
        // Window k-2 .. k+3, times 171 >> 10: 3 pixels 100, 4 pixels 133,
        // 5 pixels 166, 6 pixels (1200 * 171) >> 10 = 200.
        {"size 6 constant", 6, std::vector<uint32_t>(10, c200),
         {splat(133), splat(166), c200, c200, c200, c200, c200, splat(166), splat(133), splat(100)}},
        // Every byte is its own channel: 0x10 and 0x30 average to 0x20 etc.
        {"size 2 channels", 2, {0x10FF0002u, 0x30010004u, 0u}, {0x20800003u, 0x18000002u, 0u}},
    };
    RecordingSink sink;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.line.size());
        // Along a row.
        {
            CImage32Buffered image(n, 1);
            setPixels(image, c.line);
            FxHVBlur blur(n, 1);
            blur.setScreen(&image);
            blur.setSize(c.size);
            blur.apply();
            EXPECT_EQ(pixelsOf(image), c.expected);
        }
        // Down a column.
        {
            CImage32Buffered image(1, n);
            setPixels(image, c.line);
            FxHVBlur blur(1, n);
            blur.setScreen(&image);
            blur.setSize(c.size);
            // Direction 1 runs the window down columns, and the default runs it along rows.
            blur.m_direction = 1;
            blur.apply();
            EXPECT_EQ(pixelsOf(image), c.expected);
        }
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(FxHVBlur, AddAndSubtractModes)
{
    // Size 2 over 100, 50, 255, 0: blurred 75, 152, 127, 0.
    const std::vector<uint32_t> line = {splat(100), splat(50), splat(255), splat(0)};
    struct Case {
        int mode;
        std::vector<uint32_t> expected;
    };
    // Mode 1 adds the blur to the original and saturates: 255 + 127 becomes 255. Mode 2 subtracts
    // it and stops at zero: 50 - 152 becomes 0, and 255 - 127 = 128.
    const Case cases[] = {
        {1, {splat(175), splat(202), splat(255), splat(0)}},
        {2, {splat(25), splat(0), splat(128), splat(0)}},
        {7, {splat(75), splat(152), splat(127), splat(0)}},  // unknown modes replace
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        for (int direction = 0; direction < 2; ++direction) {
            const int w = direction == 0 ? 4 : 1;
            const int h = direction == 0 ? 1 : 4;
            CImage32Buffered image(w, h);
            setPixels(image, line);
            FxHVBlur blur(w, h);
            blur.setScreen(&image);
            blur.setSize(2);
            blur.m_direction = direction;
            blur.m_mode = c.mode;
            blur.apply();
            EXPECT_EQ(pixelsOf(image), c.expected);
        }
    }
}

// With size 0 the blur equals the input, so mode 1 doubles each byte with saturation (0x7F to
// 0xFE, 0x80 to 0xFF) and mode 2 clears every pixel.
TEST(FxHVBlur, SizeZeroActsAsTheIdentityBlur)
{
    const std::vector<uint32_t> picture = {0x00FF7F01u, 0x80402010u, 0x01020304u, 0xFFFFFFFFu};
    struct Case {
        int mode;
        std::vector<uint32_t> expected;
    };
    const Case cases[] = {
        {0, picture},
        {1, {0x00FFFE02u, 0xFF804020u, 0x02040608u, 0xFFFFFFFFu}},
        {2, {0u, 0u, 0u, 0u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        CImage32Buffered image(2, 2);
        setPixels(image, picture);
        FxHVBlur blur(2, 2);
        blur.setScreen(&image);
        blur.setSize(0);
        blur.m_mode = c.mode;
        blur.apply();
        EXPECT_EQ(pixelsOf(image), c.expected);
    }
}

// A screen of the wrong size is refused with a warning, and the screen held before stays, null at
// first and then the right one. Warnings never post a quit.
TEST(FxHVBlur, Reports)
{
    RecordingSink sink;
    FxHVBlur blur(8, 4);
    blur.apply();
    CImage32Buffered other(4, 8);
    blur.setScreen(&other);
    EXPECT_EQ(blur.getScreen(), nullptr);
    CImage32Buffered right(8, 4);
    blur.setScreen(&right);
    blur.setScreen(&other);
    EXPECT_EQ(blur.getScreen(), &right);

    ASSERT_EQ(sink.count(), 3u);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"m_pScreen NULL",
                                                      "setScreen: not same dimensions as the constructor one",
                                                      "setScreen: not same dimensions as the constructor one"}));
    for (const Message& m : sink.messages()) {
        EXPECT_EQ(m.kind, MessageKind::Warning);
        EXPECT_EQ(m.caption, "FxHVBlur : ");
    }
    EXPECT_FALSE(isQuitPosted());

    sink.clear();
    // The warnings for a zero width and a negative height both come from the constructor.
    FxHVBlur empty(0, -3);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"width <= 0", "height <= 0"}));
    // Without buffers the filter refuses every real picture and blurs nothing.
    empty.setScreen(&right);
    empty.apply();
    EXPECT_EQ(sink.texts().back(), "m_pScreen NULL");
    EXPECT_FALSE(isQuitPosted());
}

// The shapes and sizes cover windows longer than the picture (up to 256 against a side of 1),
// powers of two, and uneven sizes that take the multiply path, in both directions and all three
// modes.
TEST(FxHVBlur, MatchesDirectSumsOnRandomPictures)
{
    std::mt19937 rng(20261214);
    struct Shape {
        int w, h;
    };
    const Shape shapes[] = {{1, 1}, {2, 3}, {7, 5}, {16, 9}, {33, 17}, {130, 3}, {3, 130}, {257, 2}};
    const int sizes[] = {2, 4, 6, 10, 14, 30, 64, 100, 128, 130, 200, 256};
    for (const Shape& shape : shapes) {
        for (int size : sizes) {
            for (int direction = 0; direction < 2; ++direction) {
                for (int mode = 0; mode < 3; ++mode) {
                    SCOPED_TRACE(testing::Message() << shape.w << "x" << shape.h << " size " << size << " direction "
                                                    << direction << " mode " << mode);
                    std::vector<uint32_t> in = randomPicture(rng, shape.w, shape.h);
                    // An exactly sized outside buffer: any read past the
                    // picture would be caught by the address sanitizer.
                    std::vector<uint32_t> memory = in;
                    CImage32External image;
                    image.setPixelData(shape.w, shape.h, memory.data());
                    FxHVBlur blur(shape.w, shape.h);
                    blur.setScreen(&image);
                    blur.setSize(size);
                    blur.m_direction = direction;
                    blur.m_mode = mode;
                    blur.apply();
                    ASSERT_EQ(memory, referenceBlur(in, shape.w, shape.h, size, direction, mode));
                }
            }
        }
    }
}

// blurRowDivide blurs one row in place. Rows -1 and h lie outside the picture and leave it
// untouched, so only row 3 may differ from the input.
TEST(FxHVBlur, BlurRowDivideTouchesOneRow)
{
    std::mt19937 rng(77);
    const int w = 40, h = 6;
    for (int size : {6, 10, 64}) {
        SCOPED_TRACE(size);
        std::vector<uint32_t> in = randomPicture(rng, w, h);
        CImage32Buffered image(w, h);
        setPixels(image, in);
        FxHVBlur blur(w, h);
        blur.setScreen(&image);
        blur.setSize(size);
        // With a power of two the reciprocal is 256 >> (k + 8), the same as
        // the shift.
        blur.computeDivisor();
        blur.blurRowDivide(3);
        blur.blurRowDivide(-1);
        blur.blurRowDivide(h);
        std::vector<uint32_t> expected = in;
        // The expected picture is the input with only row 3 taken from a full horizontal mode-0
        // blur.
        std::vector<uint32_t> blurred = referenceBlur(in, w, h, size, 0, 0);
        std::copy(blurred.begin() + 3 * w, blurred.begin() + 4 * w, expected.begin() + 3 * w);
        EXPECT_EQ(pixelsOf(image), expected);
    }
}
