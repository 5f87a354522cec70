// The table of span routines. Each row is written once here, with the names
// the fillers select by; the templates of SpanLoops.h make the routine and its
// depth-tested twin from the row's columns.
#include "raster/SpanTable.h"

#include "raster/SpanLoops.h"

#include <array>

namespace {

using enum SpanFamily;
using enum SpanCombine;
using enum SpanOperation;
using enum SpanFetch;
using enum SpanDepth;

template <SpanFamily F, SpanCombine C, SpanOperation O, SpanFetch Fe, SpanDepth D>
constexpr SpanEntry row(const char* name, const char* nameZ)
{
    return {name, nameZ, F, C, O, Fe, D, &SpanLoops::span<F, C, O, Fe, D, false>, &SpanLoops::span<F, C, O, Fe, D, true>};
}

// The Alpha operations of the Shade family weight by the intensity; the
// ShadeAlpha family's whole purpose is to weight by the alpha, so its rows
// use the same operations and the family says where the weight comes from.
constexpr auto kSpans = std::to_array<SpanEntry>({
    row<Flat, None, Copy, NoTexture, Writes>("spanFlatCopy", "spanFlatCopyZ"),
    row<Flat, None, Half, NoTexture, Tests>("spanFlatHalf", "spanFlatHalfZ"),
    row<Flat, None, Blend, NoTexture, Tests>("spanFlatBlend", "spanFlatBlendZ"),
    row<Flat, None, Add, NoTexture, Tests>("spanFlatAdd", "spanFlatAddZ"),
    row<Flat, None, Sub, NoTexture, Tests>("spanFlatSub", "spanFlatSubZ"),

    row<Shade, None, Copy, NoTexture, Writes>("spanShadeCopy", "spanShadeCopyZ"),
    row<Shade, None, Half, NoTexture, Tests>("spanShadeHalf", "spanShadeHalfZ"),
    row<Shade, None, Blend, NoTexture, Tests>("spanShadeBlend", "spanShadeBlendZ"),
    row<Shade, None, Add, NoTexture, Tests>("spanShadeAdd", "spanShadeAddZ"),
    row<Shade, None, Sub, NoTexture, Tests>("spanShadeSub", "spanShadeSubZ"),
    row<Shade, None, BlendAlpha, NoTexture, Tests>("spanShadeBlendAlpha", "spanShadeBlendAlphaZ"),
    row<Shade, None, AddAlpha, NoTexture, Tests>("spanShadeAddAlpha", "spanShadeAddAlphaZ"),
    row<Shade, None, SubAlpha, NoTexture, Tests>("spanShadeSubAlpha", "spanShadeSubAlphaZ"),

    row<ShadeAlpha, None, BlendAlpha, NoTexture, Tests>("spanShadeAlphaBlend", "spanShadeAlphaBlendZ"),
    row<ShadeAlpha, None, AddAlpha, NoTexture, Tests>("spanShadeAlphaAdd", "spanShadeAlphaAddZ"),
    row<ShadeAlpha, None, SubAlpha, NoTexture, Tests>("spanShadeAlphaSub", "spanShadeAlphaSubZ"),
});

}  // namespace

std::span<const SpanEntry> spanTable()
{
    return kSpans;
}

const SpanEntry* findSpanEntry(std::string_view name)
{
    for (const SpanEntry& entry : kSpans) {
        if (name == entry.name || name == entry.nameZ)
            return &entry;
    }
    return nullptr;
}

SpanFn findSpan(std::string_view name)
{
    const SpanEntry* entry = findSpanEntry(name);
    if (!entry)
        return nullptr;
    return name == entry->name ? entry->span : entry->spanZ;
}
