// The span routines of the rotation blitter: one row of the turned picture,
// stepped in fixed point with one addition per coordinate and pixel.
#include "image2d/RotationSpans.h"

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
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        int64_t index;
        uint32_t s = Fetch::template fetch<Guarded>(c.src, c.stride, static_cast<int32_t>(u), static_cast<int32_t>(v),
                                                    index);
        uint32_t w = c.alpha;
        if constexpr (Op::weight == Weight::Map)
            w = readWord<Guarded>(c.map, index);
        dst[i] = Op::apply(dst[i], s, w);
    }
}

template <class Op, class Fetch>
constexpr RotationSpan entry(const char* name)
{
    return RotationSpan{name, &spanRun<Op, Fetch, false>, &spanRun<Op, Fetch, true>, Fetch::bilinear, Op::weight};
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
