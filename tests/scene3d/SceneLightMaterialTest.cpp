// Lights and materials inside a loaded scene: read from the file's lists,
// parented through the hierarchy, updated and prepared in the frame's order,
// and found by name and index.
#include "SceneFiles.h"

#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DTriObject.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Texts = std::vector<std::string>;

K3xScene litScene()
{
    K3xScene s;
    s.cameras.push_back(k3xCamera("cam", {20, 30, 400}, {0, 0, 0}));
    K3xDummy rig = k3xDummy("rig");
    rig.node.position = {100.0f, 0.0f, 0.0f};
    s.dummies.push_back(rig);

    K3xLight lamp;
    lamp.node = k3xNode("lamp");
    lamp.node.parent = "rig";
    lamp.node.position = {10.0f, 0.0f, 0.0f};
    lamp.type = 1;
    lamp.intensityTrack = K3xFloatTrack{{{0, 0.0f}, {10, 1.0f}}};
    s.lights.push_back(lamp);

    K3xLight spot;
    spot.node = k3xNode("spot");
    spot.node.parent = "rig";
    spot.target = k3xNode("spot.target");
    spot.target->parent = "rig";
    spot.target->position = {0.0f, 0.0f, -50.0f};
    spot.type = 2;
    spot.falloff = 0.9f;
    spot.hotspot = 0.3f;
    spot.hotspotTrack = K3xFloatTrack{{{0, 0.1f}}};
    s.lights.push_back(spot);

    K3xMaterial steel;
    steel.name = "steel";
    K3xSubMaterial plate;
    plate.name = "plate";
    plate.polygons->ambient = {0.0f, 0.0f, 0.0f};
    plate.polygons->diffuse = {1.0f, 1.0f, 1.0f};
    plate.polygons->specular = {0.0f, 0.0f, 0.0f};
    plate.polygons->opacityTrack = K3xFloatTrack{{{0, 1.0f}, {10, 0.0f}}};
    K3xSubMaterial rivet;
    rivet.name = "rivet";
    steel.subMaterials = {plate, rivet};
    s.materials.push_back(steel);
    return s;
}

}  // namespace

TEST(SceneLightMaterial, ListsAreReadIntoTheScene)
{
    LoadedScene loaded(litScene());
    EXPECT_EQ(loaded.texts(), Texts{});
    S3DScene& scene = loaded.scene;
    ASSERT_EQ(scene.getNbLight(), 2);
    ASSERT_EQ(scene.getNbMaterial(), 1);
    EXPECT_EQ(scene.getLight(2), nullptr);
    EXPECT_EQ(scene.getLight(0)->m_name, "lamp");
    EXPECT_EQ(scene.getLight(1)->m_type, 2);
    EXPECT_EQ(scene.getLight(1)->m_falloff, 0.9f);
    EXPECT_EQ(scene.getLight(1)->m_target.m_name, "spot.target");
    ASSERT_NE(scene.getMaterial(0), nullptr);
    EXPECT_EQ(scene.getMaterial(0)->m_name, "steel");
    EXPECT_EQ(scene.getMaterial(0)->m_nbSubMaterial, 2u);
    EXPECT_EQ(scene.getMaterial(1), nullptr);
    EXPECT_EQ(scene.getMaterial(-1), nullptr);

    // The light's header joins the lookups and the hierarchy.
    EXPECT_EQ(scene.findNode(StringC("lamp")), scene.getLight(0));
    EXPECT_EQ(scene.getLight(0)->m_pParent, scene.getDummy(0));
    EXPECT_EQ(scene.findLight(StringC("spot")), scene.getLight(1));
    EXPECT_EQ(loaded.texts(), Texts{});
    EXPECT_EQ(scene.findLight(StringC("Spot")), nullptr);
    EXPECT_EQ(scene.findLight(StringC("NULL")), nullptr);
    EXPECT_EQ(loaded.texts(), (Texts{"Can t find light: Spot", "Can t find light: NULL"}));

    // Sub-materials by index modulo their count.
    S3DMaterial* steel = scene.getMaterial(0);
    EXPECT_EQ(scene.findSubMaterial(StringC("steel"), 0), &steel->m_pSubMaterial[0]);
    EXPECT_EQ(scene.findSubMaterial(StringC("steel"), 5), &steel->m_pSubMaterial[1]);
    EXPECT_EQ(scene.findSubMaterial(StringC("steel"), -1), &steel->m_pSubMaterial[1]);
    EXPECT_EQ(scene.findSubMaterial(StringC("iron"), 1), nullptr);
    EXPECT_EQ(loaded.texts().back(), "Can't find material idx 1, called iron");
}

TEST(SceneLightMaterial, FrameUpdatesAndPreparesThem)
{
    LoadedScene loaded(litScene());
    S3DScene& scene = loaded.scene;
    scene.update(5.0f);
    scene.prepare();
    EXPECT_EQ(loaded.texts(), Texts{});

    // Parented to the rig at (100, 0, 0): the lamp stands at (110, 0, 0).
    const S3DLight& lamp = *scene.getLight(0);
    EXPECT_NEAR(lamp.m_worldPosition.x, 110.0f, 1e-4f);
    EXPECT_NEAR(lamp.m_worldPosition.y, 0.0f, 1e-4f);
    EXPECT_FLOAT_EQ(lamp.m_intensity, 0.5f);
    const Point3D expected = scene.getCamera(0)->getViewMatrix().transformPoint(Point3D(110.0f, 0.0f, 0.0f));
    EXPECT_NEAR(lamp.m_cameraPosition.x, expected.x, 1e-3f);
    EXPECT_NEAR(lamp.m_cameraPosition.z, expected.z, 1e-3f);

    // A target follows no parent: it stays where its record put it.
    const S3DLight& spot = *scene.getLight(1);
    EXPECT_NEAR(spot.m_worldPosition.x, 100.0f, 1e-4f);
    EXPECT_NEAR(spot.m_targetWorldPosition.x, 0.0f, 1e-4f);
    EXPECT_NEAR(spot.m_targetWorldPosition.z, -50.0f, 1e-4f);
    EXPECT_EQ(spot.m_hotspot, 0.1f);

    // The opacity track at 5 gives 0.5: the palette's full entry is
    // 127.5 truncated in each channel.
    const S3DMaterialPoly& plate = scene.getMaterial(0)->m_pSubMaterial[0].m_poly;
    EXPECT_FLOAT_EQ(plate.m_opacity, 0.5f);
    EXPECT_EQ(plate.m_bDirty, 0);
    EXPECT_EQ(plate.m_palette[255], 0x007F7F7Fu);
    EXPECT_TRUE(plate.isTransparent());
}

TEST(SceneLightMaterial, ASceneWithoutCameraLeavesThemAlone)
{
    K3xScene s = litScene();
    s.cameras.clear();
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), Texts{NO_CAMERA});
    loaded.scene.update(5.0f);
    loaded.scene.prepare();
    EXPECT_EQ(loaded.scene.getLight(0)->m_intensity, 1.0f);
    EXPECT_EQ(loaded.scene.getMaterial(0)->m_pSubMaterial[0].m_poly.m_bDirty, 1);
}

// A rig turned 90 degrees about x (full mode) carries a quad in the default
// translation-only mode. The quad's own rotation is the identity, so its
// normal +z turns once, by the rig alone: row 2 of the rig's block is
// (0, 1, 0), so the world normal is +y, and its corners (x, y, 0) land on
// (x, 0, -y). An omni light below it at (0, -3, 0), nearer than its near
// distance, lights corner P with N . (P - L) / |P - L| = 3 / |P - L|.
TEST(SceneLightMaterial, AStillSceneLightsAChildOfATurnedParentAlikeInEveryFrame)
{
    K3xScene s;
    s.cameras.push_back(k3xCamera("cam", {20, 30, 400}, {0, 0, 0}));
    K3xDummy rig = k3xDummy("rig");
    rig.node.mode = 1;
    rig.node.angleAxis = {1.5707964f, 1, 0, 0};
    s.dummies.push_back(rig);

    K3xLight lamp;
    lamp.node = k3xNode("lamp");
    lamp.node.position = {0.0f, -3.0f, 0.0f};
    lamp.type = 1;
    lamp.nearAttenuation = 100.0f;
    lamp.farAttenuation = 1000.0f;
    s.lights.push_back(lamp);

    K3xTriObject quad;
    quad.node = k3xNode("quad");
    quad.node.parent = "rig";
    quad.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    quad.faces = {{0, 1, 2}, {0, 2, 3}};
    quad.lightNames = {"lamp"};
    s.triObjects.push_back(quad);
    s.materials.push_back(K3xMaterial{});

    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), Texts{});
    S3DScene& scene = loaded.scene;
    ASSERT_EQ(scene.getNbTriObject(), 1);
    const S3DTriObject& object = *scene.getTriObject(0);
    ASSERT_EQ(object.m_nbVertex, 4);
    ASSERT_TRUE(object.m_lighting.hasValues());

    // |P - L| for the corners (0, 0, 0), (1, 0, 0), (1, 0, -1), (0, 0, -1).
    const double expected[4] = {3.0 / 3.0, 3.0 / std::sqrt(10.0), 3.0 / std::sqrt(11.0), 3.0 / std::sqrt(10.0)};
    float first[4] = {};
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(testing::Message() << "frame " << frame);
        scene.update(0.0f);
        scene.prepare();
        const Matrix& rotation = object.m_node.getRotationMatrix();
        EXPECT_NEAR(rotation.m[2][1], 1.0f, 1e-6f);
        EXPECT_NEAR(rotation.m[2][2], 0.0f, 1e-6f);
        for (int v = 0; v < 4; ++v) {
            const float value = object.m_lighting.m_pValues[v];
            EXPECT_NEAR(value, expected[v], 1e-5) << "vertex " << v;
            if (frame == 0)
                first[v] = value;
            else
                EXPECT_EQ(value, first[v]) << "vertex " << v;
        }
    }
}
