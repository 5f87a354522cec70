// The scene's frame operations, lookups and the order of parented elements.
#include "SceneFiles.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DShape.h"
#include "scene3d/ViewPort.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Texts = std::vector<std::string>;

K3xScene twoCameras()
{
    K3xScene s;
    s.cameras = {k3xCamera("front", {0, 0, 10}, {0, 0, 0}), k3xCamera("side", {10, 0, 0}, {0, 0, 0})};
    return s;
}

int positionOf(const S3DScene& scene, const char* name)
{
    for (int i = 0; i < scene.getNbHierarchy(); ++i)
        if (scene.getHierarchy(i)->m_name == name)
            return i;
    return -1;
}

std::vector<std::string> hierarchyNames(const S3DScene& scene)
{
    std::vector<std::string> names;
    for (int i = 0; i < scene.getNbHierarchy(); ++i)
        names.push_back(scene.getHierarchy(i)->m_name.getName());
    return names;
}

}  // namespace

// LoadedScene resets the run's warning flags before loading, so the first out-of-range index here
// gives the one warning; indices -1, 2 and 65536 are each rejected and leave camera 1 current.
TEST(S3DSceneTest, SetCameraOutOfRangeWarnsOnceInTheWholeRun)
{
    LoadedScene loaded(twoCameras());
    S3DScene& scene = loaded.scene;
    scene.setCamera(1);
    EXPECT_EQ(scene.getCurrentCamera(), 1);
    scene.setCamera(-1);
    EXPECT_EQ(loaded.texts(), Texts{"setCamera: not so much camera"});
    EXPECT_EQ(scene.getCurrentCamera(), 1);
    scene.setCamera(2);
    scene.setCamera(65536);
    EXPECT_EQ(scene.getCurrentCamera(), 1);
    // Another scene of the same run stays silent too.
    RecordingSink other;
    // This scene is loaded directly, without the reset LoadedScene performs, so the flag set by
    // the first scene's warning still silences it.
    S3DScene second;
    second.load(StringC(loaded.folder.write("second.k3x", k3xFile(twoCameras())).c_str()));
    second.setCamera(7);
    EXPECT_EQ(other.count(), 0u);
    // A rejected index keeps the camera chosen at load, index 0.
    EXPECT_EQ(second.getCurrentCamera(), 0);
    second.setCamera(0);
    EXPECT_EQ(loaded.sink.count(), 1u);
}

// Without a camera, update stores the time but does not evaluate tracks: the dummy's track would
// give x = 5 at time 5, yet x stays 0. prepare and render add nothing to the load warning.
TEST(S3DSceneTest, ASceneWithoutCamerasOnlyStoresItsTime)
{
    K3xScene s;
    K3xDummy d = k3xDummy("moving");
    d.node.positionTrack = K3xPointTrack{{{0, {0, 0, 0}}, {10, {10, 0, 0}}}};
    s.dummies.push_back(d);
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), Texts{NO_CAMERA});
    loaded.scene.setCamera(3);
    loaded.scene.update(5.0f);
    loaded.scene.prepare();
    loaded.scene.render();
    EXPECT_EQ(loaded.scene.getTime(), 5.0f);
    EXPECT_EQ(loaded.scene.getDummy(0)->m_node.getPosition().x, 0.0f);
    EXPECT_EQ(loaded.texts(), Texts{NO_CAMERA});
}

// Tracks are interpolated linearly between keys: x goes 0 to 10 over times 0 to 10, giving 5 at
// time 5; the camera's z goes 10 to 30, giving 20.
TEST(S3DSceneTest, UpdateTakesEveryTrackAtTheTime)
{
    K3xScene s = twoCameras();
    K3xDummy d = k3xDummy("moving");
    d.node.positionTrack = K3xPointTrack{{{0, {0, 0, 0}}, {10, {10, 0, 0}}}};
    s.dummies.push_back(d);
    s.cameras[0].eye.positionTrack = K3xPointTrack{{{0, {0, 0, 10}}, {10, {0, 0, 30}}}};
    LoadedScene loaded(s);
    loaded.scene.update(5.0f);
    EXPECT_EQ(loaded.scene.getTime(), 5.0f);
    EXPECT_FLOAT_EQ(loaded.scene.getDummy(0)->m_node.getPosition().x, 5.0f);
    EXPECT_FLOAT_EQ(loaded.scene.getCamera(0)->m_node.getPosition().z, 20.0f);
    EXPECT_EQ(loaded.texts(), Texts{});
}

// Row vectors, the child's own transform first: a child at (1, 0, 0) under
// a parent turned 90 degrees about z and placed at (10, 0, 0) ends at
// (1, 0, 0).R + (10, 0, 0), where row 0 of R is (0, -1, 0).
TEST(S3DSceneTest, PrepareCombinesEveryChildWithItsParentsWorldMatrix)
{
    K3xScene s = twoCameras();
    K3xDummy parent = k3xDummy("parent");
    // Mode 1 lets the parent's rotation reach its children; children keep the default mode.
    parent.node.mode = 1;
    parent.node.position = {10, 0, 0};
    // Angle first, then the axis: 90 degrees about z.
    parent.node.angleAxis = {1.5707964f, 0, 0, 1};
    K3xDummy child = k3xDummy("child", "parent");
    child.node.position = {1, 0, 0};
    K3xDummy grandChild = k3xDummy("grandChild", "child");
    grandChild.node.position = {0, 0, 2};
    // Listed children first: the hierarchy must still put parents first.
    s.dummies = {grandChild, child, parent};
    // The front camera at (0, 0, 10) under grandChild ends at grandChild's (10, -1, 2) plus (0, 0,
    // 10), since a turn about z leaves z alone.
    s.cameras[0].eye.parent = "grandChild";
    LoadedScene loaded(s);
    EXPECT_EQ(loaded.texts(), Texts{});
    // "parent" has no parent and is not listed: the hierarchy holds only parented elements, each
    // after its parent.
    EXPECT_EQ(hierarchyNames(loaded.scene), (std::vector<std::string>{"child", "grandChild", "front"}));
    loaded.scene.update(0.0f);
    loaded.scene.prepare();
    struct Case {
        const char* name;
        float x, y, z;
    };
    // child: (1, 0, 0).R = (0, -1, 0), plus (10, 0, 0) gives (10, -1, 0); grandChild: (0, 0, 2) is
    // unchanged by R, plus that gives (10, -1, 2).
    for (const Case& c : {Case{"parent", 10, 0, 0}, Case{"child", 10, -1, 0}, Case{"grandChild", 10, -1, 2},
                          Case{"front", 10, -1, 12}}) {
        SCOPED_TRACE(c.name);
        const S3DElement* element = loaded.scene.findNode(StringC(c.name));
        ASSERT_NE(element, nullptr);
        const Matrix& m = element->m_node.getStoredMatrix();
        // With row vectors the translation sits in row 3.
        EXPECT_NEAR(m.m[3][0], c.x, 1e-5f);
        EXPECT_NEAR(m.m[3][1], c.y, 1e-5f);
        EXPECT_NEAR(m.m[3][2], c.z, 1e-5f);
    }
    // The rotation is inherited too, without translation.
    const Matrix& r = loaded.scene.findNode(StringC("child"))->m_node.getRotationMatrix();
    EXPECT_NEAR(r.m[0][1], -1.0f, 1e-6f);
    EXPECT_NEAR(r.m[3][0], 0.0f, 1e-6f);
    // A second frame starts again from the local values, not from last
    // frame's world matrix.
    loaded.scene.update(0.0f);
    loaded.scene.prepare();
    EXPECT_NEAR(loaded.scene.findNode(StringC("child"))->m_node.getStoredMatrix().m[3][1], -1.0f, 1e-5f);
}

// The collection order and the passes: dummy D under tri-object-like chain
// T under P; elements are placed once their parent is placed or has none.
TEST(S3DSceneTest, TheHierarchyKeepsCollectionOrderWhereParentsAllow)
{
    struct Case {
        std::vector<std::pair<const char*, const char*>> dummies;  // name, parent
        std::vector<std::string> expected;
    };
    // "NULL" marks no parent, so P, A, C0 and C1 in the fourth case are left out. In the fourth
    // case Z names a parent that does not exist and is dropped without a message. In the third
    // case the chain is listed backwards yet comes out root-first.
    const Case cases[] = {
        {{{"D", "T"}, {"T", "P"}, {"P", "NULL"}}, {"T", "D"}},
        {{{"A", "NULL"}, {"B", "A"}, {"C", "A"}}, {"B", "C"}},
        {{{"C3", "C2"}, {"C2", "C1"}, {"C1", "C0"}, {"C0", "NULL"}}, {"C1", "C2", "C3"}},
        {{{"X", "C1"}, {"C1", "NULL"}, {"Y", "X"}, {"Z", "missing"}}, {"X", "Y"}},
    };
    for (const Case& c : cases) {
        K3xScene s = twoCameras();
        for (auto [name, parent] : c.dummies)
            s.dummies.push_back(k3xDummy(name, parent));
        LoadedScene loaded(s);
        EXPECT_EQ(hierarchyNames(loaded.scene), c.expected);
        EXPECT_EQ(loaded.texts(), Texts{});
    }
}

// A and B form a loop with C hanging off A, and self is its own parent.
TEST(S3DSceneTest, AParentLoopEndsWithAWarningAndCostsOneLink)
{
    K3xScene s = twoCameras();
    s.dummies = {k3xDummy("A", "B"), k3xDummy("B", "A"), k3xDummy("C", "A"), k3xDummy("self", "self")};
    LoadedScene loaded(s);
    const Texts texts = loaded.texts();
    ASSERT_EQ(texts.size(), 2u);
    // The test does not fix which of A or B loses its link, only the message's start.
    EXPECT_EQ(texts[0].rfind("parent loop: ", 0), 0u);
    EXPECT_EQ(texts[1], "parent loop: self loses its parent");
    S3DScene& scene = loaded.scene;
    // Every listed element has a parent that is listed before it or is no
    // candidate at all.
    for (int i = 0; i < scene.getNbHierarchy(); ++i) {
        const S3DElement* element = scene.getHierarchy(i);
        ASSERT_NE(element->m_pParent, nullptr);
        int parentAt = -1;
        for (int j = 0; j < scene.getNbHierarchy(); ++j)
            if (scene.getHierarchy(j) == element->m_pParent)
                parentAt = j;
        EXPECT_LT(parentAt, i);
    }
    // One link of the A and B loop is cut, so one of them stays with C; self loses its parent and
    // is left out.
    EXPECT_EQ(scene.getNbHierarchy(), 2);
    EXPECT_GE(positionOf(scene, "C"), 0);
    EXPECT_EQ(scene.findNode(StringC("self"))->m_pParent, nullptr);
    // The scene must still run a frame once the loops are broken.
    scene.update(1.0f);
    scene.prepare();
}

TEST(S3DSceneTest, ALongChainIsOrderedWithoutAPassPerLink)
{
    // Listed children first, 20000 deep: the passes of the plain rule would
    // take 20000 rounds over 20000 elements.
    K3xScene s = twoCameras();
    const int n = 20000;
    // Pushed from n19999 down to n0, so every child comes before its parent; n0 has no parent and
    // is not listed, leaving n - 1 entries, n1 first.
    for (int i = n - 1; i >= 0; --i)
        s.dummies.push_back(k3xDummy(std::string("n").append(std::to_string(i)),
                                     i ? std::string("n").append(std::to_string(i - 1)) : "NULL"));
    LoadedScene loaded(s);
    ASSERT_EQ(loaded.scene.getNbHierarchy(), n - 1);
    for (int i = 0; i < n - 1; ++i)
        ASSERT_STREQ(loaded.scene.getHierarchy(i)->m_name.getName(),
                     std::string("n").append(std::to_string(i + 1)).c_str());
}

TEST(S3DSceneTest, LookupsByName)
{
    K3xScene s = twoCameras();
    s.dummies = {k3xDummy("front.target"), k3xDummy("d")};
    // Camera 1's target takes the camera's own name, so the camera must win the lookup.
    s.cameras[1].target.name = "side";
    LoadedScene loaded(s);
    S3DScene& scene = loaded.scene;
    // Drops any messages from loading so only the lookups' messages are counted.
    loaded.sink.clear();
    // The misses up to here are silent, as is a material index out of range either way.
    EXPECT_EQ(scene.findNode(StringC("NULL")), nullptr);
    EXPECT_EQ(scene.findNode(StringC("")), nullptr);
    EXPECT_EQ(scene.findNode(StringC("nothing")), nullptr);
    // Dummies come before cameras; a camera before its own target.
    EXPECT_EQ(scene.findNode(StringC("front.target")), scene.getDummy(0));
    EXPECT_EQ(scene.findNode(StringC("side")), static_cast<S3DElement*>(scene.getCamera(1)));
    EXPECT_EQ(scene.findNode(StringC("front")), static_cast<S3DElement*>(scene.getCamera(0)));
    EXPECT_EQ(scene.findCamera(StringC("side")), scene.getCamera(1));
    EXPECT_EQ(scene.findCamera(StringC("d")), nullptr);
    EXPECT_EQ(scene.findCamera(StringC("NULL")), nullptr);
    EXPECT_EQ(scene.findShape(StringC("d")), nullptr);
    EXPECT_EQ(scene.findTriObject(StringC("d")), nullptr);
    EXPECT_EQ(scene.findWSModifier(StringC("w")), nullptr);
    EXPECT_EQ(scene.findWSModifierElement(StringC("w")), nullptr);
    EXPECT_EQ(scene.findModifier(StringC("NULL"), 3), nullptr);
    EXPECT_EQ(scene.findModifierGizmo(StringC(""), 0), nullptr);
    EXPECT_EQ(scene.getMaterial(0), nullptr);
    EXPECT_EQ(scene.getMaterial(-1), nullptr);
    EXPECT_EQ(loaded.texts(), Texts{});

    // Lights, modifiers, sub-materials and modifier gizmos report a miss, "NULL" included.
    EXPECT_EQ(scene.findLight(StringC("sun")), nullptr);
    EXPECT_EQ(scene.findLight(StringC("NULL")), nullptr);
    EXPECT_EQ(scene.findModifier(StringC("box"), 7), nullptr);
    EXPECT_EQ(scene.findSubMaterial(StringC("steel"), 5), nullptr);
    EXPECT_EQ(scene.findModifierGizmo(StringC("box"), 2), nullptr);
    EXPECT_EQ(loaded.texts(), (Texts{"Can t find light: sun", "Can t find light: NULL",
                                     "Can't find modifier type 7, of object box", "Can't find material idx 5, called steel",
                                     "Can't find modifier gizmo, object box"}));
    // All these messages share one caption and the warning kind.
    for (const Message& m : loaded.sink.messages()) {
        EXPECT_EQ(m.caption, "S3DScene warning:");
        EXPECT_EQ(m.kind, MessageKind::Warning);
    }
}

TEST(S3DSceneTest, GizmoTypes)
{
    // Scans past both ends of the range: true only for 3 to 9, 11 and 12.
    for (int type = -1; type <= 14; ++type) {
        const bool expected = (type >= 3 && type <= 9) || type == 11 || type == 12;
        EXPECT_EQ(S3DScene::isGizmoType(type), expected) << type;
    }
}

// No file is loaded, so the shape table starts empty.
TEST(S3DSceneTest, TheShapeTable)
{
    RecordingSink sink;
    S3DScene scene;
    scene.createShape(3);
    EXPECT_EQ(scene.getNbShape(), 3);
    // A negative count warns and keeps the table as it was.
    scene.createShape(-1);
    EXPECT_EQ(sink.texts(), Texts{"createShape: nb < 0"});
    EXPECT_EQ(scene.getNbShape(), 3);
    sink.clear();
    // Indices outside the table, 3 or -1, are ignored without a message.
    scene.newShape(3, 9);
    scene.newShape(-1, 9);
    EXPECT_EQ(sink.count(), 0u);
    // An unknown type warns and leaves the slot empty.
    scene.newShape(0, 9);
    EXPECT_EQ(sink.texts(), Texts{"unknow shape type: 9"});
    EXPECT_EQ(scene.getShape(0), nullptr);
    // A count of zero empties the table.
    scene.createShape(0);
    EXPECT_EQ(scene.getNbShape(), 0);
}

// Each test gets the two-camera scene and a view port with no screen.
class S3DSceneViewPortTest : public ::testing::Test {
protected:
    S3DSceneViewPortTest() : loaded(twoCameras()) {}
    LoadedScene loaded;
    ViewPort viewPort;
};

TEST_F(S3DSceneViewPortTest, AViewPortWithoutScreenIsRefused)
{
    // Both a null view port and one without a screen are refused with a warning, and the scene
    // keeps none.
    loaded.scene.setViewPort(nullptr);
    loaded.scene.setViewPort(&viewPort);
    EXPECT_EQ(loaded.texts(), (Texts{"setViewPort: viewPort NULL", "setViewPort: screen NULL"}));
    EXPECT_EQ(loaded.scene.getViewPort(), nullptr);
}

TEST_F(S3DSceneViewPortTest, CamerasTakeTheSizeOnlyWhenItChanges)
{
    CImage32Buffered small(320, 200);
    viewPort.setScreen(&small);
    // Setting the view port sizes every camera to its screen.
    loaded.scene.setViewPort(&viewPort);
    EXPECT_EQ(loaded.scene.getViewPort(), &viewPort);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(loaded.scene.getCamera(i)->getWidth(), 320.0f);
        EXPECT_EQ(loaded.scene.getCamera(i)->getHeight(), 200.0f);
    }
    // A camera resized behind the scene's back keeps its size while the
    // view ports the scene is given keep theirs.
    loaded.scene.getCamera(0)->setViewSize(100, 100);
    ViewPort second;
    CImage32Buffered sameSize(320, 200);
    second.setScreen(&sameSize);
    // The scene takes the new view port, but its 320 by 200 screen matches the old one, so camera
    // 0 keeps its 100 by 100.
    loaded.scene.setViewPort(&second);
    EXPECT_EQ(loaded.scene.getViewPort(), &second);
    EXPECT_EQ(loaded.scene.getCamera(0)->getWidth(), 100.0f);
    // The size is compared with the current view port's screen: a view port
    // that changed its own screen since compares with itself.
    CImage32Buffered wide(512, 100);
    second.setScreen(&wide);
    // second is already current and is compared with its own 512 by 100 screen, so nothing
    // changes.
    loaded.scene.setViewPort(&second);
    EXPECT_EQ(loaded.scene.getCamera(1)->getHeight(), 200.0f);
    ViewPort third;
    CImage32Buffered other(400, 100);
    third.setScreen(&other);
    // 400 by 100 differs from the current 512 by 100, so both cameras are resized.
    loaded.scene.setViewPort(&third);
    EXPECT_EQ(loaded.scene.getCamera(0)->getWidth(), 400.0f);
    EXPECT_EQ(loaded.scene.getCamera(1)->getHeight(), 100.0f);
    EXPECT_EQ(loaded.texts(), Texts{});
}

TEST_F(S3DSceneViewPortTest, AFrameRunsInOrderWithoutMessages)
{
    CImage32Buffered image(512, 256);
    viewPort.setScreen(&image);
    viewPort.clearZBuffer();
    // A frame runs in this order: view port, camera, update, prepare, render.
    loaded.scene.setViewPort(&viewPort);
    loaded.scene.setCamera(1);
    loaded.scene.update(12.5f);
    loaded.scene.prepare();
    loaded.scene.render();
    EXPECT_EQ(loaded.scene.getTime(), 12.5f);
    // The side camera at (10, 0, 0) looks at the origin: the origin is
    // straight ahead, 10 away.
    float x = 0, y = 0;
    loaded.scene.getCamera(1)->projectPoint(Point3D(0, 0, 0), x, y);
    // A point straight ahead projects to the screen's centre, half of 512 by 256.
    EXPECT_NEAR(x, 256.0f, 1e-3f);
    EXPECT_NEAR(y, 128.0f, 1e-3f);
    EXPECT_EQ(loaded.texts(), Texts{});
}

TEST_F(S3DSceneViewPortTest, AFrameAllocatesNothing)
{
    K3xScene s = twoCameras();
    K3xDummy parent = k3xDummy("parent");
    parent.node.positionTrack = K3xPointTrack{{{0, {0, 0, 0}}, {10, {10, 0, 0}}}};
    parent.node.rotationTrack = K3xRotationTrack{{{0, {0, 0, 0, 1}}, {10, {1, 0, 0, 1}}}};
    s.dummies = {parent, k3xDummy("child", "parent")};
    // The camera hangs off an animated chain and animates its field of view, so each frame has to
    // evaluate every track and rebuild the parented matrices.
    s.cameras[0].eye.parent = "child";
    s.cameras[0].fovTrack = K3xFloatTrack{{{0, 1.0f}, {10, 1.5f}}};
    LoadedScene frames(s);
    CImage32Buffered image(512, 256);
    viewPort.setScreen(&image);
    // Counting starts after loading, so only the frames are measured.
    AllocationWatch heap;
    for (float t : {0.0f, 2.5f, 7.0f}) {
        viewPort.clearZBuffer();
        // The view port is set again every frame; its size never changes, so no camera is resized.
        frames.scene.setViewPort(&viewPort);
        frames.scene.setCamera(0);
        frames.scene.update(t);
        frames.scene.prepare();
        frames.scene.render();
    }
    // The total is checked only where the allocation watch can count.
    if (AllocationWatch::available()) {
        EXPECT_EQ(heap.total(), 0u);
    }
    EXPECT_EQ(frames.texts(), Texts{});
}
