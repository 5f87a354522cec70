// Antialiased lines on pixels worked out by hand: the weights of the end and
// middle pixels on both major axes, the three modes, clipping, the depth test,
// and hostile ends that must never reach memory outside the image.
#include "raster/LineAA.h"

#include "core/Random.h"
#include "image2d/CImage32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr int PAD = 64;  // words kept before and after the picture, never to be written
constexpr uint32_t SENTINEL = 0x5A5A5A5Au;

// An image over memory we own, with sentinel words on both sides, and a
// z-buffer of the same size.
struct Canvas {
    int w;
    int h;
    std::vector<uint32_t> mem;
    std::vector<uint32_t> zs;
    CImage32External image;

    Canvas(int width, int height, uint32_t background = 0)
        : w(width), h(height), mem(static_cast<size_t>(width * height + 2 * PAD), SENTINEL),
          zs(static_cast<size_t>(width * height), 0)
    {
        std::fill(mem.begin() + PAD, mem.end() - PAD, background);
        image.setPixelData(width, height, mem.data() + PAD);
    }

    uint32_t& at(int x, int y) { return mem[static_cast<size_t>(PAD + y * w + x)]; }
    std::vector<uint32_t> picture() const { return {mem.begin() + PAD, mem.end() - PAD}; }
    bool sentinelsIntact() const
    {
        for (int k = 0; k < PAD; ++k)
            if (mem[static_cast<size_t>(k)] != SENTINEL || mem[mem.size() - 1 - static_cast<size_t>(k)] != SENTINEL)
                return false;
        return true;
    }
};

uint32_t grey(uint32_t v) { return v * 0x010101u; }

// The formulas of the two kinds of pixel, per channel, written out plainly.
uint32_t endBlend(uint32_t d, uint32_t c, uint32_t w)
{
    uint32_t out = 0;
    for (int s = 0; s < 24; s += 8)
        out |= ((((d >> s) & 0xFFu) * (255u - w) + ((c >> s) & 0xFFu) * w) >> 8) << s;
    return out;
}

uint32_t middleBlend(uint32_t d, uint32_t c, uint32_t w)
{
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= (((d >> s) & 0xFFu) * (255u - w) / 256u + ((c >> s) & 0xFFu) * w / 256u) << s;
    return out;
}

struct Weighted {
    int x;
    int y;
    uint32_t w;
};

// White added on black shows each weight as grey (255 x w) >> 8; every pixel
// not listed stays black.
void expectAddedWeights(Canvas& canvas, const std::vector<Weighted>& expected)
{
    std::vector<uint32_t> want(static_cast<size_t>(canvas.w * canvas.h), 0);
    for (const Weighted& p : expected)
        want[static_cast<size_t>(p.y * canvas.w + p.x)] = grey((255u * p.w) >> 8);
    std::vector<uint32_t> got = canvas.picture();
    for (int y = 0; y < canvas.h; ++y)
        for (int x = 0; x < canvas.w; ++x)
            EXPECT_EQ(got[static_cast<size_t>(y * canvas.w + x)], want[static_cast<size_t>(y * canvas.w + x)])
                << "pixel " << x << "," << y;
    EXPECT_TRUE(canvas.sentinelsIntact());
}

TEST(LineAA, HorizontalWhiteLineBlendsFullInTheMiddleAndHalfAtTheEnds)
{
    // Ends on whole pixels cover half of their pixel (128); the middle lies
    // exactly on row 20 (255 there, 0 on row 21). End pixels lose the top
    // byte, middle pixels carry it through the blend.
    const uint32_t bg = 0xAA404040u;
    Canvas canvas(40, 32, bg);
    drawLineAA(&canvas.image, nullptr, 10.0f, 20.0f, 0.0f, 30.0f, 20.0f, 0.0f, 0xFFFFFFu, 0);

    std::vector<uint32_t> want(static_cast<size_t>(40 * 32), bg);
    auto set = [&](int x, int y, uint32_t v) { want[static_cast<size_t>(y * 40 + x)] = v; };
    for (int x = 11; x <= 29; ++x) {
        set(x, 20, middleBlend(bg, 0xFFFFFFu, 255));
        set(x, 21, middleBlend(bg, 0xFFFFFFu, 0));
    }
    for (int x : {10, 30}) {
        set(x, 20, endBlend(bg, 0xFFFFFFu, 128));
        set(x, 21, endBlend(bg, 0xFFFFFFu, 0));
    }
    EXPECT_EQ(canvas.picture(), want);
    EXPECT_EQ(canvas.at(15, 20), 0x00FEFEFEu);
    EXPECT_EQ(canvas.at(15, 21), 0xA93F3F3Fu);
    EXPECT_EQ(canvas.at(10, 20), 0x009F9F9Fu);
}

TEST(LineAA, VerticalLineBetweenColumnsSplits127And128)
{
    Canvas canvas(32, 32);
    drawLineAA(&canvas.image, nullptr, 10.5f, 5.0f, 0.0f, 10.5f, 25.0f, 0.0f, 0xFFFFFFu, 1);
    std::vector<Weighted> want;
    for (int y = 6; y <= 24; ++y) {
        want.push_back({10, y, 127});
        want.push_back({11, y, 128});
    }
    // The ends cover half a pixel along y and sit half way across in x.
    for (int y : {5, 25}) {
        want.push_back({10, y, 64});
        want.push_back({11, y, 64});
    }
    expectAddedWeights(canvas, want);
}

// A slope of 1/10 in both directions: the x-major middle steps a 1/255
// accumulator by the float slope, the y-major one carries x in 14.18 and
// steps it by the 16.16 slope (6553), so they round apart at the 7th and
// 9th step.
TEST(LineAA, ShallowLineStepsByTheFloatSlope)
{
    Canvas canvas(32, 32);
    drawLineAA(&canvas.image, nullptr, 10.0f, 20.0f, 0.0f, 20.0f, 21.0f, 0.0f, 0xFFFFFFu, 1);
    const uint32_t f[9] = {25, 51, 76, 102, 127, 153, 178, 204, 229};
    std::vector<Weighted> want = {{10, 20, 128}, {10, 21, 0}, {20, 21, 128}, {20, 22, 0}};
    for (int k = 0; k < 9; ++k) {
        want.push_back({11 + k, 20, 255 - f[k]});
        want.push_back({11 + k, 21, f[k]});
    }
    expectAddedWeights(canvas, want);
}

TEST(LineAA, SteepLineStepsByTheFixedSlope)
{
    Canvas canvas(32, 32);
    // Given from the lower end: the ends are ordered top to bottom first.
    drawLineAA(&canvas.image, nullptr, 11.0f, 20.0f, 0.0f, 10.0f, 10.0f, 0.0f, 0xFFFFFFu, 1);
    const uint32_t f[9] = {25, 51, 76, 102, 127, 153, 179, 204, 230};
    std::vector<Weighted> want = {{10, 10, 128}, {11, 10, 0}, {11, 20, 128}, {12, 20, 0}};
    for (int k = 0; k < 9; ++k) {
        want.push_back({10, 11 + k, 255 - f[k]});
        want.push_back({11, 11 + k, f[k]});
    }
    expectAddedWeights(canvas, want);
}

TEST(LineAA, SubtractModeTakesEveryOtherValue)
{
    for (int mode : {2, 3, -1}) {
        Canvas canvas(40, 32, 0x00FFFFFFu);
        drawLineAA(&canvas.image, nullptr, 10.0f, 20.0f, 0.0f, 30.0f, 20.0f, 0.0f, 0xFFFFFFu, mode);
        EXPECT_EQ(canvas.at(15, 20), 0x00010101u) << mode;  // 255 - 254
        EXPECT_EQ(canvas.at(15, 21), 0x00FFFFFFu) << mode;
        EXPECT_EQ(canvas.at(10, 20), 0x00808080u) << mode;  // 255 - 127
        EXPECT_EQ(canvas.at(9, 20), 0x00FFFFFFu) << mode;
    }
}

// An end exactly on a pixel border along x and on a row has weight 256: a
// blend there would take 255 - 256 = -1 of the target. It is held at 255, so
// black on white gives black, not a byte borrowed from the next channel.
TEST(LineAA, FullyCoveredEndWeightIsClampedInTheBlend)
{
    Canvas black(40, 32, 0x00FFFFFFu);
    drawLineAA(&black.image, nullptr, 9.5f, 20.0f, 0.0f, 30.0f, 20.0f, 0.0f, 0x000000u, 0);
    EXPECT_EQ(black.at(10, 20), 0x00000000u);

    Canvas white(40, 32);
    drawLineAA(&white.image, nullptr, 9.5f, 20.0f, 0.0f, 30.0f, 20.0f, 0.0f, 0xFFFFFFu, 0);
    EXPECT_EQ(white.at(10, 20), 0x00FEFEFEu);

    // Adding stays in range at 256 and keeps the full colour.
    Canvas added(40, 32);
    drawLineAA(&added.image, nullptr, 9.5f, 20.0f, 0.0f, 30.0f, 20.0f, 0.0f, 0x804020u, 1);
    EXPECT_EQ(added.at(10, 20), 0x00804020u);
}

struct ClipCase {
    int w;
    int h;
    float in[4];
    int kept;
    float out[4];
};

TEST(LineAA, ClipsToTheInnerRectangle)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const ClipCase cases[] = {
        {64, 16, {0.5f, 5.0f, 100.0f, 5.0f}, 1, {1.0f, 5.0f, 62.0f, 5.0f}},
        {64, 16, {-3.0f, 5.0f, 0.9f, 8.0f}, 0, {}},
        {64, 16, {70.0f, 2.0f, 80.0f, 9.0f}, 0, {}},
        {64, 16, {10.0f, 3.0f, 20.0f, 9.0f}, 1, {10.0f, 3.0f, 20.0f, 9.0f}},
        // y only: t = 0.5 from the first end.
        {64, 64, {10.0f, -10.0f, 30.0f, 30.0f}, 1, {15.5f, 1.0f, 30.0f, 30.0f}},
        // x first (s = 1), then y (t = 1) from the moved ends.
        {64, 64, {-10.0f, 0.0f, 100.0f, 110.0f}, 1, {1.0f, 11.0f, 52.0f, 62.0f}},
        {64, 64, {5.0f, 70.0f, 40.0f, 80.0f}, 0, {}},
        {64, 64, {5.0f, -7.0f, 40.0f, 0.5f}, 0, {}},
        {64, 64, {nan, 5.0f, 10.0f, 5.0f}, 0, {}},
        {64, 64, {5.0f, nan, 10.0f, 5.0f}, 0, {}},
        // No room for a pair of pixels at all.
        {2, 2, {0.0f, 0.0f, 1.0f, 1.0f}, 0, {}},
    };
    for (const ClipCase& c : cases) {
        Canvas canvas(c.w, c.h);
        float x0 = c.in[0], y0 = c.in[1], x1 = c.in[2], y1 = c.in[3];
        ASSERT_EQ(clipLineAA(&canvas.image, x0, y0, x1, y1), c.kept) << c.in[0] << "," << c.in[1];
        if (c.kept) {
            EXPECT_FLOAT_EQ(x0, c.out[0]);
            EXPECT_FLOAT_EQ(y0, c.out[1]);
            EXPECT_FLOAT_EQ(x1, c.out[2]);
            EXPECT_FLOAT_EQ(y1, c.out[3]);
        }
    }
}

TEST(LineAA, ClippedLineDrawsFromColumn1To62)
{
    Canvas canvas(64, 16);
    drawLineAA(&canvas.image, nullptr, 0.5f, 5.0f, 0.0f, 100.0f, 5.0f, 0.0f, 0xFFFFFFu, 1);
    EXPECT_EQ(canvas.at(0, 5), 0u);
    EXPECT_EQ(canvas.at(63, 5), 0u);
    EXPECT_EQ(canvas.at(1, 5), grey(127));  // whole-pixel ends: half covered
    EXPECT_EQ(canvas.at(62, 5), grey(127));
    EXPECT_EQ(canvas.at(30, 5), grey(254));

    Canvas left(64, 16);
    drawLineAA(&left.image, nullptr, -5.0f, 5.0f, 0.0f, 0.99f, 9.0f, 0.0f, 0xFFFFFFu, 1);
    EXPECT_EQ(left.picture(), std::vector<uint32_t>(64 * 16, 0));
}

// 16.16 ends and the 14.18 column of steep lines reach 16383 pixels; on a
// wider image lines are kept to that part rather than wrapping round.
TEST(LineAA, WideImagesKeepLinesToTheAddressablePart)
{
    Canvas canvas(20000, 4);
    float x0 = 16000.0f, y0 = 2.0f, x1 = 19000.0f, y1 = 2.0f;
    ASSERT_EQ(clipLineAA(&canvas.image, x0, y0, x1, y1), 1);
    EXPECT_FLOAT_EQ(x1, 16382.0f);
    drawLineAA(&canvas.image, nullptr, 16000.0f, 2.0f, 0.0f, 19000.0f, 2.0f, 0.0f, 0xFFFFFFu, 1);
    EXPECT_EQ(canvas.at(16100, 2), grey(254));
    EXPECT_EQ(canvas.at(16382, 2), grey(127));
    for (int x = 16383; x < 20000; ++x)
        ASSERT_EQ(canvas.at(x, 2), 0u) << x;
    EXPECT_TRUE(canvas.sentinelsIntact());
}

// A horizontal line at depth 0.5 (entry 0x80000000) over a z-buffer filled
// with one value, drawn by adding white on black.
std::vector<uint32_t> lineOverDepth(float z0, float z1, uint32_t entry, bool& depthKept)
{
    Canvas canvas(32, 16);
    std::fill(canvas.zs.begin(), canvas.zs.end(), entry);
    drawLineAA(&canvas.image, canvas.zs.data(), 5.0f, 8.0f, z0, 25.0f, 8.0f, z1, 0xFFFFFFu, 1);
    depthKept = std::all_of(canvas.zs.begin(), canvas.zs.end(), [&](uint32_t z) { return z == entry; });
    return canvas.picture();
}

std::vector<uint32_t> lineWithoutDepth()
{
    Canvas canvas(32, 16);
    drawLineAA(&canvas.image, nullptr, 5.0f, 8.0f, 0.0f, 25.0f, 8.0f, 0.0f, 0xFFFFFFu, 1);
    return canvas.picture();
}

TEST(LineAA, DepthTestIsStrictAndNeverWritesTheBuffer)
{
    const std::vector<uint32_t> blank(32 * 16, 0);
    bool kept = false;
    EXPECT_EQ(lineOverDepth(0.5f, 0.5f, 0x80000000u, kept), blank);
    EXPECT_TRUE(kept);
    EXPECT_EQ(lineOverDepth(0.5f, 0.5f, 0x7FFFFFFFu, kept), lineWithoutDepth());
    EXPECT_TRUE(kept);
}

// Depths of half or more are negative as signed numbers; the buffer holds
// them unsigned, larger nearer, and so does the test.
TEST(LineAA, DepthTestIsUnsigned)
{
    const std::vector<uint32_t> blank(32 * 16, 0);
    bool kept = false;
    EXPECT_EQ(lineOverDepth(0.75f, 0.75f, 0x40000000u, kept), lineWithoutDepth());
    EXPECT_EQ(lineOverDepth(0.25f, 0.25f, 0xC0000000u, kept), blank);
    // The empty entry 0 is behind everything but depth 0.
    EXPECT_EQ(lineOverDepth(0.001f, 0.001f, 0u, kept), lineWithoutDepth());
}

// Depth from 0.25 at x = 5 to 0.75 at x = 25: dz = 2^31 x 65536 / (20 x
// 65536), truncated, 107374182 per column. Against entries of 0.5, column
// 5 + 10 lies 4 units short of 2^31, so columns 16 to 25 pass; the first end
// keeps its own depth 0.25 and fails.
TEST(LineAA, MiddleDepthSteppedPerColumn)
{
    const std::vector<uint32_t> full = lineWithoutDepth();
    for (bool reversed : {false, true}) {
        Canvas canvas(32, 16);
        std::fill(canvas.zs.begin(), canvas.zs.end(), 0x80000000u);
        if (reversed)
            drawLineAA(&canvas.image, canvas.zs.data(), 25.0f, 8.0f, 0.75f, 5.0f, 8.0f, 0.25f, 0xFFFFFFu, 1);
        else
            drawLineAA(&canvas.image, canvas.zs.data(), 5.0f, 8.0f, 0.25f, 25.0f, 8.0f, 0.75f, 0xFFFFFFu, 1);
        for (int x = 0; x < 32; ++x)
            for (int y : {8, 9}) {
                uint32_t want = x >= 16 ? full[static_cast<size_t>(y * 32 + x)] : 0u;
                EXPECT_EQ(canvas.at(x, y), want) << x << "," << y << (reversed ? " reversed" : "");
            }
    }
}

TEST(LineAA, NoClipDrawsAsTheClippingFormInsideAndClipsWhatIsNot)
{
    Canvas a(48, 40), b(48, 40);
    drawLineAA(&a.image, nullptr, 3.25f, 4.5f, 0.0f, 40.75f, 30.125f, 0.0f, 0x336699u, 0);
    drawLineAANoClip(&b.image, nullptr, 3.25f, 4.5f, 0.0f, 40.75f, 30.125f, 0.0f, 0x336699u, 0);
    EXPECT_EQ(a.picture(), b.picture());

    Canvas c(48, 40), d(48, 40);
    drawLineAA(&c.image, nullptr, -30.0f, 4.5f, 0.0f, 90.0f, 50.0f, 0.0f, 0x336699u, 1);
    drawLineAANoClip(&d.image, nullptr, -30.0f, 4.5f, 0.0f, 90.0f, 50.0f, 0.0f, 0x336699u, 1);
    EXPECT_EQ(c.picture(), d.picture());
    EXPECT_TRUE(d.sentinelsIntact());
}

// The distance from pixel (px, py) to the segment.
double distanceToSegment(double px, double py, double x0, double y0, double x1, double y1)
{
    const double dx = x1 - x0, dy = y1 - y0;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0.0 ? ((px - x0) * dx + (py - y0) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(px - (x0 + dx * t), py - (y0 + dy * t));
}

// Seeded random ends, hostile ones among them (NaN, infinities, values far
// beyond any image), through both entry points, every mode, with and without
// depth: nothing is written outside the picture, and every pixel that changes
// lies within two pixels of the segment that clipping keeps.
TEST(LineAA, HostileEndsWriteNothingOutsideTheImage)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const float hostile[] = {nan, inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f, 0.0f, 1.0f, 46.0f, 47.0f, 0.999f};
    Random::seed(1105);
    auto coordinate = [&](float size) {
        int pick = Random::next() % 8;
        if (pick == 0)
            return hostile[Random::next() % 12];
        return (static_cast<float>(Random::next()) / 32767.0f) * (size + 20.0f) - 10.0f;
    };
    for (int n = 0; n < 3000; ++n) {
        Canvas canvas(48, 40);
        std::fill(canvas.zs.begin(), canvas.zs.end(), 0x20000000u);
        float e[4] = {coordinate(48), coordinate(40), coordinate(48), coordinate(40)};
        const int mode = n % 3;
        const bool depth = (n / 3) % 2 == 1;
        const uint32_t* zbuf = depth ? canvas.zs.data() : nullptr;
        if ((n / 6) % 2 == 0)
            drawLineAA(&canvas.image, zbuf, e[0], e[1], 0.6f, e[2], e[3], 0.3f, 0xFFFFFFu, mode == 2 ? 0 : 1);
        else
            drawLineAANoClip(&canvas.image, zbuf, e[0], e[1], 0.6f, e[2], e[3], 0.3f, 0xFFFFFFu, mode == 2 ? 0 : 1);
        ASSERT_TRUE(canvas.sentinelsIntact()) << e[0] << "," << e[1] << " " << e[2] << "," << e[3];

        float c[4] = {e[0], e[1], e[2], e[3]};
        const int kept = clipLineAA(&canvas.image, c[0], c[1], c[2], c[3]);
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 48; ++x) {
                if (canvas.at(x, y) == 0)
                    continue;
                ASSERT_EQ(kept, 1) << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
                ASSERT_LE(distanceToSegment(x, y, c[0], c[1], c[2], c[3]), 2.0)
                    << x << "," << y << " from " << e[0] << "," << e[1] << " " << e[2] << "," << e[3];
            }
    }
}

}  // namespace
