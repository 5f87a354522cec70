// Time to render a frame of a lit 3D scene through a show's 3D layer: two
// smooth-shaded tori of a few thousand faces each, in front of each other,
// at 512x256 with the depth buffer, written by the scene builder the tests
// use. Reports the fastest and the median frame of the repetitions.
#include "core/Messages.h"
#include "support/ImageWriters.h"
#include "support/K3xBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <benchmark/benchmark.h>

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

struct Show {
    std::unique_ptr<LoadedScript> show;
    int drawn = 0;

    Show()
    {
        std::vector<uint8_t> bytes = k3xFile(scene());
        std::string file(bytes.begin(), bytes.end());
        std::string script = scriptText({
            {"LAYER_DIMENSION", "desc: full 512 256\n"},
            {"3D", "file: s scene.k3x\n"},
            {"SCREEN_LAYER", "desc: out full\n"},
            {"3D_DESC", "desc: d3 s full NULL 0 0\n"},
            {"LAYER_MANAGER", "desc: out 1 0 100000 w d3\n"},
        });
        show = std::make_unique<LoadedScript>(script, std::vector<std::pair<std::string, std::string>>{
                                                          {"scene.k3x", file}});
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

}  // namespace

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
