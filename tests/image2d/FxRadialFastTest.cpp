// The packed radial blur against its one-pixel loops: the band, block and
// tile edges of the packed order (heights and widths around multiples of
// four, tall pictures, centres on every border) and the ends of each gain
// range, every pixel the same byte.
#include "core/Random.h"
#include "image2d/CImage32.h"
#include "image2d/FxRadial.h"

#include "support/RandomPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// Flat white with one random pixel in four, or random all over: white keeps
// the sums at their ends, where clamps and saturations decide.
std::vector<uint32_t> randomPicture(size_t count, bool white)
{
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels) {
        if (white && Random::next() % 4 != 0)
            p = 0xFFFFFFFFu;
        else
            p = testdata::randomPixel();
    }
    return pixels;
}

struct Gains {
    int mode;
    float strength;
    float brightness;
};

// Mode 1: prevGain (brightness + strength) * 256 up to 256, below 512 and
// 512; selfGain (1 - strength) * 256 at 256 and 0. Mode 0: prevGain 16384 *
// (strength + brightness) at 32768, near it, and small; selfGain at 16384
// and 0.
const Gains kGains[] = {
    {1, 0.9f, 0.08f}, {1, 0.0f, 1.0f}, {1, 0.0f, 0.0f},  {1, 0.5f, 0.5f},  {1, 0.9f, 0.5f},
    {1, 1.0f, 0.99f}, {1, 1.0f, 1.0f}, {0, 0.9f, 0.08f}, {0, 1.0f, 1.0f},  {0, 0.0f, 1.0f},
    {0, 0.0f, 0.0f},  {0, 1.0f, 0.0f}, {0, 0.99f, 1.0f}, {0, 0.37f, 0.61f},
};

// The fast pass with the processor's wider registers (where it has them)
// and with the 128-bit ones.
void expectSame(int width, int height, float cx, float cy, const Gains& g, bool white, bool wide)
{
    SCOPED_TRACE(testing::Message() << width << "x" << height << " centre " << cx << "," << cy << " mode " << g.mode
                                    << " strength " << g.strength << " brightness " << g.brightness
                                    << (white ? " white" : " random") << (wide ? " wide" : " narrow"));
    const std::vector<uint32_t> picture = randomPicture(static_cast<size_t>(width) * height, white);
    CImage32Buffered fast(width, height);
    CImage32Buffered reference(width, height);
    std::copy(picture.begin(), picture.end(), fast.getPixels());
    std::copy(picture.begin(), picture.end(), reference.getPixels());
    for (CImage32* image : {static_cast<CImage32*>(&fast), static_cast<CImage32*>(&reference)}) {
        FxRadial radial(width, height);
        radial.setScreen(image);
        radial.setStrength(g.strength);
        radial.setBrightness(g.brightness);
        radial.setCenter(cx, cy);
        radial.m_mode = g.mode;
        radial.setWideRegisters(wide);
        // Twice, so that the second pass starts from blurred pixels.
        for (int pass = 0; pass < 2; ++pass) {
            if (image == &fast)
                radial.apply();
            else
                radial.applyReference();
        }
    }
    const uint32_t* f = fast.getPixels();
    const uint32_t* r = reference.getPixels();
    ASSERT_EQ(std::vector<uint32_t>(f, f + picture.size()), std::vector<uint32_t>(r, r + picture.size()));
}

}  // namespace

TEST(FxRadialFast, BandAndTileEdges)
{
    Random::seed(0x5EED0101u);
    struct Shape {
        int width;
        int height;
    };
    // Quadrants a few pixels either side of multiples of four, wider than
    // tall and taller than wide.
    const Shape shapes[] = {{1, 1},  {2, 2},   {4, 4},  {5, 5},   {8, 9},  {9, 8},  {12, 13},
                            {16, 3}, {3, 16},  {21, 18}, {37, 11}, {11, 37}, {40, 41}, {67, 29}};
    for (const Shape& s : shapes) {
        const float w = static_cast<float>(s.width);
        const float h = static_cast<float>(s.height);
        // Centre, corners, borders and near-borders.
        const float centres[][2] = {{w / 2, h / 2}, {0, 0},     {w - 1, h - 1}, {1, 1},     {2, h - 2},
                                    {w - 3, 3},     {0, h / 2}, {w / 2, 0},     {w - 1, 0}, {5, 6}};
        for (const auto& c : centres)
            for (const Gains& g : kGains)
                for (bool wide : {true, false})
                    expectSame(s.width, s.height, c[0], c[1], g, Random::next() % 2 == 0, wide);
    }
}

TEST(FxRadialFast, FrameAtEveryGainEnd)
{
    Random::seed(0x5EED0102u);
    const float centres[][2] = {{256, 128}, {3, 250}, {509, 2}, {130, 77}};
    for (const Gains& g : kGains)
        for (const auto& c : centres)
            for (bool wide : {true, false})
                expectSame(512, 256, c[0], c[1], g, g.mode == 0, wide);
}

TEST(FxRadialFast, WideRegistersOnlyWhereTheProcessorHasThem)
{
    FxRadial radial(64, 32);
    const bool wide = radial.usesWideRegisters();
    radial.setWideRegisters(false);
    EXPECT_FALSE(radial.usesWideRegisters());
    radial.setWideRegisters(true);
    EXPECT_EQ(radial.usesWideRegisters(), wide);
    // A filter without pixels has no tables, so nothing to run wide.
    FxRadial empty(0, 0);
    empty.setWideRegisters(true);
    EXPECT_FALSE(empty.usesWideRegisters());
}
