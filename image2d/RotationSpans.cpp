// The span routines of the rotation blitter: one row of the turned picture,
// stepped in fixed point with one addition per coordinate and pixel.
#include "image2d/RotationSpans.h"

#include "image2d/ResampleSimd.h"

#include <iterator>

using namespace Resample;

namespace {

template <class Op, class Fetch, bool Guarded>
void spanRun(RotationSpanContext& c, uint32_t* dst, int count)
{
    // Bilinear sampling steps in 20.12, nearest in 16.16.
    constexpr int shift = 16 - Fetch::fractionBits;
    // Steps wrap as unsigned words; the scan converter made sure every
    // sampled position fits 32 bits, so the wrap never shows.
    uint32_t u = static_cast<uint32_t>(c.u >> shift);
    uint32_t v = static_cast<uint32_t>(c.v >> shift);
    uint32_t du = static_cast<uint32_t>(c.du >> shift);
    uint32_t dv = static_cast<uint32_t>(c.dv >> shift);
    for (int i = 0; i < count; ++i, u += du, v += dv)
        samplePixel<Op, Fetch, Guarded>(c.src, c.map, c.stride, u, v, c.alpha, dst + i);
}

// The unguarded span four pixels a step where SSE2 is there.
template <class Op, class Fetch>
void spanRunFast(RotationSpanContext& c, uint32_t* dst, int count)
{
#if PLAYER_SIMD_SSE2
    // A span over its own source reads pixels it has just written; only the
    // one-pixel loop reproduces that.
    if (!overlaps(c.src, dst, count) && (Op::weight != Weight::Map || !overlaps(c.map, dst, count))) {
        constexpr int shift = 16 - Fetch::fractionBits;
        packedRow<Op, Fetch, true, false>(c.src, c.map, c.stride, static_cast<uint32_t>(c.u >> shift),
                                          static_cast<uint32_t>(c.v >> shift), static_cast<uint32_t>(c.du >> shift),
                                          static_cast<uint32_t>(c.dv >> shift), c.alpha, dst, count);
        return;
    }
#endif
    spanRun<Op, Fetch, false>(c, dst, count);
}

template <class Op, class Fetch>
constexpr RotationSpan entry(const char* name)
{
    return RotationSpan{name, &spanRunFast<Op, Fetch>, &spanRun<Op, Fetch, true>, &spanRun<Op, Fetch, false>,
                        Fetch::bilinear, Op::weight};
}

// In the order of RotationSpanId.
constexpr RotationSpan kRotationSpans[] = {
    entry<Copy, Nearest>("spanCopy"),
    entry<Copy, Bilinear>("spanCopyBilinear"),
    entry<Average, Nearest>("spanAverage"),
    entry<Average, Bilinear>("spanAverageBilinear"),
    entry<Blend, Nearest>("spanBlend"),
    entry<Blend, Bilinear>("spanBlendBilinear"),
    entry<Add, Nearest>("spanAdd"),
    entry<Add, Bilinear>("spanAddBilinear"),
    entry<AddOpacity, Nearest>("spanAddAlpha"),
    entry<AddOpacity, Bilinear>("spanAddBilinearAlpha"),
    entry<Sub, Nearest>("spanSub"),
    entry<Sub, Bilinear>("spanSubBilinear"),
    entry<SubOpacity, Nearest>("spanSubAlpha"),
    entry<SubOpacity, Bilinear>("spanSubBilinearAlpha"),
    entry<AddMap, Nearest>("spanAddAlphaMap"),
    entry<AddMap, Bilinear>("spanAddAlphaMapBilinear"),
    entry<SubMap, Nearest>("spanSubAlphaMap"),
    entry<SubMap, Bilinear>("spanSubAlphaMapBilinear"),
    entry<BlendMap, Nearest>("spanBlendAlphaMap"),
    entry<BlendMap, Bilinear>("spanBlendAlphaMapBilinear"),
};
static_assert(std::size(kRotationSpans) == static_cast<size_t>(RotationSpanId::Count));

}  // namespace

std::span<const RotationSpan> rotationSpans() { return kRotationSpans; }

const RotationSpan& rotationSpan(RotationSpanId id) { return kRotationSpans[static_cast<size_t>(id)]; }

const RotationSpan* findRotationSpan(std::string_view name)
{
    for (const RotationSpan& span : kRotationSpans)
        if (name == span.name)
            return &span;
    return nullptr;
}
