// The 128-bit packed span forms, which every x86-64 processor runs; the
// perspective rows of both packed widths, whose driver divides per block and
// runs a packed loop in between; and the lists by which the span table
// reaches both widths.
#include "raster/SpanFast.h"

#if defined(__SSE2__)
#include "raster/SpanLoops.h"
#include "raster/SpanSimd.h"
#endif

#include <cstddef>

// Defined in SpanFast256.cpp, which is built for AVX2: plain pointers and
// counts, so that no library template is instantiated there.
const SpanFastForms* spanFast256Rows(size_t* count);
const SpanBlockForms* spanBlocks256Rows(size_t* count);

namespace {

#if defined(__SSE2__)

// The perspective driver of the portable routines, drawing each block and
// the remainder with the packed loop of the chosen width.
template <size_t K, bool Z, bool Wide>
void perspective(const SpanContext& ctx, const SpanArgs& args)
{
    constexpr SpanRow R = SpanRows::ROWS[K];
    SpanBlockFn block = nullptr;
    if constexpr (Wide) {
        size_t count = 0;
        const SpanBlockForms& forms = spanBlocks256Rows(&count)[K];
        block = Z ? forms.blockZ : forms.block;
    } else {
        block = &SpanSimd::drawRun<SpanSimd::Lanes128, R.family, R.combine, R.operation, R.fetch, R.depth, Z>;
    }
    SpanLoops::perspectiveRun<R.family, R.combine, R.operation, R.fetch, R.depth, Z>(
        args, [&](SpanLoops::Run& r, int n) {
            SpanPackedRun p{r.dst, r.zbuf, r.z, r.dz, r.u, r.v, r.du, r.dv};
            block(ctx, args, p, n);
            r.dst = p.dst;
            r.zbuf = p.zbuf;
            r.z = p.z;
            r.u = p.u;
            r.v = p.v;
        });
}

template <size_t K, bool Wide>
constexpr SpanFastForms row()
{
    if constexpr (SpanSimd::hasBlockForm(SpanRows::ROWS[K]))
        return {&perspective<K, false, Wide>, &perspective<K, true, Wide>};
    else if constexpr (Wide)
        return {nullptr, nullptr};
    else
        return SpanSimd::fastRow<SpanSimd::Lanes128, K>();
}

template <bool Wide, size_t... K>
constexpr SpanSimd::FastRows rows(std::index_sequence<K...>)
{
    return {{row<K, Wide>()...}};
}

constexpr auto kFast128 = rows<false>(std::make_index_sequence<SpanRows::COUNT>());
// The perspective rows of the 256-bit width; the others come from SpanFast256.cpp.
constexpr auto kPerspective256 = rows<true>(std::make_index_sequence<SpanRows::COUNT>());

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
#if defined(__SSE2__)
    size_t count = 0;
    const SpanFastForms* whole = spanFast256Rows(&count);
    if (whole == nullptr || count != SpanRows::COUNT)
        return {};
    static const SpanSimd::FastRows merged = [whole] {
        SpanSimd::FastRows m{};
        for (size_t k = 0; k < SpanRows::COUNT; ++k)
            m.rows[k] = whole[k].span != nullptr ? whole[k] : kPerspective256.rows[k];
        return m;
    }();
    return std::span<const SpanFastForms>(merged.rows, SpanRows::COUNT);
#else
    return {};
#endif
}
