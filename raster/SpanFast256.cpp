// The 256-bit packed span forms. This file alone is built for AVX2; the span
// table calls into it only where the processor has AVX2.
// SpanFast256Avx512.cpp builds it once more for processors with AVX-512VL and
// AVX-512BW, under the names it sets first.
#include "raster/SpanFast.h"

#include <cstddef>

#if !defined(SPAN_WIDE_ROWS)
#define SPAN_WIDE_ROWS spanFast256Rows
#define SPAN_WIDE_BLOCKS spanBlocks256Rows
#if defined(__AVX2__)
#define SPAN_WIDE_BUILT 1
#else
#define SPAN_WIDE_BUILT 0
#endif
#endif

#if SPAN_WIDE_BUILT
#include "raster/SpanSimd.h"

namespace {

constexpr auto kFast256 = SpanSimd::fastRows<SpanSimd::Lanes256>(std::make_index_sequence<SpanRows::COUNT>());
constexpr auto kBlocks256 = SpanSimd::blockRows<SpanSimd::Lanes256>(std::make_index_sequence<SpanRows::COUNT>());

}  // namespace

const SpanFastForms* SPAN_WIDE_ROWS(size_t* count)
{
    *count = SpanRows::COUNT;
    return kFast256.rows;
}

// The packed loops of the perspective rows; their driver lives in
// SpanFast128.cpp, built without AVX2.
const SpanBlockForms* SPAN_WIDE_BLOCKS(size_t* count)
{
    *count = SpanRows::COUNT;
    return kBlocks256.rows;
}
#else
const SpanFastForms* SPAN_WIDE_ROWS(size_t* count)
{
    *count = 0;
    return nullptr;
}

const SpanBlockForms* SPAN_WIDE_BLOCKS(size_t* count)
{
    *count = 0;
    return nullptr;
}
#endif
