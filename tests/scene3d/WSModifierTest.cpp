// World-space modifier elements: their record (types accepted and refused,
// the last modifier chunk winning), the node transform their gizmo follows,
// the camera's view they take in prepare, and the scene's reading, lookups
// and parent links of them, from "k3x" files and bytes written by hand.
#include "ModifierTestSupport.h"
#include "SceneFiles.h"

#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierExplode.h"
#include "scene3d/S3DWSModifier.h"
#include "support/K3xModifiers.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace recordbytes;

namespace {

bool hasText(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// Each test scene gets one default camera, whose view prepare hands to the modifiers.
K3xScene sceneWith(std::vector<K3xWSModifier> elements)
{
    K3xScene s;
    s.cameras.emplace_back();
    s.wsModifiers = std::move(elements);
    return s;
}

// A null body writes the element's record with no modifier body at all.
K3xWSModifier element(const std::string& name, uint8_t type, std::function<void(ChunkBuilder&)> body)
{
    K3xWSModifier w;
    w.node = k3xNode(name);
    w.type = type;
    w.body = std::move(body);
    return w;
}

}  // namespace

TEST(WSModifierRecord, RefusesTypesOutsideItsList)
{
    // Every refused type still yields a counted element, but one without a modifier, and the
    // warning quotes the numeric type.
    for (int type : {0, 1, 2, 6, 10, 11, 13, 200}) {
        SCOPED_TRACE(type);
        LoadedScene loaded(sceneWith({element("wsm", uint8_t(type), nullptr)}));
        ASSERT_EQ(loaded.scene.getNbWSModifier(), 1);
        EXPECT_EQ(loaded.scene.getWSModifier(0)->getModifier(), nullptr);
        const std::string text = "can t find modifier with id: " + std::to_string(type);
        ASSERT_TRUE(hasText(loaded.texts(), text));
        for (const Message& m : loaded.sink.messages())
            if (m.text == text) {
                EXPECT_EQ(m.caption, "WSModifier: ");
                EXPECT_EQ(m.kind, MessageKind::Warning);
            }
        // Without a modifier the element still updates and prepares its node.
        loaded.scene.update(1.0f);
        loaded.scene.prepare();
    }
}

TEST(WSModifierRecord, AcceptedTypesAreWorldSpace)
{
    // Type 12 and the other accepted types get an axis-modifier body, while the explode type gets
    // an explode body; each loads as a gizmo with the world-space flag set to 1.
    for (int type : {3, 4, 5, 7, 8, 9, 12}) {
        SCOPED_TRACE(type);
        // Each type with the record of its own kind.
        const auto body = type == S3DModifier::TYPE_EXPLODE ? k3xBody(K3xExplode{}) : k3xBody(K3xAxisModifier{});
        LoadedScene loaded(sceneWith({element("wsm", uint8_t(type), body)}));
        // On failure the collected messages are printed with the test.
        EXPECT_TRUE(loaded.texts().empty()) << ::testing::PrintToString(loaded.texts());
        S3DModifier* modifier = loaded.scene.getWSModifier(0)->getModifier();
        ASSERT_NE(modifier, nullptr);
        EXPECT_EQ(modifier->getType(), type);
        EXPECT_EQ(static_cast<S3DModifierGizmo*>(modifier)->m_bWorldSpace, 1);
        // The defaults of the base stay until a list computes a box.
        EXPECT_POINT_NEAR(modifier->m_bboxMax, 100, 100, 100, 0.0f);
    }
}

TEST(WSModifierRecord, TheLastModifierChunkWins)
{
    // The element record carries two modifier chunks, each a type byte followed by a body holding
    // one float; type 9 with 1.0 comes first, then type 7 with 2.0.
    ChunkBuilder b;
    b.begin(141);
    nodeNamed(b, 1, "twice");
    b.begin(100).u8(9);
    b.begin(50);
    floatChunk(b, 101, 1.0f);
    b.end();
    b.end();
    b.begin(100).u8(7);
    b.begin(50);
    floatChunk(b, 101, 2.0f);
    b.end();
    b.end();
    // An unknown chunk at the end is skipped without changing what was read.
    b.begin(999).end();
    b.end();
    OpenedTree tree(b);
    S3DWSModifier w;
    w.load(tree.root());
    EXPECT_STREQ(w.m_name.getName(), "twice");
    auto* twist = dynamic_cast<S3DModifierTwist*>(w.getModifier());
    ASSERT_NE(twist, nullptr);
    EXPECT_FLOAT_EQ(twist->m_first, 2.0f);
    EXPECT_EQ(twist->m_bWorldSpace, 1);
}

// Type 9 is accepted even without a body, but the later chunk of type 6 leaves no modifier at all
// rather than keeping the earlier one, and only the refusal is reported.
TEST(WSModifierRecord, ARefusedTypeAfterAGoodOneLeavesNone)
{
    RecordingSink sink;
    ChunkBuilder b;
    b.begin(141);
    b.begin(100).u8(9).end();
    b.begin(100).u8(6).begin(50).end().end();
    b.end();
    OpenedTree tree(b);
    S3DWSModifier w;
    w.load(tree.root());
    EXPECT_EQ(w.getModifier(), nullptr);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"can t find modifier with id: 6"});
}

// Saving writes the name and the skew modifier; reading the bytes back restores both, sets the
// world-space flag and sends no message.
TEST(WSModifierRecord, SaveThenLoad)
{
    RecordingSink sink;
    S3DWSModifier w;
    w.m_name = StringC("saved");
    auto* skew = new S3DModifierSkew;
    skew->m_first = 4.0f;
    w.m_pModifier = skew;
    // The written bytes are fed to a fresh builder so the same reader as the other tests parses
    // them.
    const std::vector<uint8_t> saved = savedTree([&](ChunkFileWriterManager* m) { w.save(m); });
    ChunkBuilder b;
    b.bytes(saved);
    OpenedTree tree(b);
    S3DWSModifier copy;
    copy.load(tree.root());
    EXPECT_STREQ(copy.m_name.getName(), "saved");
    auto* loaded = dynamic_cast<S3DModifierSkew*>(copy.getModifier());
    ASSERT_NE(loaded, nullptr);
    EXPECT_FLOAT_EQ(loaded->m_first, 4.0f);
    EXPECT_EQ(loaded->m_bWorldSpace, 1);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(WSModifierElement, GizmoFollowsTheNodeAndTheView)
{
    // The gizmo's centre and position come from the record, and its first value has a key of 5 at
    // time 0; the node sets position 1, 2, 3 and scale 2.
    K3xAxisModifier skew;
    skew.gizmo.centre = K3xVec3{0, 3, 0};
    skew.gizmo.position = K3xVec3{9, 9, 9};
    skew.first = 1.0f;
    skew.firstTrack = K3xFloatTrack{{{0, 5.0f}}};
    K3xWSModifier w = element("bender", S3DModifier::TYPE_SKEW, k3xBody(skew));
    w.node.position = {1, 2, 3};
    w.node.scale = {2, 2, 2};
    LoadedScene loaded(sceneWith({w}));
    S3DWSModifier* e = loaded.scene.findWSModifierElement(StringC("bender"));
    ASSERT_NE(e, nullptr);
    auto* gizmo = dynamic_cast<S3DModifierSkew*>(e->getModifier());
    ASSERT_NE(gizmo, nullptr);
    // Before any update the record's own position of 9, 9, 9 stands.
    EXPECT_POINT_NEAR(gizmo->m_position, 9, 9, 9, 0.0f);
    loaded.scene.update(0.0f);
    // The modifier's own tracks ran, then the node replaced the gizmo's
    // position, scale and rotation; the centre stays its own.
    EXPECT_FLOAT_EQ(gizmo->m_first, 5.0f);
    EXPECT_POINT_NEAR(gizmo->m_position, 1, 2, 3, 0.0f);
    EXPECT_POINT_NEAR(gizmo->m_scale, 2, 2, 2, 0.0f);
    EXPECT_POINT_NEAR(gizmo->m_center, 0, 3, 0, 0.0f);
    // A controller's write of the position lasts until the next update.
    gizmo->m_position.x = 50.0f;
    loaded.scene.update(0.0f);
    EXPECT_FLOAT_EQ(gizmo->m_position.x, 1.0f);
    // prepare hands the modifier the current camera's view.
    loaded.scene.prepare();
    // Only the first three columns of the four rows are compared with the camera's view.
    const Matrix& view = loaded.scene.getCamera(0)->getViewMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(gizmo->m_nodeMatrix.m[r][c], view.m[r][c]);
}

TEST(WSModifierScene, LookupsByName)
{
    // The third element has refused type 6, so it has no modifier; its load warning is dropped by
    // the clear below.
    LoadedScene loaded(sceneWith({element("first", S3DModifier::TYPE_BEND, k3xBody(K3xAxisModifier{})),
                                  element("boom", S3DModifier::TYPE_EXPLODE, k3xBody(K3xExplode{})),
                                  element("empty", 6, nullptr)}));
    S3DScene& scene = loaded.scene;
    loaded.sink.clear();
    ASSERT_EQ(scene.getNbWSModifier(), 3);
    EXPECT_EQ(scene.findWSModifier(StringC("boom")), scene.getWSModifier(1));
    EXPECT_EQ(scene.findWSModifierElement(StringC("first")), scene.getWSModifier(0));
    // findNode also finds elements by name, giving the same pointer as the index.
    EXPECT_EQ(scene.findNode(StringC("boom")), scene.getWSModifier(1));
    // findWSModifierElement returns null here without a message, while findWSModifier on a missing
    // name warns.
    EXPECT_EQ(scene.findWSModifierElement(StringC("NULL")), nullptr);
    EXPECT_TRUE(loaded.texts().empty());
    EXPECT_EQ(scene.findWSModifier(StringC("nowhere")), nullptr);
    EXPECT_EQ(loaded.texts(), std::vector<std::string>{"Warning can't find WSModifier: nowhere"});
    loaded.sink.clear();
    // By type, and as a gizmo (the index is not used for elements).
    EXPECT_EQ(scene.findModifier(StringC("first"), S3DModifier::TYPE_BEND), scene.getWSModifier(0)->getModifier());
    // The index argument 5 is ignored for elements; the named element's modifier is returned.
    EXPECT_EQ(scene.findModifierGizmo(StringC("boom"), 5), scene.getWSModifier(1)->getModifier());
    EXPECT_TRUE(loaded.texts().empty());
    // A type that does not match, or an element with no modifier, gives null and a message naming
    // the type number or the object.
    EXPECT_EQ(scene.findModifier(StringC("first"), S3DModifier::TYPE_SKEW), nullptr);
    EXPECT_EQ(scene.findModifierGizmo(StringC("empty"), 0), nullptr);
    EXPECT_EQ(loaded.texts(), (std::vector<std::string>{"Can't find modifier type 9, of object first",
                                                        "Can't find modifier gizmo, object empty"}));
}

// With no elements at all, findWSModifier returns null silently, unlike the warned miss above.
TEST(WSModifierScene, NoElementsMeansSilence)
{
    K3xScene s;
    s.cameras.emplace_back();
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.scene.findWSModifier(StringC("any")), nullptr);
    EXPECT_TRUE(loaded.texts().empty());
}

TEST(WSModifierScene, ElementsTakeParentsAndCountTheirRecords)
{
    K3xScene s = sceneWith({element("child", 9, nullptr), element("second", 9, nullptr)});
    s.wsModifiers[0].node.parent = "pivot";
    s.dummies.push_back(K3xDummy{k3xNode("pivot")});
    // The scene declares one element while holding two records, so only the first is read and a
    // load error is reported.
    s.wsModifierCount = 1;
    LoadedScene loaded(s);
    ASSERT_EQ(loaded.scene.getNbWSModifier(), 1);
    EXPECT_TRUE(hasText(loaded.texts(), "loading WSMModifier error"));
    S3DWSModifier* child = loaded.scene.getWSModifier(0);
    // The child's parent link points at the dummy named in its node, and the element also appears
    // in the scene's hierarchy list.
    EXPECT_EQ(child->m_pParent, loaded.scene.getDummy(0));
    bool listed = false;
    for (int i = 0; i < loaded.scene.getNbHierarchy(); ++i)
        listed = listed || loaded.scene.getHierarchy(i) == child;
    EXPECT_TRUE(listed);
}
