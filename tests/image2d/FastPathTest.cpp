// Fast forms against their portable loops: every entry of the blit table and
// of the fast-path table runs both ways on the same seeded random pictures,
// odd and even widths, bytes biased towards 0x00 and 0xFF, and must give the
// same bytes and the same messages.
#include "core/Messages.h"
#include "core/Random.h"
#include "image2d/BlitTable.h"
#include "image2d/CImage32.h"
#include "image2d/SimdTable.h"
#include "support/BothWays.h"
#include "support/RandomPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace testdata;

float randomUnit()
{
    return static_cast<float>(Random::next()) / 32767.0f;
}

// Sizes from one pixel up to past the 512-pixel rows of a frame.
struct Shape {
    int width;
    int height;
};

const Shape kShapes[] = {{1, 1}, {2, 3}, {3, 2}, {5, 7}, {8, 1}, {17, 9}, {30, 11}, {63, 4}, {64, 64}, {131, 37},
                         {512, 12}, {513, 5}};

FastPathParams randomParams(const Shape& shape)
{
    FastPathParams p;
    p.colour = randomPixel();
    // Kernels from 0 to a little past the longer side: shifts and reciprocals,
    // sums past 32767 (sizes above 128) and windows wider than the line.
    int longest = std::max(shape.width, shape.height);
    switch (Random::next() % 4) {
    case 0:
        p.size = 1 << (Random::next() % 9);
        break;
    case 1:
        p.size = Random::next() % 20;
        break;
    default:
        p.size = Random::next() % (longest + 40);
        break;
    }
    p.direction = Random::next() % 2;
    p.mode = Random::next() % 4;
    p.row = Random::next() % (shape.height + 1) - (Random::next() % 8 == 0 ? 1 : 0);
    // Whole steps and their ends (0 and 1) as well as values between.
    p.strength = Random::next() % 3 ? randomUnit() : static_cast<float>(Random::next() % 2);
    p.brightness = Random::next() % 3 ? randomUnit() : static_cast<float>(Random::next() % 2);
    p.centerX = static_cast<float>(Random::next() % (shape.width + 4)) - 2.0f;
    p.centerY = static_cast<float>(Random::next() % (shape.height + 4)) - 2.0f;
    p.embossStrength = Random::next() % 3 ? Random::next() % 256 : 255 * (Random::next() % 2);
    return p;
}

}  // namespace

TEST(FastPaths, TableNamesAreUniqueAndFindable)
{
    std::set<std::string> names;
    for (const FastPathEntry& e : fastPathTable()) {
        EXPECT_TRUE(names.insert(e.name).second) << e.name;
        EXPECT_EQ(findFastPath(e.name), &e);
        EXPECT_NE(e.fast, nullptr);
        EXPECT_NE(e.reference, nullptr);
    }
    EXPECT_EQ(findFastPath("nothing"), nullptr);
    for (const BlitEntry& e : blitTable())
        EXPECT_NE(e.reference, nullptr) << e.name;
}

TEST(FastPaths, EveryBlitMatchesItsReference)
{
    Random::seed(0x5EED0001u);
    // Opacities at the weight ends and between; the map blits ignore them.
    const float opacities[] = {0.0f, 0.001f, 0.25f, 0.3f, 0.5f, 0.75f, 0.999f, 1.0f};
    for (const BlitEntry& e : blitTable()) {
        for (const Shape& shape : kShapes) {
            for (int round = 0; round < 3; ++round) {
                SCOPED_TRACE(testing::Message() << e.name << " " << shape.width << "x" << shape.height << " round "
                                                << round);
                const size_t n = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height);
                const std::vector<uint32_t> source = randomPicture(n);
                const std::vector<uint32_t> map = randomPicture(n);
                const float alpha = opacities[Random::next() % std::size(opacities)];
                CImage32Buffered sourceImage(shape.width, shape.height);
                CImage32Buffered mapImage(shape.width, shape.height);
                setPixels(sourceImage, source);
                setPixels(mapImage, map);
                expectSameBothWays(shape, randomPicture(n), [&](CImage32& destination, bool fast) {
                    (fast ? e.run : e.reference)(&sourceImage, &destination, alpha, &mapImage);
                });
                EXPECT_EQ(pixelsOf(sourceImage), source);
            }
        }
    }
}

TEST(FastPaths, BlitsOfAnImageOntoItselfMatch)
{
    // Source, map and destination may all be one picture.
    Random::seed(0x5EED0002u);
    for (const BlitEntry& e : blitTable()) {
        SCOPED_TRACE(e.name);
        const Shape shape{30, 7};
        expectSameBothWays(shape, randomPicture(30 * 7), [&](CImage32& image, bool fast) {
            (fast ? e.run : e.reference)(&image, &image, 0.3f, &image);
        });
    }
}

TEST(FastPaths, EveryPixelRoutineMatchesItsReference)
{
    Random::seed(0x5EED0003u);
    for (const FastPathEntry& e : fastPathTable()) {
        for (const Shape& shape : kShapes) {
            for (int round = 0; round < 6; ++round) {
                const FastPathParams params = randomParams(shape);
                SCOPED_TRACE(testing::Message()
                             << e.name << " " << shape.width << "x" << shape.height << " round " << round << " size "
                             << params.size << " direction " << params.direction << " mode " << params.mode
                             << " strength " << params.strength << " brightness " << params.brightness
                             << " centre " << params.centerX << "," << params.centerY << " emboss "
                             << params.embossStrength);
                const size_t n = static_cast<size_t>(shape.width) * static_cast<size_t>(shape.height);
                expectSameBothWays(shape, randomPicture(n), [&](CImage32& image, bool fast) {
                    (fast ? e.fast : e.reference)(image, params);
                });
            }
        }
    }
}

TEST(FastPaths, FrameSizedEffectsMatchAtTheirUsualSettings)
{
    // The 512x256 layers the effects run on every frame, with the kernels,
    // centres and strengths shows use, each mode of each effect; each on a
    // random picture and on a nearly white one, whose blur sums pass 32767.
    Random::seed(0x5EED0004u);
    const Shape frame{512, 256};
    struct Case {
        const char* entry;
        FastPathParams params;
    };
    auto blur = [](int size, int direction, int mode) {
        FastPathParams p;
        p.size = size;
        p.direction = direction;
        p.mode = mode;
        return p;
    };
    auto radial = [](int mode, float strength, float brightness, float x, float y) {
        FastPathParams p;
        p.mode = mode;
        p.strength = strength;
        p.brightness = brightness;
        p.centerX = x;
        p.centerY = y;
        return p;
    };
    auto emboss = [](int mode, int strength) {
        FastPathParams p;
        p.mode = mode;
        p.embossStrength = strength;
        return p;
    };
    FastPathParams rowDivide = blur(10, 0, 0);
    rowDivide.row = 100;
    const Case cases[] = {
        {"FxHVBlur", blur(16, 0, 0)},
        {"FxHVBlur", blur(64, 1, 1)},
        {"FxHVBlur", blur(10, 0, 2)},
        {"FxHVBlur", blur(200, 1, 0)},
        {"FxHVBlur", blur(200, 0, 2)},
        {"FxHVBlur", blur(130, 1, 1)},
        {"FxHVBlur", blur(256, 0, 1)},
        {"FxHVBlur", blur(300, 0, 0)},
        {"FxHVBlur.blurRowDivide", rowDivide},
        {"FxRadial", radial(1, 0.9f, 0.08f, 256.0f, 128.0f)},
        {"FxRadial", radial(0, 0.9f, 0.08f, 100.0f, 40.0f)},
        {"FxRadial", radial(1, 1.0f, 1.0f, 400.0f, 250.0f)},
        {"FxRadial", radial(1, 0.5f, 0.3f, 0.0f, 0.0f)},
        // Mode 0 at the ends of its gains: all previous (32768, the whole
        // lane), all self, and a mix whose low products carry often.
        {"FxRadial", radial(0, 1.0f, 1.0f, 256.0f, 128.0f)},
        {"FxRadial", radial(0, 0.0f, 0.0f, 511.0f, 255.0f)},
        {"FxRadial", radial(0, 0.37f, 0.61f, 3.0f, 200.0f)},
        {"FxEmboss", emboss(0, 255)},
        {"FxEmboss", emboss(1, 200)},
        {"FxEmboss", emboss(1, 255)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.entry << " size " << c.params.size << " mode " << c.params.mode);
        const FastPathEntry* e = findFastPath(c.entry);
        ASSERT_NE(e, nullptr);
        for (bool white : {false, true}) {
            SCOPED_TRACE(white ? "nearly white" : "random");
            std::vector<uint32_t> picture = randomPicture(512 * 256);
            if (white)
                picture = speckledPicture(512 * 256, 0xFFFFFFFFu);
            expectSameBothWays(frame, picture, [&](CImage32& image, bool fast) {
                (fast ? e->fast : e->reference)(image, c.params);
            });
        }
    }
}
