// The "k3x" reader: bytes written by hand and the builder's files, the list
// rule, value chunks, unknown chunks, and damaged files.
#include "SceneFiles.h"
#include "scene3d/S3DShape.h"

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
    w.body = [](ChunkBuilder& b) { b.begin(1).f32(1.0f).end(); };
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
