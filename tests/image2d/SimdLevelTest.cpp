// The switch between the 128-bit and the 256-bit packed forms.
#include "image2d/FxRadial.h"
#include "image2d/SimdLevel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

TEST(SimdLevel, NarrowOnlyTurnsTheWideFormsOffForItsScope)
{
    const char* level = std::getenv("PLAYER_SIMD");
    const bool forcedNarrow = level && std::strcmp(level, "sse2") == 0;
    EXPECT_EQ(Simd::wideRegisters(), Simd::processorHasWide() && !forcedNarrow);
    {
        Simd::NarrowOnly narrow;
        EXPECT_FALSE(Simd::wideRegisters());
        // Filters made meanwhile keep to the 128-bit pass for their life.
        FxRadial radial(64, 32);
        EXPECT_FALSE(radial.usesWideRegisters());
    }
    EXPECT_EQ(Simd::wideRegisters(), Simd::processorHasWide() && !forcedNarrow);
    FxRadial radial(64, 32);
    EXPECT_EQ(radial.usesWideRegisters(), Simd::wideRegisters());
    {
        Simd::NarrowOnly notNarrow(false);
        EXPECT_EQ(Simd::wideRegisters(), Simd::processorHasWide() && !forcedNarrow);
    }
}
