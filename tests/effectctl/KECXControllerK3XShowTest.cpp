// A show whose 3D layer names a scene controller: script, scene, effect- and
// animation-controller files written to a folder and played by the engine.
#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "effectctl/KECXControllerK3X.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DScene.h"
#include "script/RenderData.h"
#include "support/K3xBuilder.h"
#include "support/KcxBuilder.h"
#include "support/KecxBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

std::string bytesOf(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

K3xScene showScene()
{
    K3xScene s;
    s.frames = 100;
    s.cameras = {k3xCamera("Camera01", {0, 0, 100}, {0, 0, 0})};
    s.dummies.push_back(k3xDummy("Box01"));
    K3xMaterial stone;
    stone.name = "Stone";
    stone.subMaterials[0].lines = K3xLineLayer{};
    stone.subMaterials[0].lines->colour = 0x00FF8040;
    s.materials.push_back(stone);
    return s;
}

// "ramp" rises from 0 at 0 ms to 1 at 1000 ms and holds. The controller
// puts Box01 at x = 100 ramp, y = time1 / 10, narrows the camera by ramp / 2
// from the fov its file gives, and fades the lines of Stone (0x00FF8040) by
// ramp.
struct MovingShow {
    explicit MovingShow(const std::string& controllerName = "move")
        : show(scriptText({
                   {"LAYER_DIMENSION", "desc: full 512 256\n"},
                   {"CONTROLLER", "file: move move.kecx\n"},
                   {"3D", "file: s scene.k3x\n"},
                   {"SCREEN_LAYER", "desc: out full\n"},
                   {"3D_DESC", "desc: d3 s full " + controllerName + " 0 0\n"},
                   {"LAYER_MANAGER", "desc: out 1 0 100000 c 0 0 0\ndesc: out 2 0 100000 w d3\n"},
               }),
               {{"data/kcx/ramp.kcx", bytesOf(keyFramerFile({0.0f}, {{0, 0.0f}, {1000, 1.0f}}))},
                {"scene.k3x", bytesOf(k3xFile(showScene()))},
                {"move.kecx", bytesOf(kecxFile({{KECXController::TYPE_K3X,
                                                 {{"NODE Box01 POSX", "RAMP * 100", 0},
                                                  {"NODE Box01 POSY", "time1 / 10", 0},
                                                  {"CAMERA Camera01 FOV", "RAMP / 2", 2},
                                                  {"MTL Stone 0 LINEOPACITY", "RAMP", 0}}}}))}})
    {
    }
    S3DScene* scene() { return show.engine.find3DDesc("d3")->getScene(); }

    LoadedScript show;
};

}  // namespace

TEST(KECXControllerK3XShow, TheSceneControllerOfA3DLayerMovesItsNodeEveryFrame)
{
    RecordingSink sink;
    MovingShow s;
    ASSERT_EQ(sink.count(), 0u) << sink.texts()[0];
    RenderData3DDesc* desc = s.show.engine.find3DDesc("d3");
    ASSERT_NE(desc, nullptr);
    auto* controller = dynamic_cast<KECXControllerK3X*>(desc->getController());
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getScene(), s.scene());
    EXPECT_EQ(controller->getNbParamManager(), 4);

    float fov = 1.5707964f;
    const struct {
        int t;
        float ramp;
        // b = trunc(ramp x 255); each channel (b c) >> 8.
        uint32_t lines;
    } frames[] = {{0, 0.0f, 0x000000},
                  {250, 0.25f, 0x3E1F0F},  // b = 63
                  {500, 0.5f, 0x7E3F1F},   // b = 127
                  {2000, 1.0f, 0xFE7F3F},  // b = 255
                  {100, 0.1f, 0x180C06}};  // b = 25
    for (const auto& f : frames) {
        SCOPED_TRACE(f.t);
        s.show.renderAt(f.t);
        S3DElement* box = s.scene()->findNode("Box01");
        EXPECT_NEAR(box->m_node.getPosition().x, 100.0f * f.ramp, 1e-3f);
        EXPECT_NEAR(box->m_node.getPosition().y, float(f.t) / 10.0f, 1e-3f);
        // The scene prepared after the controller wrote: the matrix holds the
        // written position.
        EXPECT_NEAR(box->m_node.getStoredMatrix().m[3][0], 100.0f * f.ramp, 1e-3f);
        // Mode 2 subtracts from the fov the camera has when the controller
        // runs; the camera has no fov track, so the value keeps falling.
        fov -= f.ramp / 2.0f;
        EXPECT_NEAR(s.scene()->findCamera("Camera01")->getFov(), fov, 1e-5f);
        EXPECT_EQ(s.scene()->getMaterial(0)->getSubMaterial(0)->m_line.m_color, f.lines);
    }
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}

TEST(KECXControllerK3XShow, A3DLayerWithoutSceneRefusesToPrepareItsController)
{
    RecordingSink sink;
    LoadedScript show(scriptText({
                          {"LAYER_DIMENSION", "desc: full 512 256\n"},
                          {"CONTROLLER", "file: move move.kecx\n"},
                          {"SCREEN_LAYER", "desc: out full\n"},
                          {"3D_DESC", "desc: d3 NULL full move 0 0\n"},
                          {"LAYER_MANAGER", "desc: out 1 0 100000 w d3\n"},
                      }),
                      {{"move.kecx", bytesOf(kecxFile(KECXController::TYPE_K3X, "SCENE MAINANIM", "1"))}});
    std::vector<std::string> texts = sink.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), "can t prepare controller Interface: m_pScene NULL");
    show.renderAt(0);
    show.renderAt(40);
}
