// The zoom blitter: an image drawn axis-aligned at any scale (negative scales
// mirror it), centred on a point, clipped once per call, then stepped across
// the destination in fixed point by one loop per operation and sampling.
#include "image2d/ResampleOps.h"
#include "image2d/ResampleSimd.h"
#include "image2d/SimdLevel.h"
#include "image2d/ZoomLoops.h"

#include <algorithm>
#include <cmath>

using namespace Resample;

namespace {

// The clipped rectangle and the source position of its first pixel, with the
// steps per pixel and per row, in the loop's fixed point (16.16 or 20.12).
struct ZoomRect {
    int xs = 0;
    int ys = 0;
    int nx = 0;
    int ny = 0;
    int32_t u = 0;
    int32_t v = 0;
    int32_t du = 0;
    int32_t dv = 0;
};

bool fitsInt32(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

// The extent of one axis: where the picture starts and ends on the
// destination and which edge of the source the start samples.
void axisExtent(double centre, double size, bool forward, double& from, double& to, double& start)
{
    if (forward) {
        from = centre - size / 2;
        to = centre + size / 2;
        start = 0.0;
    } else {
        from = centre + size / 2;
        to = centre - size / 2;
        start = 1.0;
    }
}

// One axis in fixed point: first pixel, pixel count, source start and step.
// The sample of a pixel is taken at its integer position (its left or top
// edge), so the start is pre-stepped from the clipped edge to the first pixel.
bool axisFixed(double from, double to, double start, double size, double sourceSize, int& first, int& count,
               int32_t& pos, int32_t& step)
{
    int32_t lo = 0;
    int32_t hi = 0;
    int32_t p = 0;
    int32_t d = 0;
    if (!toFixed(from, 65536.0, lo) || !toFixed(to, 65536.0, hi) || !toFixed(start * sourceSize, 65536.0, p)
        || !toFixed((1.0 / size) * sourceSize, 65536.0, d))
        return false;
    int64_t f = (static_cast<int64_t>(lo) + 65535) >> 16;
    int64_t n = ((static_cast<int64_t>(hi) + 65535) >> 16) - f;
    int64_t stepped = p + (((f << 16) - lo) * d >> 16);
    if (n <= 0 || !fitsInt32(stepped))
        return false;
    first = static_cast<int>(f);
    count = static_cast<int>(n);
    pos = static_cast<int32_t>(stepped);
    step = d;
    return true;
}

// The geometry every loop shares. False when nothing is to be drawn: no
// pixels, a zero, infinite or NaN scale or position, a picture entirely
// outside the destination, an empty clipped rectangle, or coordinates too
// large for the fixed-point stepping.
bool zoomGeometry(const CImage32& source, const CImage32& destination, const ZoomArgs& a, int fractionBits,
                  ZoomRect& r)
{
    if (!source.hasPixels() || !destination.hasPixels())
        return false;
    if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(a.sx) || !std::isfinite(a.sy))
        return false;
    if (a.sx == 0.0f || a.sy == 0.0f)
        return false;
    double sw = source.getWidth();
    double sh = source.getHeight();
    double dw = destination.getWidth();
    double dh = destination.getHeight();
    double w = sw * a.sx;
    double h = sh * a.sy;

    double left, right, uStart, top, bottom, vStart;
    axisExtent(a.x, w, a.sx > 0.0f, left, right, uStart);
    axisExtent(a.y, h, a.sy > 0.0f, top, bottom, vStart);
    if (right < 0.0 || left > dw || bottom < 0.0 || top > dh)
        return false;
    if (left < 0.0) {
        uStart += -left * (1.0 / w);
        left = 0.0;
    }
    if (top < 0.0) {
        vStart += -top * (1.0 / h);
        top = 0.0;
    }
    right = std::min(right, dw);
    bottom = std::min(bottom, dh);

    if (!axisFixed(left, right, uStart, w, sw, r.xs, r.nx, r.u, r.du)
        || !axisFixed(top, bottom, vStart, h, sh, r.ys, r.ny, r.v, r.dv))
        return false;
    // Right edges were clipped to the destination, so ceil(right) <= its width.
    int shift = 16 - fractionBits;
    r.u >>= shift;
    r.v >>= shift;
    r.du >>= shift;
    r.dv >>= shift;
    return fitsInt32(r.u + int64_t(r.nx - 1) * r.du) && fitsInt32(r.v + int64_t(r.ny - 1) * r.dv);
}

struct ZoomRun {
    ZoomRect rect;
    uint32_t* dst = nullptr;
    int64_t dstStride = 0;
    Readable src;
    Readable map;
    int64_t stride = 0;
    uint32_t a = 0;
    const uint32_t* zbuf = nullptr;
    int64_t zStride = 0;
    uint32_t z = 0;
};

template <class Op, class Fetch, bool ZTest, bool Guarded>
void zoomRows(const ZoomRun& k)
{
    const ZoomRect& r = k.rect;
    // Steps wrap as unsigned words; the geometry made sure every sampled
    // position fits 32 bits, so the wrap never shows.
    uint32_t v = static_cast<uint32_t>(r.v);
    for (int row = 0; row < r.ny; ++row, v += static_cast<uint32_t>(r.dv)) {
        int64_t y = r.ys + row;
        uint32_t* d = k.dst + y * k.dstStride + r.xs;
        const uint32_t* zrow = nullptr;
        if constexpr (ZTest)
            zrow = k.zbuf + y * k.zStride + r.xs;
        uint32_t u = static_cast<uint32_t>(r.u);
        for (int i = 0; i < r.nx; ++i, u += static_cast<uint32_t>(r.du)) {
            if constexpr (ZTest) {
                if (zrow[i] > k.z)
                    continue;
            }
            samplePixel<Op, Fetch, Guarded>(k.src, k.map, k.stride, u, v, k.a, d + i);
        }
    }
}

#if PLAYER_SIMD_SSE2
// The same rows four pixels a step; every read inside, the destination apart
// from source and map.
template <class Op, class Fetch, bool ZTest>
void zoomRowsPacked(const ZoomRun& k)
{
    const ZoomRect& r = k.rect;
    // Bilinear rows, the frame zoom of the 640x480 player among them, mix in
    // 16-bit lanes, eight pixels a step where the processor has 256-bit
    // registers and four otherwise.
    constexpr bool rowForm = Fetch::bilinear && !ZTest;
#if PLAYER_RESAMPLE_AVX2
    const bool wide = rowForm && Simd::wideRegisters();
#endif
    uint32_t v = static_cast<uint32_t>(r.v);
    for (int row = 0; row < r.ny; ++row, v += static_cast<uint32_t>(r.dv)) {
        int64_t y = r.ys + row;
        const uint32_t* zrow = nullptr;
        if constexpr (ZTest)
            zrow = k.zbuf + y * k.zStride + r.xs;
        uint32_t* d = k.dst + y * k.dstStride + r.xs;
        uint32_t u = static_cast<uint32_t>(r.u);
        int done = 0;
        if constexpr (rowForm) {
#if PLAYER_RESAMPLE_AVX2
            if (wide) {
                done = Wide::bilinearZoomRow<Op>(k.src, k.map, k.stride, u, v, static_cast<uint32_t>(r.du), k.a, d,
                                                  r.nx);
                u += static_cast<uint32_t>(done) * static_cast<uint32_t>(r.du);
            }
#endif
            const int four = Rows::bilinearZoomRow<Op>(k.src, k.map, k.stride, u, v, static_cast<uint32_t>(r.du),
                                                       k.a, d + done, r.nx - done);
            u += static_cast<uint32_t>(four) * static_cast<uint32_t>(r.du);
            done += four;
        }
        packedRow<Op, Fetch, false, ZTest>(k.src, k.map, k.stride, u, v, static_cast<uint32_t>(r.du), 0, k.a,
                                           d + done, r.nx - done, zrow ? zrow + done : nullptr, k.z);
    }
}
#endif

// Whether every word the loop will read lies in the readable range of the
// source (and map). Positions are linear in the pixel index, so the corners
// of the rectangle bound them.
template <class Fetch, bool UsesMap>
bool readsInside(const ZoomRun& k)
{
    const ZoomRect& r = k.rect;
    constexpr int fb = Fetch::fractionBits;
    int64_t c0 = int64_t(r.u) >> fb;
    int64_t c1 = (r.u + int64_t(r.nx - 1) * r.du) >> fb;
    int64_t r0 = int64_t(r.v) >> fb;
    int64_t r1 = (r.v + int64_t(r.ny - 1) * r.dv) >> fb;
    int64_t first = std::min(r0, r1) * k.stride + std::min(c0, c1);
    int64_t last = std::max(r0, r1) * k.stride + std::max(c0, c1);
    if (!k.src.covers(first, last + Fetch::reach(k.stride)))
        return false;
    return !UsesMap || k.map.covers(first, last);
}

// Fast takes the packed rows where it can; the reference is the one-pixel
// loop throughout.
template <class Op, class Fetch, bool ZTest, bool Fast>
void zoomLoopRun(const CImage32& source, CImage32* destination, const ZoomArgs& args)
{
    constexpr bool usesMap = Op::weight == Weight::Map;
    if (!destination)
        return;
    ZoomRun k;
    if (!zoomGeometry(source, *destination, args, Fetch::fractionBits, k.rect))
        return;
    k.dst = destination->getPixels();
    k.dstStride = destination->getWidth();
    k.src = readableOf(&source);
    k.stride = source.getWidth();
    if constexpr (usesMap) {
        k.map = readableOf(args.alphaMap);
        if (!k.map.pixels)
            return;
    }
    if constexpr (Op::weight == Weight::Opacity)
        k.a = PixelMath::opacityWeight(args.alpha);
    if constexpr (ZTest) {
        // The depth buffer must cover the destination row for row.
        const ZBufferView* zb = args.zbuffer;
        if (!zb || !zb->entries || zb->width != destination->getWidth() || zb->height < destination->getHeight())
            return;
        k.zbuf = zb->entries;
        k.zStride = zb->width;
        k.z = args.z;
    }
    // Owned pictures are read at most one row into their guard rows. Only a
    // wrapped picture, a map smaller than the source or an extreme geometry
    // takes the slower loop that reads 0 outside the allocation.
    if (!readsInside<Fetch, usesMap>(k)) {
        zoomRows<Op, Fetch, ZTest, true>(k);
        return;
    }
#if PLAYER_SIMD_SSE2
    if constexpr (Fast) {
        // A picture drawn onto itself reads pixels the same row has just
        // written; only the one-pixel loop reproduces that.
        int64_t words = k.dstStride * destination->getHeight();
        if (!overlaps(k.src, k.dst, words) && !overlaps(k.map, k.dst, words)) {
            zoomRowsPacked<Op, Fetch, ZTest>(k);
            return;
        }
    }
#endif
    zoomRows<Op, Fetch, ZTest, false>(k);
}

template <class Op, class Fetch, bool ZTest>
constexpr ZoomLoop entry(const char* name)
{
    ZoomExtra extra = ZTest                         ? ZoomExtra::ZTest
                      : Op::weight == Weight::Map     ? ZoomExtra::AlphaMap
                      : Op::weight == Weight::Opacity ? ZoomExtra::Alpha
                                                      : ZoomExtra::None;
    return ZoomLoop{name, &zoomLoopRun<Op, Fetch, ZTest, true>, &zoomLoopRun<Op, Fetch, ZTest, false>,
                    Fetch::bilinear, extra};
}

// In the order of ZoomLoopId.
constexpr ZoomLoop kZoomLoops[] = {
    entry<Copy, Nearest, false>("blitZoomCopy"),
    entry<Copy, Bilinear, false>("blitZoomCopyBilinear"),
    entry<Average, Nearest, false>("blitZoomAverage"),
    entry<Average, Bilinear, false>("blitZoomAverageBilinear"),
    entry<Blend, Nearest, false>("blitZoomBlend"),
    entry<Blend, Bilinear, false>("blitZoomBlendBilinear"),
    entry<BlendMap, Nearest, false>("blitZoomBlendAlphaMap"),
    entry<Add, Nearest, false>("blitZoomAdd"),
    entry<Add, Bilinear, false>("blitZoomAddBilinear"),
    entry<AddOpacity, Nearest, false>("blitZoomAddAlpha"),
    entry<AddOpacity, Bilinear, false>("blitZoomAddBilinearAlpha"),
    entry<AddMap, Nearest, false>("blitZoomAddAlphaMap"),
    entry<Sub, Nearest, false>("blitZoomSub"),
    entry<Sub, Bilinear, false>("blitZoomSubBilinear"),
    entry<SubOpacity, Nearest, false>("blitZoomSubAlpha"),
    entry<SubOpacity, Bilinear, false>("blitZoomSubBilinearAlpha"),
    entry<SubMap, Nearest, false>("blitZoomSubAlphaMap"),
    entry<Add, Nearest, true>("blitZoomAddZTest"),
    entry<Add, Bilinear, true>("blitZoomAddBilinearZTest"),
    entry<Sub, Nearest, true>("blitZoomSubZTest"),
    entry<Sub, Bilinear, true>("blitZoomSubBilinearZTest"),
};
static_assert(std::size(kZoomLoops) == static_cast<size_t>(ZoomLoopId::Count));

}  // namespace

std::span<const ZoomLoop> zoomLoops() { return kZoomLoops; }

const ZoomLoop& zoomLoop(ZoomLoopId id) { return kZoomLoops[static_cast<size_t>(id)]; }

const ZoomLoop* findZoomLoop(std::string_view name)
{
    for (const ZoomLoop& loop : kZoomLoops)
        if (name == loop.name)
            return &loop;
    return nullptr;
}

void CImage32::blitZoom(CImage32* destination, float x, float y, float sx, float sy, int mode,
                        const CImage32* alphaMap, float alpha, int bilinear) const
{
    // A NaN opacity draws nothing, like one at or below 0.
    if (!destination || (!alphaMap && !(alpha > 0.0f)) || sx == 0.0f || sy == 0.0f)
        return;
    bool bi = bilinear != 0;
    ZoomLoopId id;
    if (mode == 0) {
        if (alphaMap)
            id = ZoomLoopId::BlendAlphaMap;
        else if (alpha == 0.5f)
            id = bi ? ZoomLoopId::AverageBilinear : ZoomLoopId::Average;
        else if (alpha == 1.0f)
            id = bi ? ZoomLoopId::CopyBilinear : ZoomLoopId::Copy;
        else
            id = bi ? ZoomLoopId::BlendBilinear : ZoomLoopId::Blend;
    } else if (mode == 3) {
        if (alphaMap)
            id = ZoomLoopId::SubAlphaMap;
        else if (alpha == 1.0f)
            id = bi ? ZoomLoopId::SubBilinear : ZoomLoopId::Sub;
        else
            id = bi ? ZoomLoopId::SubBilinearAlpha : ZoomLoopId::SubAlpha;
    } else {
        if (alphaMap)
            id = ZoomLoopId::AddAlphaMap;
        else if (alpha == 1.0f)
            id = bi ? ZoomLoopId::AddBilinear : ZoomLoopId::Add;
        else
            id = bi ? ZoomLoopId::AddBilinearAlpha : ZoomLoopId::AddAlpha;
    }
    ZoomArgs args;
    args.x = x;
    args.y = y;
    args.sx = sx;
    args.sy = sy;
    args.alpha = alpha;
    args.alphaMap = alphaMap;
    zoomLoop(id).run(*this, destination, args);
}

void CImage32::blitZoomPivot(CImage32* destination, float px, float py, float x, float y, float sx, float sy,
                             int mode, const CImage32* alphaMap, float alpha, int bilinear) const
{
    double cx = x - static_cast<double>(m_width) * px * sx;
    double cy = y - static_cast<double>(m_height) * py * sy;
    if (!std::isfinite(cx) || !std::isfinite(cy) || std::fabs(cx) > 3.0e38 || std::fabs(cy) > 3.0e38)
        return;
    blitZoom(destination, static_cast<float>(cx), static_cast<float>(cy), sx, sy, mode, alphaMap, alpha, bilinear);
}
