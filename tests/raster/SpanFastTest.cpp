// The packed span forms against their portable routines: every form this
// processor can run (the 128-bit ones always, the 256-bit ones of the AVX2
// build and of the AVX-512 build where it has them), every run length from 1 to 600, with and without depth test, on
// seeded random runs; the batch forms against the routines run by run; and
// the choice of form follows the switch that keeps to the 128-bit forms.
#include "raster/SpanFast.h"
#include "raster/SpanTable.h"

#include "SpanRandom.h"

#include "core/Random.h"
#include "image2d/SimdLevel.h"
#include "support/RandomPictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace spanrandom;

spanref::Expected expectedOf(const SpanEntry& e)
{
    return {e.name, e.family, e.combine, e.operation, e.fetch, e.depth == SpanDepth::Writes};
}

struct Width {
    const char* label;
    std::span<const SpanFastForms> forms;
};

std::vector<Width> widthsToCheck()
{
    std::vector<Width> widths = {{"128-bit", spanFast128()}};
    if (Simd::processorHasWide())
        widths.push_back({"256-bit AVX2", spanFast256Avx2()});
    if (Simd::processorHasAvx512())
        widths.push_back({"256-bit AVX-512", spanFast256Avx512()});
    return widths;
}

// One row's fast forms and portable routines on the same runs; the pixels and
// depth entries, with a margin each side, must agree byte for byte. adjust,
// where given, changes each run's random arguments first.
template <class Adjust>
void compareRow(const SpanEntry& entry, const SpanFastForms& fast, Adjust&& adjust)
{
    const spanref::Expected e = expectedOf(entry);
    Fixture f;
    constexpr int margin = 9;
    for (int count = 1; count <= 600; ++count) {
        // A new texture now and then: sizes, palettes and opacities vary
        // without filling a texture for every run.
        if (count % 40 == 1)
            f.randomise();
        SpanArgs args = randomArgs(e, count, f);
        adjust(args, f);
        const int width = count + 2 * margin;
        const std::vector<uint32_t> picture = testdata::randomPicture(static_cast<size_t>(width));
        for (bool depthTested : {false, true}) {
            std::vector<uint32_t> pixelsFast = picture;
            std::vector<uint32_t> pixelsRef = picture;
            std::vector<uint32_t> zFast = depthsAround(args, e, margin, static_cast<size_t>(width));
            std::vector<uint32_t> zRef = zFast;
            SpanArgs a = args;
            a.dst = pixelsFast.data() + margin;
            a.zbuf = zFast.data() + margin;
            (depthTested ? fast.spanZ : fast.span)(f.ctx, a);
            a.dst = pixelsRef.data() + margin;
            a.zbuf = zRef.data() + margin;
            (depthTested ? entry.spanZ : entry.span)(f.ctx, a);
            ASSERT_EQ(pixelsFast, pixelsRef) << "count " << count << (depthTested ? " Z" : "");
            ASSERT_EQ(zFast, zRef) << "count " << count << (depthTested ? " Z" : "");
        }
    }
}

TEST(SpanFast, EveryFastFormMatchesItsPortableRoutineOnEveryLength)
{
    Random::seed(28);
    const std::span<const SpanEntry> table = spanTable();
    for (const Width& w : widthsToCheck()) {
        SCOPED_TRACE(w.label);
        ASSERT_EQ(w.forms.size(), table.size());
        for (size_t k = 0; k < table.size(); ++k) {
            if (w.forms[k].span == nullptr)
                continue;
            SCOPED_TRACE(table[k].name);
            compareRow(table[k], w.forms[k], [](SpanArgs&, const Fixture&) {});
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// Textures drawn at about their own size or larger, where the 256-bit forms
// take a step's texels from one window of the row instead of gathering them:
// steps of up to a texel a pixel either way, rows that change slowly or not
// at all, runs that start anywhere (near the image's last texels, where the
// window may not be read, and wrapping at its edges), on every texture size.
TEST(SpanFast, MagnifiedTexturesMatchTheirPortableRoutine)
{
    Random::seed(29);
    const std::span<const SpanEntry> table = spanTable();
    const int32_t acrossSteps[] = {65536, -65536, 65535, -65535, 32768, -20000, 4096, 0};
    const int32_t downSteps[] = {0, 0, 1, -1, 511, -511, 2048, -2048};
    auto magnify = [&](SpanArgs& a, const Fixture& f) {
        a.du = acrossSteps[Random::next() % 8];
        a.dv = downSteps[Random::next() % 8];
        // Half of the runs start on the image's last row or past its end.
        if (Random::next() % 2) {
            a.v = (f.ctx.texHeight - 1) * 65536 + randomIn(0, 65535);
            a.u = (f.ctx.texWidth - randomIn(1, 9)) * 65536 + randomIn(0, 65535);
        }
        // Perspective runs: the same, as texel coordinates over 1/z.
        const float count = static_cast<float>(a.count);
        const float u0 = static_cast<float>(a.u) / 65536.0f;
        const float v0 = static_cast<float>(a.v) / 65536.0f;
        const float u1 = u0 + static_cast<float>(a.du) / 65536.0f * count;
        const float v1 = v0 + static_cast<float>(a.dv) / 65536.0f * count;
        const float qw1 = a.qw * (Random::next() % 2 ? 1.0f : 1.25f);
        a.qu = u0 * a.qw;
        a.qv = v0 * a.qw;
        a.dqw = (qw1 - a.qw) / count;
        a.dqu = (u1 * qw1 - a.qu) / count;
        a.dqv = (v1 * qw1 - a.qv) / count;
    };
    for (const Width& w : widthsToCheck()) {
        SCOPED_TRACE(w.label);
        for (size_t k = 0; k < table.size(); ++k) {
            const SpanEntry& entry = table[k];
            if (w.forms[k].span == nullptr || entry.fetch == SpanFetch::Tiled || entry.fetch == SpanFetch::NoTexture)
                continue;
            SCOPED_TRACE(entry.name);
            compareRow(entry, w.forms[k], magnify);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// A batch of runs on the rows of a small target, one run a row at a random
// place and length, all with the same steps and each with its own values at
// its first pixel: every batch form (the portable one and the packed ones)
// must leave the target and depth exactly as the portable routine run by run.
void compareBatch(const SpanEntry& entry, const std::vector<SpanRunsFn>& forms, bool depthTested)
{
    const spanref::Expected e = expectedOf(entry);
    Fixture f;
    constexpr int width = 96;
    constexpr int rows = 40;
    for (int round = 0; round < 12; ++round) {
        f.randomise();
        SpanArgs common = randomArgs(e, 1 + round * 5, f);
        // The weights of the Alpha operations stay within the palette's
        // range over a whole run of up to 80 pixels: a step of at most one a
        // pixel from a start between 88 and 168.
        const bool weighted = e.operation == SpanOperation::BlendAlpha || e.operation == SpanOperation::AddAlpha
                              || e.operation == SpanOperation::SubAlpha;
        if (weighted) {
            common.di = randomIn(-65536, 65536);
            common.da = randomIn(-65536, 65536);
        }
        std::vector<SpanRunStart> runs;
        std::vector<SpanArgs> starts;  // the same values by name
        std::vector<uint32_t> picture = testdata::randomPicture(size_t(width) * rows);
        std::vector<uint32_t> depth(size_t(width) * rows);
        for (int row = 0; row < rows; ++row) {
            SpanArgs own = randomArgs(e, randomIn(1, 80), f);
            const int column = randomIn(0, width - own.count);
            if (weighted) {
                own.i = randomIn(88 * 65536, 168 * 65536);
                own.a = randomIn(88 * 65536, 168 * 65536);
            }
            // The family's values in its order (-1: none), written out here.
            const int order[7][5] = {
                // u, v, i, a, z
                {-1, -1, -1, -1, 0},  // Flat
                {-1, -1, 0, -1, 1},   // Shade
                {-1, -1, 0, 1, 2},    // ShadeAlpha
                {0, 1, 2, -1, 3},     // TexShade
                {-1, -1, -1, -1, -1}, // TexPersp (never batched)
                {0, 1, -1, -1, 2},    // TexAffine
                {0, 1, -1, -1, 2},    // TexColor
            };
            const int* at = order[static_cast<int>(e.family)];
            const int32_t values[5] = {own.u, own.v, own.i, own.a, static_cast<int32_t>(own.z)};
            SpanRunStart s;
            s.offset = static_cast<uint32_t>(row * width + column);
            s.count = own.count;
            for (int f = 0; f < 5; ++f)
                if (at[f] >= 0)
                    s.start[at[f]] = static_cast<uint32_t>(values[f]);
            // Fields the family has not carry nothing: the routine run by run
            // sees them as the batch forms do, as zero.
            own.u = at[0] >= 0 ? own.u : 0;
            own.v = at[1] >= 0 ? own.v : 0;
            own.i = at[2] >= 0 ? own.i : 0;
            own.a = at[3] >= 0 ? own.a : 0;
            own.z = at[4] >= 0 ? own.z : 0u;
            starts.push_back(own);
            if (row % 7 != 3)
                runs.push_back(s);
            else
                starts.pop_back();
            // Depths near the run's own, worked from its start and the
            // shared step.
            own.dz = common.dz;
            const std::vector<uint32_t> around = depthsAround(own, e, size_t(column), size_t(width));
            std::copy(around.begin(), around.end(), depth.begin() + row * width);
        }

        std::vector<uint32_t> pixelsRef = picture;
        std::vector<uint32_t> zRef = depth;
        for (size_t k = 0; k < runs.size(); ++k) {
            const SpanRunStart& s = runs[k];
            SpanArgs a = common;
            a.dst = pixelsRef.data() + s.offset;
            a.zbuf = zRef.data() + s.offset;
            a.count = s.count;
            a.u = starts[k].u;
            a.v = starts[k].v;
            a.i = starts[k].i;
            a.a = starts[k].a;
            a.z = starts[k].z;
            (depthTested ? entry.spanZ : entry.span)(f.ctx, a);
        }
        for (size_t k = 0; k < forms.size(); ++k) {
            std::vector<uint32_t> pixels = picture;
            std::vector<uint32_t> z = depth;
            SpanArgs a = common;
            a.dst = pixels.data();
            a.zbuf = z.data();
            forms[k](f.ctx, a, runs.data(), static_cast<int>(runs.size()));
            ASSERT_EQ(pixels, pixelsRef) << "form " << k << " round " << round << (depthTested ? " Z" : "");
            ASSERT_EQ(z, zRef) << "form " << k << " round " << round << (depthTested ? " Z" : "");
        }
    }
}

TEST(SpanFast, EveryBatchFormDrawsItsRunsAsTheRoutineDoesOneByOne)
{
    Random::seed(64);
    const std::span<const SpanEntry> table = spanTable();
    const std::vector<Width> widths = widthsToCheck();
    for (size_t k = 0; k < table.size(); ++k) {
        if (table[k].family == SpanFamily::TexPersp)
            continue;
        SCOPED_TRACE(table[k].name);
        for (bool z : {false, true}) {
            std::vector<SpanRunsFn> forms = {z ? table[k].runsZ : table[k].runs};
            for (const Width& w : widths) {
                SpanRunsFn fast = z ? w.forms[k].runsZ : w.forms[k].runs;
                if (fast != nullptr)
                    forms.push_back(fast);
            }
            compareBatch(table[k], forms, z);
            if (::testing::Test::HasFatalFailure())
                return;
        }
    }
}

// The routines of a Gouraud and a bilinear-textured Gouraud scene, and the
// flat ones, have a packed form at both widths; so has every other row that
// draws, every fetch and every depth mode among them.
TEST(SpanFast, TheMostDrawnFamiliesHaveFastForms)
{
    const char* names[] = {"spanShadeCopy", "spanShadeHalf", "spanShadeBlend", "spanShadeAdd", "spanShadeSub",
                           "spanFlatCopy", "spanFlatHalf", "spanFlatBlend", "spanFlatAdd", "spanFlatSub",
                           "spanTexShadeMinusCopyBilinear", "spanTexShadeMinusHalfBilinear",
                           "spanTexShadeMinusBlendBilinear", "spanTexShadeMinusAddBilinear",
                           "spanTexShadeRevMinusAddBilinear", "spanTexShadeMinusSubBilinear",
                           "spanTexShadeMinusCopy", "spanTexAffineCopy", "spanTexColorMaskCopy",
                           "spanTexShadeMinusCopyTiled", "spanShadeAddAlpha", "spanTexShadeAlphaMapBilinear",
                           "spanTexPerspCopyBilinear"};
    const std::span<const SpanEntry> table = spanTable();
    std::vector<Width> widths = {
        {"128-bit", spanFast128()}, {"256-bit AVX2", spanFast256Avx2()}, {"256-bit AVX-512", spanFast256Avx512()}};
#if defined(__x86_64__)
    for (const Width& w : widths) {
        SCOPED_TRACE(w.label);
        ASSERT_EQ(w.forms.size(), table.size());
        for (const char* name : names) {
            const SpanEntry* entry = findSpanEntry(name);
            ASSERT_NE(entry, nullptr) << name;
            const SpanFastForms& forms = w.forms[static_cast<size_t>(entry - table.data())];
            EXPECT_NE(forms.span, nullptr) << name;
            EXPECT_NE(forms.spanZ, nullptr) << name;
        }
    }
#endif
    std::set<SpanFetch> fetches;
    std::set<SpanDepth> depths;
    for (size_t k = 0; k < table.size(); ++k)
        if (k < spanFast128().size() && spanFast128()[k].span != nullptr) {
            fetches.insert(table[k].fetch);
            depths.insert(table[k].depth);
        }
#if defined(__x86_64__)
    EXPECT_EQ(fetches, (std::set<SpanFetch>{SpanFetch::NoTexture, SpanFetch::Nearest, SpanFetch::Bilinear,
                                            SpanFetch::Tiled}));
    for (size_t k = 0; k < table.size(); ++k) {
        const bool drawing = table[k].operation != SpanOperation::Nothing;
        for (const Width& w : widths)
            EXPECT_EQ(w.forms[k].span != nullptr, drawing) << table[k].name << " " << w.label;
    }
    EXPECT_EQ(depths, (std::set<SpanDepth>{SpanDepth::Tests, SpanDepth::Writes}));
#endif
}

// A filler takes the form chosenSpan gives when it binds its material: the
// 128-bit one under the switch, the 256-bit one where the processor has it
// and it is not switched off (of the AVX-512 build where the processor has
// that too and PLAYER_SIMD does not say avx2), the portable routine where a
// row has none.
TEST(SpanFast, ChosenFormFollowsTheSwitch)
{
    const char* level = std::getenv("PLAYER_SIMD");
    const bool keptTo = level && (std::strcmp(level, "sse2") == 0 || std::strcmp(level, "avx2") == 0);
    EXPECT_EQ(Simd::wideAvx512(), Simd::processorHasAvx512() && !keptTo);
    EXPECT_EQ(spanFast256().data(), (Simd::wideAvx512() ? spanFast256Avx512() : spanFast256Avx2()).data());
    const std::span<const SpanEntry> table = spanTable();
    for (bool narrow : {true, false}) {
        Simd::NarrowOnly level(narrow);
        const bool wide = Simd::wideRegisters();
        for (size_t k = 0; k < table.size(); ++k) {
            SCOPED_TRACE(table[k].name);
            for (bool z : {false, true}) {
                SpanFn portable = z ? table[k].spanZ : table[k].span;
                SpanFn f128 = k < spanFast128().size() ? (z ? spanFast128()[k].spanZ : spanFast128()[k].span) : nullptr;
                SpanFn f256 = k < spanFast256().size() ? (z ? spanFast256()[k].spanZ : spanFast256()[k].span) : nullptr;
                SpanFn want = wide && f256 ? f256 : (f128 ? f128 : portable);
                EXPECT_EQ(chosenSpan(table[k], z), want);
                SpanRunsFn runs128 = k < spanFast128().size() ? (z ? spanFast128()[k].runsZ : spanFast128()[k].runs) : nullptr;
                SpanRunsFn runs256 = k < spanFast256().size() ? (z ? spanFast256()[k].runsZ : spanFast256()[k].runs) : nullptr;
                SpanRunsFn wantRuns = wide && runs256 ? runs256 : (runs128 ? runs128 : (z ? table[k].runsZ : table[k].runs));
                EXPECT_EQ(chosenRuns(table[k], z), wantRuns);
            }
        }
        if (narrow) {
            EXPECT_FALSE(wide);
        }
    }
}

}  // namespace
