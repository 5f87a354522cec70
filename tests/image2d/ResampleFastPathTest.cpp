// The packed zoom loops and rotation spans against their one-pixel loops:
// every entry of both tables on the same seeded random pictures (odd and even
// widths, bytes biased towards 0x00 and 0xFF, flat areas), random geometry,
// maps and depth buffers, must give the same bytes and the same messages.
#include "core/Messages.h"
#include "core/Random.h"
#include "image2d/CImage32.h"
#include "image2d/RotationSpans.h"
#include "image2d/ZoomLoops.h"
#include "support/BothWays.h"
#include "support/RandomPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace testdata;

uint32_t randomWord() { return static_cast<uint32_t>(Random::next()) | (static_cast<uint32_t>(Random::next()) << 15) |
                               (static_cast<uint32_t>(Random::next()) << 30); }

void fillRandom(CImage32& image) { setPixels(image, randomPicture(image.pixelCount())); }

float randomUnit() { return static_cast<float>(Random::next()) / 32767.0f; }

struct Shape {
    int width;
    int height;
};

// Widths around the four-pixel step (1 to 5), past it, and rows of a frame.
const Shape kShapes[] = {{1, 1}, {2, 3}, {3, 2}, {4, 4}, {5, 7}, {17, 9}, {64, 16}, {131, 5}, {512, 3}, {513, 2}};

const float kOpacities[] = {0.001f, 0.25f, 0.3f, 0.5f, 0.75f, 0.999f, 1.0f};

// A scale that shrinks, stretches, mirrors, hardly changes or nearly
// vanishes the picture along one axis.
float randomScale()
{
    float sign = Random::next() % 3 == 0 ? -1.0f : 1.0f;
    switch (Random::next() % 6) {
    case 0:
        return sign;
    case 1:
        return sign * (0.05f + 3.0f * randomUnit());
    case 2:
        return sign * (1.0f + 0.3f * randomUnit());
    case 3:
        return sign * (20.0f + 40.0f * randomUnit());
    case 4:
        return sign * (0.002f + 0.02f * randomUnit());
    default:
        return sign * 0.5f * static_cast<float>(1 + Random::next() % 6);
    }
}

// A centre anywhere from well left of the destination to well right of it,
// on a whole or half pixel or between.
float randomCentre(int size)
{
    float c = static_cast<float>(static_cast<int>(Random::next() % (3 * size + 9)) - size - 4);
    switch (Random::next() % 3) {
    case 0:
        return c;
    case 1:
        return c + 0.5f;
    default:
        return c + randomUnit();
    }
}

// Depth entries near z (both sides and equal), at the ends and across the
// sign bit, so the unsigned comparison is tested where a signed one differs.
uint32_t randomDepth(uint32_t z)
{
    switch (Random::next() % 6) {
    case 0:
        return z;
    case 1:
        return z + 1;
    case 2:
        return z - 1;
    case 3:
        return Random::next() % 2 ? 0u : 0xFFFFFFFFu;
    case 4:
        return 0x80000000u + static_cast<uint32_t>(Random::next() % 3) - 1u;
    default:
        return randomWord();
    }
}

uint32_t randomZ()
{
    const uint32_t ends[] = {0u, 1u, 0x7FFFFFFFu, 0x80000000u, 0xFFFFFFFEu, 0xFFFFFFFFu};
    return Random::next() % 2 ? ends[Random::next() % std::size(ends)] : randomWord();
}

}  // namespace

TEST(ResampleFastPaths, EveryLoopAndSpanHasBothForms)
{
    for (const ZoomLoop& loop : zoomLoops()) {
        EXPECT_NE(loop.run, nullptr) << loop.name;
        EXPECT_NE(loop.reference, nullptr) << loop.name;
    }
    for (const RotationSpan& span : rotationSpans()) {
        EXPECT_NE(span.run, nullptr) << span.name;
        EXPECT_NE(span.reference, nullptr) << span.name;
        EXPECT_NE(span.runGuarded, nullptr) << span.name;
    }
}

TEST(ResampleFastPaths, EveryZoomLoopMatchesItsReference)
{
    Random::seed(0x5EED0101u);
    for (const ZoomLoop& loop : zoomLoops()) {
        for (const Shape& from : kShapes) {
            for (int round = 0; round < 8; ++round) {
                const Shape to = kShapes[Random::next() % std::size(kShapes)];
                ZoomArgs args;
                args.sx = randomScale();
                args.sy = randomScale();
                args.x = randomCentre(to.width);
                args.y = randomCentre(to.height);
                args.alpha = kOpacities[Random::next() % std::size(kOpacities)];
                // Now and then a map one pixel narrower or shorter than the
                // source, which sends the loop down its guarded reads.
                int mapWidth = from.width;
                int mapHeight = from.height;
                if (Random::next() % 6 == 0) {
                    mapWidth = std::max(1, mapWidth - 1);
                    mapHeight = std::max(1, mapHeight - 1);
                }
                CImage32Buffered source(from.width, from.height);
                CImage32Buffered map(mapWidth, mapHeight);
                fillRandom(source);
                fillRandom(map);
                args.alphaMap = &map;
                args.z = randomZ();
                std::vector<uint32_t> depths(static_cast<size_t>(to.width) * static_cast<size_t>(to.height));
                for (uint32_t& e : depths)
                    e = randomDepth(args.z);
                ZBufferView zbuffer{depths.data(), to.width, to.height};
                args.zbuffer = &zbuffer;
                SCOPED_TRACE(testing::Message() << loop.name << " " << from.width << "x" << from.height << " onto "
                                                << to.width << "x" << to.height << " round " << round << " at "
                                                << args.x << "," << args.y << " scale " << args.sx << "," << args.sy
                                                << " alpha " << args.alpha << " z " << args.z);
                const std::vector<uint32_t> sourceBefore = pixelsOf(source);
                expectSameBothWays(to, randomPicture(depths.size()), [&](CImage32& destination, bool fast) {
                    (fast ? loop.run : loop.reference)(source, &destination, args);
                });
                EXPECT_EQ(pixelsOf(source), sourceBefore);
            }
        }
    }
}

TEST(ResampleFastPaths, ZoomLoopsOntoTheirOwnSourceMatch)
{
    // Source, map and destination one picture: a row reads what it has just
    // written, which the fast form must reproduce.
    Random::seed(0x5EED0102u);
    for (const ZoomLoop& loop : zoomLoops()) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << loop.name << " round " << round);
            const Shape shape{37, 11};
            std::vector<uint32_t> depths(37 * 11);
            ZoomArgs args;
            args.x = randomCentre(shape.width);
            args.y = randomCentre(shape.height);
            args.sx = randomScale();
            args.sy = randomScale();
            args.alpha = 0.3f;
            args.z = randomZ();
            for (uint32_t& e : depths)
                e = randomDepth(args.z);
            ZBufferView zbuffer{depths.data(), shape.width, shape.height};
            args.zbuffer = &zbuffer;
            expectSameBothWays(shape, randomPicture(depths.size()), [&](CImage32& image, bool fast) {
                args.alphaMap = &image;
                (fast ? loop.run : loop.reference)(image, &image, args);
            });
        }
    }
}

TEST(ResampleFastPaths, FrameZoomMatchesTheReference)
{
    // The 512x256 frame scaled by 1.24 x 1.30 with bilinear filtering into
    // the middle of a 640x480 screen, through blitZoom as the player does.
    Random::seed(0x5EED0103u);
    CImage32Buffered frame(512, 256);
    fillRandom(frame);
    for (int pass = 0; pass < 2; ++pass) {
        if (pass == 1)
            for (size_t i = 0; i < frame.pixelCount(); ++i)
                frame.getPixels()[i] = randomPixel();
        ZoomArgs args;
        args.x = 320.0f;
        args.y = 240.0f;
        args.sx = 1.24f;
        args.sy = 1.30f;
        expectSameBothWays({640, 480}, randomPicture(640 * 480), [&](CImage32& screen, bool fast) {
            if (fast)
                frame.blitZoom(&screen, 320.0f, 240.0f, 1.24f, 1.30f, 0, nullptr, 1.0f, 1);
            else
                zoomLoop(ZoomLoopId::CopyBilinear).reference(frame, &screen, args);
        });
    }
}

namespace {

// A span of count pixels whose reads all lie in the readable words of an
// owned picture (one sampled anywhere in the picture or its guard rows, the
// bilinear lower pair included), with steps either way: start and end drawn
// at random, retried until every read is inside.
struct SpanCase {
    int32_t u = 0;
    int32_t v = 0;
    int32_t du = 0;
    int32_t dv = 0;
};

bool spanInside(const RotationSpan& span, const CImage32& source, const SpanCase& c, int count)
{
    const int shift = span.bilinear ? 4 : 0;
    const int fb = span.bilinear ? 12 : 16;
    const int64_t stride = source.getWidth();
    int64_t u0 = c.u >> shift;
    int64_t v0 = c.v >> shift;
    int64_t u1 = u0 + int64_t(count - 1) * (c.du >> shift);
    int64_t v1 = v0 + int64_t(count - 1) * (c.dv >> shift);
    int64_t lo = (std::min(v0, v1) >> fb) * stride + (std::min(u0, u1) >> fb);
    int64_t hi = (std::max(v0, v1) >> fb) * stride + (std::max(u0, u1) >> fb) + (span.bilinear ? stride + 1 : 0);
    int64_t guard = int64_t(source.guardRows()) * stride;
    return lo >= -guard && hi < int64_t(source.pixelCount()) + guard;
}

int32_t randomPosition(int size)
{
    // One pixel's worth outside on either side, in 16.16.
    int64_t span = int64_t(size + 2) * 65536;
    return static_cast<int32_t>(int64_t(randomWord() % uint64_t(span)) - 65536);
}

SpanCase randomSpan(const RotationSpan& span, const CImage32& source, int count)
{
    for (;;) {
        SpanCase c;
        c.u = randomPosition(source.getWidth());
        c.v = randomPosition(source.getHeight());
        int32_t u1 = randomPosition(source.getWidth());
        int32_t v1 = randomPosition(source.getHeight());
        switch (Random::next() % 4) {
        case 0:
            // Straight along a row or a column, or one texel throughout.
            c.du = Random::next() % 2 ? 0 : (u1 - c.u) / std::max(count - 1, 1);
            break;
        default:
            c.du = (u1 - c.u) / std::max(count - 1, 1);
            c.dv = (v1 - c.v) / std::max(count - 1, 1);
            break;
        }
        if (spanInside(span, source, c, count))
            return c;
    }
}

}  // namespace

TEST(ResampleFastPaths, EveryRotationSpanMatchesItsReference)
{
    Random::seed(0x5EED0104u);
    const int counts[] = {1, 2, 3, 4, 5, 7, 8, 17, 64, 131, 512, 513};
    for (const RotationSpan& span : rotationSpans()) {
        for (const Shape& from : kShapes) {
            for (int round = 0; round < 6; ++round) {
                const int count = counts[Random::next() % std::size(counts)];
                CImage32Buffered source(from.width, from.height);
                CImage32Buffered map(from.width, from.height);
                fillRandom(source);
                fillRandom(map);
                const SpanCase c = randomSpan(span, source, count);
                const uint32_t alpha = Random::next() % 3 ? Random::next() % 256 : 255 * (Random::next() % 2);
                SCOPED_TRACE(testing::Message() << span.name << " " << from.width << "x" << from.height << " count "
                                                << count << " round " << round << " u " << c.u << " v " << c.v
                                                << " du " << c.du << " dv " << c.dv << " alpha " << alpha);
                const std::vector<uint32_t> sourceBefore = pixelsOf(source);
                expectSameBothWays({count, 1}, randomPicture(count), [&](CImage32& row, bool fast) {
                    RotationSpanContext context;
                    context.setImages(&row, &source, &map);
                    context.alpha = alpha;
                    context.u = c.u;
                    context.v = c.v;
                    context.du = c.du;
                    context.dv = c.dv;
                    (fast ? span.run : span.reference)(context, row.getPixels(), count);
                });
                EXPECT_EQ(pixelsOf(source), sourceBefore);
            }
        }
    }
}

TEST(ResampleFastPaths, RotationSpansOverTheirOwnSourceMatch)
{
    // The destination row inside the source and map it samples.
    Random::seed(0x5EED0105u);
    for (const RotationSpan& span : rotationSpans()) {
        for (int round = 0; round < 4; ++round) {
            SCOPED_TRACE(testing::Message() << span.name << " round " << round);
            const Shape shape{23, 9};
            CImage32Buffered probe(shape.width, shape.height);
            const int count = 1 + static_cast<int>(Random::next() % 23);
            const int row = static_cast<int>(Random::next() % 9);
            const int left = static_cast<int>(Random::next() % (24 - count));
            const SpanCase c = randomSpan(span, probe, count);
            expectSameBothWays(shape, randomPicture(23 * 9), [&](CImage32& image, bool fast) {
                RotationSpanContext context;
                context.setImages(&image, &image, &image);
                context.alpha = 77;
                context.u = c.u;
                context.v = c.v;
                context.du = c.du;
                context.dv = c.dv;
                uint32_t* dst = image.getPixels() + row * shape.width + left;
                (fast ? span.run : span.reference)(context, dst, count);
            });
        }
    }
}
