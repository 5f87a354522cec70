// The packed fast forms of the span routines, row by row of the span table:
// 128-bit (SSE2, on every x86-64 processor) and 256-bit (AVX2). A row without
// a fast form has null pointers; on other processors the lists are empty.
// chosenSpan (SpanTable.h) picks among them and the portable routines.
#pragma once

#include "raster/SpanTypes.h"

#include <span>

struct SpanFastForms {
    SpanFn span;
    SpanFn spanZ;
};

// Index k belongs to row k of spanTable().
std::span<const SpanFastForms> spanFast128();
std::span<const SpanFastForms> spanFast256();
