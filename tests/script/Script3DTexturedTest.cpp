// A 3D_DESC layer shows textured, lit faces: three triangles of a "k3x"
// scene, textured with a BMP, a TGA and an AVI clip, under an omni light.
// Each texture and each shade palette is one colour, so the pixel inside
// each triangle is worked out by hand from the texel-plus-shade combine,
// whatever the texture coordinates and the light's intensity there.
#include "core/Messages.h"
#include "scene3d/S3DScene.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "support/AviWriter.h"
#include "support/ChunkBuilder.h"
#include "support/ImageWriters.h"
#include "support/K3xBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr int SIDE = 8;

// Mode 1 with combine 1 (texel plus shade), normal blend, opacity 1: every
// palette entry is the ambient colour x 255, truncated (diffuse and
// specular 0), and is not inverted (only combine 0 inverts).
K3xMaterial texturedMaterial(const std::string& name, K3xVec3 ambient, const std::string& texture)
{
    K3xMaterial m;
    m.name = name;
    K3xPolygonLayer p;
    p.mode = 1;
    p.ambient = ambient;
    p.diffuse = {0.0f, 0.0f, 0.0f};
    p.specular = {0.0f, 0.0f, 0.0f};
    K3xMap map;
    map.texture = texture;
    map.combine = 1;
    p.texture = map;
    m.subMaterials[0].polygons = p;
    return m;
}

// The default camera looks down -z with a 90 degree view; on 512 x 256 a
// point (x, y, -d) lands near (256 - 256 x / d, 128 - 256 y / d).
K3xVec3 worldOf(float sx, float sy, float d) { return {(256.0f - sx) * d / 256.0f, (128.0f - sy) * d / 256.0f, -d}; }

// A front-facing triangle around screen column cx: top, lower left, lower right.
K3xTriObject texturedTriangle(const std::string& name, uint16_t material, float cx)
{
    K3xTriObject o;
    o.node = k3xNode(name);
    o.materialId = material;
    o.vertices = {worldOf(cx, 40.3f, 100.0f), worldOf(cx - 60.2f, 140.6f, 100.0f), worldOf(cx + 60.4f, 140.2f, 100.0f)};
    o.uvs = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}};
    o.faceUVs = {{0, 1, 2}};
    o.lightNames = {"lamp"};
    return o;
}

std::vector<uint32_t> plain(uint32_t colour) { return std::vector<uint32_t>(SIDE * SIDE, colour); }

const uint32_t BMP_TEXEL = 0x00204060u;
const uint32_t TGA_TEXEL = 0x00103050u;
const uint32_t AVI_TEXEL = 0x00405060u;
const float COLUMNS[3] = {100.0f, 256.0f, 420.0f};

struct TexturedShow {
    TexturedShow()
    {
        files.write("wall.bmp", testdata::makeBmp24(SIDE, SIDE, plain(BMP_TEXEL)));
        files.write("floor.tga", testdata::makeTga24(SIDE, SIDE, plain(TGA_TEXEL), false));
        testdata::AviContent video;
        video.width = SIDE;
        video.height = SIDE;
        for (int k = 0; k < 4; ++k)
            video.frames.push_back(testdata::aviFrame24(SIDE, SIDE, plain(AVI_TEXEL)));
        files.write("clip.avi", testdata::makeAvi(video));

        K3xScene s;
        s.frames = 10;
        s.cameras = {K3xCamera{}};
        K3xLight lamp;
        lamp.node = k3xNode("lamp");
        lamp.node.position = {0.0f, 0.0f, 0.0f};
        s.lights = {lamp};
        // 0.5 x 255 = 127.5 -> 127; 1.0 -> 255; 0.25 x 255 = 63.75 -> 63.
        s.materials = {texturedMaterial("bmp", {0.5f, 0.0f, 0.0f}, files.path("wall.bmp")),
                       texturedMaterial("tga", {0.0f, 1.0f, 0.0f}, files.path("floor.tga")),
                       texturedMaterial("avi", {0.0f, 0.0f, 0.25f}, files.path("clip.avi"))};
        s.triObjects = {texturedTriangle("left", 0, COLUMNS[0]), texturedTriangle("middle", 1, COLUMNS[1]),
                        texturedTriangle("right", 2, COLUMNS[2])};
        path = files.write("scene.k3x", k3xFile(s));
        show = std::make_unique<LoadedScript>(sceneScript(path));
    }
    S3DScene* scene() { return show->engine.find3DDesc("d3") ? show->engine.find3DDesc("d3")->getScene() : nullptr; }
    uint32_t pixel(int x, int y) const { return show->output.getPixels()[y * 512 + x]; }

    ScratchFolder files;
    std::string path;
    std::unique_ptr<LoadedScript> show;
};

TEST(Script3DTextured, BmpTgaAndAviTexturesShowTexelPlusShade)
{
    RecordingSink sink;
    S3DScene::resetRunWarnings();
    TexturedShow p;
    ASSERT_NE(p.scene(), nullptr);
    ASSERT_EQ(p.scene()->getNbTriObject(), 3);
    // Texel plus shade, channel by channel, saturating at 255.
    const uint32_t expected[3] = {
        0x009F4060u,  // 0x20 + 0x7F, 0x40, 0x60
        0x0010FF50u,  // 0x10, 0x30 + 0xFF saturated, 0x50
        0x0040509Fu,  // 0x40, 0x50, 0x60 + 0x3F
    };
    for (int t : {0, 1000, 5000}) {
        SCOPED_TRACE(t);
        p.show->renderAt(t);
        for (int k = 0; k < 3; ++k) {
            const int cx = int(COLUMNS[k]);
            // Well inside the triangle: rows 70 to 130, a few columns about its axis.
            for (int y : {70, 100, 130})
                for (int dx : {-15, 0, 15})
                    EXPECT_EQ(p.pixel(cx + dx, y), expected[k]) << "triangle " << k << " at " << cx + dx << ", " << y;
            // Outside: above the top and beside the lower corners.
            EXPECT_EQ(p.pixel(cx, 30), 0u) << k;
            EXPECT_EQ(p.pixel(cx, 150), 0u) << k;
        }
    }
    EXPECT_EQ(sink.count(), 0u) << (sink.count() ? sink.texts()[0] : std::string());
}

}  // namespace
