// Speed of the rasteriser's span routines: every routine of the span table and
// its depth-tested twin drawing whole 512-pixel rows of a 512x256 frame, with
// a 256x256 texture and its tiled copy, reported as pixels per second and time
// per pixel. Each runs in its portable form and in each packed form this
// processor has ("/portable", "/128", "/256").
#include "core/Random.h"
#include "image2d/CImage32.h"
#include "image2d/SimdLevel.h"
#include "raster/SpanFast.h"
#include "raster/SpanTable.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;

uint32_t randomPixel()
{
    uint32_t p = 0;
    for (int i = 0; i < 4; ++i)
        p |= static_cast<uint32_t>(Random::next() & 0xFF) << (8 * i);
    return p;
}

struct Scene {
    CImage32Buffered frame{kWidth, kHeight};
    CImage32Buffered texture{256, 256};
    std::vector<uint32_t> tiled = std::vector<uint32_t>(65536);
    std::vector<uint32_t> palette = std::vector<uint32_t>(256);
    std::vector<uint32_t> depth = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0x40000000u);
    SpanContext ctx;

    Scene()
    {
        Random::seed(12);
        for (size_t i = 0; i < frame.pixelCount(); ++i)
            frame.getPixels()[i] = randomPixel();
        for (size_t i = 0; i < texture.pixelCount(); ++i)
            texture.getPixels()[i] = randomPixel();
        for (uint32_t& t : tiled)
            t = randomPixel();
        for (uint32_t& c : palette)
            c = randomPixel();
        ctx = {100, tiled.data(), 256, 256, 8, 8, 255, 255};
    }
};

Scene& scene()
{
    static Scene s;
    return s;
}

// Rows of a slanted textured, shaded polygon: coordinates, intensity and
// depth all change along the row; the depth test fails on the left half.
void runSpan(benchmark::State& state, SpanFn fn)
{
    Scene& s = scene();
    std::fill(s.depth.begin(), s.depth.end(), 0x40000000u);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            SpanArgs a;
            a.dst = s.frame.getPixels() + y * kWidth;
            a.zbuf = s.depth.data() + y * kWidth;
            a.count = kWidth;
            a.texels = s.texture.getPixels();
            a.palette = s.palette.data();
            a.colour = 0x00406080u;
            a.u = y << 16;
            a.v = y << 15;
            a.du = 0x8123;
            a.dv = 0x2345;
            a.i = 10 << 16;
            a.di = 0x7000;
            a.a = 20 << 16;
            a.da = 0x6000;
            a.z = 0x38000000u;  // passes from the middle of the row on
            a.dz = 0x80000;
            a.qw = 0.2f;  // 1/z reaches the stored 0.25 in the middle of the row
            a.qu = 20.0f;
            a.qv = 7.0f;
            a.dqw = 0.05f / 256.0f;
            a.dqu = 0.2f;
            a.dqv = 0.05f;
            fn(s.ctx, a);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
    // Seconds per pixel, printed with its prefix (ps, ns).
    state.counters["per_pixel"] = benchmark::Counter(
        double(kWidth) * kHeight, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void add(const std::string& name, SpanFn fn)
{
    if (fn != nullptr)
        benchmark::RegisterBenchmark(name.c_str(), runSpan, fn)->Unit(benchmark::kMicrosecond);
}

const bool kRegistered = [] {
    const std::span<const SpanEntry> table = spanTable();
    const std::span<const SpanFastForms> narrow = spanFast128();
    // The 256-bit build the span table takes on this processor (with
    // PLAYER_SIMD=avx2, the AVX2 build on a processor with AVX-512 too).
    const std::span<const SpanFastForms> wide =
        Simd::processorHasWide() ? spanFast256() : std::span<const SpanFastForms>();
    for (size_t k = 0; k < table.size(); ++k) {
        const SpanEntry& entry = table[k];
        for (bool z : {false, true}) {
            const std::string name = z ? entry.nameZ : entry.name;
            add(name + "/portable", z ? entry.spanZ : entry.span);
            if (k < narrow.size())
                add(name + "/128", z ? narrow[k].spanZ : narrow[k].span);
            if (k < wide.size())
                add(name + "/256", z ? wide[k].spanZ : wide[k].span);
        }
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
