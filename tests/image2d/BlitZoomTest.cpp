// The zoom blitter: every loop against a slow per-channel reference, the
// dispatch of blitZoom, and worked cases of the geometry.
#include "image2d/CImage32.h"
#include "image2d/ZoomLoops.h"
#include "image2d/ResampleReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace {

using namespace reference;

struct RefLoop {
    const char* name;
    RefOp op;
    bool bilinear;
    RefWeight weight;
    bool ztest;
};

// The loops and their per-channel results.
const RefLoop kRefLoops[] = {
    {"blitZoomCopy", RefOp::Copy, false, RefWeight::None, false},
    {"blitZoomCopyBilinear", RefOp::Copy, true, RefWeight::None, false},
    {"blitZoomAverage", RefOp::Average, false, RefWeight::None, false},
    {"blitZoomAverageBilinear", RefOp::Average, true, RefWeight::None, false},
    {"blitZoomBlend", RefOp::Blend, false, RefWeight::Alpha, false},
    {"blitZoomBlendBilinear", RefOp::Blend, true, RefWeight::Alpha, false},
    {"blitZoomBlendAlphaMap", RefOp::Blend, false, RefWeight::Map, false},
    {"blitZoomAdd", RefOp::Add, false, RefWeight::None, false},
    {"blitZoomAddBilinear", RefOp::Add, true, RefWeight::None, false},
    {"blitZoomAddAlpha", RefOp::Add, false, RefWeight::Alpha, false},
    {"blitZoomAddBilinearAlpha", RefOp::Add, true, RefWeight::Alpha, false},
    {"blitZoomAddAlphaMap", RefOp::Add, false, RefWeight::Map, false},
    {"blitZoomSub", RefOp::Sub, false, RefWeight::None, false},
    {"blitZoomSubBilinear", RefOp::Sub, true, RefWeight::None, false},
    {"blitZoomSubAlpha", RefOp::Sub, false, RefWeight::Alpha, false},
    {"blitZoomSubBilinearAlpha", RefOp::Sub, true, RefWeight::Alpha, false},
    {"blitZoomSubAlphaMap", RefOp::Sub, false, RefWeight::Map, false},
    {"blitZoomAddZTest", RefOp::Add, false, RefWeight::None, true},
    {"blitZoomAddBilinearZTest", RefOp::Add, true, RefWeight::None, true},
    {"blitZoomSubZTest", RefOp::Sub, false, RefWeight::None, true},
    {"blitZoomSubBilinearZTest", RefOp::Sub, true, RefWeight::None, true},
};

// The reference for the zoom: the geometry steps written out plainly.
int64_t fixed(double v) { return static_cast<int64_t>(std::nearbyint(v * 65536.0)); }

// The zoom of the source into the destination, pixel by pixel.
void refZoom(const RefLoop& loop, const CImage32& src, std::vector<uint32_t>& dst, int dw, int dh, const ZoomArgs& a)
{
    double sw = src.getWidth();
    double sh = src.getHeight();
    double w = sw * a.sx;
    double h = sh * a.sy;
    double left = a.sx > 0 ? a.x - w / 2 : a.x + w / 2;
    double right = a.sx > 0 ? a.x + w / 2 : a.x - w / 2;
    double uStart = a.sx > 0 ? 0.0 : 1.0;
    double top = a.sy > 0 ? a.y - h / 2 : a.y + h / 2;
    double bottom = a.sy > 0 ? a.y + h / 2 : a.y - h / 2;
    double vStart = a.sy > 0 ? 0.0 : 1.0;
    if (right < 0 || left > dw || bottom < 0 || top > dh)
        return;
    if (left < 0) {
        uStart += -left * (1 / w);
        left = 0;
    }
    if (top < 0) {
        vStart += -top * (1 / h);
        top = 0;
    }
    right = std::min(right, double(dw));
    bottom = std::min(bottom, double(dh));
    int64_t U = fixed(uStart * sw), V = fixed(vStart * sh);
    int64_t L = fixed(left), R = fixed(right), T = fixed(top), B = fixed(bottom);
    int64_t dU = fixed((1 / w) * sw), dV = fixed((1 / h) * sh);
    int64_t xs = (L + 65535) >> 16, nx = ((R + 65535) >> 16) - xs;
    int64_t ys = (T + 65535) >> 16, ny = ((B + 65535) >> 16) - ys;
    U += ((xs * 65536 - L) * dU) >> 16;
    V += ((ys * 65536 - T) * dV) >> 16;
    if (nx <= 0 || ny <= 0)
        return;
    if (loop.bilinear) {
        U >>= 4;
        V >>= 4;
        dU >>= 4;
        dV >>= 4;
    }
    uint32_t alphaWeight = static_cast<uint32_t>(std::nearbyint(double(a.alpha) * 255.0));
    for (int64_t j = 0; j < ny; ++j) {
        int64_t v = V + j * dV;
        for (int64_t i = 0; i < nx; ++i) {
            int64_t u = U + i * dU;
            int64_t pix = (ys + j) * dw + xs + i;
            if (loop.ztest && a.zbuffer->entries[pix] > a.z)
                continue;
            int64_t index;
            uint32_t s;
            if (loop.bilinear) {
                s = refBilinear(src, u, v, index);
            } else {
                index = (v >> 16) * src.getWidth() + (u >> 16);
                s = refRead(src, index);
            }
            uint32_t m = loop.weight == RefWeight::Map ? refRead(*a.alphaMap, index) : 0;
            dst[pix] = refCombine(loop.op, loop.weight, dst[pix], s, alphaWeight, m);
        }
    }
}

float randomFloat(std::mt19937& rng, float lo, float hi)
{
    return lo + (hi - lo) * static_cast<float>(rng() % 10001) / 10000.0f;
}

// ---------------------------------------------------------------------------

TEST(ZoomLoops, TableHoldsEveryLoopByName)
{
    ASSERT_EQ(zoomLoops().size(), std::size(kRefLoops));
    for (const RefLoop& ref : kRefLoops) {
        const ZoomLoop* loop = findZoomLoop(ref.name);
        ASSERT_NE(loop, nullptr) << ref.name;
        EXPECT_EQ(loop->bilinear, ref.bilinear) << ref.name;
        ZoomExtra extra = ref.ztest                         ? ZoomExtra::ZTest
                          : ref.weight == RefWeight::Map   ? ZoomExtra::AlphaMap
                          : ref.weight == RefWeight::Alpha ? ZoomExtra::Alpha
                                                           : ZoomExtra::None;
        EXPECT_EQ(loop->extra, extra) << ref.name;
    }
    EXPECT_EQ(findZoomLoop("blitZoomBlendBilinearAlphaMap"), nullptr);
    EXPECT_STREQ(zoomLoop(ZoomLoopId::SubBilinearZTest).name, "blitZoomSubBilinearZTest");
}

// Every loop against the reference on seeded random pictures, positions and
// scales (mirrored, clipped, magnified and reduced), with owned sources
// (reads may reach the guard rows) and wrapped ones (reads beyond the
// picture give 0 and never leave the wrapped memory).
TEST(ZoomLoops, EveryLoopMatchesTheReference)
{
    std::mt19937 rng(20261214);
    const float alphas[] = {0.3f, 0.25f, 0.001f, 0.999f, 0.5f, 0.75f};
    for (const RefLoop& ref : kRefLoops) {
        const ZoomLoop* loop = findZoomLoop(ref.name);
        ASSERT_NE(loop, nullptr);
        for (int iter = 0; iter < 150; ++iter) {
            int sw = 1 + static_cast<int>(rng() % 9), sh = 1 + static_cast<int>(rng() % 9);
            int dw = 1 + static_cast<int>(rng() % 24), dh = 1 + static_cast<int>(rng() % 24);
            CImage32Buffered src(sw, sh), map(sw, sh), dst(dw, dh);
            fillRandom(src, rng);
            fillRandom(map, rng);
            fillRandom(dst, rng);
            std::vector<uint32_t> zentries(static_cast<size_t>(dw) * dh);
            uint32_t z = 1000;
            const uint32_t zchoices[] = {999, 1000, 1001, 0, 0xFFFFFFFFu, 0x80000000u};
            for (uint32_t& e : zentries)
                e = zchoices[rng() % 6];
            ZBufferView zb{zentries.data(), dw, dh};

            ZoomArgs a;
            a.sx = randomFloat(rng, 0.2f, 3.5f) * (rng() % 3 == 0 ? -1.0f : 1.0f);
            a.sy = randomFloat(rng, 0.2f, 3.5f) * (rng() % 3 == 0 ? -1.0f : 1.0f);
            a.x = randomFloat(rng, -12.0f, dw + 12.0f);
            a.y = randomFloat(rng, -12.0f, dh + 12.0f);
            a.alpha = alphas[rng() % 6];
            a.alphaMap = &map;
            a.zbuffer = &zb;
            a.z = z;

            std::vector<uint32_t> expected = pixelsOf(dst);
            refZoom(ref, src, expected, dw, dh, a);
            std::vector<uint32_t> before = pixelsOf(dst);
            loop->run(src, &dst, a);
            ASSERT_EQ(pixelsOf(dst), expected) << ref.name << " case " << iter << " sx " << a.sx << " sy " << a.sy
                                               << " x " << a.x << " y " << a.y;

            // The same through wrapped copies that have no guard rows.
            std::vector<uint32_t> srcWords = pixelsOf(src), mapWords = pixelsOf(map);
            CImage32External wrapped, wrappedMap;
            wrapped.setPixelData(sw, sh, srcWords.data());
            wrappedMap.setPixelData(sw, sh, mapWords.data());
            a.alphaMap = &wrappedMap;
            std::copy(before.begin(), before.end(), dst.getPixels());
            expected = before;
            refZoom(ref, wrapped, expected, dw, dh, a);
            loop->run(wrapped, &dst, a);
            ASSERT_EQ(pixelsOf(dst), expected) << ref.name << " wrapped, case " << iter;
        }
    }
}

// Which loop blitZoom runs: its result equals that loop's own.
TEST(BlitZoom, ChoosesTheLoopByModeMapOpacityAndFiltering)
{
    struct Case {
        int mode;
        bool map;
        float alpha;
        int bilinear;
        const char* loop;
    };
    const Case cases[] = {
        {0, true, 0.3f, 1, "blitZoomBlendAlphaMap"},  // a map means nearest sampling
        {0, true, 0.5f, 0, "blitZoomBlendAlphaMap"},  // the map is tested before 0.5
        {0, true, 0.0f, 0, "blitZoomBlendAlphaMap"},  // and the opacity is not used
        {0, false, 0.5f, 1, "blitZoomAverageBilinear"},
        {0, false, 0.5f, 0, "blitZoomAverage"},
        {0, false, 1.0f, 1, "blitZoomCopyBilinear"},
        {0, false, 1.0f, 0, "blitZoomCopy"},
        {0, false, 0.3f, 1, "blitZoomBlendBilinear"},
        {0, false, 0.3f, 0, "blitZoomBlend"},
        {3, true, 1.0f, 1, "blitZoomSubAlphaMap"},
        {3, false, 1.0f, 1, "blitZoomSubBilinear"},
        {3, false, 1.0f, 0, "blitZoomSub"},
        {3, false, 0.5f, 1, "blitZoomSubBilinearAlpha"},
        {3, false, 0.3f, 0, "blitZoomSubAlpha"},
        {1, true, 1.0f, 0, "blitZoomAddAlphaMap"},
        {1, false, 1.0f, 1, "blitZoomAddBilinear"},
        {2, false, 1.0f, 0, "blitZoomAdd"},
        {4, false, 0.5f, 1, "blitZoomAddBilinearAlpha"},
        {-1, false, 0.3f, 0, "blitZoomAddAlpha"},
    };
    std::mt19937 rng(7);
    CImage32Buffered src(7, 5), map(7, 5), start(20, 16);
    fillRandom(src, rng);
    fillRandom(map, rng);
    fillRandom(start, rng);
    for (const Case& c : cases) {
        ZoomArgs a;
        a.x = 9.3f;
        a.y = 7.6f;
        a.sx = 1.7f;
        a.sy = -2.3f;
        a.alpha = c.alpha;
        a.alphaMap = c.map ? &map : nullptr;
        CImage32Buffered viaBlit(20, 16), viaLoop(20, 16);
        std::copy_n(start.getPixels(), 20 * 16, viaBlit.getPixels());
        std::copy_n(start.getPixels(), 20 * 16, viaLoop.getPixels());
        src.blitZoom(&viaBlit, a.x, a.y, a.sx, a.sy, c.mode, a.alphaMap, c.alpha, c.bilinear);
        findZoomLoop(c.loop)->run(src, &viaLoop, a);
        EXPECT_EQ(pixelsOf(viaBlit), pixelsOf(viaLoop)) << c.loop;
        EXPECT_NE(pixelsOf(viaBlit), pixelsOf(start)) << c.loop;
    }
}

TEST(BlitZoom, DegenerateCallsDrawNothing)
{
    std::mt19937 rng(3);
    CImage32Buffered src(4, 4), dst(8, 8);
    fillRandom(src, rng);
    fillRandom(dst, rng);
    std::vector<uint32_t> start = pixelsOf(dst);
    const float inf = INFINITY;
    const float nan = NAN;
    struct Case {
        float x, y, sx, sy, alpha;
    };
    const Case cases[] = {
        {4, 4, 0.0f, 1, 1},     // zero width
        {4, 4, 1, 0.0f, 1},     // zero height
        {4, 4, 1, 1, 0.0f},     // no opacity, no map
        {4, 4, 1, 1, -0.5f},    // negative opacity
        {4, 4, 1, 1, nan},      // no opacity either
        {-3, 4, 1, 1, 1},       // entirely left of the destination
        {4, 11, 1, 1, 1},       // entirely below it
        {4.5f, 4, 0.1f, 1, 1},  // narrower than a pixel between two columns
        {nan, 4, 1, 1, 1},
        {4, inf, 1, 1, 1},
        {4, 4, inf, 1, 1},
        {4, 4, 1, nan, 1},
        {4, 4, 1e-30f, 1, 1},  // a step per pixel beyond fixed point
        {1e30f, 4, 1, 1, 1},
    };
    for (const Case& c : cases) {
        for (int bilinear = 0; bilinear < 2; ++bilinear)
            src.blitZoom(&dst, c.x, c.y, c.sx, c.sy, 0, nullptr, c.alpha, bilinear);
        EXPECT_EQ(pixelsOf(dst), start) << c.x << " " << c.y << " " << c.sx << " " << c.sy << " " << c.alpha;
    }
    src.blitZoom(nullptr, 4, 4, 1, 1, 0, nullptr, 1, 0);
    CImage32Buffered empty;
    empty.blitZoom(&dst, 4, 4, 1, 1, 0, nullptr, 1, 0);
    src.blitZoom(&empty, 4, 4, 1, 1, 0, nullptr, 1, 0);
    EXPECT_EQ(pixelsOf(dst), start);
}

// The player's frame zoom: 512x256 at 1.24 x 1.30 centred on (320, 240) of a
// 640x480 screen. W = 634.88, H = 332.8: left 2.56, right 637.44, top 73.6,
// bottom 406.4, so columns ceil(2.56) = 3 to ceil(637.44) - 1 = 637 and rows
// 74 to 406 are written.
TEST(BlitZoom, FrameZoomWritesColumns3To637AndRows74To406)
{
    CImage32Buffered frame(512, 256), screen(640, 480);
    fillWith(screen, 0xFFFFFFFFu);
    frame.blitZoom(&screen, 320.0f, 240.0f, 1.24f, 1.30f, 0, nullptr, 1.0f, 1);
    int minX = 640, maxX = -1, minY = 480, maxY = -1, written = 0;
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            if (screen.getPixels()[y * 640 + x] != 0xFFFFFFFFu) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
                ++written;
            }
    EXPECT_EQ(minX, 3);
    EXPECT_EQ(maxX, 637);
    EXPECT_EQ(minY, 74);
    EXPECT_EQ(maxY, 406);
    EXPECT_EQ(written, 635 * 333);
}

TEST(BlitZoom, ScaleOneOnTheCentreCopiesPixelForPixel)
{
    std::mt19937 rng(11);
    CImage32Buffered src(6, 4);
    fillRandom(src, rng);
    for (int bilinear = 0; bilinear < 2; ++bilinear) {
        CImage32Buffered dst(6, 4);
        src.blitZoom(&dst, 3.0f, 2.0f, 1.0f, 1.0f, 0, nullptr, 1.0f, bilinear);
        EXPECT_EQ(pixelsOf(dst), pixelsOf(src)) << bilinear;
    }
}

// sx = -1 on a 4x2 picture centred at (2, 1): left = 0 samples u = 4, so
// pixel 0 of row r reads word r * 4 + 4 (the next row's first pixel, or the
// zeroed guard row below the last row), then u = 3, 2, 1.
TEST(BlitZoom, NegativeScaleMirrorsFromTheFarEdge)
{
    CImage32Buffered src(4, 2), dst(4, 2);
    for (int i = 0; i < 8; ++i)
        src.getPixels()[i] = 0x01000000u * (i + 1);  // word i holds i + 1 in its top byte
    src.blitZoom(&dst, 2.0f, 1.0f, -1.0f, 1.0f, 0, nullptr, 1.0f, 0);
    const uint32_t expected[8] = {
        0x05000000u, 0x04000000u, 0x03000000u, 0x02000000u,  // words 4, 3, 2, 1
        0x00000000u, 0x08000000u, 0x07000000u, 0x06000000u,  // guard row, words 7, 6, 5
    };
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(expected, expected + 8));
}

// Centred on x = 0, a 4-wide picture at scale 1 spans -2..2: the clipped
// half moves uStart to 2 / 4 = 0.5, so columns 0 and 1 show source columns 2
// and 3, and columns 2 and 3 are untouched.
TEST(BlitZoom, ClippedLeftHalfStartsAtTheRightSourceColumn)
{
    CImage32Buffered src(4, 1), dst(4, 1);
    for (int i = 0; i < 4; ++i)
        src.getPixels()[i] = grey(10 * (i + 1));
    fillWith(dst, grey(99));
    src.blitZoom(&dst, 0.0f, 0.5f, 1.0f, 1.0f, 0, nullptr, 1.0f, 0);
    const uint32_t expected[4] = {grey(30), grey(40), grey(99), grey(99)};
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(expected, expected + 4));
}

// A 2x2 picture (16, 32 / 64, 128 in every channel) doubled onto 4x4 with
// bilinear sampling: the 12-bit step is 2048, so fractions alternate 0 and
// 2048 (weights 256 alone, or 128 + 128, or 64 four times). The right
// neighbour of column 1 is the next row's first pixel; below row 1 lies the
// zeroed guard row, so the bottom fades.
//   row 0: 16, (16+32)/2 = 24, 32, (32+64)/2 = 48
//   row 1: (16+64)/2 = 40, (16+32+64+128)/4 = 60, (32+128)/2 = 80, (32+64+128+0)/4 = 56
//   row 2: 64, (64+128)/2 = 96, 128, (128+0)/2 = 64
//   row 3: (64+0)/2 = 32, (64+128)/4 = 48, (128+0)/2 = 64, 128/4 = 32
TEST(BlitZoom, BilinearWrapsRightAndFadesIntoTheGuardRow)
{
    CImage32Buffered src(2, 2), dst(4, 4);
    const uint32_t s[4] = {16, 32, 64, 128};
    for (int i = 0; i < 4; ++i)
        src.getPixels()[i] = grey(s[i]);
    src.blitZoom(&dst, 2.0f, 2.0f, 2.0f, 2.0f, 0, nullptr, 1.0f, 1);
    const uint32_t e[16] = {16, 24, 32, 48, 40, 60, 80, 56, 64, 96, 128, 64, 32, 48, 64, 32};
    std::vector<uint32_t> expected;
    for (uint32_t v : e)
        expected.push_back(grey(v));
    EXPECT_EQ(pixelsOf(dst), expected);
}

// Mode 0 with a map and bilinear set still samples the nearest texel: a 2x1
// picture (16, 128) doubled shows each texel twice, weighted by m = 128:
// 16 * 128 / 256 + 0 = 8 and 128 * 128 / 256 = 64 (the destination is 0).
TEST(BlitZoom, AlphaMapAlwaysSamplesNearest)
{
    CImage32Buffered src(2, 1), map(2, 1), dst(4, 1);
    src.getPixels()[0] = grey(16);
    src.getPixels()[1] = grey(128);
    fillWith(map, grey(128));
    src.blitZoom(&dst, 2.0f, 0.5f, 2.0f, 1.0f, 0, &map, 1.0f, 1);
    const uint32_t expected[4] = {grey(8), grey(8), grey(64), grey(64)};
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(expected, expected + 4));
}

// The map's size is not checked: a map of one row under a 4x4 picture
// weighs rows 1 to 3 by 0 (its guard rows, or nothing at all for wrapped
// memory), so there d becomes 200 * 255 / 256 = 199 and the source does not
// show; row 0 uses m = 128: 16 * 128 / 256 + 200 * 127 / 256 = 8 + 99.
TEST(BlitZoom, AlphaMapShorterThanThePictureWeighsTheMissingRowsZero)
{
    CImage32Buffered src(4, 4), ownedMap(4, 1);
    fillWith(src, grey(16));
    fillWith(ownedMap, grey(128));
    std::vector<uint32_t> words(4, grey(128));
    CImage32External wrappedMap;
    wrappedMap.setPixelData(4, 1, words.data());
    for (const CImage32* map : {static_cast<const CImage32*>(&ownedMap), static_cast<const CImage32*>(&wrappedMap)}) {
        CImage32Buffered dst(4, 4);
        fillWith(dst, grey(200));
        src.blitZoom(&dst, 2.0f, 2.0f, 1.0f, 1.0f, 0, map, 1.0f, 0);
        std::vector<uint32_t> expected(16, grey(199));
        std::fill_n(expected.begin(), 4, grey(107));
        EXPECT_EQ(pixelsOf(dst), expected);
    }
}

// The blend and average arithmetic on worked values.
TEST(BlitZoom, BlendAndAverageArithmetic)
{
    CImage32Buffered src(1, 1), dst(1, 1);
    // Average adds before halving: 255 and 255 stay 255; 1 and 2 give 1.
    fillWith(src, 0xFF01FF01u);
    fillWith(dst, 0xFF02FF02u);
    src.blitZoom(&dst, 0.5f, 0.5f, 1.0f, 1.0f, 0, nullptr, 0.5f, 0);
    EXPECT_EQ(dst.getPixels()[0], 0xFF01FF01u);
    // Opacity 0.25 is a = 64: s = 200, d = 100 gives 200*64/256 + 100*191/256 = 50 + 74.
    fillWith(src, grey(200));
    fillWith(dst, grey(100));
    src.blitZoom(&dst, 0.5f, 0.5f, 1.0f, 1.0f, 0, nullptr, 0.25f, 0);
    EXPECT_EQ(dst.getPixels()[0], grey(124));
    // Opacity 0.3f is 0.30000001..., times 255 is 76.500003, so a = 77:
    // 200 * 77 / 256 = 60 and 100 * 178 / 256 = 69.
    fillWith(dst, grey(100));
    src.blitZoom(&dst, 0.5f, 0.5f, 1.0f, 1.0f, 0, nullptr, 0.3f, 0);
    EXPECT_EQ(dst.getPixels()[0], grey(129));
    // Add and subtract with opacity 0.5 (a = 128, so 200 weighs 100).
    fillWith(dst, grey(100));
    src.blitZoom(&dst, 0.5f, 0.5f, 1.0f, 1.0f, 1, nullptr, 0.5f, 0);
    EXPECT_EQ(dst.getPixels()[0], grey(200));
    src.blitZoom(&dst, 0.5f, 0.5f, 1.0f, 1.0f, 3, nullptr, 0.5f, 0);
    EXPECT_EQ(dst.getPixels()[0], grey(100));
    src.blitZoom(&dst, 0.5f, 0.5f, 1.0f, 1.0f, 3, nullptr, 1.0f, 0);
    EXPECT_EQ(dst.getPixels()[0], grey(0));
}

// The depth test: a 1x1 picture stretched over three pixels whose entries
// are z, z + 1 and one with the top bit set; only an entry not above z draws,
// compared as unsigned numbers.
TEST(ZoomLoops, DepthTestDrawsWhereZIsNotBehind)
{
    for (ZoomLoopId id : {ZoomLoopId::AddZTest, ZoomLoopId::AddBilinearZTest}) {
        CImage32Buffered src(1, 1), dst(3, 1);
        fillWith(src, grey(255));
        fillWith(dst, grey(16));
        std::vector<uint32_t> entries = {100, 101, 0x80000000u};
        ZBufferView zb{entries.data(), 3, 1};
        ZoomArgs a;
        a.x = 1.5f;
        a.y = 0.5f;
        a.sx = 3.0f;
        a.sy = 1.0f;
        a.zbuffer = &zb;
        a.z = 100;
        zoomLoop(id).run(src, &dst, a);
        EXPECT_NE(dst.getPixels()[0], grey(16)) << zoomLoop(id).name;
        EXPECT_EQ(dst.getPixels()[1], grey(16));
        EXPECT_EQ(dst.getPixels()[2], grey(16));
        // A z with the top bit set is nearer than 0x7FFFFFFF.
        entries = {0x7FFFFFFFu, 0x80000001u, 0x80000000u};
        a.z = 0x80000000u;
        fillWith(dst, grey(16));
        zoomLoop(id).run(src, &dst, a);
        EXPECT_NE(dst.getPixels()[0], grey(16));
        EXPECT_EQ(dst.getPixels()[1], grey(16));
        EXPECT_NE(dst.getPixels()[2], grey(16));
    }
}

TEST(ZoomLoops, DepthTestNeedsABufferCoveringTheDestination)
{
    CImage32Buffered src(1, 1), dst(3, 2);
    fillWith(src, grey(1));
    std::vector<uint32_t> entries(3, 0);
    ZBufferView tooSmall{entries.data(), 3, 1};
    ZoomArgs a;
    a.x = 1.5f;
    a.y = 1.0f;
    a.sx = 3.0f;
    a.sy = 2.0f;
    a.zbuffer = &tooSmall;
    zoomLoop(ZoomLoopId::AddZTest).run(src, &dst, a);
    a.zbuffer = nullptr;
    zoomLoop(ZoomLoopId::SubZTest).run(src, &dst, a);
    EXPECT_EQ(pixelsOf(dst), std::vector<uint32_t>(6, 0));
}

// The pivot names a point of the picture in fractions of its size from its
// centre; that point lands on (x, y).
TEST(BlitZoom, PivotPlacesThatPointOfThePicture)
{
    std::mt19937 rng(5);
    CImage32Buffered src(4, 2);
    fillRandom(src, rng);
    struct Case {
        float px, py;
        float centreX, centreY;  // where blitZoom must centre the picture
    };
    // At scale 2 the picture is 8x4: centred, top-left or bottom-right on (10, 6).
    const Case cases[] = {{0.0f, 0.0f, 10.0f, 6.0f}, {-0.5f, -0.5f, 14.0f, 8.0f}, {0.5f, 0.5f, 6.0f, 4.0f}};
    for (const Case& c : cases) {
        CImage32Buffered viaPivot(20, 12), direct(20, 12);
        src.blitZoomPivot(&viaPivot, c.px, c.py, 10.0f, 6.0f, 2.0f, 2.0f, 0, nullptr, 1.0f, 0);
        src.blitZoom(&direct, c.centreX, c.centreY, 2.0f, 2.0f, 0, nullptr, 1.0f, 0);
        EXPECT_EQ(pixelsOf(viaPivot), pixelsOf(direct)) << c.px;
    }
    // The top-left corner pivot puts source pixel (0, 0) at destination (10, 6).
    CImage32Buffered dst(20, 12);
    src.blitZoomPivot(&dst, -0.5f, -0.5f, 10.0f, 6.0f, 2.0f, 2.0f, 0, nullptr, 1.0f, 0);
    EXPECT_EQ(dst.getPixels()[6 * 20 + 10], src.getPixels()[0]);
    EXPECT_EQ(dst.getPixels()[6 * 20 + 9], 0u);
    EXPECT_EQ(dst.getPixels()[5 * 20 + 10], 0u);
}

}  // namespace
