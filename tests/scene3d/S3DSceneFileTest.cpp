// The "k3x" reader: bytes written by hand and the builder's files, the list
// rule, value chunks, unknown chunks, and damaged files.
#include "SceneFiles.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DTriObject.h"
#include "scene3d/ViewPort.h"
#include "support/DamagedFiles.h"
#include "support/K3xModifiers.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// A tree written byte by byte, sizes counted by hand.
std::vector<uint8_t> handWrittenFile()
{
    return {
        0,                                         // raw chunk tree
        0xCE, 0xD0, 90, 0, 0, 0,                   // root 53454, 90 bytes
        50, 0, 8, 0, 0, 0, 40, 0,                  // frames: 40
        0xF4, 0x01, 10, 0, 0, 0, 0, 0, 0, 0,       // 500: no depth test
        0xF6, 0x01, 11, 0, 0, 0, 'h', 'a', 'n', 'd', 0,  // 502: "hand"
        0xE7, 0x03, 6, 0, 0, 0,                    // 999: unknown, skipped
        150, 0, 29, 0, 0, 0, 2, 0,                 // dummies: count 2, 29 bytes
        151, 0, 21, 0, 0, 0,                       //   record, 21 bytes
        1, 0, 15, 0, 0, 0,                         //     node record, 15 bytes
        1, 0, 9, 0, 0, 0, 'd', '1', 0,             //       name "d1"
        120, 0, 20, 0, 0, 0, 1, 0,                 // cameras: count 1, 20 bytes
        121, 0, 12, 0, 0, 0,                       //   record, 12 bytes
        1, 0, 6, 0, 0, 0,                          //     empty eye node record
    };
}

}  // namespace

TEST(S3DSceneFileTest, ReadsAFileWrittenByHand)
{
    LoadedScene loaded(handWrittenFile());
    EXPECT_EQ(loaded.texts(), Texts{});
    const S3DScene& scene = loaded.scene;
    EXPECT_EQ(scene.getNbFrames(), 40);
    EXPECT_EQ(scene.isZBufferNeeded(), 0);
    EXPECT_STREQ(scene.getName().getName(), "hand");
    ASSERT_EQ(scene.getNbDummy(), 2);
    EXPECT_STREQ(scene.getDummy(0)->m_name.getName(), "d1");
    // The second object has no record and keeps its defaults.
    EXPECT_STREQ(scene.getDummy(1)->m_name.getName(), "NULL");
    ASSERT_EQ(scene.getNbCamera(), 1);
    EXPECT_STREQ(scene.getCamera(0)->m_name.getName(), "NULL");
}

TEST(S3DSceneFileTest, AnotherRootIdIsNotAK3xFile)
{
    std::vector<uint8_t> file = handWrittenFile();
    file[1] = 0xCF;  // 53455
    LoadedScene loaded(file);
    EXPECT_EQ(loaded.texts(), (Texts{"not a k3x file", NO_CAMERA}));
    EXPECT_EQ(loaded.sink.messages()[0].caption, "S3DScene warning:");
    EXPECT_EQ(loaded.scene.getNbFrames(), 0);
    EXPECT_EQ(loaded.scene.getNbDummy(), 0);
    EXPECT_EQ(loaded.scene.getNbCamera(), 0);
    EXPECT_EQ(loaded.scene.isZBufferNeeded(), 1);

    K3xScene built;
    built.rootId = 53455;
    built.cameras.resize(1);
    LoadedScene fromBuilder(built);
    EXPECT_EQ(fromBuilder.texts(), (Texts{"not a k3x file", NO_CAMERA}));
    EXPECT_EQ(fromBuilder.scene.getNbCamera(), 0);
}

TEST(S3DSceneFileTest, AFileThatCannotBeReadLeavesTheSceneEmpty)
{
    RecordingSink sink;
    S3DScene scene;
    scene.load(StringC("/nonexistent/folder/scene.k3x"));
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.texts()[1], NO_CAMERA);
    EXPECT_EQ(scene.getNbCamera(), 0);
}

// The list rule, for every list: the count makes the objects, records fill
// them in order, extra records warn and are skipped.
TEST(S3DSceneFileTest, ListCountsAgainstRecords)
{
    struct Case {
        int count;
        int records;
        int expectedObjects;
        int expectedWarnings;
    };
    const Case cases[] = {{3, 2, 3, 0}, {2, 3, 2, 1}, {2, 5, 2, 3}, {0, 2, 0, 0}, {1, 1, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count << ", records " << c.records);
        K3xScene s;
        s.cameras.resize(1);
        for (int i = 0; i < c.records; ++i) {
            s.dummies.push_back(k3xDummy("dummy" + std::to_string(i)));
            s.lights.emplace_back();
            s.triObjects.emplace_back();
            s.materials.emplace_back();
            s.wsModifiers.emplace_back();
        }
        s.dummyCount = s.lightCount = s.triObjectCount = s.materialCount = s.wsModifierCount = c.count;
        LoadedScene loaded(s);
        Texts expected;
        for (const char* text : {"loading material error", "loading Dummy error", "loading Light error",
                                 "loading WSMModifier error", "loading TriObject error"})
            for (int i = 0; i < c.expectedWarnings; ++i)
                expected.push_back(text);
        EXPECT_EQ(loaded.texts(), expected);
        ASSERT_EQ(loaded.scene.getNbDummy(), c.expectedObjects);
        for (int i = 0; i < c.expectedObjects; ++i) {
            const std::string name = i < c.records ? "dummy" + std::to_string(i) : "NULL";
            EXPECT_STREQ(loaded.scene.getDummy(i)->m_name.getName(), name.c_str());
        }
    }
}

TEST(S3DSceneFileTest, CameraListCountsAgainstRecords)
{
    K3xScene s;
    s.cameras = {k3xCamera("a", {0, 0, 0}, {0, 0, -1}), k3xCamera("b", {0, 0, 0}, {0, 0, -1}),
                 k3xCamera("c", {0, 0, 0}, {0, 0, -1})};
    s.cameraCount = 2;
    LoadedScene extra(s);
    EXPECT_EQ(extra.texts(), Texts{"loading camera error"});
    ASSERT_EQ(extra.scene.getNbCamera(), 2);
    EXPECT_STREQ(extra.scene.getCamera(1)->m_name.getName(), "b");

    s.cameraCount = 4;
    LoadedScene missing(s);
    EXPECT_EQ(missing.texts(), Texts{});
    ASSERT_EQ(missing.scene.getNbCamera(), 4);
    EXPECT_STREQ(missing.scene.getCamera(3)->m_name.getName(), "NULL");
    EXPECT_FLOAT_EQ(missing.scene.getCamera(3)->getFov(), 1.5707964f);
}

TEST(S3DSceneFileTest, TheLastValueChunkWinsAndUnknownChunksAreSkippedAtEveryLevel)
{
    K3xScene s;
    s.frames = 10;
    s.zBuffer = 1;
    s.name = "first";
    s.cameras.resize(1);
    s.dummies.push_back(k3xDummy("d"));
    s.extra = [](ChunkBuilder& b) {
        b.begin(50).u16(77).end();
        b.begin(500).i32(0).end();
        b.begin(502).str("second").end();
        b.begin(999).u32(12345).end();
        // A list with a stranger among its records, and a record with a
        // stranger beside its node record.
        b.begin(150).u16(1);
        b.begin(7).str("not a record").end();
        b.begin(151).begin(999).u8(1).end();
        b.begin(1).begin(1).str("inner").end().begin(999).end().end();
        b.end();
        b.end();
    };
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), Texts{});
    EXPECT_EQ(loaded.scene.getNbFrames(), 77);
    EXPECT_EQ(loaded.scene.isZBufferNeeded(), 0);
    EXPECT_STREQ(loaded.scene.getName().getName(), "second");
    // The second dummy list replaces the first.
    ASSERT_EQ(loaded.scene.getNbDummy(), 1);
    EXPECT_STREQ(loaded.scene.getDummy(0)->m_name.getName(), "inner");
}

TEST(S3DSceneFileTest, AnElementRecordHoldsItsNodeRecordInChunkOne)
{
    K3xScene s;
    K3xDummy d = k3xDummy("child", "parent");
    d.node.position = {1.0f, 2.0f, 3.0f};
    d.node.mode = 1;
    s.dummies.push_back(d);
    s.cameras.push_back(k3xCamera("eye", {5, 6, 7}, {0, 0, 0}));
    for (bool compressed : {false, true}) {
        LoadedScene loaded(s, compressed);
        EXPECT_EQ(loaded.texts(), Texts{});
        const S3DDummy* dummy = loaded.scene.getDummy(0);
        ASSERT_NE(dummy, nullptr);
        EXPECT_STREQ(dummy->m_name.getName(), "child");
        EXPECT_STREQ(dummy->m_parentName.getName(), "parent");
        EXPECT_EQ(dummy->m_node.getPosition().y, 2.0f);
        EXPECT_EQ(dummy->m_node.getMatrixMode(), 1);
        S3DCamera* camera = loaded.scene.getCamera(0);
        EXPECT_STREQ(camera->m_name.getName(), "eye");
        EXPECT_STREQ(camera->getTarget().m_name.getName(), "eye.target");
        EXPECT_EQ(camera->m_node.getPosition().z, 7.0f);
    }
}

TEST(S3DSceneFileTest, ShapeKindsAreCountedAndAnUnknownKindWarns)
{
    K3xScene s;
    s.cameras.resize(1);
    for (uint8_t kind : {4, 1, 0, 4}) {
        K3xShape shape;
        shape.kind = kind;
        s.shapes.push_back(shape);
    }
    s.shapeCount = 3;
    LoadedScene loaded(s);
    // Every record inside the count is offered to the table, whatever its
    // kind; the one beyond it is the list's.
    EXPECT_EQ(loaded.texts(), (Texts{"unknow shape type: 4", "unknow shape type: 0", "loading Shape error"}));
    EXPECT_EQ(loaded.scene.getNbShape(), 3);
    EXPECT_EQ(loaded.scene.getShape(0), nullptr);
    ASSERT_NE(loaded.scene.getShape(1), nullptr);
    EXPECT_EQ(loaded.scene.getShape(1)->getKind(), 1);
    EXPECT_EQ(loaded.scene.getShape(2), nullptr);
}

// Damaged files: cut anywhere, sizes that lie, a compressed length that
// lies. None may crash or hang, and a scene always comes out linked.
TEST(S3DSceneFileTest, DamagedFilesLoadWhatTheyCan)
{
    DamagedFiles::expect();
    K3xScene s;
    s.frames = 20;
    s.dummies = {k3xDummy("a"), k3xDummy("b", "a"), k3xDummy("c", "b")};
    s.cameras.push_back(k3xCamera("cam", {0, 0, 10}, {0, 0, 0}));
    s.cameras.back().eye.parent = "c";
    const size_t full = k3xFile(s).size();
    for (size_t keep = 0; keep < full; keep += 7) {
        SCOPED_TRACE(keep);
        LoadedScene loaded(k3xBroken::cut(s, keep));
        loaded.scene.setCamera(0);
        loaded.scene.update(3.0f);
        loaded.scene.prepare();
        loaded.scene.render();
        EXPECT_LE(loaded.scene.getNbDummy(), 3);
    }
    for (size_t offset : {size_t(0), size_t(6), size_t(14), size_t(40)}) {
        for (uint32_t size : {0u, 5u, 6u, 0xFFFFFFFFu, 1000u}) {
            LoadedScene loaded(k3xBroken::resized(s, offset, size));
            loaded.scene.update(1.0f);
            loaded.scene.prepare();
        }
    }
    for (uint32_t length : {0u, 10u, 0x7FFFFFFFu}) {
        LoadedScene loaded(k3xBroken::wrongLength(s, length));
        EXPECT_EQ(loaded.scene.getNbDummy(), 0);
    }
}

TEST(S3DSceneFileTest, HugeListCountsOnlyMakeTheirObjects)
{
    // A count is a u16: at most 65535 objects with their defaults.
    K3xScene s;
    s.dummyCount = 65535;
    s.cameras.resize(1);
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.scene.getNbDummy(), 65535);
    loaded.scene.update(1.0f);
    loaded.scene.prepare();
}

// Records of every kind with every chunk the builder knows: those the scene
// does not hold yet are walked and skipped without a word, and the ones it
// holds read the same around them.
TEST(S3DSceneFileTest, EveryRecordKindIsWalked)
{
    K3xScene s;
    s.frames = 12;
    s.cameras.push_back(k3xCamera("cam", {0, 0, 10}, {0, 0, 0}));
    s.cameras[0].fovTrack = K3xFloatTrack{};
    s.cameras[0].rollTrack = K3xFloatTrack{};
    K3xLight light;
    light.target = k3xNode("light.target");
    s.lights.push_back(light);
    K3xMaterial m;
    m.subMaterials[0].polygons->texture = K3xMap{};
    m.subMaterials[0].polygons->secondMap = K3xMap{};
    m.subMaterials[0].polygons->opacityTrack = K3xFloatTrack{};
    m.subMaterials[0].lines = K3xLineLayer{};
    m.subMaterials[0].sprites = K3xSpriteLayer{};
    m.subMaterials[0].opacityMap = K3xMap{};
    m.storedCount = 3;
    s.materials.push_back(m);
    K3xTriObject t;
    t.softSelection = {0.5f, 0.5f, 0.5f};
    t.uvs = {{0, 0}, {1, 0}, {0, 1}};
    t.faceUVs = {{0, 1, 2}};
    t.faceMaterials = {0};
    t.smoothing = {1};
    t.modifiers = {{3, nullptr}, {99, nullptr}};
    t.stack = {"bend"};
    t.wsBindings = {"wsm"};
    t.lightNames = {"light"};
    t.planes = {{1, "object"}, {0, "NULL"}};
    t.sortTransparent = 1;
    t.shadingMode = 0;
    s.triObjects.push_back(t);
    for (uint8_t kind : {1, 2, 3}) {
        K3xShape shape;
        shape.kind = kind;
        if (kind > 1)
            shape.parameters = [](ChunkBuilder& b) { b.begin(11).i32(5).end(); };
        s.shapes.push_back(shape);
    }
    K3xWSModifier w;
    w.body = k3xBody(K3xAxisModifier{});
    s.wsModifiers.push_back(w);
    s.dummies.push_back(k3xDummy("last"));
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), Texts{});
    EXPECT_EQ(loaded.scene.getNbFrames(), 12);
    EXPECT_EQ(loaded.scene.getNbCamera(), 1);
    EXPECT_EQ(loaded.scene.getNbShape(), 3);
    ASSERT_EQ(loaded.scene.getNbDummy(), 1);
    EXPECT_STREQ(loaded.scene.getDummy(0)->m_name.getName(), "last");
}

// --- damage is said ---
//
// A file whose sizes or counts lie loads what it holds and says so once,
// "damaged file! fileName: " and its name under the scene's caption; the
// same file whole says nothing.

namespace {

const char* const SCENE_CAPTION = "S3DScene warning:";

// The ways the scene of damagedScene() can lie.
struct SceneDamage {
    bool rootSizeAllOnes = false;      // root size 0xFFFFFFFF
    bool sizeZeroChild = false;        // a size-0 chunk among the dummies
    bool sizeThreeChild = false;       // a size-3 chunk among the cameras
    bool recordPastItsList = false;    // the tri-object record 10 bytes longer than its list
    bool vertexChunkInHeader = false;  // chunk 502 of size 4: it ends inside its header
};

void putU32At(std::vector<uint8_t>& tree, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        tree[at + size_t(i)] = uint8_t(value >> (8 * i));
}

// Frames 40; one material; one dummy "d1"; one camera whose eye is "cam";
// one tri-object "t" of material 0 and three vertices, as the last list of
// the root.
std::vector<uint8_t> damagedScene(const SceneDamage& d)
{
    ChunkBuilder b;
    b.begin(53454);
    b.begin(50).u16(40).end();
    b.begin(130).u16(1);
    k3x::material(b, K3xMaterial{});
    b.end();
    b.begin(150).u16(1);
    b.begin(151).begin(1).begin(1).str("d1").end().end().end();
    if (d.sizeZeroChild)
        b.header(151, 0);
    b.end();
    b.begin(120).u16(1);
    b.begin(121).begin(1).begin(1).str("cam").end().end().end();
    if (d.sizeThreeChild)
        b.header(121, 3);
    b.end();
    b.begin(100).u16(1);
    const size_t record = b.tree().size();
    b.begin(101);
    b.begin(1).begin(1).str("t").end().end();
    b.begin(2).u16(0).end();
    b.begin(501);
    if (d.vertexChunkInHeader)
        b.header(502, 4).u16(3);
    else
        b.begin(502).u16(3);
    b.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6).f32(7).f32(8).f32(9);
    if (!d.vertexChunkInHeader)
        b.end();
    b.end();  // 501
    b.end();  // 101
    b.end();  // 100
    b.end();  // root
    std::vector<uint8_t> tree = b.tree();
    if (d.recordPastItsList) {
        const uint32_t size = uint32_t(tree.size() - record);
        putU32At(tree, record + 2, size + 10);
    }
    if (d.rootSizeAllOnes)
        putU32At(tree, 2, 0xFFFFFFFFu);
    return ChunkBuilder::rawFile(tree);
}

}  // namespace

TEST(S3DSceneFileTest, DamageIsSaidOnceAndWhatWasReadIsKept)
{
    struct Case {
        const char* what;
        SceneDamage damage;
        int vertices;  // of the tri-object, as read
    };
    const Case cases[] = {
        {"root size 0xFFFFFFFF", {true, false, false, false, false}, 3},
        {"a child of size 0", {false, true, false, false, false}, 3},
        {"a child of size 3", {false, false, true, false, false}, 3},
        {"a record larger than its list", {false, false, false, true, false}, 3},
        {"a vertex chunk that ends inside its header", {false, false, false, false, true}, 0},
        {"all of them in one file", {true, true, true, true, true}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedFiles::expect();
        LoadedScene loaded(damagedScene(c.damage));
        const std::string path = loaded.folder.path("scene.k3x");
        ASSERT_EQ(loaded.sink.count(), 1u) << ::testing::PrintToString(loaded.texts());
        EXPECT_EQ(loaded.sink.messages()[0].caption, SCENE_CAPTION);
        EXPECT_EQ(loaded.sink.messages()[0].text, "damaged file! fileName: " + path);
        // Everything before the damage is there, and the scene plays.
        const S3DScene& scene = loaded.scene;
        EXPECT_EQ(scene.getNbFrames(), 40);
        ASSERT_EQ(scene.getNbDummy(), 1);
        EXPECT_STREQ(scene.getDummy(0)->m_name.getName(), "d1");
        ASSERT_EQ(scene.getNbCamera(), 1);
        EXPECT_STREQ(scene.getCamera(0)->m_name.getName(), "cam");
        ASSERT_EQ(scene.getNbTriObject(), 1);
        const S3DTriObject& object = *scene.getTriObject(0);
        EXPECT_STREQ(object.m_name.getName(), "t");
        EXPECT_EQ(object.m_materialId, 0);
        ASSERT_EQ(object.m_nbVertex, c.vertices);
        if (c.vertices == 3) {
            EXPECT_EQ(object.m_pVertexSource[2].x, 7.0f);
            EXPECT_EQ(object.m_pVertexSource[2].z, 9.0f);
        }
        CImage32Buffered image(64, 32);
        ViewPort viewPort;
        viewPort.setScreen(&image);
        loaded.scene.setViewPort(&viewPort);
        loaded.scene.setCamera(0);
        loaded.scene.update(2.0f);
        loaded.scene.prepare();
        loaded.scene.render();
        EXPECT_EQ(loaded.sink.count(), 1u) << ::testing::PrintToString(loaded.texts());
    }
    LoadedScene whole(damagedScene({}));
    EXPECT_EQ(whole.texts(), Texts{});
    ASSERT_EQ(whole.scene.getNbTriObject(), 1);
    EXPECT_EQ(whole.scene.getTriObject(0)->m_nbVertex, 3);
}

namespace {

// A camera, one material, and one tri-object written by hand whose vertex,
// texture-vertex and face chunks state the given counts and hold 3 vertices,
// 1 texture vertex and 1 face.
std::vector<uint8_t> triObjectStating(uint16_t vertices, uint16_t texVertices, uint16_t faces)
{
    ChunkBuilder b;
    b.begin(53454);
    b.begin(120).u16(1);
    k3x::camera(b, k3xCamera("camera", {0.5f, 0.5f, 10.0f}, {0.5f, 0.5f, 0.0f}));
    b.end();
    b.begin(130).u16(1);
    k3x::material(b, K3xMaterial{});
    b.end();
    b.begin(100).u16(1).begin(101);
    b.begin(1).begin(1).str("tri").end().end();
    b.begin(2).u16(0).end();
    b.begin(501);
    b.begin(502).u16(vertices);
    b.f32(0).f32(0).f32(0).f32(1).f32(0).f32(0).f32(0).f32(1).f32(0);
    b.end();
    b.begin(505).u16(texVertices).f32(0.25f).f32(0.75f).end();
    b.end();
    b.begin(1000).begin(1001).u16(faces).u16(0).u16(1).u16(2).end().end();
    b.end().end();
    b.end();
    return ChunkBuilder::rawFile(b.tree());
}

// The scene's frame at time 0 from its first camera.
std::vector<uint32_t> frameOf(S3DScene& scene)
{
    CImage32Buffered image(64, 32);
    ViewPort viewPort;
    viewPort.setScreen(&image);
    viewPort.clearZBuffer();
    scene.setViewPort(&viewPort);
    scene.setCamera(0);
    scene.update(0.0f);
    scene.prepare();
    scene.render();
    const uint32_t* pixels = image.getPixels();
    return std::vector<uint32_t>(pixels, pixels + 64 * 32);
}

}  // namespace

// The counts of a tri-object that the chunks' bytes cannot hold are damage:
// 65,535 vertices, texture vertices and faces stated, 3, 1 and 1 held.
TEST(S3DSceneFileTest, CountsBeyondTheirChunksAreDamage)
{
    LoadedScene whole(triObjectStating(3, 1, 1));
    EXPECT_EQ(whole.texts(), Texts{});
    const std::vector<uint32_t> wholeFrame = frameOf(whole.scene);

    const struct {
        const char* what;
        uint16_t vertices, texVertices, faces;
    } cases[] = {
        {"all three", 65535, 65535, 65535},
        {"vertices", 65535, 1, 1},
        {"texture vertices", 3, 65535, 1},
        {"faces", 3, 1, 65535},
        {"one vertex more", 4, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedFiles::expect();
        LoadedScene loaded(triObjectStating(c.vertices, c.texVertices, c.faces));
        ASSERT_EQ(loaded.sink.count(), 1u) << ::testing::PrintToString(loaded.texts());
        EXPECT_EQ(loaded.sink.messages()[0].caption, SCENE_CAPTION);
        EXPECT_EQ(loaded.sink.messages()[0].text, "damaged file! fileName: " + loaded.folder.path("scene.k3x"));
        // What the chunks hold is read as written, and draws as the whole
        // file draws.
        ASSERT_EQ(loaded.scene.getNbTriObject(), 1);
        const S3DTriObject& object = *loaded.scene.getTriObject(0);
        ASSERT_GE(object.m_nbVertex, 3);
        EXPECT_EQ(object.m_pVertexSource[1].x, 1.0f);
        EXPECT_EQ(object.m_pVertexSource[2].y, 1.0f);
        ASSERT_GE(object.m_nbTexVertex, 1);
        EXPECT_EQ(object.m_pTexVertex[0].u, 0.25f);
        EXPECT_EQ(object.m_pTexVertex[0].v, 0.75f);
        ASSERT_GE(object.m_nbFace, 1);
        EXPECT_EQ(object.m_pFace[0].v[1], 1);
        EXPECT_EQ(object.m_pFace[0].v[2], 2);
        EXPECT_EQ(frameOf(loaded.scene), wholeFrame);
        EXPECT_EQ(loaded.sink.count(), 1u);
    }
}
