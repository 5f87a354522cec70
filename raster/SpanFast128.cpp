// The 128-bit packed span forms, which every x86-64 processor runs; the
// perspective rows of both packed widths, whose driver divides per block and
// runs a packed loop in between; and the lists by which the span table
// reaches both widths.
#include "raster/SpanFast.h"

#include "image2d/SimdLevel.h"

#if defined(__SSE2__)
#include "raster/SpanLoops.h"
#include "raster/SpanSimd.h"
#endif

#include <cstddef>

// Defined in SpanFast256.cpp, which is built for AVX2, and in
// SpanFast256Avx512.cpp, built for AVX-512VL and BW: plain pointers and
// counts, so that no library template is instantiated there.
const SpanFastForms* spanFast256Rows(size_t* count);
const SpanBlockForms* spanBlocks256Rows(size_t* count);
const SpanFastForms* spanFast256Avx512Rows(size_t* count);
const SpanBlockForms* spanBlocks256Avx512Rows(size_t* count);

namespace {

#if defined(__SSE2__)

// The packed loops a form runs: 128-bit, or 256-bit from either build.
enum class Build { Narrow, Avx2, Avx512 };

// The perspective driver of the portable routines, drawing each block and
// the remainder with the packed loop of the chosen width.
template <size_t K, bool Z, Build B>
void perspective(const SpanContext& ctx, const SpanArgs& args)
{
    constexpr SpanRow R = SpanRows::ROWS[K];
    SpanBlockFn block = nullptr;
    if constexpr (B != Build::Narrow) {
        size_t count = 0;
        const SpanBlockForms& forms = (B == Build::Avx512 ? spanBlocks256Avx512Rows : spanBlocks256Rows)(&count)[K];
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

template <size_t K, Build B>
constexpr SpanFastForms row()
{
    if constexpr (SpanSimd::hasBlockForm(SpanRows::ROWS[K]))
        return {&perspective<K, false, B>, &perspective<K, true, B>};
    else if constexpr (B != Build::Narrow)
        return {nullptr, nullptr};
    else
        return SpanSimd::fastRow<SpanSimd::Lanes128, K>();
}

template <Build B, size_t... K>
constexpr SpanSimd::FastRows rows(std::index_sequence<K...>)
{
    return {{row<K, B>()...}};
}

constexpr auto kFast128 = rows<Build::Narrow>(std::make_index_sequence<SpanRows::COUNT>());
// The perspective rows of the 256-bit width; the others come from
// SpanFast256.cpp and SpanFast256Avx512.cpp.
constexpr auto kPerspective256 = rows<Build::Avx2>(std::make_index_sequence<SpanRows::COUNT>());
constexpr auto kPerspective256Avx512 = rows<Build::Avx512>(std::make_index_sequence<SpanRows::COUNT>());

// A 256-bit build's rows with the perspective rows filled in; empty where
// that build was not made.
std::span<const SpanFastForms> merged(const SpanFastForms* (*whole)(size_t*), const SpanSimd::FastRows& perspective,
                                      SpanSimd::FastRows& out)
{
    size_t count = 0;
    const SpanFastForms* built = whole(&count);
    if (built == nullptr || count != SpanRows::COUNT)
        return {};
    for (size_t k = 0; k < SpanRows::COUNT; ++k)
        out.rows[k] = built[k].span != nullptr ? built[k] : perspective.rows[k];
    return std::span<const SpanFastForms>(out.rows, SpanRows::COUNT);
}

// A 256-bit build's rows, merged on first use.
template <Build B>
std::span<const SpanFastForms> wideForms()
{
    static SpanSimd::FastRows rows{};
    static const std::span<const SpanFastForms> forms =
        B == Build::Avx512 ? merged(&spanFast256Avx512Rows, kPerspective256Avx512, rows)
                           : merged(&spanFast256Rows, kPerspective256, rows);
    return forms;
}

#else

enum class Build { Avx2, Avx512 };

template <Build>
std::span<const SpanFastForms> wideForms()
{
    return {};
}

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

std::span<const SpanFastForms> spanFast256Avx2()
{
    return wideForms<Build::Avx2>();
}

std::span<const SpanFastForms> spanFast256Avx512()
{
    return wideForms<Build::Avx512>();
}

std::span<const SpanFastForms> spanFast256()
{
    return Simd::wideAvx512() ? spanFast256Avx512() : spanFast256Avx2();
}
