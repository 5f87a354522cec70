// The one float-to-int conversion of the rasteriser: rounding, and what
// becomes of NaN, infinities and values beyond the integer range.
#include "raster/FixedPoint.h"
#include "raster/PolyFiller.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace FixedPoint;

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

TEST(FixedPoint, RoundsHalvesToEven)
{
    EXPECT_EQ(roundToInt(0.5), 0);
    EXPECT_EQ(roundToInt(1.5), 2);
    EXPECT_EQ(roundToInt(2.5), 2);
    EXPECT_EQ(roundToInt(-0.5), 0);
    EXPECT_EQ(roundToInt(-1.5), -2);
    EXPECT_EQ(roundToInt(-2.4), -2);
    EXPECT_EQ(fix16(1.5f), 98304);
    EXPECT_EQ(fix16(-1.0f / 131072.0f), 0);  // half a unit, to even
    EXPECT_EQ(fix16(3.0f / 131072.0f), 2);
    EXPECT_EQ(fix12(0.25f), 1024);
    EXPECT_EQ(truncToInt(-2.9), -2);
    EXPECT_EQ(truncToInt(2.9), 2);
}

TEST(FixedPoint, NeverConvertsNaNOrOutOfRange)
{
    EXPECT_EQ(roundToInt(kNaN), 0);
    EXPECT_EQ(roundToInt(kInf), INT32_MAX);
    EXPECT_EQ(roundToInt(-kInf), INT32_MIN);
    EXPECT_EQ(roundToInt(3e9), INT32_MAX);
    EXPECT_EQ(roundToInt(-3e9), INT32_MIN);
    EXPECT_EQ(roundToInt(2147483646.6), INT32_MAX);
    EXPECT_EQ(fix16(40000.0f), INT32_MAX);
    EXPECT_EQ(fix16(-40000.0f), INT32_MIN);
    EXPECT_EQ(fix16(static_cast<float>(kNaN)), 0);
    EXPECT_EQ(truncToInt(kNaN), 0);
    EXPECT_EQ(truncToInt(1e20), INT32_MAX);
    EXPECT_EQ(truncToInt(-1e20), INT32_MIN);
}

// Depth is 1/z in 0.32, taken modulo 2^32: 1.25 and 0.25 give the same word,
// a negative step its two's complement.
TEST(FixedPoint, DepthWrapsModulo32Bits)
{
    EXPECT_EQ(fix032(0.25f), 0x40000000u);
    EXPECT_EQ(fix032(1.25f), 0x40000000u);
    EXPECT_EQ(fix032(-0.25f), 0xC0000000u);
    EXPECT_EQ(fix032(1.0f), 0u);
    EXPECT_EQ(fix032(1e-9f), 4u);  // 4.29..., nearest
    EXPECT_EQ(fix032(1099511627776.0), 0u);  // 2^40: no bits below 2^32
    EXPECT_EQ(roundModulo32(4294967297.5), 2u);  // halves to even, then reduced
    EXPECT_EQ(roundModulo32(-1.0), 0xFFFFFFFFu);
    EXPECT_EQ(fix032(static_cast<float>(kNaN)), 0u);
    EXPECT_EQ(roundModulo32(kInf), 0u);
}

TEST(FixedPoint, ClampedFormsForIndicesAndOpacities)
{
    EXPECT_EQ(roundClamped(300.0, 0, 255), 255);
    EXPECT_EQ(roundClamped(-3.0, 0, 255), 0);
    EXPECT_EQ(roundClamped(kNaN, 0, 255), 0);
    EXPECT_EQ(roundClamped(kInf, 0, 255), 255);
    EXPECT_EQ(roundClamped(127.5, 0, 255), 128);
    EXPECT_EQ(truncClamped(0.99999994f * 255.0, 0, 255), 254);
    EXPECT_EQ(truncClamped(2.0 * 255.0, 0, 255), 255);
    EXPECT_EQ(truncClamped(kNaN, 0, 255), 0);
}

// A vertex into 16.16 as the fillers convert it, two values at a time where
// the machine allows: the same rounding, saturation and rejection as the
// conversions above, whichever of a pair's values leaves the range.
TEST(FixedPoint, VertexConversionKeepsEveryRule)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float p[6];  // x, y, 1/z, three attributes
        bool accepted;
        int32_t x, y;
        uint32_t f[3];
    };
    const Case cases[] = {
        // 1.5 x 65536 = 98304; 0.5 / 65536 x 65536 = 0.5 rounds to even 0;
        // 1.5 / 65536 to 2; -2.5 / 65536 to -2.
        {{1.5f, -3.25f, 0.5f, 0.5f / 65536.0f, 1.5f / 65536.0f, -2.5f / 65536.0f},
         true, 98304, -212992, {0u, 2u, static_cast<uint32_t>(-2)}},
        // 40000 x 65536 is beyond int32: the nearest end, either side; a NaN
        // gives 0, next to a value in range.
        {{0.0f, 16383.0f, 0.5f, 40000.0f, -40000.0f, 7.0f},
         true, 0, 16383 * 65536, {0x7FFFFFFFu, 0x80000000u, 7u * 65536u}},
        {{2.0f, 3.0f, 0.5f, nan, 1.0f, -1.0f}, true, 131072, 196608, {0u, 65536u, static_cast<uint32_t>(-65536)}},
        // 32767.99 is within range, 32768 is not (2^31 saturates).
        {{0.0f, 0.0f, 0.5f, 32767.5f, 32768.0f, 0.0f}, true, 0, 0, {2147450880u, 0x7FFFFFFFu, 0u}},
        // Coordinates of 16384 or more, either sign, or a NaN: refused.
        {{16384.0f, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f}, false, 0, 0, {}},
        {{0.0f, -16384.0f, 0.5f, 0.0f, 0.0f, 0.0f}, false, 0, 0, {}},
        {{nan, 0.0f, 0.5f, 0.0f, 0.0f, 0.0f}, false, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p[0]);
        int32_t x = 0;
        int32_t y = 0;
        uint32_t f[3] = {};
        ASSERT_EQ(toFixed<3>(c.p, x, y, f), c.accepted);
        if (!c.accepted)
            continue;
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(f[0], c.f[0]);
        EXPECT_EQ(f[1], c.f[1]);
        EXPECT_EQ(f[2], c.f[2]);
        // Two attributes: the pair alone, no odd one after it.
        uint32_t two[2] = {};
        ASSERT_TRUE(toFixed<2>(c.p, x, y, two));
        EXPECT_EQ(two[0], c.f[0]);
        EXPECT_EQ(two[1], c.f[1]);
    }
}

}  // namespace
