// Lights and materials inside a loaded scene: read from the file's lists,
// parented through the hierarchy, updated and prepared in the frame's order,
// and found by name and index.
#include "SceneFiles.h"

#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"

#include <gtest/gtest.h>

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
