// A slow reference for the span routines, written from their formulas one
// channel at a time in plain integers: what each pixel of a run must become,
// without the packed arithmetic, the stepping state or the templates of the
// routines it checks.
#pragma once

#include "raster/SpanTable.h"
#include "raster/SpanTypes.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace spanref {

// One routine as the tables of the rasteriser's design describe it.
struct Expected {
    const char* name;
    SpanFamily family;
    SpanCombine combine;
    SpanOperation operation;
    SpanFetch fetch;
    bool writesDepth;  // of the depth-tested twin
};

inline int channel(uint32_t p, int k) { return static_cast<int>((p >> (8 * k)) & 0xFF); }

// floor(c * w / 256) with c * w kept to 16 bits, as a packed 16-bit product
// keeps it; for the weights 0..256 this is the plain formula.
inline int weighted(int c, int w) { return ((c * w) % 65536) / 256; }

// The new channel for the operation, from source c and target d; a is the
// opacity, w the 16-bit weight of the Alpha operations.
inline int operate(SpanOperation op, int c, int d, int a, int w)
{
    switch (op) {
    case SpanOperation::Copy:
        return c;
    case SpanOperation::Half:
        return (c + d) / 2;
    case SpanOperation::Blend:
        return c * a / 256 + d * (255 - a) / 256;
    case SpanOperation::Add:
        return std::min(255, d + c);
    case SpanOperation::Sub:
        return std::max(0, d - c);
    case SpanOperation::AddOpacity:
        return std::min(255, d + c * a / 256);
    case SpanOperation::SubOpacity:
        return std::max(0, d - c * a / 256);
    case SpanOperation::BlendAlpha:
        return (weighted(c, w) + weighted(d, (255 - w + 65536) % 65536)) % 256;
    case SpanOperation::AddAlpha:
        return std::min(255, d + weighted(c, w));
    case SpanOperation::SubAlpha:
        return std::max(0, d - weighted(c, w));
    default:
        return d;
    }
}

// The channel of the texel t combined with the family's colour s, then with
// the target d.
inline int pixelChannel(const Expected& e, int t, int s, int d, int a, int w)
{
    switch (e.combine) {
    case SpanCombine::Minus:
        return operate(e.operation, std::max(0, t - s), d, a, w);
    case SpanCombine::Plus:
        return operate(e.operation, std::min(255, t + s), d, a, w);
    case SpanCombine::RevMinus:
        return operate(e.operation, std::max(0, s - t), d, a, w);
    case SpanCombine::Mask:
        return operate(e.operation, s, d, a, w);
    case SpanCombine::AlphaMap:
        if (e.operation == SpanOperation::Normal)
            return s * t / 256 + d * (255 - t) / 256;
        return operate(e.operation, s * t / 256, d, a, w);
    case SpanCombine::AlphaMapReversed:
        return d * t / 256 + s * (255 - t) / 256;
    default:
        break;
    }
    bool textured = e.family == SpanFamily::TexAffine || e.family == SpanFamily::TexPersp;
    return operate(e.operation, textured ? t : s, d, a, w);
}

// The texture the reference reads: the picture with its guard rows (the words
// after the last row are readable and zero) and its tiled copy.
struct Texture {
    const uint32_t* texels = nullptr;  // row 0 of the picture, rows of width words
    int width = 0;
    int height = 0;
    const uint32_t* tiled = nullptr;  // 65536 words
};

inline int log2Of(int n)
{
    int k = 0;
    while ((1 << k) < n)
        ++k;
    return k;
}

// Texel (x, y) of the picture, both repeating.
inline uint32_t texelAt(const Texture& tex, int64_t x, int64_t y)
{
    int64_t cx = ((x % tex.width) + tex.width) % tex.width;
    int64_t cy = ((y % tex.height) + tex.height) % tex.height;
    return tex.texels[cy * tex.width + cx];
}

// The word that follows (x, y) in memory, without wrapping: the next row's
// first texel after the last column, the guard row after the last row.
inline uint32_t wordAfter(const Texture& tex, int64_t x, int64_t y, int64_t dx, int64_t dy)
{
    int64_t cx = ((x % tex.width) + tex.width) % tex.width;
    int64_t cy = ((y % tex.height) + tex.height) % tex.height;
    return tex.texels[cy * tex.width + cx + dy * tex.width + dx];
}

// Value in [lo, hi) of a 32-bit word read as signed, shifted right with floor.
inline int64_t floorShift(uint32_t word, int bits)
{
    int64_t s = static_cast<int32_t>(word);
    return s >= 0 ? s / (int64_t(1) << bits) : -((-s + (int64_t(1) << bits) - 1) / (int64_t(1) << bits));
}

// The bilinear sample at 20.12 coordinates (u, v).
inline uint32_t bilinearAt(const Texture& tex, uint32_t u, uint32_t v)
{
    int fu = static_cast<int>(u % 4096);
    int fv = static_cast<int>(v % 4096);
    int gu = 4096 - fu;
    int gv = 4096 - fv;
    int w00 = gu * gv / 65536;
    int w10 = fu * gv / 65536;
    int w01 = gu * fv / 65536;
    int w11 = fu * fv / 65536;
    int64_t x = floorShift(u, 12);
    int64_t y = floorShift(v, 12);
    uint32_t t00 = wordAfter(tex, x, y, 0, 0);
    uint32_t t10 = wordAfter(tex, x, y, 1, 0);
    uint32_t t01 = wordAfter(tex, x, y, 0, 1);
    uint32_t t11 = wordAfter(tex, x, y, 1, 1);
    uint32_t out = 0;
    for (int k = 0; k < 4; ++k) {
        int c = (channel(t00, k) * w00 + channel(t10, k) * w10 + channel(t01, k) * w01 + channel(t11, k) * w11) / 256;
        out |= static_cast<uint32_t>(c) << (8 * k);
    }
    return out;
}

// Pixel k of a tiled run: both coordinates with 15-bit fractions, wrapping at 256.
inline uint32_t tiledAt(const Texture& tex, int32_t u, int32_t v, int32_t du, int32_t dv, int64_t k)
{
    uint32_t su = static_cast<uint32_t>(u >> 1) + static_cast<uint32_t>(k) * static_cast<uint32_t>(du >> 1);
    uint32_t sv = static_cast<uint32_t>(v >> 1) + static_cast<uint32_t>(k) * static_cast<uint32_t>(dv >> 1);
    uint32_t x = (su >> 15) & 255;
    uint32_t y = (sv >> 15) & 255;
    return tex.tiled[((x >> 3) << 11) | (y << 3) | (x & 7)];
}

// The per-pixel texture coordinates of a perspective run, in 16.16 (nearest)
// or 20.12 (bilinear), following the subdivision into blocks of 16 and a
// remainder.
inline void perspectiveCoordinates(const SpanArgs& a, bool bilinear, std::vector<uint32_t>& us, std::vector<uint32_t>& vs)
{
    auto f16 = [](float x) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(x) * 65536.0)); };
    auto f12 = [](float x) { return static_cast<int32_t>(std::nearbyint(static_cast<double>(x) * 4096.0)); };
    us.clear();
    vs.clear();
    float qu = a.qu, qv = a.qv, qw = a.qw;
    float U = qu * (1.0f / qw);
    float V = qv * (1.0f / qw);
    int blocks = a.count >= 16 ? a.count / 16 : 0;
    int r = a.count >= 16 ? a.count % 16 : a.count;
    float su = 16.0f * a.dqu, sv = 16.0f * a.dqv, sw = 16.0f * a.dqw;
    for (int b = 0; b < blocks; ++b) {
        qu += su;
        qv += sv;
        qw += sw;
        float w = 1.0f / qw;
        float U1 = qu * w, V1 = qv * w;
        int64_t u0 = bilinear ? f12(U) : f16(U);
        int64_t v0 = bilinear ? f12(V) : f16(V);
        int64_t u1 = bilinear ? f12(U1) : f16(U1);
        int64_t v1 = bilinear ? f12(V1) : f16(V1);
        // Division by 16 rounding down.
        int64_t du = static_cast<int64_t>(std::floor(static_cast<double>(u1 - u0) / 16.0));
        int64_t dv = static_cast<int64_t>(std::floor(static_cast<double>(v1 - v0) / 16.0));
        for (int k = 0; k < 16; ++k) {
            us.push_back(static_cast<uint32_t>(u0 + k * du));
            vs.push_back(static_cast<uint32_t>(v0 + k * dv));
        }
        U = U1;
        V = V1;
    }
    if (r > 0) {
        float rf = static_cast<float>(r);
        float w = 1.0f / (qw + rf * a.dqw);
        float Ue = (qu + rf * a.dqu) * w, Ve = (qv + rf * a.dqv) * w;
        int64_t u0 = f16(U), v0 = f16(V);
        int64_t du = (f16(Ue) - u0) / r;  // truncating
        int64_t dv = (f16(Ve) - v0) / r;
        if (bilinear) {
            u0 = static_cast<int64_t>(std::floor(static_cast<double>(u0) / 16.0));
            v0 = static_cast<int64_t>(std::floor(static_cast<double>(v0) / 16.0));
            du = static_cast<int64_t>(std::floor(static_cast<double>(du) / 16.0));
            dv = static_cast<int64_t>(std::floor(static_cast<double>(dv) / 16.0));
        }
        for (int k = 0; k < r; ++k) {
            us.push_back(static_cast<uint32_t>(u0 + k * du));
            vs.push_back(static_cast<uint32_t>(v0 + k * dv));
        }
    }
}

// Draws the run of `a` on dst[0..count) (and, when depthTested, tests and
// writes zbuf[0..count)) as the routine e (or its twin) must.
inline void drawReference(const Expected& e, bool depthTested, const SpanContext& ctx, const Texture& tex,
                          const SpanArgs& a, uint32_t* dst, uint32_t* zbuf)
{
    if (e.operation == SpanOperation::Nothing)
        return;
    std::vector<uint32_t> pu, pv;
    uint32_t z0 = a.z;
    uint32_t dz = static_cast<uint32_t>(a.dz);
    if (e.family == SpanFamily::TexPersp) {
        perspectiveCoordinates(a, e.fetch == SpanFetch::Bilinear, pu, pv);
        double zq = std::nearbyint(static_cast<double>(a.qw) * 4294967296.0);
        double dq = std::nearbyint(static_cast<double>(a.dqw) * 4294967296.0);
        z0 = static_cast<uint32_t>(static_cast<int64_t>(std::fmod(zq, 4294967296.0)));
        dz = static_cast<uint32_t>(static_cast<int64_t>(std::fmod(dq, 4294967296.0)));
    }
    for (int64_t k = 0; k < a.count; ++k) {
        uint32_t z = z0 + static_cast<uint32_t>(k) * dz;
        if (depthTested && z < zbuf[k])
            continue;
        uint32_t i = static_cast<uint32_t>(a.i) + static_cast<uint32_t>(k) * static_cast<uint32_t>(a.di);
        uint32_t al = static_cast<uint32_t>(a.a) + static_cast<uint32_t>(k) * static_cast<uint32_t>(a.da);
        uint32_t t = 0;
        if (e.family == SpanFamily::TexPersp) {
            if (e.fetch == SpanFetch::Bilinear)
                t = bilinearAt(tex, pu[k], pv[k]);
            else
                t = texelAt(tex, floorShift(pu[k], 16), floorShift(pv[k], 16));
        } else if (e.fetch == SpanFetch::Nearest) {
            uint32_t u = static_cast<uint32_t>(a.u) + static_cast<uint32_t>(k) * static_cast<uint32_t>(a.du);
            uint32_t v = static_cast<uint32_t>(a.v) + static_cast<uint32_t>(k) * static_cast<uint32_t>(a.dv);
            t = texelAt(tex, floorShift(u, 16), floorShift(v, 16));
        } else if (e.fetch == SpanFetch::Bilinear) {
            uint32_t u = static_cast<uint32_t>(floorShift(static_cast<uint32_t>(a.u), 4))
                         + static_cast<uint32_t>(k) * static_cast<uint32_t>(floorShift(static_cast<uint32_t>(a.du), 4));
            uint32_t v = static_cast<uint32_t>(floorShift(static_cast<uint32_t>(a.v), 4))
                         + static_cast<uint32_t>(k) * static_cast<uint32_t>(floorShift(static_cast<uint32_t>(a.dv), 4));
            t = bilinearAt(tex, u, v);
        } else if (e.fetch == SpanFetch::Tiled) {
            t = tiledAt(tex, a.u, a.v, a.du, a.dv, k);
        }
        if (e.combine == SpanCombine::Mask && t == 0)
            continue;
        uint32_t s = a.colour;
        if (e.family == SpanFamily::Shade || e.family == SpanFamily::ShadeAlpha || e.family == SpanFamily::TexShade)
            s = a.palette[(i >> 16) % 256];
        int w = static_cast<int>(((e.family == SpanFamily::ShadeAlpha ? al : i) >> 16) % 65536);
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            int value = pixelChannel(e, channel(t, c), channel(s, c), channel(dst[k], c), static_cast<int>(ctx.opacity), w);
            out |= static_cast<uint32_t>(value & 0xFF) << (8 * c);
        }
        dst[k] = out;
        if (depthTested && e.writesDepth)
            zbuf[k] = z;
    }
}

}  // namespace spanref
