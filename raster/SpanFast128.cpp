// The 128-bit packed span forms, which every x86-64 processor runs, and the
// lists by which the span table reaches both packed widths.
#include "raster/SpanFast.h"

#if defined(__SSE2__)
#include "raster/SpanSimd.h"
#endif

#include <cstddef>

// Defined in SpanFast256.cpp, which is built for AVX2: a plain pointer and
// count, so that no library template is instantiated there.
const SpanFastForms* spanFast256Rows(size_t* count);

namespace {

#if defined(__SSE2__)
constexpr auto kFast128 = SpanSimd::fastRows<SpanSimd::Lanes128>(std::make_index_sequence<SpanRows::COUNT>());
#endif

}  // namespace

std::span<const SpanFastForms> spanFast128()
{
#if defined(__SSE2__)
    return std::span<const SpanFastForms>(kFast128.rows, SpanRows::COUNT);
#else
    return {};
#endif
}

std::span<const SpanFastForms> spanFast256()
{
    size_t count = 0;
    const SpanFastForms* rows = spanFast256Rows(&count);
    return rows != nullptr ? std::span<const SpanFastForms>(rows, count) : std::span<const SpanFastForms>();
}
