// Seeded random span runs shared by the checks against the reference and
// between fast forms and their portable routines: textures of every
// power-of-two size with guard rows, palettes, opacities, run arguments that
// wrap palette indices and coordinates, and depth entries around the run's
// own depths.
#pragma once

#include "SpanReference.h"
#include "support/RandomPictures.h"

#include "core/Random.h"
#include "image2d/CImage32.h"
#include "raster/SpanTable.h"

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

namespace spanrandom {

using spanref::Expected;
using enum SpanFamily;
using enum SpanOperation;

inline uint32_t random32()
{
    return (static_cast<uint32_t>(Random::next()) << 17) ^ (static_cast<uint32_t>(Random::next()) << 2)
           ^ static_cast<uint32_t>(Random::next());
}

// An integer in [lo, hi].
inline int randomIn(int lo, int hi)
{
    return lo + static_cast<int>(random32() % static_cast<uint32_t>(hi - lo + 1));
}

// The run lengths every routine sees: single pixels, the edges of the
// perspective blocks (15, 16, 17, 31, 32, 33) and longer runs.
inline const int kCounts[] = {1, 2, 3, 7, 15, 16, 17, 31, 32, 33, 48, 100};

// Texels lean towards 0 (the mask spans skip them), 0x01000000 (only the
// fourth byte) and the extremes of each byte.
inline uint32_t randomTexel()
{
    switch (Random::next() % 6) {
    case 0:
        return 0;
    case 1:
        return 0x01000000u;
    default:
        return testdata::randomPixel();
    }
}

struct Fixture {
    std::unique_ptr<CImage32Buffered> texture;
    std::vector<uint32_t> tiled = std::vector<uint32_t>(65536);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256);
    SpanContext ctx;
    spanref::Texture tex;

    Fixture()
    {
        for (uint32_t& t : tiled)
            t = randomTexel();
    }

    // A texture of random power-of-two size (1 to 256 each way) with its guard
    // rows, a random palette and a random opacity.
    void randomise()
    {
        int width = 1 << randomIn(0, 8);
        int height = 1 << randomIn(0, 8);
        texture = std::make_unique<CImage32Buffered>(width, height);
        uint32_t* p = texture->getPixels();
        for (size_t k = 0; k < texture->pixelCount(); ++k)
            p[k] = randomTexel();
        for (uint32_t& c : palette)
            c = testdata::randomPixel();
        const uint32_t opacities[] = {0, 1, 127, 128, 254, 255};
        ctx.opacity = Random::next() % 2 ? opacities[Random::next() % 6] : static_cast<uint32_t>(Random::next() % 256);
        ctx.pTiled = tiled.data();
        ctx.texWidth = width;
        ctx.texHeight = height;
        ctx.shiftU = spanref::log2Of(width);
        ctx.shiftV = spanref::log2Of(height);
        ctx.maskU = width - 1;
        ctx.maskV = height - 1;
        tex = {texture->getPixels(), width, height, tiled.data()};
    }
};

// Random run arguments for the family. Intensities of the Alpha operations
// stay within the palette's range (their weights mean nothing outside it);
// every other value may be anything, so palette indices and coordinates wrap.
inline SpanArgs randomArgs(const Expected& e, int count, const Fixture& f)
{
    SpanArgs a;
    a.count = count;
    a.palette = f.palette.data();
    a.texels = f.texture->getPixels();
    a.colour = testdata::randomPixel();
    bool weighted = e.operation == BlendAlpha || e.operation == AddAlpha || e.operation == SubAlpha;
    auto inRange = [&](int32_t& value, int32_t& step) {
        int32_t first = randomIn(0, 255 * 65536);
        int32_t last = randomIn(0, 255 * 65536);
        value = first;
        step = (last - first) / count;
    };
    if (weighted && e.family == Shade)
        inRange(a.i, a.di);
    else {
        a.i = static_cast<int32_t>(random32());
        a.di = static_cast<int32_t>(random32()) >> randomIn(0, 20);
    }
    if (weighted && e.family == ShadeAlpha)
        inRange(a.a, a.da);
    else {
        a.a = static_cast<int32_t>(random32());
        a.da = static_cast<int32_t>(random32()) >> randomIn(0, 20);
    }
    a.u = static_cast<int32_t>(random32());
    a.v = static_cast<int32_t>(random32());
    a.du = static_cast<int32_t>(random32()) >> randomIn(4, 20);
    a.dv = static_cast<int32_t>(random32()) >> randomIn(4, 20);
    a.z = random32();
    a.dz = static_cast<int32_t>(random32()) >> randomIn(0, 24);
    // Perspective: 1/z positive along the whole run, texel coordinates within
    // a few thousand texels.
    float qw0 = 0.001f + static_cast<float>(Random::next()) / 40000.0f;
    float qw1 = 0.001f + static_cast<float>(Random::next()) / 40000.0f;
    float u0 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    float u1 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    float v0 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    float v1 = static_cast<float>(randomIn(-3000000, 3000000)) / 1000.0f;
    a.qw = qw0;
    a.qu = u0 * qw0;
    a.qv = v0 * qw0;
    a.dqw = (qw1 - qw0) / static_cast<float>(count);
    a.dqu = (u1 * qw1 - a.qu) / static_cast<float>(count);
    a.dqv = (v1 * qw1 - a.qv) / static_cast<float>(count);
    return a;
}

// Depth entries around the run's own depths: equal, one nearer, one farther,
// cleared, or anything.
inline std::vector<uint32_t> depthsAround(const SpanArgs& a, const Expected& e, size_t margin, size_t size)
{
    std::vector<uint32_t> zs(size);
    uint32_t z0 = a.z;
    uint32_t dz = static_cast<uint32_t>(a.dz);
    if (e.family == TexPersp) {
        z0 = static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(double(a.qw) * 4294967296.0)));
        dz = static_cast<uint32_t>(static_cast<int64_t>(std::nearbyint(double(a.dqw) * 4294967296.0)));
    }
    for (size_t k = 0; k < size; ++k) {
        uint32_t z = z0 + static_cast<uint32_t>(k - margin) * dz;
        switch (Random::next() % 5) {
        case 0:
            zs[k] = z;
            break;
        case 1:
            zs[k] = z + 1;
            break;
        case 2:
            zs[k] = z - 1;
            break;
        case 3:
            zs[k] = 0;
            break;
        default:
            zs[k] = random32();
        }
    }
    return zs;
}

}  // namespace spanrandom
