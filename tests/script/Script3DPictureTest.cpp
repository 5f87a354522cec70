// What a 3D_DESC layer shows: a scene of a few triangles written by the
// "k3x" builder, rendered by a show, compared pixel for pixel with a picture
// worked out from the triangles' corners: their coverage, their flat colours
// and which one is in front.
#include "core/Messages.h"
#include "scene3d/S3DScene.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "support/AllocationWatch.h"
#include "support/ChunkBuilder.h"
#include "support/K3xBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A sub-material whose every palette entry is one colour: the ambient colour
// at full opacity (255 x 1.0 = 255 per channel, diffuse and specular 0).
K3xMaterial plainMaterial(const std::string& name, K3xVec3 colour, int32_t mode)
{
    K3xMaterial m;
    m.name = name;
    K3xPolygonLayer p;
    p.mode = mode;
    p.ambient = colour;
    p.diffuse = {0.0f, 0.0f, 0.0f};
    p.specular = {0.0f, 0.0f, 0.0f};
    m.subMaterials[0].polygons = p;
    return m;
}

// The default camera sits at the origin looking down -z with a 90 degree
// view, world x growing to the left of the picture: on 512 x 256 a point
// (x, y, -d) lands near (256 - 256 x / d, 128 - 256 y / d).
K3xVec3 worldOf(float sx, float sy, float d) { return {(256.0f - sx) * d / 256.0f, (128.0f - sy) * d / 256.0f, -d}; }

struct ScreenTriangle {
    float x[3];
    float y[3];
    float depth;
};

K3xTriObject triangle(const std::string& name, uint16_t material, const ScreenTriangle& t)
{
    K3xTriObject o;
    o.node = k3xNode(name);
    o.materialId = material;
    o.vertices = {worldOf(t.x[0], t.y[0], t.depth), worldOf(t.x[1], t.y[1], t.depth),
                  worldOf(t.x[2], t.y[2], t.depth)};
    return o;
}

// Top, lower left, lower right on the screen: the winding a front face has.
const ScreenTriangle NEAR_RED{{150.3f, 90.6f, 230.2f}, {40.4f, 150.7f, 140.3f}, 100.0f};
const ScreenTriangle FAR_BLUE{{200.4f, 120.7f, 320.3f}, {20.3f, 200.6f, 210.2f}, 200.0f};
// Wound the other way round: a back face of a one-sided material.
const ScreenTriangle BACK_GREEN{{400.3f, 480.2f, 380.6f}, {30.4f, 120.3f, 110.7f}, 100.0f};

enum class Cover { Out, In, Unsure };

// The scan's rule: rows from ceil(top) up to but not including ceil(bottom);
// in each row y the columns from ceil(left x) up to but not including
// ceil(right x), the edges taken at y. Pixels within a thousandth of a
// pixel of an edge are left unsure (the corners went through the camera's
// matrices in single precision).
Cover cover(const float* xs, const float* ys, int px, int py)
{
    const double y = py;
    double lo = 1e9, hi = -1e9;
    bool any = false;
    for (int e = 0; e < 3; ++e) {
        const double x0 = xs[e], y0 = ys[e], x1 = xs[(e + 1) % 3], y1 = ys[(e + 1) % 3];
        if (y0 == y1 || y < std::min(y0, y1) || y > std::max(y0, y1))
            continue;
        const double x = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
        any = true;
    }
    const double top = std::min({ys[0], ys[1], ys[2]}), bottom = std::max({ys[0], ys[1], ys[2]});
    auto near = [](double a, double b) { return std::fabs(a - b) < 1e-3; };
    if (near(y, top) || near(y, bottom))
        return Cover::Unsure;
    if (!any || y < top || y >= bottom)
        return Cover::Out;
    if (near(px, lo) || near(px, hi) || near(px, std::ceil(lo)) || near(px, std::ceil(hi)))
        if (near(lo, std::round(lo)) || near(hi, std::round(hi)))
            return Cover::Unsure;
    return px >= std::ceil(lo) && px < std::ceil(hi) ? Cover::In : Cover::Out;
}

struct Picture3D {
    explicit Picture3D(const K3xScene& scene)
        : path(files.write("scene.k3x", k3xFile(scene))),
          show(sceneScript(path))
    {
    }
    S3DScene* scene() { return show.engine.find3DDesc("d3") ? show.engine.find3DDesc("d3")->getScene() : nullptr; }
    uint32_t pixel(int x, int y) const { return show.output.getPixels()[y * 512 + x]; }

    ScratchFolder files;
    std::string path;
    LoadedScript show;
};

K3xScene threeTriangles()
{
    K3xScene s;
    s.frames = 10;
    s.cameras = {K3xCamera{}};
    s.materials = {plainMaterial("red", {1.0f, 0.0f, 0.0f}, 100), plainMaterial("blue", {0.0f, 0.0f, 1.0f}, 0),
                   plainMaterial("green", {0.0f, 1.0f, 0.0f}, 100)};
    // The near one first: the far one, drawn after it, fails the depth test
    // where they overlap.
    s.triObjects = {triangle("near", 0, NEAR_RED), triangle("far", 1, FAR_BLUE), triangle("back", 2, BACK_GREEN)};
    return s;
}

}  // namespace

TEST(Script3DPicture, TrianglesShowTheirCoverageColoursAndDepthOrder)
{
    RecordingSink sink;
    S3DScene::resetRunWarnings();
    Picture3D p(threeTriangles());
    ASSERT_NE(p.scene(), nullptr);
    ASSERT_EQ(p.scene()->getNbTriObject(), 3);
    p.show.renderAt(0);

    // Where the camera put the corners: close to where they were aimed.
    ScreenTriangle seen[2];
    const ScreenTriangle* aimed[2] = {&NEAR_RED, &FAR_BLUE};
    for (int t = 0; t < 2; ++t) {
        seen[t].depth = aimed[t]->depth;
        for (int k = 0; k < 3; ++k) {
            K3xVec3 w = worldOf(aimed[t]->x[k], aimed[t]->y[k], aimed[t]->depth);
            p.scene()->getCamera(0)->projectPoint(Point3D(w[0], w[1], w[2]), seen[t].x[k], seen[t].y[k]);
            ASSERT_NEAR(seen[t].x[k], aimed[t]->x[k], 0.01f) << t << " " << k;
            ASSERT_NEAR(seen[t].y[k], aimed[t]->y[k], 0.01f) << t << " " << k;
        }
    }
    int red = 0, blue = 0, unsure = 0;
    for (int y = 0; y < 256; ++y) {
        for (int x = 0; x < 512; ++x) {
            const Cover inRed = cover(seen[0].x, seen[0].y, x, y);
            const Cover inBlue = cover(seen[1].x, seen[1].y, x, y);
            if (inRed == Cover::Unsure || (inRed == Cover::Out && inBlue == Cover::Unsure)) {
                ++unsure;
                continue;
            }
            const uint32_t expected = inRed == Cover::In ? 0x00FF0000u : inBlue == Cover::In ? 0x000000FFu : 0u;
            red += expected == 0x00FF0000u;
            blue += expected == 0x000000FFu;
            ASSERT_EQ(p.pixel(x, y), expected) << "at " << x << ", " << y;
        }
    }
    // The reference covered real areas and doubted few pixels.
    EXPECT_GT(red, 5000);
    EXPECT_GT(blue, 5000);
    EXPECT_LT(unsure, 20);
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}

TEST(Script3DPicture, AFrameOfTheSceneAllocatesNothing)
{
    if (!AllocationWatch::available())
        GTEST_SKIP() << "needs AddressSanitizer";
    RecordingSink sink;
    Picture3D p(threeTriangles());
    p.show.renderAt(0);
    S3DScene* scene = p.scene();
    ASSERT_NE(scene, nullptr);
    AllocationWatch watch;
    scene->update(1.0f);
    scene->prepare();
    scene->render();
    EXPECT_EQ(watch.total(), 0u);
    EXPECT_EQ(p.pixel(static_cast<int>(NEAR_RED.x[0]), 60), 0x00FF0000u);
}

TEST(Script3DPicture, ABackFaceShowsWhenItsMaterialIsTwoSided)
{
    RecordingSink sink;
    K3xScene s = threeTriangles();
    s.materials[2].subMaterials[0].polygons->twoSided = 1;
    Picture3D p(s);
    p.show.renderAt(0);
    int green = 0;
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            green += p.pixel(x, y) == 0x0000FF00u;
    // About half of the 90 x 85 box around the triangle.
    EXPECT_GT(green, 2500);
    EXPECT_LT(green, 4500);
    // Inside it, away from its edges.
    EXPECT_EQ(p.pixel(420, 80), 0x0000FF00u);
}

TEST(Script3DPicture, SortedTransparentFacesAreDrawnFarthestFirst)
{
    // Both at opacity 0.5: every palette entry is 127.5 truncated, 127, in
    // its channel, and a pixel becomes (d + c) >> 1 per channel.
    // Unsorted, each object draws its own transparent batch in list order:
    // near red over black (red 63), then far blue over it (red 31, blue 63).
    // Sorted scene-wide, the one face list, all flat, is drawn farthest
    // first by the flat batch routine with its first record's sub-material
    // for every face: far blue (63), then the near face in blue too,
    // (63 + 127) >> 1 = 95 where they overlap and 63 where it is alone.
    for (int sorted : {1, 0}) {
        RecordingSink sink;
        K3xScene s = threeTriangles();
        s.triObjects.pop_back();
        for (K3xMaterial& m : s.materials) {
            m.subMaterials[0].polygons->opacity = 0.5f;
            m.subMaterials[0].polygons->mode = 100;
        }
        for (K3xTriObject& o : s.triObjects)
            o.sortTransparent = sorted;
        Picture3D p(s);
        p.show.renderAt(0);
        int both = 0;
        for (int y = 0; y < 256; ++y) {
            for (int x = 0; x < 512; ++x) {
                if (cover(NEAR_RED.x, NEAR_RED.y, x, y) != Cover::In ||
                    cover(FAR_BLUE.x, FAR_BLUE.y, x, y) != Cover::In)
                    continue;
                ++both;
                // Corners a hair from where the camera put them: one pixel
                // in 50 along the shared edge is enough, away from it.
                if (both % 50 == 0 && cover(NEAR_RED.x, NEAR_RED.y, x - 1, y) == Cover::In &&
                    cover(NEAR_RED.x, NEAR_RED.y, x + 1, y) == Cover::In) {
                    EXPECT_EQ(p.pixel(x, y), sorted ? 0x0000005Fu : 0x001F003Fu) << x << ", " << y;
                }
            }
        }
        EXPECT_GT(both, 1000);
        // The near triangle alone.
        EXPECT_EQ(p.pixel(150, 60), sorted ? 0x0000003Fu : 0x003F0000u);
        // The far triangle alone.
        EXPECT_EQ(p.pixel(300, 190), 0x0000003Fu);
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(Script3DPicture, EdgesOfALineLayerAreDrawnOverTheFaces)
{
    RecordingSink sink;
    K3xScene s = threeTriangles();
    K3xLineLayer lines;
    lines.allEdges = 1;
    lines.blend = 1;
    lines.lit = 0;
    lines.colour = 0x0000FF00;
    s.materials[0].subMaterials[0].lines = lines;
    Picture3D p(s);
    p.show.renderAt(0);
    // The edge from the top corner (150.3, 40.4) to the lower right one
    // (230.2, 140.3) runs mostly down: in row 90 it passes x = 150.3 +
    // 49.6 x 79.9 / 99.9 = 189.97, between columns 189 and 190, whose green
    // weights add up to nearly 255 (each one rounded down). The red face is
    // beneath.
    const uint32_t a = p.pixel(189, 90), b = p.pixel(190, 90);
    EXPECT_GE(((a >> 8) & 0xFF) + ((b >> 8) & 0xFF), 240u) << std::hex << a << " " << b;
    EXPECT_EQ(a >> 16, 0xFFu);
    // Inside the face, away from the edges: red only.
    EXPECT_EQ(p.pixel(150, 100), 0x00FF0000u);
    EXPECT_EQ(sink.count(), 0u);
}
