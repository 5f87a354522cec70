// Modifiers on point shapes: the stack deforming the points (plain and
// weighted), world-space bindings, the computed channels found by name, the
// warning for a stack without modifiers, skins and morphs linked across
// shapes and tri-objects, and the record read from bytes written by hand.
#include "SceneFiles.h"
#include "TriObjectScenes.h"
#include "core/ChunkFileReader.h"
#include "scene3d/S3DModifierMorph.h"
#include "scene3d/S3DShapePlain.h"
#include "scene3d/S3DTriObject.h"
#include "scene3d/S3DWSModifier.h"
#include "support/AllocationWatch.h"
#include "support/K3xModifiers.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr uint8_t SPHERY = 10;
constexpr uint8_t SKEW = 9;
constexpr uint8_t MORPH = 2;

// A scene of one camera, one material and the given shapes.
K3xScene sceneOf(std::vector<K3xShape> shapes)
{
    K3xScene s;
    s.cameras.resize(1);
    s.materials.resize(1);
    s.shapes = std::move(shapes);
    return s;
}

// The box of these points is (-2, -2, -2) to (2, 2, 2): centre 0, radius 2.
K3xShape boxShape(const std::string& name)
{
    K3xShape shape;
    shape.node = k3xNode(name);
    shape.points = {{-2, -2, -2}, {2, 2, 2}, {1, 0, 0}};
    return shape;
}

// Three computed channels: "moved" (how far the first modifier moves each
// point, over 10), "lit" (the light "light") and "mix" of two by name.
std::function<void(ChunkBuilder&)> channelChunks(std::string first, std::string second, int32_t operation)
{
    return [=](ChunkBuilder& b) {
        b.begin(2050).u16(1).begin(2051);
        b.begin(1).str("moved").end().begin(2).f32(10.0f).end();
        b.begin(3).i32(1).begin(10).begin(11).str("0").end().end().end();
        b.end().end();
        b.begin(2060).u16(1).begin(2061);
        b.begin(1).str("lit").end();
        b.begin(10).i32(1).begin(11).str("light").end().end();
        b.end().end();
        b.begin(2040).u16(1).begin(2041);
        b.begin(1).str("mix").end().begin(10).str(first).end().begin(11).str(second).end();
        b.begin(12).i32(operation).end();
        b.end().end();
    };
}

void runFrame(S3DScene& scene)
{
    scene.update(0.0f);
    scene.prepare();
}

}  // namespace

TEST(ShapeModifiers, TheStackDeformsThePoints)
{
    // Spherify about the box centre: with f = percent / 100 each component
    // of d = p - c goes to d + f (|d| k - |d|) sign, k = R / |d|. For (1, 0, 0)
    // k = 2; for (2, 2, 2) d k = 2 / sqrt 3 per component.
    const float s3 = 2.0f / std::sqrt(3.0f);
    struct Case {
        const char* name;
        float percent;
        std::vector<float> weights;
        int32_t invert;
        Point3D expected[3];
    };
    const Case cases[] = {
        {"full", 100.0f, {}, 0, {{-s3, -s3, -s3}, {s3, s3, s3}, {2, 0, 0}}},
        {"half", 50.0f, {}, 0,
         {{-(2 + s3) / 2, -(2 + s3) / 2, -(2 + s3) / 2}, {(2 + s3) / 2, (2 + s3) / 2, (2 + s3) / 2}, {1.5f, 0, 0}}},
        // Weights 1, 0 and 0.5 blend the full result with the point.
        {"weighted", 100.0f, {1.0f, 0.0f, 0.5f}, 0, {{-s3, -s3, -s3}, {2, 2, 2}, {1.5f, 0, 0}}},
        {"inverted", 100.0f, {1.0f, 0.0f, 0.5f}, 1, {{-2, -2, -2}, {s3, s3, s3}, {1.5f, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        K3xShape shape = boxShape("dots");
        shape.modifiers = {{SPHERY, k3xBody(K3xSphery{c.percent, {}})}};
        shape.stack = {"0"};
        if (!c.weights.empty()) {
            shape.weights = c.weights;
            shape.stackWeights = {K3xChannelRef{1, c.invert, "SOFTSELECTION"}};
        }
        LoadedScene loaded(sceneOf({shape}));
        EXPECT_EQ(loaded.texts(), std::vector<std::string>{});
        runFrame(loaded.scene);
        const S3DShape* dots = loaded.scene.getShape(0);
        ASSERT_EQ(dots->getNbWorking(), 3);
        for (int i = 0; i < 3; ++i) {
            const Point3D& p = dots->getDeformedPoints()[i];
            EXPECT_NEAR(p.x, c.expected[i].x, 1e-5f) << i;
            EXPECT_NEAR(p.y, c.expected[i].y, 1e-5f) << i;
            EXPECT_NEAR(p.z, c.expected[i].z, 1e-5f) << i;
            // The loaded points stay as read.
            EXPECT_EQ(dots->getSourcePoints()[i].x, shape.points[size_t(i)][0]);
        }
        // The points projected are the deformed ones.
        for (int i = 0; i < 3; ++i)
            EXPECT_FALSE(std::isnan(dots->getScreenPoints()[i].x));
    }
}

TEST(ShapeModifiers, AStackWithoutModifiersWarns)
{
    K3xShape shape = boxShape("bare");
    shape.stack = {"3"};
    LoadedScene loaded(sceneOf({shape}));
    ASSERT_EQ(loaded.sink.messages().size(), 1u);
    EXPECT_EQ(loaded.sink.messages()[0].caption, "S3DShape warning: bare");
    EXPECT_EQ(loaded.sink.messages()[0].text, "can t find modifier: 3");
    runFrame(loaded.scene);
    // The entry is passed over: the points stay where they were.
    const S3DShape* bare = loaded.scene.getShape(0);
    EXPECT_EQ(bare->getDeformedPoints()[2].x, 1.0f);
    EXPECT_EQ(bare->m_pStackIndex[0], -1);
}

TEST(ShapeModifiers, StackReferencesWrapLikeTriObjects)
{
    // "%d", a negative value as 0, modulo the modifier count.
    K3xShape shape = boxShape("dots");
    shape.modifiers = {{SPHERY, k3xBody(K3xSphery{})}, {SPHERY, k3xBody(K3xSphery{})}};
    shape.stack = {"3", "-5", "x"};
    LoadedScene loaded(sceneOf({shape}));
    EXPECT_EQ(loaded.texts(), std::vector<std::string>{});
    const S3DShape* dots = loaded.scene.getShape(0);
    ASSERT_EQ(dots->m_nbStack, 3);
    EXPECT_EQ(dots->m_pStackIndex[0], 1);
    EXPECT_EQ(dots->m_pStackIndex[1], 0);
    EXPECT_EQ(dots->m_pStackIndex[2], 0);
    EXPECT_EQ(dots->m_ppStackModifier[0], dots->m_ppModifier[1]);
}

TEST(ShapeModifiers, TheScenesLookupsFindAShapesModifiers)
{
    // After world-space elements and tri-objects, the lookups by object name
    // search the shapes: the first modifier of a type, and the gizmo at an
    // index modulo the count (a spherify is no gizmo).
    K3xShape shape = boxShape("dots");
    shape.modifiers = {{SPHERY, k3xBody(K3xSphery{})}, {SKEW, k3xBody(K3xAxisModifier{})}};
    LoadedScene loaded(sceneOf({shape}));
    const S3DShape* dots = loaded.scene.getShape(0);
    ASSERT_EQ(dots->m_nbModifier, 2);
    RecordingSink sink;
    EXPECT_EQ(loaded.scene.findModifier(StringC("dots"), SKEW), dots->m_ppModifier[1]);
    EXPECT_EQ(loaded.scene.findModifier(StringC("dots"), SPHERY), dots->m_ppModifier[0]);
    EXPECT_EQ(loaded.scene.findModifierGizmo(StringC("dots"), 3), dots->m_ppModifier[1]);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{});
    EXPECT_EQ(loaded.scene.findModifierGizmo(StringC("dots"), 2), nullptr);
    EXPECT_EQ(loaded.scene.findModifier(StringC("dots"), 3), nullptr);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Can't find modifier gizmo, object dots",
                                                      "Can't find modifier type 3, of object dots"}));
}

TEST(ShapeModifiers, ChannelsAreFoundByName)
{
    K3xScene s = sceneOf({});
    s.lights.resize(1);
    s.lights[0].type = 1;  // omni, at the origin
    K3xShape shape = boxShape("dots");
    shape.node.position = {0, 0, -50};
    shape.weights = {0.5f, 0.5f, 0.5f};
    // Spherify 100 in the list but not in the stack: the distance channel
    // measures how far it would move each point, over 10.
    shape.modifiers = {{SPHERY, k3xBody(K3xSphery{100.0f, {}})}};
    shape.lineChannel = "Moved";
    shape.spriteChannel = "LIT";
    // The mix is the distance times the soft selection.
    shape.extra = channelChunks("MOVED", "softselection", 2);
    s.shapes = {shape};
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), std::vector<std::string>{});
    runFrame(loaded.scene);
    S3DShape& dots = *loaded.scene.getShape(0);
    ASSERT_EQ(dots.m_nbDistanceChannel, 1);
    ASSERT_EQ(dots.m_nbObjectChannel, 1);
    ASSERT_EQ(dots.m_nbMixChannel, 1);
    const float* moved = dots.m_pDistanceChannel[0].m_pValues;
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(dots.findVertexChannel("mOvEd"), moved);
    EXPECT_EQ(dots.findVertexChannel("Lit"), dots.m_pObjectChannel[0].m_pValues);
    // (1, 0, 0) moves to (2, 0, 0); (2, 2, 2) to 2 / sqrt 3 each, a move of
    // (2 - 2 / sqrt 3) sqrt 3 = 2 sqrt 3 - 2.
    const float far = 2.0f * std::sqrt(3.0f) - 2.0f;
    EXPECT_NEAR(moved[0], far / 10.0f, 1e-5f);
    EXPECT_NEAR(moved[1], far / 10.0f, 1e-5f);
    EXPECT_NEAR(moved[2], 0.1f, 1e-6f);
    // The mix, after the distance in the same frame.
    const float* mix = dots.m_pMixChannel[0].m_pValues;
    ASSERT_NE(mix, nullptr);
    EXPECT_NEAR(mix[2], 0.05f, 1e-6f);
    // The light channel is bound to the scene's light and lit the points.
    EXPECT_NE(dots.m_pObjectChannel[0].m_ppLight[0], nullptr);
    EXPECT_GT(dots.m_pObjectChannel[0].m_pValues[2], 0.0f);
    // Lines and sprites point into the channels they named.
    EXPECT_EQ(dots.getLine(1)->pChannel[1], &moved[2]);
    EXPECT_EQ(dots.getSprite(2)->pChannel, &dots.m_pObjectChannel[0].m_pValues[2]);
    // A mix is not found by name; the points are not deformed.
    EXPECT_EQ(dots.findVertexChannel("mix"), nullptr);
    EXPECT_EQ(loaded.texts().back(), "Can t find valid vertex channel: mix");
    EXPECT_EQ(dots.getDeformedPoints()[2].x, 1.0f);
}

TEST(ShapeModifiers, AWorldSpaceBindingDeformsInCameraSpace)
{
    // A skew along Y in the frame of an element at the origin moves x by
    // amount / extent times y in world space; the extent is the box of the
    // camera-space points along the camera's Y, which for this camera
    // (looking down -Z, Y up) is the world extent, 4. The bound shape must
    // land where a shape with the hand-skewed points lands unbound.
    const float amount = 2.0f;
    K3xWSModifier element;
    element.node = k3xNode("wsm");
    element.type = SKEW;
    K3xAxisModifier skew;
    skew.first = amount;
    element.body = k3xBody(skew);

    K3xShape bound = boxShape("bound");
    bound.node.position = {0, 0, -50};
    bound.wsBindings = {"wsm", "absent"};
    K3xShape plain = boxShape("plain");
    plain.node.position = {0, 0, -50};
    for (K3xVec3& p : plain.points)
        p[0] += amount / 4.0f * p[1];

    K3xScene s = sceneOf({bound, plain});
    s.wsModifiers = {element};
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), std::vector<std::string>{"Warning can't find WSModifier: absent"});
    const S3DShape* a = loaded.scene.getShape(0);
    ASSERT_EQ(a->m_nbWSBinding, 2);
    EXPECT_EQ(a->m_ppWSModifier[0], loaded.scene.getWSModifier(0));
    EXPECT_EQ(a->m_ppWSModifier[1], nullptr);
    runFrame(loaded.scene);
    const S3DShape* b = loaded.scene.getShape(1);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        // The deformed (local) points are untouched; camera space is skewed.
        EXPECT_EQ(a->getDeformedPoints()[i].x, bound.points[size_t(i)][0]);
        EXPECT_NEAR(a->getCameraPoints()[i].x, b->getCameraPoints()[i].x, 1e-3f);
        EXPECT_NEAR(a->getCameraPoints()[i].y, b->getCameraPoints()[i].y, 1e-3f);
        EXPECT_NEAR(a->getCameraPoints()[i].z, b->getCameraPoints()[i].z, 1e-3f);
    }
}

TEST(ShapeModifiers, MorphsLinkShapesAndTriObjects)
{
    K3xScene s = sceneOf({});
    K3xTriObject object;
    object.node = k3xNode("object");
    object.modifiers = {{MORPH, k3xBody(K3xMorph{{{"dots", 1.0f, {}}}, -1})}};
    s.triObjects = {object};
    K3xShape dots = boxShape("dots");
    dots.modifiers = {{MORPH, k3xBody(K3xMorph{{{"object", 1.0f, {}}, {"nothing", 0.0f, {}}}, -1})}};
    s.shapes = {dots};
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), std::vector<std::string>{"cant find morph target"});
    S3DTriObject* tri = loaded.scene.getTriObject(0);
    S3DShape* shape = loaded.scene.getShape(0);
    // The tri-object's morph reads the shape's deformed points, made before
    // the shape was set up and kept by it.
    auto* toShape = static_cast<S3DModifierMorph*>(tri->m_ppModifier[0]);
    EXPECT_EQ(toShape->m_pTarget[0].m_pVertex, shape->getDeformedPoints());
    EXPECT_EQ(toShape->m_pTarget[0].m_nbVertex, 3);
    // The shape's morph reads the tri-object's vertices.
    auto* toObject = static_cast<S3DModifierMorph*>(shape->m_ppModifier[0]);
    EXPECT_EQ(toObject->m_pTarget[0].m_pVertex, tri->m_pVertex);
    EXPECT_EQ(toObject->m_pTarget[0].m_nbVertex, 3);
    EXPECT_EQ(toObject->m_pTarget[1].m_pVertex, nullptr);
    // Nothing is hidden: the tri-object's target is no tri-object, and the
    // skins and morphs of shapes hide nothing.
    EXPECT_EQ(shape->m_bRender, 1);
    EXPECT_EQ(tri->m_bRender, 1);
}

TEST(ShapeModifiers, AMorphBindsTheParticlesOfAParticleShape)
{
    K3xScene s = sceneOf({});
    K3xTriObject object;
    object.modifiers = {{MORPH, k3xBody(K3xMorph{{{"stream", 1.0f, {}}}, -1})}};
    s.triObjects = {object};
    K3xShape stream = boxShape("stream");
    stream.kind = 2;
    K3xParticleParams params;
    params.count = 6;
    params.fixedPoints = 1;
    stream.particles = params;
    s.shapes = {stream};
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), std::vector<std::string>{});
    const S3DShape* shape = loaded.scene.getShape(0);
    // Six particles and the three fixed points, made before setup and kept.
    ASSERT_EQ(shape->getNbWorking(), 9);
    auto* morph = static_cast<S3DModifierMorph*>(loaded.scene.getTriObject(0)->m_ppModifier[0]);
    EXPECT_EQ(morph->m_pTarget[0].m_pVertex, shape->getDeformedPoints());
    EXPECT_EQ(morph->m_pTarget[0].m_nbVertex, 9);
    EXPECT_GT(shape->getNbSprite(), 0);
}

TEST(ShapeModifiers, ReadsItsModifierChunksFromHandWrittenBytes)
{
    // Record 103's own chunks after the kind byte, written field by field.
    ChunkBuilder b;
    b.begin(103).begin(1);
    b.begin(1).begin(1).str("hand").end().end();
    b.begin(501).begin(502).u16(2).f32(0).f32(0).f32(0).f32(4).f32(2).f32(0).end().end();
    // Two modifiers: a spherify and an unknown type that leaves its slot empty.
    b.begin(2000).u16(2);
    b.begin(2001).u8(10).begin(1).begin(100).f32(25.0f).end().end().end();
    b.begin(2001).u8(99).end();
    b.end();
    // One stack entry "1" weighted by "lightning", inverted.
    b.begin(2010).u16(1).begin(2011);
    b.begin(2012).str("1").end();
    b.begin(2013).begin(1).i32(1).end().begin(2).i32(1).end().begin(3).str("lightning").end().end();
    b.end().end();
    // A binding count of 3 with a single record: the others keep "NULL".
    b.begin(2020).u16(3).begin(2021).begin(2022).str("wave").end().end().end();
    b.begin(2030).u16(1).begin(2031).str("sun").end().end();
    b.end().end();

    OpenedTree tree(b);
    // What the bytes hold, read first from them and then from what the
    // shape wrote back.
    auto expectLists = [](const S3DShape& shape) {
        ASSERT_EQ(shape.m_nbModifier, 2);
        ASSERT_NE(shape.m_ppModifier[0], nullptr);
        EXPECT_EQ(shape.m_ppModifier[0]->getType(), 10);
        // The modifier starts from the shape's box, read before it.
        EXPECT_EQ(shape.m_ppModifier[0]->m_bboxMax.x, 4.0f);
        EXPECT_EQ(shape.m_ppModifier[0]->m_bboxMin.y, 0.0f);
        EXPECT_EQ(shape.m_ppModifier[1], nullptr);
        ASSERT_EQ(shape.m_nbStack, 1);
        EXPECT_EQ(shape.m_pStackRef[0], "1");
        EXPECT_EQ(shape.m_pStackChannel[0].m_bEnabled, 1);
        EXPECT_EQ(shape.m_pStackChannel[0].m_bInvert, 1);
        EXPECT_EQ(shape.m_pStackChannel[0].m_name, "lightning");
        ASSERT_EQ(shape.m_nbWSBinding, 3);
        EXPECT_EQ(shape.m_pWSName[0], "wave");
        EXPECT_EQ(shape.m_pWSName[1], "NULL");
        EXPECT_EQ(shape.m_pWSName[2], "NULL");
        ASSERT_EQ(shape.m_nbLight, 1);
        EXPECT_EQ(shape.m_pLightName[0], "sun");
    };
    S3DShapePlain shape;
    shape.load(tree.root());
    {
        SCOPED_TRACE("read");
        expectLists(shape);
    }
    ChunkBuilder wrapper;
    wrapper.bytes(savedTree([&](ChunkFileWriterManager* m) { shape.save(m); }));
    OpenedTree again(wrapper);
    S3DShapePlain loaded;
    loaded.load(again.root());
    SCOPED_TRACE("written back");
    expectLists(loaded);
}

TEST(ShapeModifiers, AFrameAllocatesNothing)
{
    K3xScene s = sceneOf({});
    s.lights.resize(1);
    s.lights[0].type = 1;
    K3xWSModifier element;
    element.node = k3xNode("wsm");
    element.type = SKEW;
    K3xAxisModifier skew;
    skew.first = 1.0f;
    element.body = k3xBody(skew);
    s.wsModifiers = {element};
    K3xShape shape = boxShape("dots");
    shape.weights = {0.2f, 0.4f, 0.6f};
    shape.modifiers = {{SPHERY, k3xBody(K3xSphery{50.0f, {}})}};
    shape.stack = {"0"};
    shape.stackWeights = {K3xChannelRef{1, 0, "softSelection"}};
    shape.wsBindings = {"wsm"};
    shape.extra = channelChunks("moved", "lit", 0);
    s.shapes = {shape};
    // A draw manager that records, so that drawing needs no screen.
    LinkedScene linked(s);
    EXPECT_EQ(linked.texts(), std::vector<std::string>{});
    runFrame(linked.scene);
    linked.scene.render();
    if (!AllocationWatch::available())
        GTEST_SKIP() << "needs the sanitizer's allocator";
    AllocationWatch watch;
    for (float time : {1.0f, 2.5f}) {
        linked.scene.update(time);
        linked.scene.prepare();
        linked.scene.render();
    }
    EXPECT_EQ(watch.total(), 0u);
    EXPECT_EQ(linked.texts(), std::vector<std::string>{});
}
