// The rotation blitter: every span routine against the per-channel
// reference, the clipper, the span choice, and worked turns of a picture.
#include "image2d/CImage32.h"
#include "image2d/ResampleReference.h"
#include "image2d/RotationSpans.h"

#include "core/Messages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace reference;

struct RefSpan {
    const char* name;
    RefOp op;
    bool bilinear;
    RefWeight weight;
};

const RefSpan kRefSpans[] = {
    {"spanCopy", RefOp::Copy, false, RefWeight::None},
    {"spanCopyBilinear", RefOp::Copy, true, RefWeight::None},
    {"spanAverage", RefOp::Average, false, RefWeight::None},
    {"spanAverageBilinear", RefOp::Average, true, RefWeight::None},
    {"spanBlend", RefOp::Blend, false, RefWeight::Alpha},
    {"spanBlendBilinear", RefOp::Blend, true, RefWeight::Alpha},
    {"spanAdd", RefOp::Add, false, RefWeight::None},
    {"spanAddBilinear", RefOp::Add, true, RefWeight::None},
    {"spanAddAlpha", RefOp::Add, false, RefWeight::Alpha},
    {"spanAddBilinearAlpha", RefOp::Add, true, RefWeight::Alpha},
    {"spanSub", RefOp::Sub, false, RefWeight::None},
    {"spanSubBilinear", RefOp::Sub, true, RefWeight::None},
    {"spanSubAlpha", RefOp::Sub, false, RefWeight::Alpha},
    {"spanSubBilinearAlpha", RefOp::Sub, true, RefWeight::Alpha},
    {"spanAddAlphaMap", RefOp::Add, false, RefWeight::Map},
    {"spanAddAlphaMapBilinear", RefOp::Add, true, RefWeight::Map},
    {"spanSubAlphaMap", RefOp::Sub, false, RefWeight::Map},
    {"spanSubAlphaMapBilinear", RefOp::Sub, true, RefWeight::Map},
    {"spanBlendAlphaMap", RefOp::Blend, false, RefWeight::Map},
    {"spanBlendAlphaMapBilinear", RefOp::Blend, true, RefWeight::Map},
};

// One span, pixel by pixel: nearest reads texel (u >> 16, v >> 16); bilinear
// shifts u, v, du and dv right by 4 and mixes four texels.
void refSpan(const RefSpan& ref, const CImage32& src, const CImage32* map, uint32_t a, int64_t u, int64_t v,
             int64_t du, int64_t dv, uint32_t* dst, int count)
{
    if (ref.bilinear) {
        u >>= 4;
        v >>= 4;
        du >>= 4;
        dv >>= 4;
    }
    for (int i = 0; i < count; ++i) {
        int64_t pu = u + i * du;
        int64_t pv = v + i * dv;
        int64_t index;
        uint32_t s;
        if (ref.bilinear) {
            s = refBilinear(src, pu, pv, index);
        } else {
            index = (pv >> 16) * src.getWidth() + (pu >> 16);
            s = refRead(src, index);
        }
        uint32_t m = ref.weight == RefWeight::Map ? refRead(*map, index) : 0;
        dst[i] = refCombine(ref.op, ref.weight, dst[i], s, a, m);
    }
}

int64_t randomIn(std::mt19937& rng, int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(rng() % uint64_t(hi - lo + 1)); }

TEST(RotationSpans, TableHoldsEverySpanByName)
{
    ASSERT_EQ(rotationSpans().size(), std::size(kRefSpans));
    for (const RefSpan& ref : kRefSpans) {
        const RotationSpan* span = findRotationSpan(ref.name);
        ASSERT_NE(span, nullptr) << ref.name;
        EXPECT_EQ(span->bilinear, ref.bilinear) << ref.name;
    }
    EXPECT_EQ(findRotationSpan("spanBlendBilinearAlphaMap"), nullptr);
    EXPECT_STREQ(rotationSpan(RotationSpanId::BlendAlphaMapBilinear).name, "spanBlendAlphaMapBilinear");
}

// Every span against the reference on seeded random pictures and steps: the
// plain routine with positions inside the picture of an owned source, the
// guarded one with positions anywhere around a wrapped source (outside reads
// give 0 and never leave the wrapped memory).
TEST(RotationSpans, EverySpanMatchesTheReference)
{
    std::mt19937 rng(1214);
    for (const RefSpan& ref : kRefSpans) {
        const RotationSpan* span = findRotationSpan(ref.name);
        ASSERT_NE(span, nullptr);
        for (int iter = 0; iter < 200; ++iter) {
            int w = 1 + static_cast<int>(rng() % 9), h = 1 + static_cast<int>(rng() % 9);
            int count = 1 + static_cast<int>(rng() % 16);
            CImage32Buffered src(w, h), map(w, h), dst(count, 1);
            fillRandom(src, rng);
            fillRandom(map, rng);
            fillRandom(dst, rng);
            uint32_t a = static_cast<uint32_t>(rng() % 256);
            bool guarded = iter % 2 == 1;
            int64_t spread = guarded ? 3 : 0;
            int64_t u0 = randomIn(rng, -spread * w * 65536, (w + spread) * 65536 - 1);
            int64_t u1 = randomIn(rng, -spread * w * 65536, (w + spread) * 65536 - 1);
            int64_t v0 = randomIn(rng, -spread * h * 65536, (h + spread) * 65536 - 1);
            int64_t v1 = randomIn(rng, -spread * h * 65536, (h + spread) * 65536 - 1);
            int64_t du = (u1 - u0) / std::max(count - 1, 1);
            int64_t dv = (v1 - v0) / std::max(count - 1, 1);

            std::vector<uint32_t> srcWords = pixelsOf(src), mapWords = pixelsOf(map);
            CImage32External wrapped, wrappedMap;
            wrapped.setPixelData(w, h, srcWords.data());
            wrappedMap.setPixelData(w, h, mapWords.data());
            const CImage32& from = guarded ? static_cast<const CImage32&>(wrapped) : src;
            const CImage32* weights = guarded ? static_cast<const CImage32*>(&wrappedMap) : &map;

            std::vector<uint32_t> expected = pixelsOf(dst);
            refSpan(ref, from, weights, a, u0, v0, du, dv, expected.data(), count);
            RotationSpanContext context;
            context.setImages(&dst, &from, weights);
            context.alpha = a;
            context.u = static_cast<int32_t>(u0);
            context.v = static_cast<int32_t>(v0);
            context.du = static_cast<int32_t>(du);
            context.dv = static_cast<int32_t>(dv);
            (guarded ? span->runGuarded : span->run)(context, dst.getPixels(), count);
            ASSERT_EQ(pixelsOf(dst), expected) << ref.name << " case " << iter;
        }
    }
}

// A square from x = -5 to 5 and y = 2 to 8 (u = x + 5) loses its left half:
// the two crossings are inserted at x = 0 with u = 5, in walking order.
TEST(ClipRect, CutsAtTheBoundaryAndInterpolates)
{
    ClipRect clip{0.0f, 10.0f, 0.0f, 10.0f};
    const PolygonVertex square[4] = {{-5, 2, 0, 0}, {5, 2, 10, 0}, {5, 8, 10, 6}, {-5, 8, 0, 6}};
    PolygonVertex out[ClipRect::MAX_VERTICES];
    ASSERT_EQ(clip.clipPolygon(square, 4, out), 4);
    const PolygonVertex expected[4] = {{0, 2, 5, 0}, {5, 2, 10, 0}, {5, 8, 10, 6}, {0, 8, 5, 6}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(out[i].x, expected[i].x) << i;
        EXPECT_FLOAT_EQ(out[i].y, expected[i].y) << i;
        EXPECT_FLOAT_EQ(out[i].u, expected[i].u) << i;
        EXPECT_FLOAT_EQ(out[i].v, expected[i].v) << i;
    }
    // A vertex on a boundary is inside; a polygon wholly outside leaves nothing.
    const PolygonVertex onEdges[4] = {{0, 0, 0, 0}, {10, 0, 1, 0}, {10, 10, 1, 1}, {0, 10, 0, 1}};
    EXPECT_EQ(clip.clipPolygon(onEdges, 4, out), 4);
    const PolygonVertex outside[4] = {{11, 1, 0, 0}, {12, 1, 0, 0}, {12, 2, 0, 0}, {11, 2, 0, 0}};
    EXPECT_EQ(clip.clipPolygon(outside, 4, out), 0);
    // A diamond cut by all four sides has eight corners.
    const PolygonVertex diamond[4] = {{5, -2, 0, 0}, {12, 5, 0, 0}, {5, 12, 0, 0}, {-2, 5, 0, 0}};
    EXPECT_EQ(clip.clipPolygon(diamond, 4, out), 8);
}

// A 4x2 picture (word i holds i + 1 in its top byte) turned by pi / 2 about
// (8, 8) of a 16x16 image: the local offset (U, V) lands on (8 + V, 8 - U),
// so the corners are (7..9, 6..10) and pixel (X, Y) samples u = 10 - Y,
// v = X - 7. Columns 7 and 8, rows 6 to 9 are drawn; the top row samples
// u = 4, one texel past the right edge (the next row's first word, or the
// guard row below the last row), then the right edge u = 3 and on.
TEST(BlitRotation, QuarterTurnIsCounterClockwise)
{
    CImage32Buffered src(4, 2), dst(16, 16);
    for (int i = 0; i < 8; ++i)
        src.getPixels()[i] = 0x01000000u * (i + 1);
    fillWith(dst, 0xEEEEEEEEu);
    src.blitRotation(&dst, static_cast<float>(M_PI / 2), 8.0f, 8.0f, 1.0f, 1.0f, 0, nullptr, 1.0f, 0);
    std::vector<uint32_t> expected(256, 0xEEEEEEEEu);
    auto at = [&](int x, int y) -> uint32_t& { return expected[y * 16 + x]; };
    at(7, 6) = 0x05000000u;  // word 4 (u = 4, v = 0)
    at(8, 6) = 0x00000000u;  // word 8: the guard row (u = 4, v = 1)
    at(7, 7) = 0x04000000u;  // word 3
    at(8, 7) = 0x08000000u;  // word 7
    at(7, 8) = 0x03000000u;
    at(8, 8) = 0x07000000u;
    at(7, 9) = 0x02000000u;
    at(8, 9) = 0x06000000u;
    EXPECT_EQ(pixelsOf(dst), expected);
}

// Both scales negative: a 4x3 picture turned by half a turn about (8, 8).
// The corners lie at x 6..10, y 6.5..9.5; pixel (X, Y) samples u = 10 - X and
// v = 9.5 - Y, so rows 7, 8, 9 read source rows 2, 1, 0 (v = 2.5, 1.5, 0.5)
// and columns 6..9 read u = 4, 3, 2, 1.
TEST(BlitRotation, TwoNegativeScalesTurnByHalf)
{
    CImage32Buffered src(4, 3), dst(16, 16);
    for (int i = 0; i < 12; ++i)
        src.getPixels()[i] = 0x01000000u * (i + 1);
    fillWith(dst, 0xEEEEEEEEu);
    src.blitRotation(&dst, 0.0f, 8.0f, 8.0f, -1.0f, -1.0f, 0, nullptr, 1.0f, 0);
    std::vector<uint32_t> expected(256, 0xEEEEEEEEu);
    const uint32_t rows[3][4] = {
        {0, 12, 11, 10},  // words 12 (guard row), 11, 10, 9
        {9, 8, 7, 6},     // words 8, 7, 6, 5
        {5, 4, 3, 2},     // words 4, 3, 2, 1
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            expected[(7 + r) * 16 + 6 + c] = 0x01000000u * rows[r][c];
    EXPECT_EQ(pixelsOf(dst), expected);
}

// One negative scale mirrors the quadrilateral: its sides swap and no span
// has a positive length.
TEST(BlitRotation, OneNegativeScaleDrawsNothing)
{
    std::mt19937 rng(2);
    CImage32Buffered src(4, 3), dst(16, 16);
    fillRandom(src, rng);
    fillWith(dst, 0xEEEEEEEEu);
    for (float angle : {0.0f, 0.7f, 2.5f}) {
        src.blitRotation(&dst, angle, 8.0f, 8.0f, -1.0f, 1.0f, 0, nullptr, 1.0f, 0);
        src.blitRotation(&dst, angle, 8.0f, 8.0f, 2.0f, -1.5f, 1, nullptr, 1.0f, 1);
    }
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(256, 0xEEEEEEEEu));
}

TEST(BlitRotation, AngleZeroScaleOneCopiesPixelForPixel)
{
    std::mt19937 rng(4);
    CImage32Buffered src(6, 4);
    fillRandom(src, rng);
    for (int bilinear = 0; bilinear < 2; ++bilinear) {
        CImage32Buffered dst(6, 4);
        src.blitRotation(&dst, 0.0f, 3.0f, 2.0f, 1.0f, 1.0f, 0, nullptr, 1.0f, bilinear);
        EXPECT_EQ(pixelsOf(dst), pixelsOf(src)) << bilinear;
    }
}

// Opacity 0 is still drawn: a = 0 and d becomes d * 255 / 256 (200 -> 199,
// 255 -> 254, 1 -> 0), whatever the source.
TEST(BlitRotation, OpacityZeroStillDarkensTheDestination)
{
    CImage32Buffered src(2, 2), dst(2, 2);
    fillWith(src, 0xFFFFFFFFu);
    const uint32_t before[4] = {grey(200), grey(255), grey(1), 0xC8FF0100u};
    std::copy(before, before + 4, dst.getPixels());
    src.blitRotation(&dst, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0, nullptr, 0.0f, 0);
    const uint32_t after[4] = {grey(199), grey(254), grey(0), 0xC7FE0000u};
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(after, after + 4));
}

TEST(BlitRotation, AlphaMapOfAnotherSizeWarnsAndDrawsNothing)
{
    RecordingSink sink;
    CImage32Buffered src(4, 4), map(4, 3), dst(8, 8);
    fillWith(src, grey(9));
    src.blitRotation(&dst, 0.3f, 4.0f, 4.0f, 1.0f, 1.0f, 0, &map, 1.0f, 0);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32Buffered");
    EXPECT_EQ(sink.messages()[0].text, "blitRotation src and alpha map dimensions are different");
    EXPECT_FALSE(isQuitPosted());
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(64, 0));
}

// Which span blitRotation runs. A 3x2 picture doubled on a 6x4 image at
// angle 0 samples row y from u = 0, v = y / 2 with du = 1/2 and dv = 0, so
// the expected image is the named span run over each row.
TEST(BlitRotation, ChoosesTheSpanByModeMapOpacityAndFiltering)
{
    struct Case {
        int mode;
        bool map;
        float alpha;
        int bilinear;
        const char* span;
    };
    const Case cases[] = {
        {1, true, 0.3f, 0, "spanAddAlphaMap"},
        {1, true, 0.0f, 1, "spanAddAlphaMapBilinear"},
        {3, true, 1.0f, 1, "spanSubAlphaMapBilinear"},
        {0, true, 0.5f, 0, "spanBlendAlphaMap"},
        {2, true, 1.0f, 1, "spanBlendAlphaMapBilinear"},
        {1, false, 1.0f, 0, "spanAdd"},
        {1, false, 1.0f, 1, "spanAddBilinear"},
        {1, false, 0.5f, 0, "spanAddAlpha"},
        {1, false, 0.3f, 1, "spanAddBilinearAlpha"},
        {3, false, 1.0f, 0, "spanSub"},
        {3, false, 1.0f, 1, "spanSubBilinear"},
        {3, false, 0.5f, 0, "spanSubAlpha"},
        {3, false, 0.3f, 1, "spanSubBilinearAlpha"},
        {0, false, 0.5f, 0, "spanAverage"},
        {0, false, 0.5f, 1, "spanAverageBilinear"},
        {0, false, 1.0f, 0, "spanCopy"},
        {0, false, 1.0f, 1, "spanCopyBilinear"},
        {0, false, 0.3f, 0, "spanBlend"},
        {0, false, 0.3f, 1, "spanBlendBilinear"},
        {2, false, 0.5f, 0, "spanAverage"},  // 2 is normal here, not additive
        {4, false, 1.0f, 1, "spanCopyBilinear"},
    };
    std::mt19937 rng(9);
    CImage32Buffered src(3, 2), map(3, 2), start(6, 4);
    fillRandom(src, rng);
    fillRandom(map, rng);
    fillRandom(start, rng);
    for (const Case& c : cases) {
        CImage32Buffered viaBlit(6, 4), viaSpan(6, 4);
        std::copy_n(start.getPixels(), 24, viaBlit.getPixels());
        std::copy_n(start.getPixels(), 24, viaSpan.getPixels());
        src.blitRotation(&viaBlit, 0.0f, 3.0f, 2.0f, 2.0f, 2.0f, c.mode, c.map ? &map : nullptr, c.alpha, c.bilinear);
        const RotationSpan* span = findRotationSpan(c.span);
        ASSERT_NE(span, nullptr);
        RotationSpanContext context;
        context.setImages(&viaSpan, &src, c.map ? &map : nullptr);
        context.alpha = static_cast<uint32_t>(std::nearbyint(double(c.alpha) * 255.0));
        for (int y = 0; y < 4; ++y) {
            context.u = 0;
            context.v = y * 32768;
            context.du = 32768;
            context.dv = 0;
            span->run(context, viaSpan.getPixels() + y * 6, 6);
        }
        EXPECT_EQ(pixelsOf(viaBlit), pixelsOf(viaSpan)) << c.span;
        EXPECT_NE(pixelsOf(viaBlit), pixelsOf(start)) << c.span;
    }
}

// Turned, scaled and moved about at random, the picture never writes outside
// the destination: a wrapped destination has no room around it, and an owned
// one keeps its guard rows zero.
TEST(BlitRotation, ClippedSpansStayInsideTheDestination)
{
    std::mt19937 rng(77);
    CImage32Buffered src(5, 4);
    fillWith(src, 0x01010101u);
    for (int iter = 0; iter < 400; ++iter) {
        int dw = 1 + static_cast<int>(rng() % 20), dh = 1 + static_cast<int>(rng() % 20);
        float angle = static_cast<float>(rng() % 6284) / 1000.0f;
        float sx = 0.3f + static_cast<float>(rng() % 500) / 100.0f;
        float sy = 0.3f + static_cast<float>(rng() % 500) / 100.0f;
        float x = static_cast<float>(static_cast<int>(rng() % 4000) - 1000) / 100.0f;
        float y = static_cast<float>(static_cast<int>(rng() % 4000) - 1000) / 100.0f;
        int bilinear = static_cast<int>(rng() % 2);
        std::vector<uint32_t> words(static_cast<size_t>(dw) * dh, 0);
        CImage32External wrapped;
        wrapped.setPixelData(dw, dh, words.data());
        src.blitRotation(&wrapped, angle, x, y, sx, sy, 1, nullptr, 1.0f, bilinear);

        CImage32Buffered owned(dw, dh);
        src.blitRotation(&owned, angle, x, y, sx, sy, 0, nullptr, 1.0f, bilinear);
        const uint32_t* p = owned.getPixels();
        for (int i = 1; i <= 2 * dw; ++i) {
            ASSERT_EQ(p[-i], 0u) << iter;
            ASSERT_EQ(p[dw * dh - 1 + i], 0u) << iter;
        }
    }
}

TEST(BlitRotation, DegenerateCallsDrawNothing)
{
    std::mt19937 rng(6);
    CImage32Buffered src(4, 4), dst(8, 8);
    fillRandom(src, rng);
    fillWith(dst, 0xEEEEEEEEu);
    const float inf = INFINITY;
    const float nan = NAN;
    struct Case {
        float angle, x, y, sx, sy;
    };
    const Case cases[] = {
        {0, 4, 4, 0, 1},   {0, 4, 4, 1, 0},     {nan, 4, 4, 1, 1},   {0, inf, 4, 1, 1}, {0, 4, nan, 1, 1},
        {0, 4, 4, inf, 1}, {0, 4, 4, 1, -inf},  {0, 4, 4, 1e30f, 1}, {1, 4, 4, 1, 1e30f},
        {0, 1e20f, 4, 1, 1}, {0, -20, 4, 1, 1}, {0.5f, 4, 30, 2, 2},
    };
    for (const Case& c : cases)
        for (int bilinear = 0; bilinear < 2; ++bilinear)
            src.blitRotation(&dst, c.angle, c.x, c.y, c.sx, c.sy, 0, nullptr, 1.0f, bilinear);
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(64, 0xEEEEEEEEu));
    src.blitRotation(nullptr, 0, 4, 4, 1, 1, 0, nullptr, 1, 0);
    CImage32Buffered empty;
    src.blitRotation(&empty, 0, 4, 4, 1, 1, 0, nullptr, 1, 0);
    empty.blitRotation(&dst, 0, 4, 4, 1, 1, 0, nullptr, 1, 0);
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(64, 0xEEEEEEEEu));
}

// The pivot point of the picture lands on (x, y) and the picture turns about
// it. For a 4x2 picture and the top-left corner (-0.5, -0.5): Pu = -2, Pv = -1,
// so at angle 0 the centre is (x + 2, y + 1) and at pi / 2 it is
// (x - Pu cos - Pv sin, y + Pu sin - Pv cos) = (x + 1, y - 2).
TEST(BlitRotation, PivotTurnsAboutThatPointOfThePicture)
{
    std::mt19937 rng(8);
    CImage32Buffered src(4, 2);
    fillRandom(src, rng);
    struct Case {
        float angle, px, py, centreX, centreY;
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 10.0f, 6.0f},
        {0.0f, -0.5f, -0.5f, 12.0f, 7.0f},
        {static_cast<float>(M_PI / 2), -0.5f, -0.5f, 11.0f, 4.0f},
    };
    for (const Case& c : cases) {
        CImage32Buffered viaPivot(20, 12), direct(20, 12);
        src.blitRotationPivot(&viaPivot, c.angle, c.px, c.py, 10.0f, 6.0f, 1.0f, 1.0f, 0, nullptr, 1.0f, 0);
        src.blitRotation(&direct, c.angle, c.centreX, c.centreY, 1.0f, 1.0f, 0, nullptr, 1.0f, 0);
        EXPECT_EQ(pixelsOf(viaPivot), pixelsOf(direct)) << c.angle;
        EXPECT_NE(pixelsOf(direct), std::vector<uint32_t>(240, 0)) << c.angle;
    }
    // At angle 0 the corner texel (0, 0) is drawn at (10, 6).
    CImage32Buffered dst(20, 12);
    src.blitRotationPivot(&dst, 0.0f, -0.5f, -0.5f, 10.0f, 6.0f, 1.0f, 1.0f, 0, nullptr, 1.0f, 0);
    EXPECT_EQ(dst.getPixels()[6 * 20 + 10], src.getPixels()[0]);
}

}  // namespace
