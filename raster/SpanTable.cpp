// The table of span routines. Each row of SpanRows.h gives the names the
// fillers select by; the templates of SpanLoops.h make the portable routine
// and its depth-tested twin from the row's columns. The portable routines are
// every fast form's reference.
#include "raster/SpanTable.h"

#include "raster/SpanFast.h"
#include "raster/SpanLoops.h"
#include "raster/SpanRows.h"

#include "image2d/SimdLevel.h"

#include <array>
#include <functional>
#include <utility>

namespace {

template <size_t K>
constexpr SpanEntry row()
{
    constexpr SpanRow R = SpanRows::ROWS[K];
    return {R.name,
            R.nameZ,
            R.family,
            R.combine,
            R.operation,
            R.fetch,
            R.depth,
            &SpanLoops::span<R.family, R.combine, R.operation, R.fetch, R.depth, false>,
            &SpanLoops::span<R.family, R.combine, R.operation, R.fetch, R.depth, true>,
            &SpanLoops::spanRuns<R.family, R.combine, R.operation, R.fetch, R.depth, false>,
            &SpanLoops::spanRuns<R.family, R.combine, R.operation, R.fetch, R.depth, true>};
}

template <size_t... K>
constexpr std::array<SpanEntry, sizeof...(K)> rows(std::index_sequence<K...>)
{
    return {row<K>()...};
}

constexpr auto kSpans = rows(std::make_index_sequence<SpanRows::COUNT>());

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
    return chosenSpan(*entry, name != entry->name);
}

namespace {

// The fast forms of a row, widest first, or none for an entry not of the table.
template <class Pick>
auto chosenForm(const SpanEntry& entry, Pick pick, decltype(pick(SpanFastForms{})) portable)
{
    std::less<const SpanEntry*> before;
    if (before(&entry, kSpans.data()) || !before(&entry, kSpans.data() + kSpans.size()))
        return portable;
    const size_t index = static_cast<size_t>(&entry - kSpans.data());
    const std::span<const SpanFastForms> none;
    for (std::span<const SpanFastForms> forms : {Simd::wideRegisters() ? spanFast256() : none, spanFast128()}) {
        if (index < forms.size()) {
            auto fast = pick(forms[index]);
            if (fast != nullptr)
                return fast;
        }
    }
    return portable;
}

}  // namespace

SpanFn chosenSpan(const SpanEntry& entry, bool depthTested)
{
    return chosenForm(
        entry, [depthTested](const SpanFastForms& f) { return depthTested ? f.spanZ : f.span; },
        depthTested ? entry.spanZ : entry.span);
}

SpanRunsFn chosenRuns(const SpanEntry& entry, bool depthTested)
{
    return chosenForm(
        entry, [depthTested](const SpanFastForms& f) { return depthTested ? f.runsZ : f.runs; },
        depthTested ? entry.runsZ : entry.runs);
}
