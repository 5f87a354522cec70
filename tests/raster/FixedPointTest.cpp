// The one float-to-int conversion of the rasteriser: rounding, and what
// becomes of NaN, infinities and values beyond the integer range.
#include "raster/FixedPoint.h"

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

}  // namespace
