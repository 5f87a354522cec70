// The span routines as one table: each row names a routine and its
// depth-tested twin and says what they compute (family, combine, operation,
// texel fetch, whether the twin writes depth). Templates generate both
// routines of every row; the fillers, the tests and the benchmarks reach them
// by name through this table.
#pragma once

#include "raster/SpanTypes.h"

#include <span>
#include <string_view>

enum class SpanFamily { Flat, Shade, ShadeAlpha, TexShade, TexPersp, TexAffine, TexColor };

// How a texel meets the family's colour (palette entry or flat colour) before
// the operation. None: the family has one colour source only.
enum class SpanCombine { None, Minus, Plus, RevMinus, Mask, AlphaMap, AlphaMapReversed };

// How the source colour meets the target pixel. BlendAlpha, AddAlpha and
// SubAlpha weight by an interpolated value instead of the opacity; Normal is
// the alpha map's own weighting; Nothing draws nothing.
enum class SpanOperation {
    Copy,
    Half,
    Blend,
    Add,
    Sub,
    AddOpacity,
    SubOpacity,
    BlendAlpha,
    AddAlpha,
    SubAlpha,
    Normal,
    Nothing
};

enum class SpanFetch { NoTexture, Nearest, Bilinear, Tiled };

// Where a batch run's start values (SpanRunStart) keep u, v, i, a and z for
// each family; -1 where the family has none. The fillers interpolate their
// attributes in this order and z after them.
struct SpanStartOrder {
    int u;
    int v;
    int i;
    int a;
    int z;
};

constexpr SpanStartOrder startOrder(SpanFamily family)
{
    switch (family) {
    case SpanFamily::Flat:
        return {-1, -1, -1, -1, 0};
    case SpanFamily::Shade:
        return {-1, -1, 0, -1, 1};
    case SpanFamily::ShadeAlpha:
        return {-1, -1, 0, 1, 2};
    case SpanFamily::TexShade:
        return {0, 1, 2, -1, 3};
    case SpanFamily::TexAffine:
    case SpanFamily::TexColor:
        return {0, 1, -1, -1, 2};
    case SpanFamily::TexPersp:
        break;
    }
    return {-1, -1, -1, -1, -1};
}

// A start value of a batch run, or 0 where the family has none.
constexpr uint32_t startValue(const uint32_t* start, int index)
{
    return index >= 0 ? start[index] : 0u;
}

// What the depth-tested twin does besides testing.
enum class SpanDepth { Tests, Writes };

struct SpanEntry {
    const char* name;   // the routine without depth test
    const char* nameZ;  // its depth-tested twin: name + "Z"
    SpanFamily family;
    SpanCombine combine;
    SpanOperation operation;
    SpanFetch fetch;
    SpanDepth depth;
    // The portable routines: every fast form's reference.
    SpanFn span;
    SpanFn spanZ;
    // The same routines over a batch of runs.
    SpanRunsFn runs;
    SpanRunsFn runsZ;
};

std::span<const SpanEntry> spanTable();

// The row holding a routine of that name (with or without the Z), or nullptr.
const SpanEntry* findSpanEntry(std::string_view name);
// The routine of exactly that name ("spanFlatCopy", "spanFlatCopyZ"), in the
// form chosenSpan gives, or nullptr.
SpanFn findSpan(std::string_view name);
// The form of a row's routine (or of its twin) that this processor runs: the
// 256-bit packed form where the processor has one and the 128-bit forms are
// not forced, else the 128-bit packed form, else the portable routine. Each
// fast form computes exactly what the portable one does. Chosen when a
// filler binds its material, never per pixel.
SpanFn chosenSpan(const SpanEntry& entry, bool depthTested);
// The batch form of the same routine, chosen the same way.
SpanRunsFn chosenRuns(const SpanEntry& entry, bool depthTested);
