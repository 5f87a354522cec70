// Seeded random pictures for the tests that hold a fast form to its
// reference. Bytes lean towards 0x00 and 0xFF, where saturation, rounding and
// the ends of weighted products go wrong; flat areas keep running sums at
// their extremes longest (all 0xFF is the largest sum a blur can see).
#pragma once

#include "core/Random.h"
#include "image2d/CImage32.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace testdata {

// Half the bytes are 0x00 or 0xFF.
inline uint32_t randomByte()
{
    switch (Random::next() % 4) {
    case 0:
        return 0x00u;
    case 1:
        return 0xFFu;
    default:
        return static_cast<uint32_t>(Random::next() & 0xFF);
    }
}

inline uint32_t randomPixel()
{
    return randomByte() | (randomByte() << 8) | (randomByte() << 16) | (randomByte() << 24);
}

// Mostly one colour with a random pixel in eight.
inline std::vector<uint32_t> speckledPicture(size_t count, uint32_t flat)
{
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels)
        p = Random::next() % 8 ? flat : randomPixel();
    return pixels;
}

// One flat colour (white or random), that colour speckled, or noise.
inline std::vector<uint32_t> randomPicture(size_t count)
{
    int style = Random::next() % 3;
    uint32_t flat = Random::next() % 2 ? 0xFFFFFFFFu : randomPixel();
    if (style == 0)
        return std::vector<uint32_t>(count, flat);
    if (style == 1)
        return speckledPicture(count, flat);
    std::vector<uint32_t> pixels(count);
    for (uint32_t& p : pixels)
        p = randomPixel();
    return pixels;
}

inline std::vector<uint32_t> pixelsOf(const CImage32& image)
{
    const uint32_t* p = image.getPixels();
    return std::vector<uint32_t>(p, p + image.pixelCount());
}

inline void setPixels(CImage32& image, const std::vector<uint32_t>& values)
{
    std::copy(values.begin(), values.end(), image.getPixels());
}

}  // namespace testdata
