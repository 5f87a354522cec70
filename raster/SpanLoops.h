// The templates that generate every span routine of the table: one loop over
// the pixels of a run, specialised at compile time by family, combine,
// operation, fetch and depth handling, and the perspective driver that feeds
// that loop in blocks of 16 pixels. Only SpanTable.cpp instantiates them.
#pragma once

#include "raster/FixedPoint.h"
#include "raster/SpanPixel.h"
#include "raster/SpanTable.h"

#include <cstdint>

namespace SpanLoops {

// What runs along a span: the target and depth addresses, the depth, and
// every attribute in the form its fetch steps it (16.16 for nearest, 20.12
// for bilinear, packed for tiled). All are unsigned so that the steps add
// with wrap-around; the fetches read them back as signed where they shift.
struct Run {
    uint32_t* dst = nullptr;
    uint32_t* zbuf = nullptr;
    uint32_t z = 0;
    uint32_t dz = 0;
    uint32_t u = 0;
    uint32_t v = 0;
    uint32_t du = 0;
    uint32_t dv = 0;
    uint32_t i = 0;
    uint32_t di = 0;
    uint32_t a = 0;
    uint32_t da = 0;
    const uint32_t* texels = nullptr;
    const uint32_t* palette = nullptr;
    uint32_t colour = 0;
};

constexpr bool isTextured(SpanFamily family)
{
    return family == SpanFamily::TexShade || family == SpanFamily::TexPersp || family == SpanFamily::TexAffine
           || family == SpanFamily::TexColor;
}

constexpr bool readsPalette(SpanFamily family)
{
    return family == SpanFamily::Shade || family == SpanFamily::ShadeAlpha || family == SpanFamily::TexShade;
}

// The colour of the family before any texel: the flat colour or the palette
// entry of the intensity's integer part (masked to 8 bits).
template <SpanFamily F>
inline uint32_t familyColour(const Run& r, uint32_t i)
{
    if constexpr (readsPalette(F))
        return r.palette[(i >> 16) & 0xFFu];
    else
        return r.colour;
}

// The new target pixel from the texel t (textured families), the family's
// colour s, the target d and the weight w of the Alpha operations.
template <SpanCombine C, SpanOperation O>
inline uint32_t combinePixel(const SpanContext& ctx, uint32_t t, uint32_t s, uint32_t d, uint32_t w, bool textured)
{
    using namespace PixelMath;
    uint32_t c;
    if constexpr (C == SpanCombine::Minus)
        c = subSaturate(t, s);
    else if constexpr (C == SpanCombine::Plus)
        c = addSaturate(t, s);
    else if constexpr (C == SpanCombine::RevMinus)
        c = subSaturate(s, t);
    else if constexpr (C == SpanCombine::Mask)
        c = s;
    else if constexpr (C == SpanCombine::AlphaMapReversed)
        return SpanPixel::blendByMap(d, s, t);  // 255 keeps the target, 0 gives the shade
    else if constexpr (C == SpanCombine::AlphaMap) {
        if constexpr (O == SpanOperation::Normal)
            return SpanPixel::blendByMap(s, d, t);
        c = scaleByMap(s, t);
    } else
        c = textured ? t : s;

    if constexpr (O == SpanOperation::Copy)
        return c;
    else if constexpr (O == SpanOperation::Half)
        return halfSum(d, c);
    else if constexpr (O == SpanOperation::Blend)
        return SpanPixel::blend(c, d, ctx.opacity);
    else if constexpr (O == SpanOperation::Add)
        return addSaturate(d, c);
    else if constexpr (O == SpanOperation::Sub)
        return subSaturate(d, c);
    else if constexpr (O == SpanOperation::AddOpacity)
        return addSaturate(d, scale(c, ctx.opacity));
    else if constexpr (O == SpanOperation::SubOpacity)
        return subSaturate(d, scale(c, ctx.opacity));
    else if constexpr (O == SpanOperation::BlendAlpha)
        return SpanPixel::blendWide(c, d, w);
    else if constexpr (O == SpanOperation::AddAlpha)
        return addSaturate(d, SpanPixel::scaleWide(c, w));
    else if constexpr (O == SpanOperation::SubAlpha)
        return subSaturate(d, SpanPixel::scaleWide(c, w));
    else
        return d;
}

// Draws n pixels of the run and leaves it at the pixel after them, so the
// perspective driver can go on with new texture steps.
template <SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z>
inline void drawPixels(const SpanContext& ctx, Run& r, int n)
{
    constexpr bool textured = isTextured(F);
    constexpr bool writesDepth = Z && D == SpanDepth::Writes;
    uint32_t* dst = r.dst;
    uint32_t* zbuf = r.zbuf;
    uint32_t z = r.z;
    uint32_t u = r.u;
    uint32_t v = r.v;
    uint32_t i = r.i;
    uint32_t a = r.a;
    for (int k = 0; k < n; ++k) {
        bool pass = true;
        if constexpr (Z)
            pass = z >= zbuf[k];
        if (pass) {
            uint32_t t = 0;
            if constexpr (Fe == SpanFetch::Nearest)
                t = SpanPixel::fetchNearest(ctx, r.texels, u, v);
            else if constexpr (Fe == SpanFetch::Bilinear)
                t = SpanPixel::fetchBilinear(ctx, r.texels, u, v);
            else if constexpr (Fe == SpanFetch::Tiled)
                t = ctx.pTiled[(u + v) >> 16];
            bool draw = true;
            if constexpr (C == SpanCombine::Mask)
                draw = t != 0;
            if (draw) {
                // The Alpha operations weight by the integer part of the
                // intensity (Shade) or of the alpha (ShadeAlpha), as a 16-bit number.
                uint32_t w = ((F == SpanFamily::ShadeAlpha ? a : i) >> 16) & 0xFFFFu;
                dst[k] = combinePixel<C, O>(ctx, t, familyColour<F>(r, i), dst[k], w, textured);
                if constexpr (writesDepth)
                    zbuf[k] = z;
            }
        }
        // Every attribute steps on every pixel, drawn or skipped.
        if constexpr (Z)
            z += r.dz;
        if constexpr (Fe == SpanFetch::Tiled) {
            u = (u + r.du) & SpanPixel::TILED_MASK_U;
            v = (v + r.dv) & SpanPixel::TILED_MASK_V;
        } else if constexpr (textured) {
            u += r.du;
            v += r.dv;
        }
        if constexpr (readsPalette(F))
            i += r.di;
        if constexpr (F == SpanFamily::ShadeAlpha)
            a += r.da;
    }
    r.dst = dst + n;
    if constexpr (Z)
        r.zbuf = zbuf + n;
    r.z = z;
    r.u = u;
    r.v = v;
    r.i = i;
    r.a = a;
}

// The fields of the argument block every family shares.
inline Run startRun(const SpanArgs& args)
{
    Run r;
    r.dst = args.dst;
    r.zbuf = args.zbuf;
    r.z = args.z;
    r.dz = static_cast<uint32_t>(args.dz);
    r.i = static_cast<uint32_t>(args.i);
    r.di = static_cast<uint32_t>(args.di);
    r.a = static_cast<uint32_t>(args.a);
    r.da = static_cast<uint32_t>(args.da);
    r.texels = args.texels;
    r.palette = args.palette;
    r.colour = args.colour;
    return r;
}

// a - b as a signed 32-bit step, wrapping instead of overflowing.
inline int32_t difference(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

// Perspective-correct runs: the true coordinates come from a division at the
// first pixel, after every block of 16 and at the end of the remainder; in
// between they step affinely. Rounding as the shows were made with: a block's
// step is the difference of its ends shifted right by 4 (rounding down), the
// remainder's the difference divided by its length (truncating towards zero).
// Depth steps by 1/z's own increment across the whole run. draw(r, n) draws
// n pixels of the run and leaves it at the next one, as drawPixels does; the
// packed forms hand their own loop in.
template <SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z, class Draw>
inline void perspectiveRun(const SpanArgs& args, Draw&& draw)
{
    using FixedPoint::fix12;
    using FixedPoint::fix16;
    constexpr bool bilinear = Fe == SpanFetch::Bilinear;
    Run r = startRun(args);
    if constexpr (Z) {
        r.z = FixedPoint::fix032(args.qw);
        r.dz = FixedPoint::fix032(args.dqw);
    }
    float qu = args.qu;
    float qv = args.qv;
    float qw = args.qw;
    float w = 1.0f / qw;
    float U = qu * w;
    float V = qv * w;

    int count = args.count;
    int blocks = count >= 16 ? count >> 4 : 0;
    int rest = count >= 16 ? count & 15 : count;
    const float stepU = 16.0f * args.dqu;
    const float stepV = 16.0f * args.dqv;
    const float stepW = 16.0f * args.dqw;
    for (int b = 0; b < blocks; ++b) {
        qu += stepU;
        qv += stepV;
        qw += stepW;
        float w1 = 1.0f / qw;
        float U1 = qu * w1;
        float V1 = qv * w1;
        int32_t u0 = bilinear ? fix12(U) : fix16(U);
        int32_t v0 = bilinear ? fix12(V) : fix16(V);
        int32_t u1 = bilinear ? fix12(U1) : fix16(U1);
        int32_t v1 = bilinear ? fix12(V1) : fix16(V1);
        r.u = static_cast<uint32_t>(u0);
        r.v = static_cast<uint32_t>(v0);
        r.du = static_cast<uint32_t>(difference(u1, u0) >> 4);
        r.dv = static_cast<uint32_t>(difference(v1, v0) >> 4);
        draw(r, 16);
        U = U1;
        V = V1;
    }
    if (rest > 0) {
        float rf = static_cast<float>(rest);
        float we = 1.0f / (qw + rf * args.dqw);
        float Ue = (qu + rf * args.dqu) * we;
        float Ve = (qv + rf * args.dqv) * we;
        int32_t u0 = fix16(U);
        int32_t v0 = fix16(V);
        int32_t du = difference(fix16(Ue), u0) / rest;
        int32_t dv = difference(fix16(Ve), v0) / rest;
        if constexpr (bilinear) {
            u0 >>= 4;
            v0 >>= 4;
            du >>= 4;
            dv >>= 4;
        }
        r.u = static_cast<uint32_t>(u0);
        r.v = static_cast<uint32_t>(v0);
        r.du = static_cast<uint32_t>(du);
        r.dv = static_cast<uint32_t>(dv);
        draw(r, rest);
    }
}

// One routine of the table: Z selects the depth-tested twin.
template <SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z>
void span(const SpanContext& ctx, const SpanArgs& args)
{
    if constexpr (O == SpanOperation::Nothing) {
        (void)ctx;
        (void)args;
    } else if constexpr (F == SpanFamily::TexPersp) {
        perspectiveRun<F, C, O, Fe, D, Z>(args,
                                          [&](Run& r, int n) { drawPixels<F, C, O, Fe, D, Z>(ctx, r, n); });
    } else {
        Run r = startRun(args);
        if constexpr (Fe == SpanFetch::Nearest) {
            r.u = static_cast<uint32_t>(args.u);
            r.v = static_cast<uint32_t>(args.v);
            r.du = static_cast<uint32_t>(args.du);
            r.dv = static_cast<uint32_t>(args.dv);
        } else if constexpr (Fe == SpanFetch::Bilinear) {
            // 20.12: the four lowest bits of start and step are dropped.
            r.u = static_cast<uint32_t>(args.u >> 4);
            r.v = static_cast<uint32_t>(args.v >> 4);
            r.du = static_cast<uint32_t>(args.du >> 4);
            r.dv = static_cast<uint32_t>(args.dv >> 4);
        } else if constexpr (Fe == SpanFetch::Tiled) {
            r.u = SpanPixel::packTiledU(args.u);
            r.v = SpanPixel::packTiledV(args.v);
            r.du = SpanPixel::packTiledStepU(args.du);
            r.dv = SpanPixel::packTiledStepV(args.dv);
        }
        drawPixels<F, C, O, Fe, D, Z>(ctx, r, args.count);
    }
}

// A batch of runs, each drawn by the routine above from its own argument block.
template <SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D, bool Z>
void spanRuns(const SpanContext& ctx, const SpanArgs& common, const SpanRunStart* runs, int count)
{
    constexpr SpanStartOrder order = startOrder(F);
    SpanArgs args = common;
    for (int k = 0; k < count; ++k) {
        const SpanRunStart& s = runs[k];
        args.dst = common.dst + s.offset;
        if constexpr (Z)
            args.zbuf = common.zbuf + s.offset;
        args.count = s.count;
        args.u = static_cast<int32_t>(startValue(s.start, order.u));
        args.v = static_cast<int32_t>(startValue(s.start, order.v));
        args.i = static_cast<int32_t>(startValue(s.start, order.i));
        args.a = static_cast<int32_t>(startValue(s.start, order.a));
        args.z = startValue(s.start, order.z);
        span<F, C, O, Fe, D, Z>(ctx, args);
    }
}

}  // namespace SpanLoops
