// What a 3D_DESC layer shows of textured, lit faces: camera-facing quads
// textured from a BMP, a TGA and an AVI clip, lit by one plane light, whose
// texels and shading are worked out by hand from the quads' corners, the
// light's intensity and the materials' palettes; and vertex sprites whose
// video frame follows the scene time.
#include "core/Messages.h"
#include "scene3d/S3DScene.h"
#include "script/ScriptEngine.h"
#include "support/AviWriter.h"
#include "support/ChunkBuilder.h"
#include "support/ImageWriters.h"
#include "support/K3xBuilder.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

// The default camera sits at the origin looking down -z with a 90 degree
// view: on 512 x 256 a point (x, y, -d) lands at (256 - 256 x / d,
// 128 - 256 y / d).
K3xVec3 worldOf(float sx, float sy, float d) { return {(256.0f - sx) * d / 256.0f, (128.0f - sy) * d / 256.0f, -d}; }

// A screen rectangle at depth 100, as two front faces (top left, lower left,
// lower right and top left, lower right, top right), its texture's top left
// corner at the top left of the picture: texture v = 1 is the first row.
K3xTriObject quad(const std::string& name, uint16_t material, float x0, float y0, float x1, float y1)
{
    K3xTriObject o;
    o.node = k3xNode(name);
    o.materialId = material;
    o.vertices = {worldOf(x0, y0, 100.0f), worldOf(x0, y1, 100.0f), worldOf(x1, y1, 100.0f),
                  worldOf(x1, y0, 100.0f)};
    o.uvs = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    o.faces = {{0, 1, 2}, {0, 2, 3}};
    o.faceUVs = o.faces;
    o.lightNames = {"sun"};
    return o;
}

// A screen rectangle whose top edge lies at depth 200 and its lower edge at
// depth 100: a plane leaning back, since its 1/z is linear on the screen.
// The texture's middle row (v = 0.5) lies halfway between the two edges in
// the scene, at depth 150, which projects to y = 128 - ((128 - top) x 200 +
// (128 - bottom) x 100) / 300: a third of the way down, not half.
K3xTriObject leaningQuad(const std::string& name, uint16_t material, float x0, float y0, float x1, float y1)
{
    K3xTriObject o = quad(name, material, x0, y0, x1, y1);
    o.vertices = {worldOf(x0, y0, 200.0f), worldOf(x0, y1, 100.0f), worldOf(x1, y1, 100.0f),
                  worldOf(x1, y0, 200.0f)};
    return o;
}

// Shading by the diffuse colour alone at full opacity: the palette entry of
// intensity index n is 255 x cos((255 - n) x pi / 512), truncated, grey.
K3xMaterial texturedMaterial(const std::string& name, int32_t mode, const std::string& texture, int32_t combine,
                             int32_t bilinear = 0)
{
    K3xMaterial m;
    m.name = name;
    K3xPolygonLayer p;
    p.mode = mode;
    p.ambient = {0.0f, 0.0f, 0.0f};
    p.diffuse = {1.0f, 1.0f, 1.0f};
    p.specular = {0.0f, 0.0f, 0.0f};
    p.bilinear = bilinear;
    K3xMap map;
    map.texture = texture;
    map.combine = combine;
    p.texture = map;
    m.subMaterials[0].polygons = p;
    return m;
}

// A plane light whose near distance is beyond everything: every vertex gets
// the light's intensity, 0.5, whatever its normal.
K3xLight halfLight()
{
    K3xLight l;
    l.node = k3xNode("sun");
    l.node.position = {0.0f, 0.0f, 100.0f};
    K3xNode target = k3xNode("sun.target");
    l.target = target;
    l.type = 3;
    l.intensity = 0.5f;
    l.nearAttenuation = 10000.0f;
    l.farAttenuation = 20000.0f;
    return l;
}

// Texels, top row first.
const std::vector<uint32_t> BMP_TEXELS{0xFF0000, 0x00FF00, 0x0000FF, 0x808080};
const std::vector<uint32_t> TGA_TEXELS{0xC0C0C0, 0x4080C0, 0xFF00FF, 0x20F040};
// Top row white, lower row red.
const std::vector<uint32_t> ROW_TEXELS{0xFFFFFF, 0xFFFFFF, 0xFF0000, 0xFF0000};
// Left column black, right column white.
const std::vector<uint32_t> STRIPE_TEXELS{0x000000, 0xFFFFFF, 0x000000, 0xFFFFFF};

uint32_t frameColour(int k) { return (static_cast<uint32_t>(k * 16 + 8) << 16) | 0x3040u; }

struct TexturedShow {
    explicit TexturedShow(K3xScene scene)
    {
        bmp = files.write("checker.bmp", testdata::makeBmp24(2, 2, BMP_TEXELS));
        tga = files.write("checker.tga", testdata::makeTga24(2, 2, TGA_TEXELS, false));
        stripes = files.write("stripes.bmp", testdata::makeBmp24(2, 2, STRIPE_TEXELS));
        rows = files.write("rows.bmp", testdata::makeBmp24(2, 2, ROW_TEXELS));
        testdata::AviContent video;
        video.width = 8;
        video.height = 8;
        for (int k = 0; k < 10; ++k)
            video.frames.push_back(testdata::aviFrame24(8, 8, std::vector<uint32_t>(64, frameColour(k))));
        avi = files.write("clip.avi", testdata::makeAvi(video));
        fill(scene);
        path = files.write("scene.k3x", k3xFile(scene));
        show = std::make_unique<LoadedScript>(sceneScript(path));
    }
    // The scene's materials name their textures by placeholders.
    void fill(K3xScene& scene) const
    {
        for (K3xMaterial& m : scene.materials) {
            for (K3xSubMaterial& s : m.subMaterials) {
                if (s.polygons && s.polygons->texture)
                    s.polygons->texture->texture = real(s.polygons->texture->texture);
                if (s.sprites)
                    s.sprites->image = real(s.sprites->image);
            }
        }
    }
    std::string real(const std::string& placeholder) const
    {
        return placeholder == "BMP" ? bmp : placeholder == "TGA" ? tga : placeholder == "STRIPES" ? stripes : placeholder == "ROWS" ? rows
               : placeholder == "AVI"                                 ? avi
                                                                      : placeholder;
    }
    S3DScene* scene() { return show->engine.find3DDesc("d3") ? show->engine.find3DDesc("d3")->getScene() : nullptr; }
    uint32_t colour(int x, int y) const { return show->output.getPixels()[y * 512 + x] & 0x00FFFFFFu; }

    ScratchFolder files;
    std::string bmp, tga, stripes, rows, avi, path;
    std::unique_ptr<LoadedScript> show;
};

// Per channel max(0, t - k) and min(255, t + k).
uint32_t minus(uint32_t t, uint32_t k)
{
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int c = static_cast<int>((t >> shift) & 0xFF) - static_cast<int>((k >> shift) & 0xFF);
        r |= static_cast<uint32_t>(std::max(c, 0)) << shift;
    }
    return r;
}
uint32_t plus(uint32_t t, uint32_t k)
{
    uint32_t r = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t c = ((t >> shift) & 0xFF) + ((k >> shift) & 0xFF);
        r |= std::min(c, 255u) << shift;
    }
    return r;
}

// The quads, 64 x 64 pixels each: a texel of the 2 x 2 textures covers 32 x
// 32 pixels, and the pixel 16 in from each corner of the quad lies in the
// middle of its texel's square.
constexpr float TOP = 40.0f, BOTTOM = 104.0f;
constexpr float BMP_LEFT = 40.0f, TGA_LEFT = 140.0f, AVI_LEFT = 240.0f, PERSP_LEFT = 340.0f;

// The wire frame's corners lie on pixel middles: each edge falls halfway
// between two columns (or rows).
constexpr float WIRE_LEFT = 430.5f, WIRE_TOP = 150.5f, WIRE_RIGHT = 490.5f, WIRE_BOTTOM = 230.5f;

K3xScene texturedScene()
{
    K3xScene s;
    s.frames = 100;
    s.cameras = {K3xCamera{}};
    s.lights = {halfLight()};
    s.materials = {
        // Textured Gouraud, texel minus shade: its palette is stored inverted.
        texturedMaterial("bmp", 1, "BMP", 0),
        // Colour-textured, one palette entry per face, inverted as well.
        texturedMaterial("tga", 101, "TGA", 0),
        // Textured Gouraud, texel plus shade: a video texture shows its
        // first frame.
        texturedMaterial("avi", 1, "AVI", 1),
        // Perspective-textured: the texel itself.
        texturedMaterial("persp", 201, "TGA", 0),
        // Affine-textured, bilinear.
        texturedMaterial("stripes", 200, "STRIPES", 0, 1),
    };
    // Vertex sprites of the clip, drawn additively, without polygons.
    K3xMaterial sprites;
    sprites.name = "sprites";
    sprites.subMaterials[0].polygons->drawn = 0;
    K3xSpriteLayer layer;
    layer.image = "AVI";
    layer.blend = 1;
    layer.lit = 0;
    layer.depthScale = 1000.0f;
    layer.depthTest = 0;
    sprites.subMaterials[0].sprites = layer;
    s.materials.push_back(sprites);
    // Leaning faces: perspective (6) and affine (7), nearest.
    s.materials.push_back(texturedMaterial("leaning persp", 201, "ROWS", 0));
    s.materials.push_back(texturedMaterial("leaning affine", 200, "ROWS", 0));
    // Edges only, added in green on the black background.
    K3xMaterial wire;
    wire.name = "wire";
    wire.subMaterials[0].polygons->drawn = 0;
    K3xLineLayer lines;
    lines.blend = 1;
    lines.lit = 0;
    lines.colour = 0x0000FF00;
    wire.subMaterials[0].lines = lines;
    s.materials.push_back(wire);

    s.triObjects = {quad("bmp", 0, BMP_LEFT, TOP, BMP_LEFT + 64.0f, BOTTOM),
                    quad("tga", 1, TGA_LEFT, TOP, TGA_LEFT + 64.0f, BOTTOM),
                    quad("avi", 2, AVI_LEFT, TOP, AVI_LEFT + 64.0f, BOTTOM),
                    quad("persp", 3, PERSP_LEFT, TOP, PERSP_LEFT + 64.0f, BOTTOM),
                    quad("stripes", 4, 40.0f, 140.0f, 168.0f, 204.0f)};
    K3xTriObject points = quad("sprites", 5, 300.0f, 180.0f, 400.0f, 230.0f);
    points.faces = {{0, 1, 2}};
    points.faceUVs.clear();
    points.uvs.clear();
    points.lightNames.clear();
    s.triObjects.push_back(points);
    s.triObjects.push_back(leaningQuad("leaning persp", 6, 420.0f, 20.0f, 500.0f, 100.0f));
    s.triObjects.push_back(leaningQuad("leaning affine", 7, 180.0f, 140.0f, 260.0f, 220.0f));
    s.triObjects.push_back(quad("wire", 8, WIRE_LEFT, WIRE_TOP, WIRE_RIGHT, WIRE_BOTTOM));
    return s;
}

// Intensity 0.5 x 255 = 127.5 selects palette entry 127 (for the colour
// textured faces: (0.5 + 0.5 + 0.5) x 84.9915 = 127.49, nearest 127):
// 255 x cos(128 x pi / 512) = 180.3, so 0xB4B4B4, or inverted 0x4B4B4B.
constexpr uint32_t SHADE = 0xB4B4B4, INVERTED_SHADE = 0x4B4B4B;

}  // namespace

TEST(Script3DTexture, QuadsShowTheirTexelsShadedByTheLight)
{
    RecordingSink sink;
    S3DScene::resetRunWarnings();
    TexturedShow p(texturedScene());
    ASSERT_NE(p.scene(), nullptr);
    ASSERT_EQ(p.scene()->getNbTriObject(), 9);
    p.show->renderAt(0);

    struct Case {
        const char* what;
        float left;
        std::vector<uint32_t> expected;  // top left, top right, lower left, lower right
    };
    const std::vector<Case> cases = {
        {"bmp minus shade", BMP_LEFT,
         {minus(BMP_TEXELS[0], INVERTED_SHADE), minus(BMP_TEXELS[1], INVERTED_SHADE),
          minus(BMP_TEXELS[2], INVERTED_SHADE), minus(BMP_TEXELS[3], INVERTED_SHADE)}},
        {"tga minus face colour", TGA_LEFT,
         {minus(TGA_TEXELS[0], INVERTED_SHADE), minus(TGA_TEXELS[1], INVERTED_SHADE),
          minus(TGA_TEXELS[2], INVERTED_SHADE), minus(TGA_TEXELS[3], INVERTED_SHADE)}},
        {"avi first frame plus shade", AVI_LEFT,
         std::vector<uint32_t>(4, plus(frameColour(0), SHADE))},
        {"tga perspective", PERSP_LEFT, TGA_TEXELS},
    };
    // Worked out by hand, for the record: 0x808080 - 0x4B = 0x35 per channel,
    // 0x20F040 - 0x4B4B4B = 0x00A500, 0x083040 + 0xB4B4B4 = 0xBCE4F4.
    EXPECT_EQ(cases[0].expected[3], 0x353535u);
    EXPECT_EQ(cases[1].expected[3], 0x00A500u);
    EXPECT_EQ(cases[2].expected[0], 0xBCE4F4u);
    for (const Case& c : cases) {
        for (int k = 0; k < 4; ++k) {
            const int x0 = static_cast<int>(c.left) + (k % 2) * 32, y0 = static_cast<int>(TOP) + (k / 2) * 32;
            // The middle of the texel's square and a few pixels around it.
            for (int dy = 8; dy <= 24; dy += 8)
                for (int dx = 8; dx <= 24; dx += 8)
                    EXPECT_EQ(p.colour(x0 + dx, y0 + dy), c.expected[size_t(k)])
                        << std::hex << c.what << " texel " << k << " at " << std::dec << x0 + dx << ", " << y0 + dy;
        }
        // Outside the quad: the black background.
        EXPECT_EQ(p.colour(static_cast<int>(c.left) - 3, 70), 0u) << c.what;
        EXPECT_EQ(p.colour(static_cast<int>(c.left) + 67, 70), 0u) << c.what;
        EXPECT_EQ(p.colour(static_cast<int>(c.left) + 30, static_cast<int>(TOP) - 3), 0u) << c.what;
    }
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}

TEST(Script3DTexture, ABilinearFaceBlendsBetweenItsTexels)
{
    RecordingSink sink;
    TexturedShow p(texturedScene());
    p.show->renderAt(0);
    // The face spans 128 x 64 pixels from (40, 140): u = (x - 40) / 64 and
    // v = (y - 140) / 32 texels. A sample blends its texel with the one to
    // the right and the one below, weights by the fractions. Along a row
    // black and white columns repeat (the right neighbour of the last
    // column is the next row's first texel, black here too): 255 u up to
    // u = 1, then 255 (2 - u). Both texel rows are alike, but the row below
    // the last one is the image's zeroed guard row, so the lower half fades
    // to black: the value times 1 - (v - 1) there. Exact values depend on
    // the fixed-point steps; a few grey levels of slack cover them.
    auto expected = [](int x, int y) {
        const double u = (x - 40) / 64.0, v = (y - 140) / 32.0;
        const double along = u < 1.0 ? 255.0 * u : 255.0 * (2.0 - u);
        return v < 1.0 ? along : along * (2.0 - v);
    };
    std::set<uint32_t> greys;
    for (int y = 141; y < 204; ++y) {
        for (int x = 41; x < 168; ++x) {
            const uint32_t c = p.colour(x, y);
            const uint32_t g = c & 0xFF;
            ASSERT_EQ(c, g * 0x010101u) << x << ", " << y;
            ASSERT_NEAR(double(g), expected(x, y), 4.0) << x << ", " << y;
            // The texture is the same mirrored about its middle column
            // boundary, and so is the picture about x = 104.
            if (x < 104) {
                const uint32_t mirrored = p.colour(208 - x, y) & 0xFF;
                ASSERT_LE(std::max(g, mirrored) - std::min(g, mirrored), 2u) << x << ", " << y;
            }
            greys.insert(g);
        }
    }
    EXPECT_LT(*greys.begin(), 4u);
    EXPECT_GT(*greys.rbegin(), 243u);
    EXPECT_GT(greys.size(), 200u);
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}

TEST(Script3DTexture, SpritesShowTheFrameOfTheSceneTime)
{
    // 30 frames a second: 457 ms is frame 13.71, frame 3 of the 10-frame
    // clip; 200 ms is frame 6. The sprites sit at the three corners of the
    // triangle at (300, 180), (300, 230) and (400, 230), drawn additively on
    // the black background, 8 x 0.9 pixels wide. The video texture of the
    // textured quad keeps its first frame.
    struct Case {
        int ms;
        float frame;
        int shown;
    };
    for (const Case& c : {Case{457, 13.71f, 3}, Case{200, 6.0f, 6}}) {
        RecordingSink sink;
        TexturedShow p(texturedScene());
        p.show->renderAt(c.ms);
        ASSERT_NEAR(p.scene()->getTime(), c.frame, 1e-3f);
        for (auto [x, y] : {std::pair{300, 180}, std::pair{300, 230}, std::pair{400, 230}}) {
            EXPECT_EQ(p.colour(x, y), frameColour(c.shown)) << c.ms << " at " << x << ", " << y;
            EXPECT_EQ(p.colour(x - 8, y), 0u) << c.ms;
            EXPECT_EQ(p.colour(x + 8, y), 0u) << c.ms;
        }
        EXPECT_EQ(p.colour(static_cast<int>(AVI_LEFT) + 16, static_cast<int>(TOP) + 16), plus(frameColour(0), SHADE));
        EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
    }
}

TEST(Script3DTexture, APerspectiveFaceBendsItsTextureWhereAnAffineOneDoesNot)
{
    RecordingSink sink;
    TexturedShow p(texturedScene());
    p.show->renderAt(0);
    struct Case {
        const char* what;
        int left, top, bottom;
        int middle;  // the row where the texture turns from white to red
    };
    // Perspective: 128 - (108 x 200 + 28 x 100) / 300 = 46.67 for the face
    // from row 20 to 100, where an affine map would turn at row 60. Affine:
    // each triangle maps v linearly on the screen, from 1 on the top edge
    // to 0 on the lower one: row 180 for the face from 140 to 220 (46.67
    // rows further down, 166.67, were it perspective).
    const Case cases[] = {{"perspective", 420, 20, 100, 47}, {"affine", 180, 140, 220, 180}};
    for (const Case& c : cases) {
        for (int x = c.left + 4; x < c.left + 77; x += 3) {
            for (int y = c.top + 2; y < c.bottom - 2; ++y) {
                if (y >= c.middle - 2 && y <= c.middle + 1)
                    continue;
                EXPECT_EQ(p.colour(x, y), y < c.middle ? 0xFFFFFFu : 0xFF0000u)
                    << c.what << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}

TEST(Script3DTexture, AWireFrameDrawsItsEdgesWhereTheyProject)
{
    RecordingSink sink;
    TexturedShow p(texturedScene());
    p.show->renderAt(0);
    // The left and right edges run down the middle of the pixel row
    // between columns 430 and 431 (490 and 491): an edge halfway across
    // splits its weight 127 / 128, added in green, (255 x w) >> 8: 126 and
    // 127 (the corners passed through the camera in single precision, so
    // one step either way). The top and lower edges do the same between
    // rows 150 and 151 (230 and 231).
    auto green = [&](int x, int y) { return static_cast<int>((p.colour(x, y) >> 8) & 0xFF); };
    for (int y = 160; y < 222; ++y) {
        for (int x : {430, 490}) {
            EXPECT_NEAR(green(x, y), 126, 1) << x << ", " << y;
            EXPECT_NEAR(green(x + 1, y), 127, 1) << x + 1 << ", " << y;
            EXPECT_EQ(p.colour(x - 1, y), 0u) << x - 1 << ", " << y;
            EXPECT_EQ(p.colour(x + 2, y), 0u) << x + 2 << ", " << y;
            EXPECT_EQ(p.colour(x, y) & 0xFF00FFu, 0u);
        }
    }
    for (int x = 440; x < 482; ++x) {
        for (int y : {150, 230}) {
            EXPECT_NEAR(green(x, y), 126, 1) << x << ", " << y;
            EXPECT_NEAR(green(x, y + 1), 127, 1) << x << ", " << y + 1;
            EXPECT_EQ(p.colour(x, y - 1), 0u) << x << ", " << y - 1;
            EXPECT_EQ(p.colour(x, y + 2), 0u) << x << ", " << y + 2;
        }
    }
    // Inside, away from the edges and from the diagonal the two faces
    // share (from the top left corner to the lower right one).
    EXPECT_EQ(p.colour(445, 215), 0u);
    EXPECT_EQ(p.colour(480, 160), 0u);
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
}
