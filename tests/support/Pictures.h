// Pictures for image tests: seeded random pixels biased towards 0x00 and 0xFF
// bytes, so that saturation is exercised, and copies in and out of images.
#pragma once

#include "image2d/CImage32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

inline std::vector<uint32_t> pixelsOf(const CImage32& image)
{
    return std::vector<uint32_t>(image.getPixels(), image.getPixels() + image.pixelCount());
}

inline void setPixels(CImage32& image, const std::vector<uint32_t>& pixels)
{
    ASSERT_EQ(pixels.size(), image.pixelCount());
    std::copy(pixels.begin(), pixels.end(), image.getPixels());
}

inline std::vector<uint32_t> randomPicture(std::mt19937& rng, int w, int h)
{
    std::vector<uint32_t> out(static_cast<size_t>(w) * h);
    for (auto& p : out) {
        p = 0;
        for (int i = 0; i < 4; ++i) {
            uint32_t kind = rng() % 4;
            uint32_t b = kind == 0 ? 0u : kind == 1 ? 255u : rng() % 256;
            p |= b << (8 * i);
        }
    }
    return out;
}

// One byte in all four channels.
inline uint32_t splat(uint32_t byte)
{
    return byte * 0x01010101u;
}
