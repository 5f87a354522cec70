// Packed shows with a 3D and a 2D sprite-scene layer, the seeds of the
// whole-show fuzz target: each must load and play cleanly, or the fuzzer
// starts from inputs the engine rejects early. With PLAYER_WRITE_SEEDS set
// to a folder the test also writes them there ("show-*" packed shows,
// "*.k3x" scenes).
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/S2DScene.h"
#include "scene3d/S3DScene.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "script/ScriptRessource.h"
#include "support/AviWriter.h"
#include "support/ImageWriters.h"
#include "support/K3xBuilder.h"
#include "support/K3xModifiers.h"
#include "support/S2DSceneBuilder.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"
#include "tools/ShowArchive.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

// Two 4x4 frames, each filled with one colour across all 16 pixels, so the texture changes from
// frame to frame.
std::vector<uint8_t> tinyAvi(uint32_t first, uint32_t second)
{
    testdata::AviContent clip;
    clip.width = 4;
    clip.height = 4;
    for (uint32_t colour : {first, second})
        clip.frames.push_back(testdata::aviFrame24(4, 4, std::vector<uint32_t>(16, colour)));
    return testdata::makeAvi(clip);
}

// A bent and twisted quad textured by an AVI clip, a line of points drawn as
// sprites, a particle stream, lit by an omni light and seen by two cameras.
K3xScene richScene(bool particles)
{
    K3xScene s;
    s.frames = 50;
    s.cameras = {k3xCamera("front", {0, 0, 300}, {0, 0, 0}), k3xCamera("side", {250, 60, 150}, {0, 0, 0})};
    // The front camera's field of view is animated from 1.2 to 1.6 over the 50 frames.
    s.cameras[0].fovTrack = K3xFloatTrack{{{0, 1.2f}, {50, 1.6f}}};

    K3xLight light;
    light.node.position = {100, 150, 200};
    light.colour = {1.0f, 0.9f, 0.8f};
    light.intensityTrack = K3xFloatTrack{{{0, 0.5f}, {50, 1.0f}}};
    s.lights = {light};

    // The "clip" material is textured from tex.avi, a file that every seed packs next to the
    // scene.
    K3xMaterial clip;
    clip.name = "clip";
    K3xPolygonLayer polygons;
    polygons.twoSided = 1;
    polygons.mode = 2;
    polygons.texture = K3xMap{};
    polygons.texture->texture = "tex.avi";
    clip.subMaterials[0].polygons = polygons;
    clip.subMaterials[0].lines = K3xLineLayer{};
    clip.subMaterials[0].sprites = K3xSpriteLayer{};
    // "glass" blends with an opacity that rises from 0.2 to 0.8, so the show runs with a changing
    // transparency.
    K3xMaterial glass;
    glass.name = "glass";
    K3xPolygonLayer see;
    see.blend = 1;
    see.opacity = 0.5f;
    see.opacityTrack = K3xFloatTrack{{{0, 0.2f}, {50, 0.8f}}};
    glass.subMaterials[0].polygons = see;
    s.materials = {clip, glass};

    K3xTriObject quad;
    quad.node = k3xNode("quad");
    quad.node.rotationTrack = K3xRotationTrack{{{0, {0.0f, 0.0f, 1.0f, 0.0f}}, {50, {3.0f, 0.0f, 1.0f, 0.0f}}}};
    // The four corners and an apex raised 20 units form four triangles that meet at vertex 4, so
    // the quad is not flat, and its faces alternate between the two materials.
    quad.vertices = {{-80, -80, 0}, {80, -80, 0}, {80, 80, 0}, {-80, 80, 0}, {0, 0, 20}};
    quad.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0.5f, 0.5f}};
    quad.faces = {{0, 1, 4}, {1, 2, 4}, {2, 3, 4}, {3, 0, 4}};
    quad.faceUVs = quad.faces;
    quad.faceMaterials = {0, 1, 0, 1};
    quad.smoothing = {1, 1, 1, 1};
    quad.lineMode = 1;
    quad.spriteMode = 1;
    K3xAxisModifier bend;
    bend.first = 0.8f;
    bend.firstTrack = K3xFloatTrack{{{0, 0.0f}, {50, 1.5f}}};
    K3xAxisModifier twist;
    twist.axis = 2;
    twist.first = 1.0f;
    K3xWave wave;
    quad.modifiers = {{3, k3xBody(bend)}, {7, k3xBody(twist)}, {6, k3xBody(wave)}};
    quad.stack = {"0", "1", "2"};
    s.triObjects = {quad};

    K3xShape line;
    line.node = k3xNode("line");
    line.points = {{-100, 100, 0}, {0, 120, 10}, {100, 100, 0}};
    s.shapes = {line};
    // Only when particles is set does the scene gain a second shape, the particle stream, so the
    // shape count is checked as at least 1.
    if (particles) {
        K3xShape stream;
        stream.kind = 2;
        stream.node = k3xNode("stream");
        stream.particles = K3xParticleParams{};
        stream.particles->count = 6;
        stream.particles->lines = 1;
        stream.points = {{0, -100, 0}, {0, 100, 0}};
        s.shapes.push_back(stream);
    }
    return s;
}

// A 100-frame 2D scene with three sprites drawn from two images; the tile takes its colour and
// mask from the same TGA, and its opacity rises from 0.2 to 1.0.
std::vector<uint8_t> spriteScene()
{
    s2dtest::Scene scene;
    scene.frames = 100;
    s2dtest::Image clip;
    clip.name = "clip";
    clip.colorFile = "clip.avi";
    s2dtest::Image tile;
    tile.name = "tile";
    tile.blendCode = 1;
    tile.colorFile = "tile.tga";
    tile.maskFile = "tile.tga";
    tile.opacity = s2dtest::Track::linear({{0, 0.2f}, {100, 1.0f}});
    scene.images = {clip, tile};
    scene.sprites = {0, 1, 0};
    return scene.bytes();
}

std::vector<uint8_t> textBytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A name for the output file and the packed show it holds.
struct Seed {
    std::string name;
    ShowArchive::Show show;
};

// A script with a 3D layer under a 2D layer, drawn apart and mixed over it at
// half strength.
std::string script(int camera, bool with2D)
{
    // The "d3" descriptor takes the camera index as its last word, and "out" is the layer the
    // manager renders "d3" into.
    std::map<std::string, std::string> sections = {
        {"LAYER_DIMENSION", "desc: full 512 256\ndesc: half 256 128\n"},
        {"3D", "file: s scene.k3x\n"},
        {"SCREEN_LAYER", "desc: work full\ndesc: out full\n"},
        {"3D_DESC", "desc: d3 s full NULL 0 " + std::to_string(camera) + "\ndesc: small s half NULL 300 1\n"},
        {"MIX", "desc: blit BLIT\n"},
        {"MIX_DESC", "desc: over blit NULL NORMAL 0.5 NULL\n"},
        {"LAYER_MANAGER", "desc: out 1 0 100000 w d3\n"},
    };
    // Work's manager line is placed before out's, so the 2D layer is drawn into work and then
    // mixed onto out through "over" at 0.5.
    if (with2D) {
        sections["2D"] = "file: sprites sprites.s2d\n";
        sections["2D_DESC"] = "desc: layer2d sprites full unused 0 0\n";
        sections["LAYER_MANAGER"] = "desc: work 1 0 100000 w layer2d\n" + sections["LAYER_MANAGER"] +
                                    "desc: out 2 0 100000 m over work\n";
    }
    return scriptText(sections);
}

std::vector<Seed> seeds()
{
    // show.kscx always comes first, because the test loads entries[0]; 2D shows add three more
    // files, so more than three entries marks a 2D show.
    auto show = [](uint32_t first, const std::string& text, const std::vector<uint8_t>& scene, bool with2D) {
        ShowArchive::Show s;
        s.firstFrameMs = first;
        s.entries.push_back({"show.kscx", textBytes(text)});
        s.entries.push_back({"scene.k3x", scene});
        s.entries.push_back({"tex.avi", tinyAvi(0x00FF8000, 0x000080FF)});
        if (with2D) {
            s.entries.push_back({"sprites.s2d", spriteScene()});
            s.entries.push_back({"clip.avi", tinyAvi(0x0000FF00, 0x00FF00FF)});
            s.entries.push_back({"tile.tga", testdata::makeTga24(4, 4, std::vector<uint32_t>(16, 0x00406080), true)});
        }
        return s;
    };
    // The three seeds differ in first frame time, camera, particles and whether the 2D layer is
    // present.
    return {
        {"show-3d-2d-0", show(0, script(0, true), k3xFile(richScene(false)), true)},
        {"show-3d-2d-1500", show(1500, script(1, true), k3xFile(richScene(true), true), true)},
        {"show-3d-particles-700", show(700, script(0, false), k3xFile(richScene(true)), false)},
    };
}

// Besides the packed shows, the particle scene is written on its own for the scene seeds.
void writeSeeds(const std::string& folder)
{
    for (const Seed& seed : seeds())
        testdata::writeFile(folder + "/" + seed.name, ShowArchive::pack(seed.show));
    testdata::writeFile(folder + "/modified-shapes.k3x", k3xFile(richScene(true)));
}

}  // namespace

// Each seed must fit the fuzz target's input size, survive a pack and unpack round trip, load its
// resources and draw something with no message.
TEST(ShowSeeds, EveryShowLoadsAndPlaysBothLayersCleanly)
{
    for (const Seed& seed : seeds()) {
        SCOPED_TRACE(seed.name);
        const std::vector<uint8_t> packed = ShowArchive::pack(seed.show);
        // The fuzz target reads at most 16 KB of an input.
        EXPECT_LE(packed.size(), 16384u);
        const ShowArchive::Show unpacked = ShowArchive::unpack(packed.data(), packed.size());
        ASSERT_EQ(unpacked.entries.size(), seed.show.entries.size());

        RecordingSink sink;
        TempFolder dir;
        ASSERT_TRUE(ShowArchive::writeFolder(unpacked, dir.path()));
        // Only seeds built with a 2D layer have more than the three base entries.
        const bool with2D = unpacked.entries.size() > 3;
        {
            // The engine lives in its own scope, so it is destroyed before the sink is checked,
            // and any messages given during teardown also fail the test.
            ScriptEngine engine;
            int clock = 0;
            // The engine reads time from clock, so each frame's time is set exactly instead of
            // depending on the wall clock.
            engine.setClockOverride([&clock] { return clock; });
            engine.load(unpacked.entries[0].name.c_str());
            engine.start();
            RenderData3DDesc* desc = engine.find3DDesc("d3");
            ASSERT_NE(desc, nullptr);
            ASSERT_NE(desc->getScene(), nullptr);
            EXPECT_EQ(desc->getScene()->getNbTriObject(), 1);
            EXPECT_GE(desc->getScene()->getNbShape(), 1);
            if (with2D) {
                ScriptRessource2D* sprites = engine.findRessource2D("sprites");
                ASSERT_NE(sprites, nullptr);
                ASSERT_NE(sprites->getScene(), nullptr);
                EXPECT_EQ(sprites->getScene()->getNbSprite(), 3);
            }
            CImage32Buffered output(512, 256);
            for (int frame = 0; frame < 3; ++frame) {
                // Frames are rendered 40 ms apart from the show's first frame, for example at
                // 1500, 1540 and 1580 for the second seed.
                clock = int(unpacked.firstFrameMs) + frame * 40;
                output.fill(0);
                engine.render(&output);
            }
            // Something of the scene reached the screen.
            const uint32_t* p = output.getPixels();
            // The top byte is masked off, so only a non-black colour counts.
            EXPECT_TRUE(std::any_of(p, p + 512 * 256, [](uint32_t v) { return (v & 0x00FFFFFF) != 0; }));
        }
        // Every message recorded during load or render becomes a separate test failure.
        for (const Message& m : sink.messages())
            ADD_FAILURE() << m.caption << " " << m.text;
    }
    // Seed files are written only when the variable is set, and only after every show has been
    // checked.
    if (const char* folder = std::getenv("PLAYER_WRITE_SEEDS"))
        writeSeeds(folder);
}
