// The sample show's 3D world and 2D sprite scene, read through the show's
// own readers and rendered at chosen times: what is on screen is worked out
// by hand from the scenes' description where a hand can, and checked for
// its properties (depth order, a modifier's displacement) elsewhere.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierWave.h"
#include "scene3d/S3DScene.h"
#include "scene3d/S3DTriObject.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "support/AllocationWatch.h"
#include "support/TempFolder.h"
#include "tools/SampleScene.h"
#include "tools/SampleShow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Show {
    TempFolder dir;
    ScriptEngine engine;
    CImage32Buffered output{512, 256};
    int clock = 0;

    // Without music no stream thread runs beside the frames.
    explicit Show(bool music = true)
    {
        EXPECT_TRUE(SampleShow::write(dir.path()));
        engine.setClockOverride([this] { return clock; });
        engine.load((dir.path() + "/sample.kscx").c_str());
        if (music)
            engine.start();
    }

    void renderAt(int t)
    {
        clock = t;
        engine.render(&output);
    }
    uint32_t pixel(int x, int y) const { return output.getPixels()[x + y * 512] & 0x00FFFFFFu; }
    S3DScene* world() { return engine.find3DDesc("Tour") ? engine.find3DDesc("Tour")->getScene() : nullptr; }
};

int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
// The blob is lit green, the ring lit orange; nothing else in the still
// camera's view near them has a channel standing out so far.
bool isBlob(uint32_t c) { return green(c) > red(c) + 40 && green(c) > blue(c) + 40; }
bool isRing(uint32_t c) { return red(c) > green(c) + 40 && red(c) > blue(c) + 40; }

// The ground of the 3D segment: "c 16 16 40".
constexpr uint32_t GROUND = 0x00101028;
// The segments: the travelling camera from 46 s, the still one from 51 s,
// the sprite scene from 54 s.
constexpr int TOUR = 46000, CLOSE = 51000, SPRITES = 54000;

std::string firstMessage(const RecordingSink& sink)
{
    return sink.count() ? sink.messages()[0].caption + " " + sink.messages()[0].text : std::string();
}

}  // namespace

TEST(SampleScene, TheWorldIsReadWithEveryPartAndNoMessage)
{
    RecordingSink sink;
    Show show;
    ASSERT_EQ(sink.count(), 0u) << firstMessage(sink);
    S3DScene* world = show.world();
    ASSERT_NE(world, nullptr);
    // Both 3D layers show the one scene the resource read.
    EXPECT_EQ(show.engine.find3DDesc("Close")->getScene(), world);
    EXPECT_EQ(world->getNbFrames(), SampleScene::WORLD_FRAMES);
    EXPECT_EQ(world->getNbCamera(), 2);
    EXPECT_EQ(world->getNbLight(), 1);
    EXPECT_EQ(world->getNbMaterial(), 6);
    // Floor, column, ball, blob and its morph target, ring and crate.
    EXPECT_EQ(world->getNbTriObject(), 7);
    EXPECT_EQ(world->getNbShape(), 2);
    // Each modifier where the description put it: wave, bend, morph, noise, twist.
    const struct {
        const char* object;
        int type;
    } modifiers[] = {{"Floor", S3DModifier::TYPE_WAVE},
                     {"Column", S3DModifier::TYPE_BEND},
                     {"Blob", S3DModifier::TYPE_MORPH},
                     {"Ring", S3DModifier::TYPE_NOISE},
                     {"Crate", S3DModifier::TYPE_TWIST}};
    for (const auto& m : modifiers)
        EXPECT_NE(world->findModifier(m.object, m.type), nullptr) << m.object;
    ASSERT_NE(show.engine.findRessource2D("Clip"), nullptr);
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

TEST(SampleScene, FramesOfBothCamerasShowTheWorld)
{
    RecordingSink sink;
    Show show;
    for (int t : {TOUR + 1000, TOUR + 3500, CLOSE + 500, CLOSE + 2500}) {
        show.renderAt(t);
        int drawn = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                drawn += show.pixel(x, y) != GROUND;
        // The floor alone fills more than a quarter of the frame.
        EXPECT_GT(drawn, 512 * 256 / 4) << "t=" << t;
    }
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

// "Stage" drives the world from the show's clock on the travelling layer:
// the wave's phase is time1 / 1000, the bend's angle Pulse x 60, the
// crate's height (Pulse x 30) - 38 and the glass's opacity (Pulse x 0.4) + 0.3.
TEST(SampleScene, TheSceneControllerDrivesModifiersAndANode)
{
    RecordingSink sink;
    Show show;
    S3DScene* world = show.world();
    ASSERT_NE(world, nullptr);
    auto* wave = dynamic_cast<S3DModifierWave*>(world->findModifier("Floor", S3DModifier::TYPE_WAVE));
    auto* bend = dynamic_cast<S3DModifierAxis*>(world->findModifier("Column", S3DModifier::TYPE_BEND));
    ASSERT_NE(wave, nullptr);
    ASSERT_NE(bend, nullptr);
    S3DSubMaterial* glass = world->findSubMaterial("Glass", 0);
    ASSERT_NE(glass, nullptr);
    // 100 ms after the beat at 47000 the pulse has risen 100 / 500 = 0.2.
    show.renderAt(47100);
    EXPECT_NEAR(wave->m_phase, 47.1f, 1e-3f);
    EXPECT_NEAR(bend->m_first, 12.0f, 1e-3f);
    EXPECT_NEAR(world->findNode("Crate")->m_node.getPosition().y, -32.0f, 1e-3f);
    EXPECT_NEAR(glass->m_poly.m_opacity, 0.38f, 1e-5f);
    // 400 ms after the beat at 49500: 0.8.
    show.renderAt(49900);
    EXPECT_NEAR(wave->m_phase, 49.9f, 1e-3f);
    EXPECT_NEAR(bend->m_first, 48.0f, 1e-3f);
    EXPECT_NEAR(world->findNode("Crate")->m_node.getPosition().y, -14.0f, 1e-3f);
    EXPECT_NEAR(glass->m_poly.m_opacity, 0.62f, 1e-5f);
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

// The stream's path runs through 5 points from x = 200 to x = -200 at
// y = 90, z = 0; the still camera at z = 400 puts a point there on the
// screen at (256 - 256 x / 400, 128 - 256 x 90 / 400 = 70.4). Each spark
// is 8 pixels scaled by 1 - 400 / 1000 = 0.6, white and added: white.
TEST(SampleScene, ParticlesAreWhereTheirPhaseOnThePathPutsThem)
{
    RecordingSink sink;
    Show show;
    show.renderAt(CLOSE);
    // The path points are fixed particles of phases k / 5. Phase 0.2 lies
    // in the first segment (step 0.25) at u = 0.8, where the spline's
    // weights are 0.104, 0.032, 0.896 and -0.128 on P1 = P0 = 200,
    // (P2 - P0) / 2 = -50, P2 = 100 and (P3 - P1) / 2 = -100:
    // x = 20.8 - 1.6 + 89.6 + 12.8 = 121.6, on screen 256 - 77.824 = 178.2.
    // Phase 0.4, in the middle where the points are evenly spaced, is on
    // the straight line: x = 100 - 0.6 x 100 = 40, on screen 230.4.
    // Phase 0.8 mirrors 0.2: 333.8.
    for (int x : {128, 178, 230, 282, 334})
        EXPECT_EQ(show.pixel(x, 70), 0x00FFFFFFu) << "fixed spark at " << x;
    // The first random particle starts at 450 (30 per frame, 900 a
    // second): at the layer's first frame none runs; between the first two
    // sparks there is at most their line.
    EXPECT_NE(show.pixel(156, 70), 0x00FFFFFFu);
    // One second later (time 900) it has run 450 of its 3600: phase 0.125,
    // u = 0.5 in the first segment: weights 0.5, 0.125, 0.5, -0.125:
    // x = 100 - 6.25 + 50 + 12.5 = 156.25, on screen 256 - 100 = 156.
    show.renderAt(CLOSE + 1000);
    EXPECT_EQ(show.pixel(156, 70), 0x00FFFFFFu);
    EXPECT_NE(show.pixel(142, 70), 0x00FFFFFFu) << "nothing between it and the first point";
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

// The blob (a sphere of radius 28 about (0, -20, 130)) morphs into a copy
// flattened to 0.4 of its height and widened 1.5 times: weight 0 at the
// still layer's first frame, 1 at its frame 60 (2 s later). The ring of
// radius 60 and tube 18 about (0, -10, 0) lies behind it.
TEST(SampleScene, TheMorphMovesTheBlobAndTheNearerObjectHidesTheFarther)
{
    RecordingSink sink;
    Show show;
    show.renderAt(CLOSE);
    // The sphere's top reaches y = 8, on screen 128 - 256 x 8 / 270 = 120.4;
    // the ring's near tube covers 122 to 149 at the centre column. The
    // ring is drawn after the blob, yet the blob stays in front.
    EXPECT_TRUE(isBlob(show.pixel(256, 130))) << std::hex << show.pixel(256, 130);
    // x = -28 at the blob's depth: 256 - 256 x 28 / 270 = 229.5, so 222
    // lies outside it.
    EXPECT_FALSE(isBlob(show.pixel(222, 147))) << std::hex << show.pixel(222, 147);
    show.renderAt(CLOSE + 2000);
    // Flattened, its top is y = -8.8, at most 137.9 down the screen: the
    // ring shows where the blob was.
    EXPECT_TRUE(isRing(show.pixel(256, 130))) << std::hex << show.pixel(256, 130);
    // Widened to x = -42: 256 - 256 x 42 / 270 = 216.2 or further out.
    EXPECT_TRUE(isBlob(show.pixel(222, 147))) << std::hex << show.pixel(222, 147);
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

// The ring's faces are Gouraud-shaded through its palette: entry 255 - t is
// S s + D c + A per channel (times 255 x opacity), c = cos(t pi / 512),
// s = c^power, and a vertex of light l takes entry l x 255. Its light is an
// omni light above and to the side of the scene, in front of the still
// camera, so wherever the eye is some of the ring faces it: pixels of the
// upper entries (l of a quarter or more) show at every point of the orbit
// and in the still view. Unlit, the ring is all entry 0 (l = 0.001):
// (116, 58, 11), the ambient colour with a touch of diffuse.
TEST(SampleScene, TheRingIsLitFromEverySideOfTheOrbitAndInTheStillView)
{
    RecordingSink sink;
    Show show(false);
    S3DScene* world = show.world();
    ASSERT_NE(world, nullptr);
    S3DSubMaterial* ring = world->findSubMaterial("Ring", 0);
    ASSERT_NE(ring, nullptr);
    const S3DMaterialPoly& poly = ring->m_poly;
    ASSERT_EQ(poly.m_bInvertPalette, 0);
    const double k = static_cast<double>(poly.m_opacity) * 255.0;
    const double ambient[3] = {poly.m_colorAmbient.x, poly.m_colorAmbient.y, poly.m_colorAmbient.z};
    const double diffuse[3] = {poly.m_colorDiffuse.x, poly.m_colorDiffuse.y, poly.m_colorDiffuse.z};
    const double specular[3] = {poly.m_colorSpecular.x, poly.m_colorSpecular.y, poly.m_colorSpecular.z};
    std::vector<uint32_t> palette(256);
    for (int t = 0; t < 256; ++t) {
        const double c = std::cos(t * 3.14159265358979 / 512.0);
        const double s = std::pow(c, static_cast<double>(poly.m_specularPower));
        uint32_t entry = 0;
        for (int i = 0; i < 3; ++i) {
            const double v = k * (specular[i] * s + diffuse[i] * c + ambient[i]);
            entry = entry << 8 | static_cast<uint32_t>(std::min(255.0, std::max(0.0, std::floor(v))));
        }
        palette[255 - t] = entry;
    }
    // The authored orange: unlit (116, 58, 11).
    EXPECT_EQ(palette[0], 0x00743A0Bu);
    auto near = [](uint32_t a, uint32_t b) {
        return std::abs(red(a) - red(b)) <= 1 && std::abs(green(a) - green(b)) <= 1 && std::abs(blue(a) - blue(b)) <= 1;
    };
    // A lit ring pixel: an entry of a quarter's light or more, still
    // orange (the brightest entries whiten into the highlight, which the
    // white sparks share).
    auto litRing = [&](uint32_t c) {
        for (int i = 64; i < 256; ++i)
            if (red(palette[i]) - blue(palette[i]) >= 100 && near(c, palette[i]))
                return true;
        return false;
    };
    ASSERT_FALSE(litRing(palette[0]));
    ASSERT_TRUE(litRing(palette[128]));

    // The travelling camera runs 30 scene frames a second through 240 for
    // a turn: the 5 s of its layer take it 225 degrees round, sampled at
    // 0, 56, 113, 169 and 221 degrees; then the still camera twice.
    for (int t : {TOUR, TOUR + 1250, TOUR + 2500, TOUR + 3750, TOUR + 4900, CLOSE + 500, CLOSE + 2500}) {
        show.renderAt(t);
        int lit = 0;
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 512; ++x)
                lit += litRing(show.pixel(x, y));
        // The ring covers thousands of pixels at this distance; a side
        // turned to the light is a few hundred at the least.
        EXPECT_GT(lit, 200) << "t=" << t;
        std::printf("t=%d: %d lit ring pixels\n", t, lit);
    }
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

// The sprite scene's one sprite sits at the origin, where its camera's
// projection gives the screen centre: the 128-pixel clip covers 192 to 319
// and 64 to 191, drawn as it is over the sky.
TEST(SampleScene, TheSpriteScenePlaysTheClipAtTheCentre)
{
    RecordingSink sink;
    Show show;
    // 1100 ms into the layer: scene frame 33, clip frame 33 mod 16 = 1,
    // whose colour is the first hue and whose white bar covers its rows
    // 128 x 1 / 16 = 8 to 15, on screen 72 to 79.
    show.renderAt(SPRITES + 1100);
    EXPECT_EQ(show.pixel(256, 128), 0x00E03030u);
    EXPECT_EQ(show.pixel(192, 64), 0x00E03030u);
    EXPECT_EQ(show.pixel(300, 75), 0x00FFFFFFu);
    EXPECT_EQ(show.pixel(256, 100), 0x00E03030u);
    // Outside it, the sky: red 100 / 2, green 50, blue 255 - 50.
    EXPECT_EQ(show.pixel(100, 50), 0x003232CDu);
    EXPECT_EQ(show.pixel(191, 128), SampleShow::sky(191, 128));
    EXPECT_EQ(show.pixel(320, 128), SampleShow::sky(320, 128));
    // 1500 ms in: frame 45, clip frame 13, the seventh hue; the bar at
    // rows 104 to 111, on screen 168 to 175.
    show.renderAt(SPRITES + 1500);
    EXPECT_EQ(show.pixel(256, 128), 0x008040D0u);
    EXPECT_EQ(show.pixel(256, 170), 0x00FFFFFFu);
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

// Every kind of frame of the two scenes, once each has been shown: the
// world through both cameras (with its controller, modifiers, shapes,
// particles, see-through faces, lines and sprites) and the sprite scene.
// The watch sees every thread's blocks: the music, whose stream decodes on
// a thread of its own, is not started.
TEST(SampleScene, FramesOfTheScenesAllocateNothing)
{
    if (!AllocationWatch::available())
        GTEST_SKIP() << "needs AddressSanitizer";
    RecordingSink sink;
    Show show(false);
    const struct {
        const char* layer;
        int start;
    } layers[] = {{"Tour", TOUR}, {"Close", CLOSE}, {"Sprites", SPRITES}};
    for (const auto& l : layers) {
        show.renderAt(l.start);
        for (int t : {l.start + 1234, l.start + 2345}) {
            AllocationWatch watch;
            show.renderAt(t);
            const size_t total = watch.total();
            EXPECT_EQ(total, 0u) << l.layer << " at " << t;
        }
    }
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}
