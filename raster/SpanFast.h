// The packed fast forms of the span routines, row by row of the span table:
// 128-bit (SSE2, on every x86-64 processor) and 256-bit (AVX2, built once
// more for processors with AVX-512VL and BW). A row without
// a fast form has null pointers; on other processors the lists are empty.
// chosenSpan (SpanTable.h) picks among them and the portable routines.
#pragma once

#include "raster/SpanTypes.h"

#include <cstdint>
#include <span>

struct SpanFastForms {
    SpanFn span;
    SpanFn spanZ;
    // The batch forms; null where the row has none (the perspective rows),
    // and the portable batch is taken instead.
    SpanRunsFn runs = nullptr;
    SpanRunsFn runsZ = nullptr;
};

// Where a packed loop stands in a run: target and depth addresses, depth,
// and the attributes in the form the row's fetch steps them. The perspective
// driver keeps one across its blocks.
struct SpanPackedRun {
    uint32_t* dst;
    uint32_t* zbuf;
    uint32_t z;
    uint32_t dz;
    uint32_t u;
    uint32_t v;
    uint32_t du;
    uint32_t dv;
};

// Draws n pixels from where the run stands and leaves it after them.
using SpanBlockFn = void (*)(const SpanContext& context, const SpanArgs& args, SpanPackedRun& run, int n);

struct SpanBlockForms {
    SpanBlockFn block;
    SpanBlockFn blockZ;
};

// Index k belongs to row k of spanTable().
std::span<const SpanFastForms> spanFast128();
// The 256-bit forms of the build the span table takes: the AVX-512VL and BW
// one where Simd::wideAvx512() says so, the AVX2 one otherwise.
std::span<const SpanFastForms> spanFast256();
// Each build's 256-bit forms, whether or not this processor runs them; empty
// where the build was not made.
std::span<const SpanFastForms> spanFast256Avx2();
std::span<const SpanFastForms> spanFast256Avx512();
