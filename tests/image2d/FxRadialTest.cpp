// Radial blur: weight table, settings, worked pixels, quadrant coverage, and
// a pixel-by-pixel reference on seeded random pictures.
#include "image2d/FxRadial.h"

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
using Settings = RadialSettings;

}  // namespace

// The cases show axis offsets always weighing 256, the diagonal dx == dy weighing 0, and (1, 2)
// and (2, 1) weighing the same. The sweep then checks every dx below the width and every dy below
// the height against exactWeight, naming the failing pair.
TEST(FxRadial, WeightTable)
{
    FxRadial radial(512, 256);
    struct Case {
        int dx, dy, weight;
    };
    const Case cases[] = {
        {0, 0, 256}, {0, 5, 256}, {7, 0, 256}, {1, 2, 109}, {2, 1, 109}, {3, 4, 57},
        {1, 5, 180}, {10, 1, 212}, {1, 1, 0},   {200, 200, 0}, {511, 255, 109},
    };
    // (511, 255): 256 * (511^2 - 255^2) / (511^2 - 255^2 + 2 * 511 * 255)
    // = 50200576 / 456706 = 109.9.
    for (const Case& c : cases)
        EXPECT_EQ(radial.weight(c.dx, c.dy), c.weight) << c.dx << "," << c.dy;
    // Every entry is the truncated exact ratio.
    for (int dy = 0; dy < 256; ++dy)
        for (int dx = 0; dx < 512; ++dx)
            ASSERT_EQ(radial.weight(dx, dy), exactWeight(dx, dy)) << dx << "," << dy;
}

TEST(FxRadial, DefaultsAndSetters)
{
    FxRadial radial(512, 256);
    // m_mode is a public field that starts at 1. The tests below set it directly before each
    // apply.
    EXPECT_EQ(radial.m_mode, 1);
    EXPECT_FLOAT_EQ(radial.getStrength(), 0.9f);
    EXPECT_FLOAT_EQ(radial.getBrightness(), 0.08f);
    EXPECT_EQ(radial.getCenterX(), 256);
    EXPECT_EQ(radial.getCenterY(), 128);

    struct Clamp {
        float in, out;
    };
    // Strength and brightness clamp into 0..1. Values already in range come back unchanged, so
    // exact float equality holds: 0.25 stays 0.25, -0.5 becomes 0 and 1.5 becomes 1.
    for (Clamp c : {Clamp{-0.5f, 0.0f}, Clamp{1.5f, 1.0f}, Clamp{0.25f, 0.25f}, Clamp{1.0f, 1.0f}}) {
        radial.setStrength(c.in);
        EXPECT_EQ(radial.getStrength(), c.out);
        radial.setBrightness(c.in);
        EXPECT_EQ(radial.getBrightness(), c.out);
    }

    struct Centre {
        float x, y;
        int cx, cy;
    };
    // Fractions are dropped (3.9 gives 3), then each coordinate is clamped into 0..width-1 and
    // 0..height-1. For 512x256, 600 gives 511, 1000 gives 255, and -5 and -1 give 0.
    const Centre centres[] = {
        {-5.0f, 1000.0f, 0, 255}, {3.9f, 2.9f, 3, 2}, {-0.9f, 0.5f, 0, 0}, {511.5f, 255.0f, 511, 255}, {600.0f, -1.0f, 511, 0},
    };
    for (const Centre& c : centres) {
        radial.setCenter(c.x, c.y);
        EXPECT_EQ(radial.getCenterX(), c.cx);
        EXPECT_EQ(radial.getCenterY(), c.cy);
    }
}

TEST(FxRadial, DefaultGains)
{
    // Strength 0.9 and brightness 0.08: mode 1 gains 25 and 250; mode 0
    // E = 1638 and F = 16056. On a constant 100 picture the centre pixel
    // (weight 256, neighbour 100) becomes (1638*100 + ((16056*25600) >> 8)) >> 14
    // = 1769400 >> 14 = 107 in mode 0 (E = 1639 would give 108), and in mode 1
    // P = 12800, Q = (12800*250) >> 8 = 12500, (100*25 + 25000) >> 8 = 107.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        CImage32Buffered image(8, 6);
        // The buffer holds 8 * 6 = 48 words, and every byte 0x64 is 100, so each channel starts at
        // 100.
        std::fill(image.getPixels(), image.getPixels() + 48, 0x64646464u);
        FxRadial radial(8, 6);
        radial.setScreen(&image);
        radial.m_mode = mode;
        radial.apply();
        // apply derives both gains from strength and brightness in either mode. They read 25 and
        // 250 afterwards whichever mode ran.
        EXPECT_EQ(radial.getSelfGain(), 25);
        EXPECT_EQ(radial.getPrevGain(), 250);
        // Word 3 * 8 + 4 is pixel (4, 3), the default centre (8 / 2, 6 / 2), and each of its bytes
        // must become 0x6B, which is 107.
        EXPECT_EQ(image.getPixels()[3 * 8 + 4], 0x6B6B6B6Bu);
    }
}

TEST(FxRadial, WorkedSettings)
{
    std::mt19937 rng(5);
    const int w = 16, h = 10;
    const std::vector<uint32_t> in = randomPicture(rng, w, h);

    // Strength 0, brightness 0: (16384 * t) >> 14 = t, and in mode 1
    // (256 * t) >> 8 = t.
    for (int mode : {0, 1, 2, -1}) {
        SCOPED_TRACE(mode);
        CImage32Buffered image(w, h);
        std::copy(in.begin(), in.end(), image.getPixels());
        FxRadial radial(w, h);
        radial.setScreen(&image);
        // Modes 2 and -1 get non-zero strength 0.9 and brightness 0.5 yet must leave the picture
        // as it was. Only modes 0 and 1 change pixels.
        radial.setStrength(mode >= 2 || mode < 0 ? 0.9f : 0.0f);
        radial.setBrightness(mode >= 2 || mode < 0 ? 0.5f : 0.0f);
        radial.m_mode = mode;
        radial.apply();
        EXPECT_EQ(pixelsOf(image), in);
    }

    // Strength 1, brightness 0 in mode 0: column centerX from row centerY down
    // takes the value pixel (centerX, centerY - 1) had before the pass.
    CImage32Buffered image(w, h);
    std::copy(in.begin(), in.end(), image.getPixels());
    FxRadial radial(w, h);
    radial.setScreen(&image);
    radial.setStrength(1.0f);
    radial.setBrightness(0.0f);
    radial.m_mode = 0;
    radial.apply();
    // The default centre of a 16x10 picture is (8, 5), so the value copied down column 8 is the
    // input pixel at row 4.
    const uint32_t above = in[4 * w + 8];
    for (int y = 5; y < h; ++y)
        EXPECT_EQ(image.getPixels()[y * w + 8], above) << y;
}

TEST(FxRadial, ColumnZeroAndSkippedQuadrants)
{
    std::mt19937 rng(11);
    const int w = 12, h = 8;
    const std::vector<uint32_t> in = randomPicture(rng, w, h);
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // Default centre: column 0 belongs to no quadrant.
        CImage32Buffered image(w, h);
        std::copy(in.begin(), in.end(), image.getPixels());
        FxRadial radial(w, h);
        radial.setScreen(&image);
        // Strength 0.7 and brightness 0.6 would change any pixel a quadrant covers, so an
        // unchanged column 0 shows that no quadrant covers it.
        radial.setStrength(0.7f);
        radial.setBrightness(0.6f);
        radial.m_mode = mode;
        radial.apply();
        for (int y = 0; y < h; ++y)
            EXPECT_EQ(image.getPixels()[y * w], in[y * w]) << y;
    }
    // Centre column 1: only the right quadrants; column 0 untouched. Centre
    // row 0: only the lower quadrants, the top row of which mixes with zeros
    // above the picture.
    CImage32Buffered image(w, h);
    std::copy(in.begin(), in.end(), image.getPixels());
    FxRadial radial(w, h);
    radial.setScreen(&image);
    // Centre (1, 0) sits on the top row one column in from the left edge, so only the right-hand
    // lower quadrant can run.
    radial.setCenter(1.0f, 0.0f);
    radial.setStrength(1.0f);
    radial.setBrightness(0.0f);
    radial.m_mode = 0;
    radial.apply();
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(image.getPixels()[y * w], in[y * w]) << y;
    // The centre pixel takes its zero neighbour above; so does its column.
    for (int y = 0; y < h; ++y)
        EXPECT_EQ(image.getPixels()[y * w + 1], 0u) << y;
}

TEST(FxRadial, Reports)
{
    // The sink records each message posted while the test runs. Calling apply before any screen is
    // set must post none.
    RecordingSink sink;
    FxRadial radial(512, 256);
    radial.apply();  // no target: silently nothing
    EXPECT_EQ(sink.count(), 0u);
    CImage32Buffered right(512, 256);
    CImage32Buffered wrong(256, 256);
    radial.setScreen(&right);
    // A screen whose size differs from the constructor's is refused with one warning, and the
    // earlier screen stays set.
    radial.setScreen(&wrong);
    EXPECT_EQ(radial.getScreen(), &right);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].caption, "FxRadial : ");
    EXPECT_EQ(sink.messages()[0].text, "setScreen: not same dimensions as the constructor one");
    // A warning does not post a quit; only errors do.
    EXPECT_FALSE(isQuitPosted());
}

TEST(FxRadial, MatchesReferenceOnRandomPictures)
{
    std::mt19937 rng(424242);
    struct Shape {
        int w, h;
    };
    // The shapes include 1x1 and one-pixel-thick cases, so centres fall on every edge and corner
    // and some quadrants are empty.
    const Shape shapes[] = {{1, 1}, {2, 2}, {3, 5}, {5, 3}, {17, 9}, {64, 33}};
    for (const Shape& shape : shapes) {
        // min(1, w - 1) gives column 1 on the bottom row where the width allows. For a 1-wide
        // picture it gives column 0.
        std::vector<std::pair<int, int>> centres = {
            {shape.w / 2, shape.h / 2}, {0, 0}, {std::min(1, shape.w - 1), shape.h - 1}, {shape.w - 1, 0}, {shape.w - 1, shape.h - 1}};
        // Three more centres per shape come from the same seeded generator, so each run repeats
        // the same cases.
        for (int extra = 0; extra < 3; ++extra)
            centres.push_back({static_cast<int>(rng() % shape.w), static_cast<int>(rng() % shape.h)});
        for (auto [cx, cy] : centres) {
            for (int mode : {0, 1}) {
                // Strength and brightness are drawn in steps of 0.001 from 0 to 1 inclusive,
                // covering both clamp ends.
                Settings s{mode, static_cast<float>(rng() % 1001) / 1000.0f,
                           static_cast<float>(rng() % 1001) / 1000.0f, cx, cy};
                SCOPED_TRACE(testing::Message() << shape.w << "x" << shape.h << " centre " << cx << "," << cy
                                                << " mode " << mode << " strength " << s.strength << " brightness "
                                                << s.brightness);
                std::vector<uint32_t> in = randomPicture(rng, shape.w, shape.h);
                std::vector<uint32_t> memory = in;  // exactly sized: no guard rows
                // The external image wraps the vector's storage, so apply writes straight into
                // memory with no rows beyond the picture.
                CImage32External image;
                image.setPixelData(shape.w, shape.h, memory.data());
                FxRadial radial(shape.w, shape.h);
                radial.setScreen(&image);
                radial.setCenter(static_cast<float>(cx), static_cast<float>(cy));
                radial.setStrength(s.strength);
                radial.setBrightness(s.brightness);
                radial.m_mode = mode;
                radial.apply();
                // The reference works on its own copy of the same input, so the two results can be
                // compared word for word.
                std::vector<uint32_t> expected = in;
                referenceRadial(expected, shape.w, shape.h, s);
                // ASSERT stops at the first mismatching case, and the scoped trace reports its
                // shape, centre, mode and settings.
                ASSERT_EQ(memory, expected);
            }
        }
    }
}
