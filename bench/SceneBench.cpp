// Time to render a frame of a lit 3D scene through a show's 3D layer: two
// smooth-shaded tori of a few thousand faces each, in front of each other,
// at 512x256 with the depth buffer, written by the scene builder the tests
// use. Reports the fastest and the median frame of the repetitions.
//
// Also the scene-wide depth sort on keys laid out against its middle pivot:
// alone, next to an unbounded copy of the same quicksort, and as the frame
// of a show whose one tri-object has 65535 faces in that order.
#include "core/Messages.h"
#include "support/ImageWriters.h"
#include "support/K3xBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"
#include "core/Random.h"
#include "scene3d/S3DScene.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// A torus of rings x sides quads (two faces each) around the z axis, one
// smoothing group so that its faces are shaded from vertex normals.
K3xTriObject torus(const std::string& name, K3xVec3 centre, float major, float minor, int rings, int sides)
{
    K3xTriObject o;
    o.node = k3xNode(name);
    o.node.position = centre;
    o.node.angleAxis = {0.7f, 1.0f, 0.3f, 0.0f};
    o.vertices.clear();
    o.faces.clear();
    const float tau = 6.2831853f;
    for (int r = 0; r < rings; ++r) {
        float a = tau * static_cast<float>(r) / static_cast<float>(rings);
        for (int s = 0; s < sides; ++s) {
            float b = tau * static_cast<float>(s) / static_cast<float>(sides);
            float d = major + minor * std::cos(b);
            o.vertices.push_back({d * std::cos(a), d * std::sin(a), minor * std::sin(b)});
        }
    }
    auto at = [&](int r, int s) { return static_cast<uint16_t>((r % rings) * sides + (s % sides)); };
    for (int r = 0; r < rings; ++r) {
        for (int s = 0; s < sides; ++s) {
            o.faces.push_back({at(r, s), at(r + 1, s), at(r + 1, s + 1)});
            o.faces.push_back({at(r, s), at(r + 1, s + 1), at(r, s + 1)});
        }
    }
    o.smoothing.assign(o.faces.size(), 1);
    return o;
}

K3xScene scene()
{
    K3xScene s;
    s.frames = 10;
    s.zBuffer = 1;
    s.cameras = {K3xCamera{}};
    K3xLight light;
    light.node.position = {-150.0f, 150.0f, 0.0f};
    s.lights = {light};
    K3xMaterial material;
    s.materials = {material};
    s.triObjects = {torus("near", {-40.0f, 0.0f, -220.0f}, 70.0f, 28.0f, 48, 24),
                    torus("far", {60.0f, 10.0f, -300.0f}, 90.0f, 30.0f, 48, 24)};
    return s;
}

// A show of one 3D layer that fills the frame with the scene.
std::unique_ptr<LoadedScript> oneLayerShow(const K3xScene& scene)
{
    std::vector<uint8_t> bytes = k3xFile(scene);
    std::string file(bytes.begin(), bytes.end());
    std::string script = scriptText({
        {"LAYER_DIMENSION", "desc: full 512 256\n"},
        {"3D", "file: s scene.k3x\n"},
        {"SCREEN_LAYER", "desc: out full\n"},
        {"3D_DESC", "desc: d3 s full NULL 0 0\n"},
        {"LAYER_MANAGER", "desc: out 1 0 100000 w d3\n"},
    });
    return std::make_unique<LoadedScript>(script, std::vector<std::pair<std::string, std::string>>{{"scene.k3x", file}});
}

struct Show {
    std::unique_ptr<LoadedScript> show;
    int drawn = 0;

    Show()
    {
        show = oneLayerShow(scene());
        show->renderAt(0);
        for (size_t k = 0; k < show->output.pixelCount(); ++k)
            drawn += show->output.getPixels()[k] != show->output.getPixels()[0] ? 1 : 0;
        // PLAYER_SCENE_BMP=path keeps a picture of the frame that is timed.
        if (const char* bmp = std::getenv("PLAYER_SCENE_BMP")) {
            const uint32_t* p = show->output.getPixels();
            std::vector<uint32_t> pixels(p, p + show->output.pixelCount());
            testdata::writeFile(bmp, testdata::makeBmp24(512, 256, pixels));
        }
    }
};

void renderFrame(benchmark::State& state)
{
    static Show s;
    if (s.drawn == 0) {
        state.SkipWithError("the scene drew nothing");
        return;
    }
    for (auto _ : state) {
        s.show->clock = 0;
        s.show->engine.render(&s.show->output);
        benchmark::ClobberMemory();
    }
    state.counters["pixels drawn"] = s.drawn;
    state.counters["faces"] = 2 * 2 * 48 * 24;
}

// Keys 0 .. n-1 by position, laid out so that the middle pivot of every
// range is its smallest key: the sort then peels one entry per pass. Found
// by running the pivot rule on undecided entries, each pivot taking the next
// smallest key as it is chosen; the undecided rest compare as larger.
std::vector<int> middlePivotKiller(int n)
{
    std::vector<int> key(static_cast<size_t>(n), 0);
    std::vector<int> at(static_cast<size_t>(n));
    for (int p = 0; p < n; ++p)
        at[size_t(p)] = p;
    int next = 0;
    for (int hi = n - 1; hi > 0; --hi) {
        // The pivot at hi / 2 trades places with the entry at hi and the
        // range shrinks to [0, hi - 1].
        key[size_t(at[size_t(hi / 2)])] = next++;
        std::swap(at[size_t(hi / 2)], at[size_t(hi)]);
    }
    if (n > 0)
        key[size_t(at[0])] = next;
    return key;
}

// The depth sort without a bound on its depth, kept as the measure of what
// the adversarial order costs a plain quicksort.
template <class Item, class Key>
void plainSortDescending(Item* items, int lo, int hi, Key key, int* stack)
{
    int top = 0;
    for (;;) {
        while (lo < hi) {
            const float pivot = key(items[(lo + hi) / 2]);
            int i = lo;
            int j = hi;
            while (i <= j) {
                while (i < hi && key(items[i]) > pivot)
                    ++i;
                while (j > lo && key(items[j]) < pivot)
                    --j;
                if (j < i)
                    break;
                std::swap(items[i], items[j]);
                ++i;
                --j;
            }
            if (i < hi) {
                stack[top++] = i;
                stack[top++] = hi;
            }
            hi = j;
        }
        if (top == 0)
            return;
        hi = stack[--top];
        lo = stack[--top];
    }
}

std::vector<float> adversarialKeys(int n)
{
    std::vector<float> keys;
    for (int k : middlePivotKiller(n))
        keys.push_back(float(k));
    return keys;
}

std::vector<float> randomKeys(int n)
{
    Random::seed(77);
    std::vector<float> keys;
    for (int k = 0; k < n; ++k)
        keys.push_back(float(Random::next() * 32768 + Random::next()));
    return keys;
}

// Sorts pointers to the keys from their original order every iteration.
template <bool Bounded>
void sortKeys(benchmark::State& state, const std::vector<float>& keys)
{
    const int n = int(keys.size());
    std::vector<const float*> items(keys.size());
    std::vector<int> stack(2 * keys.size() + 2);
    auto key = [](const float* k) { return *k; };
    for (auto _ : state) {
        for (int k = 0; k < n; ++k)
            items[size_t(k)] = &keys[size_t(k)];
        if (Bounded)
            S3DScene::sortDescending(items.data(), 0, n - 1, key, stack.data());
        else
            plainSortDescending(items.data(), 0, n - 1, key, stack.data());
        benchmark::DoNotOptimize(items.data());
    }
    for (int k = 1; k < n; ++k) {
        if (*items[size_t(k - 1)] < *items[size_t(k)]) {
            state.SkipWithError("not in descending order");
            return;
        }
    }
    state.counters["keys"] = n;
}

void sortAdversarialPlain(benchmark::State& state) { sortKeys<false>(state, adversarialKeys(int(state.range(0)))); }
void sortAdversarial(benchmark::State& state) { sortKeys<true>(state, adversarialKeys(int(state.range(0)))); }
void sortRandomPlain(benchmark::State& state) { sortKeys<false>(state, randomKeys(int(state.range(0)))); }
void sortRandom(benchmark::State& state) { sortKeys<true>(state, randomKeys(int(state.range(0)))); }

// One tri-object of 65535 transparent faces sorted with the scene, each a
// small triangle facing the camera, whose depth keys (the mean depth of its
// corners) follow the adversarial order. A face of key v = 256 h + l has a
// far corner 0.256 h behind, a second corner 0.001 l behind and a third in
// the plane z = -100, so its key is 100 + 0.001 v / 3.
K3xScene adversarialScene()
{
    const int n = 65535;
    K3xTriObject o;
    o.node = k3xNode("sorted");
    o.sortTransparent = 1;
    o.vertices.clear();
    o.faces.clear();
    for (int h = 0; h < 256; ++h)
        o.vertices.push_back({-2.0f, -1.0f, -(100.0f + 0.256f * float(h))});
    for (int l = 0; l < 256; ++l)
        o.vertices.push_back({2.0f, -1.0f, -(100.0f + 0.001f * float(l))});
    o.vertices.push_back({0.0f, 2.0f, -100.0f});
    for (int v : middlePivotKiller(n))
        o.faces.push_back({uint16_t(v >> 8), uint16_t(512), uint16_t(256 + (v & 255))});
    K3xScene s;
    s.frames = 10;
    s.zBuffer = 1;
    s.cameras = {K3xCamera{}};
    K3xMaterial material;
    material.subMaterials[0].polygons->blend = 1;
    s.materials = {material};
    s.triObjects = {o};
    return s;
}

void adversarialFrame(benchmark::State& state)
{
    std::unique_ptr<LoadedScript> loaded = oneLayerShow(adversarialScene());
    LoadedScript& show = *loaded;
    for (auto _ : state) {
        show.clock = 0;
        show.engine.render(&show.output);
        benchmark::ClobberMemory();
    }
    int drawn = 0;
    for (size_t k = 0; k < show.output.pixelCount(); ++k)
        drawn += show.output.getPixels()[k] != show.output.getPixels()[0] ? 1 : 0;
    if (drawn == 0)
        state.SkipWithError("the scene drew nothing");
    state.counters["pixels drawn"] = drawn;
    state.counters["faces"] = 65535;
}

}  // namespace

BENCHMARK(sortAdversarialPlain)->Arg(4096)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(sortAdversarial)->Arg(4096)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(sortRandomPlain)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(sortRandom)->Arg(65535)->Unit(benchmark::kMillisecond);
BENCHMARK(adversarialFrame)->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK(renderFrame)->Unit(benchmark::kMillisecond)->Repetitions(9)->ComputeStatistics("min", [](const std::vector<double>& v) {
    double m = v.empty() ? 0.0 : v[0];
    for (double x : v)
        m = std::min(m, x);
    return m;
});

int main(int argc, char** argv)
{
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    RecordingSink sink;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
