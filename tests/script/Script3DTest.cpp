// A 3D_DESC layer as a show runs it: the scene resource loads its file, and
// every write clears the z-buffer, aims the view port at the layer, sets the
// camera and the frame, then updates, prepares and renders the scene.
#include "core/Messages.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DScene.h"
#include "scene3d/S3DShapeParticle.h"
#include "scene3d/S3DShapeSpeAnim.h"
#include "scene3d/ViewPort.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "support/AviWriter.h"
#include "support/ChunkBuilder.h"
#include "support/K3xBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Two cameras, and a dummy whose x follows the frame (a key at 0 and at 60),
// so that where it stands tells the frame the scene was given.
K3xScene frameScene(std::optional<uint16_t> frames)
{
    K3xScene s;
    s.frames = frames;
    s.cameras = {k3xCamera("front", {0, 0, 10}, {0, 0, 0}), k3xCamera("side", {10, 0, 0}, {0, 0, 0})};
    K3xDummy clock = k3xDummy("clock");
    clock.node.positionTrack = K3xPointTrack{{{0, {0, 0, 0}}, {60, {60, 0, 0}}}};
    s.dummies.push_back(clock);
    return s;
}

struct Show3D {
    explicit Show3D(const K3xScene& scene, const std::string& descLine = "desc: d3 s full NULL 1000 1\n")
        : path(files.write("scene.k3x", k3xFile(scene))),
          show(scriptText({
              {"LAYER_DIMENSION", "desc: full 512 256\ndesc: small 64 32\n"},
              {"3D", "file: s " + path + "\n"},
              {"SCREEN_LAYER", "desc: out full\n"},
              {"3D_DESC", descLine},
              {"LAYER_MANAGER", "desc: out 1 0 100000 w d3\n"},
          }))
    {
    }
    RenderData3DDesc* desc() { return show.engine.find3DDesc("d3"); }
    S3DScene* scene() { return desc() ? desc()->getScene() : nullptr; }
    float clockX() { return scene()->getDummy(0)->m_node.getPosition().x; }

    ScratchFolder files;
    std::string path;
    LoadedScript show;
};

bool allZero(const ZBuffer& zb)
{
    const uint32_t* d = zb.getData();
    return d && std::all_of(d, d + size_t(zb.getWidth()) * size_t(zb.getHeight()), [](uint32_t v) { return v == 0; });
}

}  // namespace

TEST(Script3D, AWriteRunsTheSceneSequence)
{
    RecordingSink sink;
    S3DScene::resetRunWarnings();
    Show3D s(frameScene(40));
    ASSERT_NE(s.scene(), nullptr);
    ViewPort* viewPort = s.desc()->getViewPort();
    ASSERT_NE(viewPort, nullptr);
    ASSERT_NE(viewPort->getZBuffer(), nullptr);
    std::fill_n(viewPort->getZBuffer()->getData(), 512 * 256, 0x12345678u);

    s.show.renderAt(500);
    // offset 1000 + local time 500 = 1.5 s, 45 frames, looped over 40: 5.
    EXPECT_FLOAT_EQ(s.scene()->getTime(), 5.0f);
    EXPECT_NEAR(s.clockX(), 5.0f, 1e-5f);
    EXPECT_EQ(s.scene()->getCurrentCamera(), 1);
    EXPECT_EQ(s.scene()->getViewPort(), viewPort);
    // The last layer manager draws straight into the frame.
    EXPECT_EQ(viewPort->getScreen(), &s.show.output);
    EXPECT_TRUE(allZero(*viewPort->getZBuffer()));
    // The side camera sees the origin in the middle of the layer.
    float x = 0, y = 0;
    s.scene()->getCamera(1)->projectPoint(Point3D(0, 0, 0), x, y);
    EXPECT_NEAR(x, 256.0f, 1e-3f);
    EXPECT_NEAR(y, 128.0f, 1e-3f);

    s.show.renderAt(1700);
    // 2.7 s = 81 frames, looped over 40: 1.
    EXPECT_NEAR(s.scene()->getTime(), 1.0f, 1e-4f);
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}

TEST(Script3D, ASceneWithoutFramesStaysOnItsFirst)
{
    RecordingSink sink;
    for (const char* line : {"desc: d3 s full NULL 1000 0\n", "desc: d3 s full NULL -7000 0\n"}) {
        Show3D s(frameScene(std::nullopt), line);
        for (int t : {0, 500, 99999}) {
            s.show.renderAt(t);
            EXPECT_EQ(s.scene()->getTime(), 0.0f) << line << t;
            EXPECT_EQ(s.clockX(), 0.0f);
        }
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(Script3D, TheCameraIndexIsCheckedByTheScene)
{
    RecordingSink sink;
    S3DScene::resetRunWarnings();
    Show3D s(frameScene(40), "desc: d3 s full NULL 0 5\n");
    s.show.renderAt(0);
    s.show.renderAt(40);
    EXPECT_EQ(s.scene()->getCurrentCamera(), 0);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"setCamera: not so much camera"});
}

TEST(Script3D, ASceneWithoutDepthTestDrawsWithoutAZBuffer)
{
    RecordingSink sink;
    K3xScene scene = frameScene(40);
    scene.zBuffer = 0;
    Show3D s(scene);
    EXPECT_EQ(s.desc()->getViewPort()->getZBuffer(), nullptr);
    s.show.renderAt(100);
    EXPECT_EQ(s.desc()->getViewPort()->getZBuffer(), nullptr);
    EXPECT_NEAR(s.scene()->getTime(), 0.1f * 30 + 30.0f, 1e-4f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(Script3D, ALayerSizedOtherwiseGetsAClearZBufferOfItsImage)
{
    RecordingSink sink;
    // The view port is made for "small" (64 x 32); the layer it draws into
    // is 512 x 256, so its first render makes a new z-buffer.
    Show3D s(frameScene(40), "desc: d3 s small NULL 0 0\n");
    ViewPort* viewPort = s.desc()->getViewPort();
    EXPECT_EQ(viewPort->getZBuffer()->getWidth(), 64);
    s.show.renderAt(0);
    ASSERT_NE(viewPort->getZBuffer(), nullptr);
    EXPECT_EQ(viewPort->getZBuffer()->getWidth(), 512);
    EXPECT_EQ(viewPort->getZBuffer()->getHeight(), 256);
    EXPECT_TRUE(allZero(*viewPort->getZBuffer()));
    EXPECT_EQ(s.scene()->getCamera(0)->getWidth(), 512.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(Script3D, MissingPiecesDrawNothing)
{
    RecordingSink sink;
    // No such resource, no such dimension: the lookups warn once, and the
    // layer draws nothing in every frame.
    Show3D s(frameScene(40), "desc: d3 nothere nodim NULL 0 0\n");
    const size_t atLoad = sink.count();
    EXPECT_EQ(atLoad, 2u);
    ASSERT_NE(s.desc(), nullptr);
    EXPECT_EQ(s.desc()->getScene(), nullptr);
    EXPECT_EQ(s.desc()->getViewPort(), nullptr);
    s.show.renderAt(0);
    EXPECT_EQ(sink.count(), atLoad);
}

TEST(Script3D, TheResourceLoadsItsScene)
{
    RecordingSink sink;
    K3xScene scene = frameScene(40);
    scene.rootId = 53455;
    Show3D s(scene);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"not a k3x file", "no camera to render the scene !"}));
    ASSERT_NE(s.scene(), nullptr);
    EXPECT_EQ(s.scene()->getNbCamera(), 0);
    s.show.renderAt(0);
    EXPECT_EQ(sink.count(), 2u);
}

// A negative offset puts the write before the scene's start: fmod keeps the
// sign, so the scene gets a negative time and waits at its first keys, with
// its video on its first picture and its particles not yet started; once
// the offset has run out it plays from frame 0.
TEST(Script3D, ANegativeOffsetMakesTheSceneWaitAtItsStart)
{
    RecordingSink sink;
    S3DScene::resetRunWarnings();
    ScratchFolder clipFolder;
    testdata::AviContent video;
    video.width = 8;
    video.height = 8;
    const auto frameColour = [](int k) { return (static_cast<uint32_t>(k * 16 + 8) << 16) | 0x3040u; };
    for (int k = 0; k < 10; ++k)
        video.frames.push_back(testdata::aviFrame24(8, 8, std::vector<uint32_t>(64, frameColour(k))));
    const std::string clip = clipFolder.write("clip.avi", testdata::makeAvi(video));

    K3xScene scene = frameScene(40);
    K3xLight lamp;
    lamp.node = k3xNode("lamp");
    lamp.type = 1;
    lamp.intensityTrack = K3xFloatTrack{{{0, 0.25f}, {40, 1.0f}}};
    scene.lights.push_back(lamp);
    K3xMaterial material;
    material.subMaterials[0].sprites = K3xSpriteLayer{};
    material.subMaterials[0].sprites->image = clip;
    scene.materials.push_back(material);
    K3xShape sparks;
    sparks.kind = 2;
    sparks.node = k3xNode("sparks");
    sparks.points = {{0, 0, 0}, {10, 0, 0}};
    sparks.particles = K3xParticleParams{};
    scene.shapes.push_back(sparks);

    Show3D s(scene, "desc: d3 s full NULL -5000 0\n");
    ASSERT_NE(s.scene(), nullptr);
    ASSERT_EQ(s.scene()->getNbMaterial(), 1);
    const S3DTextureSlot& slot = s.scene()->getMaterial(0)->m_pSubMaterial[0].m_sprite.m_image;
    auto* particles = dynamic_cast<S3DShapeSpeAnim*>(s.scene()->getShape(0));
    ASSERT_NE(particles, nullptr);
    ASSERT_GT(particles->getNbParticle(), 0);
    const auto activeParticles = [&] {
        int active = 0;
        for (int i = 0; i < particles->getNbParticle(); ++i)
            active += particles->getParticle(i)->m_bActive;
        return active;
    };

    struct Case {
        int at;
        float time;  // fmod((offset + at) x 0.03, 40)
        float x;     // the clock's track
        float intensity;
        int picture;
        bool started;
    };
    const Case cases[] = {
        {500, -15.0f, 0.0f, 0.25f, 0, false},   // -4.5 s = -135 frames
        {4000, -30.0f, 0.0f, 0.25f, 0, false},  // -1 s
        {4990, -0.3f, 0.0f, 0.25f, 0, false},   // -10 ms
        {5500, 15.0f, 15.0f, 0.53125f, 5, true},  // 0.5 s: 15 frames in
        {7000, 20.0f, 20.0f, 0.625f, 0, true},    // 2 s = 60 frames, looped over 40
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at " << c.at);
        s.show.renderAt(c.at);
        EXPECT_NEAR(s.scene()->getTime(), c.time, 1e-4f);
        EXPECT_NEAR(s.clockX(), c.x, 1e-4f);
        EXPECT_NEAR(s.scene()->getLight(0)->m_intensity, c.intensity, 1e-5f);
        ASSERT_NE(slot.getCurrent(), nullptr);
        EXPECT_EQ(slot.getCurrent()->getPixels()[0] & 0x00FFFFFFu, frameColour(c.picture));
        if (c.started)
            EXPECT_GT(activeParticles(), 0);
        else
            EXPECT_EQ(activeParticles(), 0);
    }
    EXPECT_EQ(sink.texts(), std::vector<std::string>{});
}

TEST(Script3D, TwoLayersShareOneSceneEachWithItsOwnFrameCameraAndViewPort)
{
    RecordingSink sink;
    S3DScene::resetRunWarnings();
    ScratchFolder files;
    const std::string path = files.write("scene.k3x", k3xFile(frameScene(40)));
    LoadedScript show(scriptText({
        {"LAYER_DIMENSION", "desc: full 512 256\ndesc: half 256 128\n"},
        {"3D", "file: s " + path + "\n"},
        {"SCREEN_LAYER", "desc: back half\ndesc: out full\n"},
        {"3D_DESC", "desc: a s half NULL 0 1\ndesc: b s full NULL 500 0\n"},
        {"LAYER_MANAGER", "desc: back 1 0 100000 w a\ndesc: out 1 0 100000 w b\n"},
    }));
    RenderData3DDesc* a = show.engine.find3DDesc("a");
    RenderData3DDesc* b = show.engine.find3DDesc("b");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->getScene(), b->getScene());
    EXPECT_NE(a->getViewPort(), b->getViewPort());
    show.renderAt(100);
    // The last writer wins the shared state: b's view port, camera and frame
    // (0.6 s = 18 frames).
    S3DScene* scene = b->getScene();
    EXPECT_EQ(scene->getViewPort(), b->getViewPort());
    EXPECT_EQ(scene->getCurrentCamera(), 0);
    EXPECT_NEAR(scene->getTime(), 18.0f, 1e-4f);
    EXPECT_EQ(a->getViewPort()->getWidth(), 256);
    EXPECT_EQ(scene->getCamera(1)->getWidth(), 512.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(Script3D, AResourceWithoutFileHasAnEmptyScene)
{
    RecordingSink sink;
    LoadedScript show(sceneScript("NULL"));
    RenderData3DDesc* desc = show.engine.find3DDesc("d3");
    ASSERT_NE(desc, nullptr);
    ASSERT_NE(desc->getScene(), nullptr);
    EXPECT_EQ(desc->getScene()->getNbCamera(), 0);
    show.renderAt(100);
    EXPECT_EQ(sink.count(), 0u);
}
