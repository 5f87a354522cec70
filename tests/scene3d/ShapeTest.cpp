// Point shapes and sprite shapes: their lists over the points, the sprite's
// choice of blitter and its node values, and the shape record read from
// bytes written by hand and written back.
#include "SceneFiles.h"
#include "core/ChunkFileReader.h"
#include "core/Quaternion.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DNoDraw.h"
#include "scene3d/S3DShapePlain.h"
#include "scene3d/S3DShapeSpeAnim.h"
#include "scene3d/S3DShapeSprite.h"
#include "support/AllocationWatch.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

S3DNoDraw noDraw;

// A material of one sub-material whose polygon map holds image (not owned).
struct OneSubMaterial {
    explicit OneSubMaterial(CImage32* image = nullptr)
    {
        material.createSubMaterials(1, 1);
        if (image)
            material.m_pSubMaterial[0].m_poly.m_map.m_texture.setImage(image);
    }
    S3DMaterial material;
};

// A shape of the given kind read from a shape record's bytes (after the kind byte).
template <class Shape>
void loadRecord(Shape& shape, const ChunkBuilder& record)
{
    OpenedTree tree(record);
    shape.load(tree.root());
}

// Record 103's own chunks: body { node { name }, material, mesh { points } }.
ChunkBuilder plainRecord(const std::vector<Point3D>& points)
{
    ChunkBuilder b;
    b.begin(103).begin(1);
    b.begin(1).begin(1).str("line").end().end();
    b.begin(2).u16(0).end();
    b.begin(501).begin(502).u16(uint16_t(points.size()));
    for (const Point3D& p : points)
        b.f32(p.x).f32(p.y).f32(p.z);
    b.end().end();
    b.end().end();
    return b;
}

}  // namespace

TEST(S3DShapePlain, ListsFollowThePoints)
{
    struct Case {
        int points;
        int lines;
        int sprites;
    };
    for (const Case c : {Case{5, 4, 5}, Case{1, 0, 1}, Case{2, 1, 2}}) {
        SCOPED_TRACE(c.points);
        std::vector<Point3D> points;
        for (int i = 0; i < c.points; ++i)
            points.emplace_back(float(i), 0.0f, -50.0f);
        S3DShapePlain shape;
        loadRecord(shape, plainRecord(points));
        OneSubMaterial m;
        shape.m_pMaterial = &m.material;
        shape.setup(noDraw);
        EXPECT_EQ(shape.getNbLine(), c.lines);
        EXPECT_EQ(shape.getNbSprite(), c.sprites);
        // Line i joins points i and i + 1; sprite i sits on point i.
        const Vec4* screen = shape.getScreenPoints();
        for (int i = 0; i < c.lines; ++i) {
            EXPECT_EQ(shape.getLine(i)->pScreen[0], &screen[i]);
            EXPECT_EQ(shape.getLine(i)->pScreen[1], &screen[i + 1]);
            EXPECT_EQ(shape.getLine(i)->bVisible, 1);
            EXPECT_EQ(shape.getLine(i)->pSubMaterial, &m.material.m_pSubMaterial[0]);
        }
        for (int i = 0; i < c.sprites; ++i) {
            EXPECT_EQ(shape.getSprite(i)->pScreen, &screen[i]);
            EXPECT_EQ(shape.getSprite(i)->pFactor, nullptr);
        }
        // The default camera looks down -z: (i, 0, -50) lands at 256 + i . 256/50.
        S3DCamera camera;
        camera.prepare();
        shape.update(0.0f, &camera);
        shape.prepare(&camera);
        for (int i = 0; i < c.points; ++i) {
            EXPECT_NEAR(screen[i].x, 256.0 - i * 256.0 / 50.0, 1e-3);
            EXPECT_NEAR(screen[i].y, 128.0, 1e-3);
        }
    }
}

TEST(S3DShapePlain, WithoutASubMaterialNothingIsBuiltOrShown)
{
    S3DShapePlain shape;
    loadRecord(shape, plainRecord({{0, 0, 0}, {1, 0, 0}}));
    S3DMaterial empty;
    for (S3DMaterial* material : {static_cast<S3DMaterial*>(nullptr), &empty}) {
        shape.m_pMaterial = material;
        shape.setup(noDraw);
        EXPECT_EQ(shape.getNbLine(), 0);
        EXPECT_EQ(shape.getNbSprite(), 0);
        S3DCamera camera;
        shape.prepare(&camera);
        EXPECT_EQ(shape.m_bVisible, 0);
    }
}

TEST(S3DShapePlain, AFrameAllocatesNothing)
{
    S3DShapePlain shape;
    loadRecord(shape, plainRecord({{0, 0, -50}, {1, 0, -50}, {2, 1, -50}}));
    OneSubMaterial m;
    shape.m_pMaterial = &m.material;
    shape.setup(noDraw);
    S3DCamera camera;
    camera.prepare();
    if (!AllocationWatch::available())
        GTEST_SKIP() << "needs the sanitizer's allocator";
    AllocationWatch watch;
    shape.update(1.0f, &camera);
    shape.prepare(&camera);
    EXPECT_EQ(watch.total(), 0u);
}

namespace {

// A 16x16 picture of distinct pixels, so that any change of sampling shows.
void fillPattern(CImage32& image)
{
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, uint32_t(0x00010203u * uint32_t(x + 16 * y + 1)));
}

std::vector<uint32_t> pixels(const CImage32& image)
{
    return std::vector<uint32_t>(image.getPixels(), image.getPixels() + image.pixelCount());
}

}  // namespace

TEST(S3DShapeSprite, TheAngleChoosesTheBlitter)
{
    CImage32Buffered image(16, 16);
    fillPattern(image);
    OneSubMaterial m(&image);
    S3DCamera camera;
    // The angle source is 2 by default: the Euler angle z.
    struct Case {
        float angle;
        bool rotation;
    };
    for (const Case c : {Case{0.0f, false}, Case{0.5f, true}}) {
        SCOPED_TRACE(c.angle);
        S3DShapeSprite shape;
        shape.m_pMaterial = &m.material;
        Quaternion q;
        q.setEuler(0.0f, 0.0f, c.angle);
        shape.m_element.m_node.setRotation(q);
        shape.m_element.m_node.setScale(1.7f, 3.0f, 1.0f);
        shape.m_element.m_node.setPosition(0.0f, 0.0f, -50.0f);
        shape.update(0.0f, &camera);
        // The angle is the rotation's Euler angle z, whose sign convention
        // is getEuler's; only zero and not zero matter here.
        Point3D euler;
        q.getEuler(euler);
        EXPECT_EQ(shape.m_angle, euler.z);
        EXPECT_EQ(shape.m_angle == 0.0f, !c.rotation);
        EXPECT_NEAR(shape.m_screenX, 256.0, 1e-3);
        EXPECT_NEAR(shape.m_screenY, 128.0, 1e-3);
        EXPECT_EQ(shape.m_zoomX, 1.7f);
        EXPECT_EQ(shape.m_zoomY, 3.0f);

        CImage32Buffered drawn(64, 32), zoomed(64, 32), rotated(64, 32);
        // The same place on the small screens. At this zoom the two blitters
        // sample differently even without a turn, so the pixels tell which ran.
        shape.m_screenX = 30.0f;
        shape.m_screenY = 15.0f;
        shape.draw(noDraw, &drawn);
        const S3DMaterialPoly& poly = m.material.m_pSubMaterial[0].m_poly;
        image.blitZoomPivot(&zoomed, 0.5f, 0.5f, 30.0f, 15.0f, 1.7f, 3.0f, poly.m_blend, nullptr, poly.m_opacity,
                            poly.m_bBilinear);
        image.blitRotationPivot(&rotated, shape.m_angle, 0.5f, 0.5f, 30.0f, 15.0f, 1.7f, 3.0f, poly.m_blend,
                                nullptr, poly.m_opacity, poly.m_bBilinear);
        ASSERT_NE(pixels(zoomed), pixels(rotated));
        EXPECT_EQ(pixels(drawn), c.rotation ? pixels(rotated) : pixels(zoomed));
    }
}

TEST(S3DShapeSprite, SourcesPickTheNodeValues)
{
    struct Case {
        int32_t xSource, ySource, angleSource;
        float zoomX, zoomY;
        int angleAxis;  // 0, 1, 2 or -1 for "kept"
    };
    const Case cases[] = {
        {0, 1, 2, 2.0f, 3.0f, 2},
        // A y source of 0 reads the scale's y, like 1.
        {1, 0, 0, 3.0f, 3.0f, 0},
        {2, 2, 1, 5.0f, 5.0f, 1},
        // Other values keep the previous zoom and angle.
        {7, -1, 3, 1.0f, 1.0f, -1},
    };
    S3DCamera camera;
    for (const Case& c : cases) {
        S3DShapeSprite shape;
        shape.m_zoomXSource = c.xSource;
        shape.m_zoomYSource = c.ySource;
        shape.m_angleSource = c.angleSource;
        Quaternion q;
        q.setEuler(0.1f, 0.2f, 0.3f);
        shape.m_element.m_node.setRotation(q);
        shape.m_element.m_node.setScale(2.0f, 3.0f, 5.0f);
        shape.update(0.0f, &camera);
        EXPECT_EQ(shape.m_zoomX, c.zoomX);
        EXPECT_EQ(shape.m_zoomY, c.zoomY);
        Point3D euler;
        q.getEuler(euler);
        const float expected = c.angleAxis == 0 ? euler.x : c.angleAxis == 1 ? euler.y : c.angleAxis == 2 ? euler.z : 0.0f;
        EXPECT_EQ(shape.m_angle, expected);
    }
}

TEST(S3DShapeSprite, WithoutACameraNothingIsProjected)
{
    S3DShapeSprite shape;
    shape.m_element.m_node.setScale(2.0f, 3.0f, 5.0f);
    shape.m_screenX = 7.0f;
    shape.update(0.0f, nullptr);
    shape.prepare(nullptr);
    EXPECT_EQ(shape.m_screenX, 7.0f);
    EXPECT_EQ(shape.m_zoomX, 1.0f);
    // Without an image nothing is drawn, and nothing breaks.
    CImage32Buffered screen(8, 8);
    shape.draw(noDraw, &screen);
    shape.draw(noDraw, nullptr);
}

TEST(S3DShapeRecord, ReadFromBytesWrittenByHand)
{
    // kind 1: body { 1 node { 1 "dots" }, 2 material 3, 501 { 502 two points,
    // 503 two weights, 504 two values }, 2100 -7, 2040 skipped }.
    ChunkBuilder b;
    b.header(103, 6 + 111);
    b.header(1, 6 + 105);
    b.header(1, 6 + 11).header(1, 6 + 5).u8('d').u8('o').u8('t').u8('s').u8(0);
    b.header(2, 6 + 2).u16(3);
    b.header(501, 6 + 56);
    b.header(502, 6 + 26).u16(2).f32(1).f32(2).f32(3).f32(-4).f32(5).f32(-6);
    b.header(503, 6 + 8).f32(0.25f).f32(0.75f);
    b.header(504, 6 + 4).u16(9).u16(10);
    b.header(2100, 6 + 4).i32(-7);
    b.header(2040, 6 + 2).u16(0);
    S3DShapePlain shape;
    loadRecord(shape, b);
    EXPECT_STREQ(shape.m_element.m_name.getName(), "dots");
    EXPECT_EQ(shape.m_materialId, 3);
    ASSERT_EQ(shape.getNbPoint(), 2);
    EXPECT_EQ(shape.getPoints()[1].x, -4.0f);
    EXPECT_EQ(shape.getPoints()[1].z, -6.0f);
    EXPECT_EQ(shape.m_value2100, -7);
    EXPECT_EQ(shape.m_bboxMin.x, -4.0f);
    EXPECT_EQ(shape.m_bboxMax.y, 5.0f);
    EXPECT_EQ(shape.m_bboxMin.z, -6.0f);
}

TEST(S3DShapeRecord, ParametersReadInAnyOrder)
{
    // kind 3: 10 { 15 angle source 1, 11 pivot x 0.25, 13 x source 2 }.
    ChunkBuilder sprite;
    sprite.header(103, 6 + 36).header(10, 6 + 30);
    sprite.header(15, 10).i32(1).header(11, 10).f32(0.25f).header(13, 10).i32(2);
    S3DShapeSprite s;
    loadRecord(s, sprite);
    EXPECT_EQ(s.m_angleSource, 1);
    EXPECT_EQ(s.m_pivotX, 0.25f);
    EXPECT_EQ(s.m_pivotY, 0.5f);
    EXPECT_EQ(s.m_zoomXSource, 2);
    EXPECT_EQ(s.m_zoomYSource, 1);

    // kind 2: 10 { 42 1, 14 fade length 4, 11 count 7, 26 extent (1, 2, 3) }.
    ChunkBuilder particles;
    particles.header(103, 6 + 54).header(10, 6 + 48);
    particles.header(42, 10).i32(1).header(14, 10).i32(4).header(11, 10).i32(7);
    particles.header(26, 18).f32(1).f32(2).f32(3);
    S3DShapeSpeAnim p;
    loadRecord(p, particles);
    EXPECT_EQ(p.m_bFixedPoints, 1);
    EXPECT_EQ(p.m_fadeLength, 4);
    EXPECT_EQ(p.m_fadeReciprocal, 0.25f);
    EXPECT_EQ(p.m_nbParticleParam, 7);
    EXPECT_EQ(p.m_offsetExtent.z, 3.0f);
    EXPECT_EQ(p.m_periodMean, 5000.0f);
    EXPECT_EQ(p.m_groupSize, 3);
}

TEST(S3DShapeRecord, SaveWritesWhatLoadReads)
{
    S3DShapeSpeAnim shape;
    {
        ChunkBuilder b = plainRecord({{1, 2, 3}, {4, 5, 6}, {7, 8, 9}});
        loadRecord(shape, b);
    }
    shape.m_lineRef.m_bEnabled = 1;
    shape.m_lineRef.m_name = "lightning";
    shape.m_spriteRef.m_bInvert = 1;
    shape.m_nbLight = 1;
    shape.m_pLightName = new StringC[1];
    shape.m_pLightName[0] = "omni";
    shape.m_ppLight = new S3DLight*[1]();
    shape.m_materialId = 4;
    shape.m_value2100 = 12;
    shape.m_nbParticleParam = 33;
    shape.m_weightSpread = 0.125f;
    shape.m_offsetExtent = Point3D(1, 0, 2);
    shape.m_bLines = 1;
    const std::vector<uint8_t> saved = savedTree([&](ChunkFileWriterManager* m) { shape.save(m); });

    // Chunk 10 holds the parameters in id order.
    ChunkBuilder wrapper;
    wrapper.bytes(saved);
    OpenedTree tree(wrapper);
    ChunkFileReader child, value;
    std::vector<int> ids;
    while (tree.root().getNextChunk(child)) {
        if (child.getId() == 10)
            while (child.getNextChunk(value))
                ids.push_back(value.getId());
    }
    EXPECT_EQ(ids, (std::vector<int>{11, 12, 13, 14, 15, 20, 21, 22, 23, 24, 25, 26, 30, 31, 32, 33, 34, 40, 41, 42}));

    OpenedTree again(wrapper);
    S3DShapeSpeAnim loaded;
    loaded.load(again.root());
    EXPECT_STREQ(loaded.m_element.m_name.getName(), "line");
    EXPECT_EQ(loaded.m_materialId, 4);
    EXPECT_EQ(loaded.m_value2100, 12);
    ASSERT_EQ(loaded.getNbPoint(), 3);
    EXPECT_EQ(loaded.getPoints()[2].y, 8.0f);
    EXPECT_EQ(loaded.m_nbParticleParam, 33);
    EXPECT_EQ(loaded.m_weightSpread, 0.125f);
    EXPECT_EQ(loaded.m_offsetExtent.z, 2.0f);
    EXPECT_EQ(loaded.m_bLines, 1);
    EXPECT_EQ(loaded.m_lineRef.m_bEnabled, 1);
    EXPECT_STREQ(loaded.m_lineRef.m_name.getName(), "lightning");
    EXPECT_EQ(loaded.m_spriteRef.m_bInvert, 1);
    ASSERT_EQ(loaded.m_nbLight, 1);
    EXPECT_STREQ(loaded.m_pLightName[0].getName(), "omni");
}

TEST(S3DShapeRecord, ADamagedPointCountAllocatesNothingLarge)
{
    // 502 claims 60000 points and holds one.
    ChunkBuilder b;
    b.begin(103).begin(1).begin(501).begin(502).u16(60000).f32(1).f32(2).f32(3).end().end().end().end();
    S3DShapePlain shape;
    AllocationWatch watch;
    loadRecord(shape, b);
    EXPECT_EQ(shape.getNbPoint(), 0);
    if (AllocationWatch::available()) {
        EXPECT_LT(watch.largest(), 60000u * 12u);
    }
}

TEST(S3DShapeRecord, TheSceneReadsEveryKind)
{
    K3xScene s;
    s.cameras.resize(1);
    K3xShape plain;
    plain.points = {{0, 0, 0}, {1, 1, 1}};
    plain.weights = {0.5f, 1.0f};
    plain.values = {1, 2};
    plain.value2100 = 5;
    K3xShape particles;
    particles.kind = 2;
    particles.node.name = "stream";
    particles.particles = K3xParticleParams{};
    particles.particles->count = 4;
    particles.particles->lines = 1;
    K3xShape sprite;
    sprite.kind = 3;
    sprite.sprite = K3xSpriteParams{};
    sprite.sprite->angleSource = 0;
    s.shapes = {plain, particles, sprite};
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), std::vector<std::string>{});
    ASSERT_EQ(loaded.scene.getNbShape(), 3);
    auto* p0 = dynamic_cast<S3DShapePlain*>(loaded.scene.getShape(0));
    auto* p1 = dynamic_cast<S3DShapeSpeAnim*>(loaded.scene.getShape(1));
    auto* p2 = dynamic_cast<S3DShapeSprite*>(loaded.scene.getShape(2));
    ASSERT_TRUE(p0 && p1 && p2);
    EXPECT_EQ(p0->getNbPoint(), 2);
    EXPECT_EQ(p0->m_value2100, 5);
    EXPECT_EQ(p1->m_nbParticleParam, 4);
    EXPECT_EQ(p1->m_bLines, 1);
    EXPECT_EQ(loaded.scene.findShape(StringC("stream")), p1);
    EXPECT_EQ(p2->m_angleSource, 0);
    // Linking laid the particles out, whatever the material.
    EXPECT_EQ(p1->getNbParticle(), 4);
}

namespace {

// Counts what the shapes hand over: routines asked for and records drawn.
class CountingDraw : public S3DNoDraw {
public:
    S3DLineListRoutine getDrawLineFunction(S3DLineDrawRecord* const*, int) override { return &countLines; }
    S3DSpriteListRoutine getDrawVertexSpriteFunction(S3DSpriteDrawRecord* const*, int) override
    {
        return &countSprites;
    }
    int lines = 0;
    int sprites = 0;

private:
    static void countLines(S3DDrawRoutines& m, S3DLineDrawRecord* const*, int n)
    {
        static_cast<CountingDraw&>(m).lines += n;
    }
    static void countSprites(S3DDrawRoutines& m, S3DSpriteDrawRecord* const*, int n)
    {
        static_cast<CountingDraw&>(m).sprites += n;
    }
};

}  // namespace

TEST(S3DShapeLinking, TheSceneLinksAndDrawsItsShapes)
{
    K3xScene s;
    s.cameras.resize(1);
    s.materials.resize(1);
    s.lights.resize(1);
    s.lights[0].type = 1;  // omni
    K3xShape plain;
    plain.node.name = "dots";
    plain.points = {{0, 0, -50}, {1, 0, -50}, {2, 0, -50}, {3, 0, -50}, {4, 0, -50}};
    plain.weights = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f};
    plain.lineChannel = "LIGHTNING";
    plain.spriteChannel = "softSelection";
    plain.lightNames = {"light", "absent"};
    K3xShape missing;
    missing.node.name = "odd";
    missing.lineChannel = "nowhere";
    missing.spriteChannel = "NULL";
    // A material id past the materials: never visible, no lists.
    K3xShape lost;
    lost.materialId = 7;
    s.shapes = {plain, missing, lost};

    RecordingSink sink;
    ScratchFolder folder;
    CountingDraw counting;
    S3DScene scene;
    scene.setDrawManager(&counting);
    scene.load(StringC(folder.write("scene.k3x", k3xFile(s)).c_str()));
    // The lights are bound before the channels are looked up.
    ASSERT_EQ(sink.messages().size(), 2u);
    EXPECT_EQ(sink.messages()[0].text, "Can t find light: absent");
    EXPECT_EQ(sink.messages()[1].caption, "S3DShape warning: odd");
    EXPECT_EQ(sink.messages()[1].text, "Can t find valid vertex channel: nowhere");

    const S3DShape* dots = scene.getShape(0);
    ASSERT_EQ(dots->getNbLine(), 4);
    ASSERT_EQ(dots->getNbSprite(), 5);
    // The references found the shape's own channels, letter case aside.
    EXPECT_EQ(dots->getLine(2)->pChannel[1], &dots->getLighting()[3]);
    EXPECT_EQ(dots->getSprite(4)->pChannel, &dots->getSoftSelection()[4]);
    EXPECT_EQ(dots->getSoftSelection()[4], 0.5f);
    // The sub-material weighs its lines and sprites by the last shape linked.
    const S3DSubMaterial* sub = scene.getMaterial(0)->getSubMaterial(0);
    EXPECT_EQ(sub->m_line.m_channel, &scene.getShape(1)->m_lineRef);
    EXPECT_EQ(sub->m_sprite.m_channel, &scene.getShape(1)->m_spriteRef);
    EXPECT_EQ(scene.getShape(2)->getNbSprite(), 0);
    ASSERT_EQ(dots->m_nbLight, 2);
    EXPECT_EQ(dots->m_ppLight[0], scene.findLight(StringC("light")));
    EXPECT_NE(dots->m_ppLight[0], nullptr);
    EXPECT_EQ(dots->m_ppLight[1], nullptr);

    scene.update(0.0f);
    scene.prepare();
    scene.render();
    // Both lists of both linked shapes (the second has one point: no line).
    EXPECT_EQ(counting.lines, 4);
    EXPECT_EQ(counting.sprites, 6);
    // The light at the origin lit every point (the values start at 0).
    for (int i = 0; i < 5; ++i)
        EXPECT_GT(dots->getLighting()[i], 0.0f) << i;
}
