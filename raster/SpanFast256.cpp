// The 256-bit packed span forms. This file alone is built for AVX2; the span
// table calls into it only where the processor has AVX2.
#include "raster/SpanFast.h"

#include <cstddef>

#if defined(__AVX2__)
#include "raster/SpanSimd.h"

namespace {

constexpr auto kFast256 = SpanSimd::fastRows<SpanSimd::Lanes256>(std::make_index_sequence<SpanRows::COUNT>());
constexpr auto kBlocks256 = SpanSimd::blockRows<SpanSimd::Lanes256>(std::make_index_sequence<SpanRows::COUNT>());

}  // namespace

const SpanFastForms* spanFast256Rows(size_t* count)
{
    *count = SpanRows::COUNT;
    return kFast256.rows;
}

// The packed loops of the perspective rows; their driver lives in
// SpanFast128.cpp, built without AVX2.
const SpanBlockForms* spanBlocks256Rows(size_t* count)
{
    *count = SpanRows::COUNT;
    return kBlocks256.rows;
}
#else
const SpanFastForms* spanFast256Rows(size_t* count)
{
    *count = 0;
    return nullptr;
}

const SpanBlockForms* spanBlocks256Rows(size_t* count)
{
    *count = 0;
    return nullptr;
}
#endif
