// The scene controller: keys bound to the objects of a scene read from a
// "k3x" file, values combined and written between the scene's update and
// its prepare.
#include "core/Messages.h"
#include "core/Quaternion.h"
#include "effectctl/KECXController.h"
#include "effectctl/KECXControllerK3X.h"
#include "effectctl/KECXControllerK3XParamManager.h"
#include "effectctl/KECXControllerK3XParamObjects.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DScene.h"
#include "scene3d/S3DShape.h"
#include "support/AllocationWatch.h"
#include "support/ChunkBuilder.h"
#include "support/K3xBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// The scene the tests drive: 100 frames, a still dummy Box01, a dummy
// Tracked whose x follows the time from -100 to 100 (so that its x tells the
// time it was updated at, negative ones included), two cameras.
K3xScene smallScene(std::optional<uint16_t> frames = uint16_t(100))
{
    K3xScene s;
    s.frames = frames;
    s.cameras = {k3xCamera("Camera01", {0, 0, 100}, {0, 0, 0}), k3xCamera("Camera02", {100, 0, 0}, {0, 0, 0})};
    s.dummies.push_back(k3xDummy("Box01"));
    K3xDummy tracked = k3xDummy("Tracked");
    tracked.node.positionTrack = K3xPointTrack{{{-100, {-100, 0, 0}}, {100, {100, 0, 0}}}};
    s.dummies.push_back(tracked);
    return s;
}

struct Param {
    std::string key;
    std::string expression;
    int mode = 0;
};

// A scene loaded from its file and a scene controller with the given
// records, its expressions set up, its scene given and prepared as a 3D
// layer does it.
struct SceneControl {
    ScratchFolder files;
    S3DScene scene;
    KECXControllerK3X controller;

    explicit SceneControl(const std::vector<Param>& params, const K3xScene& file = smallScene())
    {
        scene.load(files.write("scene.k3x", k3xFile(file)).c_str());
        for (const Param& p : params) {
            auto* record = new KECXParamRecord;
            record->m_key = p.key.c_str();
            record->m_expression = p.expression.c_str();
            record->m_combineMode = p.mode;
            controller.addParam(record);
        }
        controller.setupExpressions();
        controller.prepareExpressions();
        controller.setTarget(&scene);
        controller.prepare();
    }
    // One frame of a 3D layer: the scene's update, then the controller's.
    int frame(float f)
    {
        scene.update(f);
        return controller.update();
    }
    KECXControllerK3XParam* binder(int i)
    {
        KECXControllerK3XParamManager* m = controller.getParamManager(i);
        return m ? m->getParam() : nullptr;
    }
    S3DNodeTransform& node(const char* name) { return scene.findNode(name)->m_node; }
};

std::string replaceWord(std::string key, const std::string& word, const std::string& by)
{
    const size_t at = key.find(word);
    if (at != std::string::npos)
        key.replace(at, word.size(), by);
    return key;
}

bool bindsOnThisBuild(const std::string& key)
{
    // The scene reads dummies and cameras; the other objects' keys are
    // checked where the scene loads them.
    for (const char* first : {"SCENE ", "NODE ", "CAMERA "})
        if (key.rfind(first, 0) == 0)
            return true;
    return false;
}

}  // namespace

TEST(KECXControllerK3X, TheVocabularyHas69Keys)
{
    KECXControllerK3X controller;
    ASSERT_EQ(controller.getNbParamNames(), 69);
    std::vector<StringC> names(69);
    controller.getParamNames(names.data());
    EXPECT_STREQ(names[0].getName(), "SCENE MAINANIM");
    EXPECT_STREQ(names[30].getName(), "MTL NAME IDX LINEOPACITY");
    EXPECT_STREQ(names[60].getName(), "MODIFIERNOISE NAME STRENGTH");
    EXPECT_STREQ(names[68].getName(), "MODIFIERBEND NAME DIRECTION");
}

TEST(KECXControllerK3X, EveryKeyOfTheSceneGetsItsSetterWithoutAWarning)
{
    KECXControllerK3X vocabulary;
    std::vector<StringC> names(69);
    vocabulary.getParamNames(names.data());
    int bound = 0;
    for (const StringC& pattern : names) {
        std::string key = pattern.getName();
        if (!bindsOnThisBuild(key))
            continue;
        std::string name = key.rfind("CAMERA", 0) == 0 ? "Camera01" : "Box01";
        key = replaceWord(key, "NAME", name);
        SCOPED_TRACE(key);
        RecordingSink sink;
        SceneControl s({{key, "0.5", 0}});
        ASSERT_NE(s.binder(0), nullptr);
        EXPECT_TRUE(s.binder(0)->hasSetter());
        EXPECT_NE(s.binder(0)->getTarget(), nullptr);
        EXPECT_EQ(s.frame(3.0f), 1);
        EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
        ++bound;
    }
    EXPECT_EQ(bound, 2 + 11 + 3);
}

TEST(KECXControllerK3X, EachObjectKeyWritesItsOwnValue)
{
    struct Case {
        const char* key;
        int mode;
        float value;
        // What the target holds after one frame, from the values the scene
        // file gave it.
        std::function<void(SceneControl&)> check;
    };
    const float fov = 1.5707964f;
    const Case cases[] = {
        {"NODE Box01 POSX", 0, 4.0f, [](SceneControl& s) { EXPECT_EQ(s.node("Box01").getPosition().x, 4.0f); }},
        {"NODE Box01 POSY", 1, 4.0f, [](SceneControl& s) { EXPECT_EQ(s.node("Box01").getPosition().y, 4.0f); }},
        {"NODE Box01 POSZ", 2, 4.0f, [](SceneControl& s) { EXPECT_EQ(s.node("Box01").getPosition().z, -4.0f); }},
        {"NODE Box01 SCALE", 0, 3.0f,
         [](SceneControl& s) {
             const Point3D sc = s.node("Box01").getScale();
             EXPECT_EQ(sc.x, 3.0f);
             EXPECT_EQ(sc.y, 3.0f);
             EXPECT_EQ(sc.z, 3.0f);
         }},
        {"NODE Box01 SCALE", 1, 3.0f, [](SceneControl& s) { EXPECT_EQ(s.node("Box01").getScale().y, 4.0f); }},
        {"NODE Box01 SCALEX", 2, 0.25f,
         [](SceneControl& s) {
             EXPECT_EQ(s.node("Box01").getScale().x, 0.75f);
             EXPECT_EQ(s.node("Box01").getScale().y, 1.0f);
         }},
        {"NODE Box01 SCALEZ", 0, 2.0f, [](SceneControl& s) { EXPECT_EQ(s.node("Box01").getScale().z, 2.0f); }},
        {"CAMERA Camera01 FOV", 2, 0.5f,
         [fov](SceneControl& s) { EXPECT_EQ(s.scene.findCamera("Camera01")->getFov(), fov - 0.5f); }},
        {"CAMERA Camera01 ROLL", 1, 0.5f,
         [](SceneControl& s) { EXPECT_EQ(s.scene.findCamera("Camera01")->getRoll(), 0.5f); }},
        {"SCENE CAMERA", 0, 1.9f, [](SceneControl& s) { EXPECT_EQ(s.scene.getCurrentCamera(), 1); }},
        // The camera index ignores the mode: 1 is not added to camera 0.
        {"SCENE CAMERA", 2, 1.0f, [](SceneControl& s) { EXPECT_EQ(s.scene.getCurrentCamera(), 1); }},
        {"NODE Tracked MAINANIM", 1, 10.0f,
         [](SceneControl& s) { EXPECT_NEAR(s.node("Tracked").getPosition().x, 13.0f, 1e-4f); }},
        {"CAMERA Camera01 MAINANIM", 0, 7.0f,
         [fov](SceneControl& s) { EXPECT_EQ(s.scene.findCamera("Camera01")->getFov(), fov); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
        RecordingSink sink;
        SceneControl s({{c.key, std::to_string(c.value), c.mode}});
        s.frame(3.0f);
        c.check(s);
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(KECXControllerK3X, SceneMainAnimSubtractsTheOtherWayRound)
{
    // Scene at frame 4 of 100, value 10, mode 2: the scene plays at
    // 10 - 4 = 6, a node at fmod(4 - 10, 100) = -6 (the sign of the time).
    RecordingSink sink;
    SceneControl scene({{"SCENE MAINANIM", "10", 2}});
    scene.frame(4.0f);
    EXPECT_FLOAT_EQ(scene.scene.getTime(), 6.0f);
    // The scene's update ran again at 6: Tracked follows it.
    EXPECT_NEAR(scene.node("Tracked").getPosition().x, 6.0f, 1e-4f);

    SceneControl node({{"NODE Tracked MAINANIM", "10", 2}});
    node.frame(4.0f);
    EXPECT_FLOAT_EQ(node.scene.getTime(), 4.0f);
    EXPECT_NEAR(node.node("Tracked").getPosition().x, -6.0f, 1e-4f);

    // Modes 0 and 1 are alike for both: 10, and 14.
    SceneControl add({{"SCENE MAINANIM", "10", 1}, {"NODE Tracked MAINANIM", "10", 0}});
    add.frame(4.0f);
    EXPECT_FLOAT_EQ(add.scene.getTime(), 14.0f);
    // The node's key reads the time the scene's key has just set: 10.
    EXPECT_NEAR(add.node("Tracked").getPosition().x, 10.0f, 1e-4f);

    // Looped over the frame count: 4 + 250 = 254 -> 54; 4 - 250 -> -46.
    SceneControl loop({{"SCENE MAINANIM", "250", 1}});
    loop.frame(4.0f);
    EXPECT_FLOAT_EQ(loop.scene.getTime(), 54.0f);
    SceneControl back({{"NODE Tracked MAINANIM", "250", 2}});
    back.frame(4.0f);
    EXPECT_NEAR(back.node("Tracked").getPosition().x, -46.0f, 1e-4f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KECXControllerK3X, AnAddedPositionGrowsOnANodeWithoutTrackButNotOnATrackedOne)
{
    SceneControl s({{"NODE Box01 POSX", "2.5", 1}, {"NODE Tracked POSX", "2.5", 1}});
    const float expectedBox[] = {2.5f, 5.0f, 7.5f, 10.0f};
    for (int f = 0; f < 4; ++f) {
        s.frame(float(f * 10));
        EXPECT_EQ(s.node("Box01").getPosition().x, expectedBox[f]);
        // The track sets x = frame first, then the value is added once.
        EXPECT_NEAR(s.node("Tracked").getPosition().x, float(f * 10) + 2.5f, 1e-4f);
    }
}

TEST(KECXControllerK3X, RotationsGoThroughTheEulerPairAsItIs)
{
    // From the identity, ROTX 0.5 stores setEuler(0.5, 0, 0), which is the
    // turn of -0.5 about x. A second ROTX adding 0.5 reads getEuler of that,
    // (-0.5, 0, 0), and stores setEuler(0, 0, 0): the identity again.
    SceneControl once({{"NODE Box01 ROTX", "0.5", 1}});
    once.frame(0.0f);
    Quaternion q = once.node("Box01").getRotation();
    EXPECT_NEAR(q.x, -std::sin(0.25f), 1e-6f);
    EXPECT_NEAR(q.y, 0.0f, 1e-6f);
    EXPECT_NEAR(q.z, 0.0f, 1e-6f);
    EXPECT_NEAR(q.w, std::cos(0.25f), 1e-6f);

    SceneControl twice({{"NODE Box01 ROTX", "0.5", 1}, {"NODE Box01 ROTX", "0.5", 1}});
    twice.frame(0.0f);
    q = twice.node("Box01").getRotation();
    EXPECT_NEAR(q.x, 0.0f, 1e-6f);
    EXPECT_NEAR(std::fabs(q.w), 1.0f, 1e-6f);

    // ROTY: setEuler(0, b, 0) turns about y by b (getMatrixTransposed = Ry(b)).
    SceneControl y({{"NODE Box01 ROTY", "0.5", 0}});
    y.frame(0.0f);
    q = y.node("Box01").getRotation();
    Quaternion expected;
    expected.setEuler(0.0f, 0.5f, 0.0f);
    EXPECT_NEAR(q.x, expected.x, 1e-6f);
    EXPECT_NEAR(q.y, expected.y, 1e-6f);
    EXPECT_NEAR(q.z, expected.z, 1e-6f);
    EXPECT_NEAR(q.w, expected.w, 1e-6f);
    EXPECT_NEAR(std::fabs(q.y), std::sin(0.25f), 1e-6f);
}

TEST(KECXControllerK3X, UnknownWordsAndMissingTargetsLeaveTheBinderIdle)
{
    struct Case {
        const char* key;
        std::vector<std::string> messages;
        bool binder;  // whether a binder was made at all
    };
    const Case cases[] = {
        {"node Box01 POSX", {"create param not found: node"}, false},
        {"NODE Box01 posx", {"Can't find param: posx"}, true},
        {"NODE Nobody POSX", {}, true},
        {"CAMERA Nobody FOV", {"Can't find camera: Nobody"}, true},
        {"CAMERA Camera01 ZOOM", {"Can't find param: ZOOM"}, true},
        {"SCENE TIME", {"Can't find param: TIME"}, true},
        {"SHAPE Nobody MAINANIM", {"Can't find shape: Nobody"}, true},
        {"TRIOBJECT Nobody MAINANIM", {"Can't find triObject: Nobody"}, true},
        {"WSMODIFIER Nobody MAINANIM", {"Can't find wsModifier: Nobody"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        RecordingSink sink;
        SceneControl s({{c.key, "1", 1}, {"NODE Box01 POSY", "1", 1}});
        EXPECT_EQ(sink.texts(), c.messages);
        if (c.binder) {
            ASSERT_NE(s.binder(0), nullptr);
            EXPECT_FALSE(s.binder(0)->hasSetter());
        } else {
            EXPECT_EQ(s.binder(0), nullptr);
        }
        // The idle one is skipped; the other parameter still works.
        EXPECT_EQ(s.frame(0.0f), 2);
        EXPECT_EQ(s.node("Box01").getPosition().x, 0.0f);
        EXPECT_EQ(s.node("Box01").getPosition().y, 1.0f);
    }
    RecordingSink sink;
    SceneControl s({{"NODE Box01 POSX", "1", 0}});
    const Message* message = nullptr;
    // The captions: the holder's for an unknown first word, the binder's class otherwise.
    SceneControl unknown({{"Node Box01 POSX", "1", 0}, {"CAMERA Nobody FOV", "1", 0}});
    ASSERT_EQ(sink.count(), 2u);
    message = &sink.messages()[0];
    EXPECT_EQ(message->caption, "KECXControllerK3XParamManager");
    EXPECT_EQ(message->text, "create param not found: Node");
    EXPECT_EQ(sink.messages()[1].caption, "KECXControllerK3XParamCamera");
}

TEST(KECXControllerK3X, WithoutASceneNothingIsBoundOrWritten)
{
    RecordingSink sink;
    KECXControllerK3X controller;
    auto* record = new KECXParamRecord;
    record->m_key = "SCENE MAINANIM";
    record->m_expression = "1";
    controller.addParam(record);
    controller.setupExpressions();
    controller.prepareExpressions();
    controller.prepare();
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "KECXControllerK3X");
    EXPECT_EQ(sink.messages()[0].text, "can t prepare controller Interface: m_pScene NULL");
    EXPECT_EQ(controller.getNbParamManager(), 0);
    EXPECT_EQ(controller.update(), 0);

    // Without parameters, prepare does nothing, not even warn.
    KECXControllerK3X empty;
    empty.prepare();
    EXPECT_EQ(empty.update(), 0);
    EXPECT_EQ(sink.count(), 1u);
}

// --- sound behaviour ---

TEST(KECXControllerK3X, ASecondPrepareFreesTheFirstBindersAndBindsOnce)
{
    // Under the leak checker a binder kept from the first prepare shows; a
    // binder left running would add its value a second time.
    SceneControl s({{"NODE Box01 POSX", "1", 1}});
    KECXControllerK3XParamManager* first = s.controller.getParamManager(0);
    ASSERT_NE(first, nullptr);
    s.controller.prepare();
    s.controller.prepare();
    EXPECT_EQ(s.controller.getNbParamManager(), 1);
    EXPECT_EQ(s.frame(0.0f), 1);
    EXPECT_EQ(s.node("Box01").getPosition().x, 1.0f);
}

TEST(KECXControllerK3X, AnimationTimeIsNeverANumberThatIsNot)
{
    EXPECT_EQ(KECXControllerK3XParam::loopTime(-6.0f, 100.0f), -6.0f);
    EXPECT_EQ(KECXControllerK3XParam::loopTime(254.0f, 100.0f), 54.0f);
    EXPECT_EQ(KECXControllerK3XParam::loopTime(-254.0f, 100.0f), -54.0f);
    // No frames, or no number: the first frame rather than NaN.
    EXPECT_EQ(KECXControllerK3XParam::loopTime(5.0f, 0.0f), 0.0f);
    EXPECT_EQ(KECXControllerK3XParam::loopTime(std::numeric_limits<float>::infinity(), 100.0f), 0.0f);
    EXPECT_EQ(KECXControllerK3XParam::loopTime(std::nanf(""), 100.0f), 0.0f);

    // A scene file without a frame count: the node is updated at 0, where
    // its track gives x = 0, and the scene's key leaves the scene at 0.
    SceneControl s({{"NODE Tracked MAINANIM", "7", 1}, {"SCENE MAINANIM", "7", 1}}, smallScene(std::nullopt));
    s.frame(0.0f);
    EXPECT_EQ(s.scene.getTime(), 0.0f);
    EXPECT_EQ(s.node("Tracked").getPosition().x, 0.0f);
    EXPECT_FALSE(std::isnan(s.node("Tracked").getPosition().x));
}

TEST(KECXControllerK3X, TheCameraIndexGoesThroughTheSafeConversion)
{
    // Truncated toward zero; NaN and values beyond int reach the scene as 0
    // and the ends of the int range, which it refuses.
    struct Case {
        const char* expression;
        float value;  // what the expression gives
        int camera;
    };
    // Expressions have no leading minus: a negative value is 0 - x.
    const Case cases[] = {{"1.9", 1.9f, 1},
                          {"0 - 0.9", -0.9f, 0},
                          {"0 / 0", std::nanf(""), 0},
                          {"1000000000 * 1000000000 * 1000000000 * 1000", 1e30f, 0},
                          {"0 - 1000000000 * 1000000000", -1e18f, 0},
                          {"0 - 1", -1.0f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        RecordingSink sink;
        S3DScene::resetRunWarnings();
        SceneControl s({{"SCENE CAMERA", c.expression, 0}});
        s.frame(0.0f);
        if (!std::isnan(c.value)) {
            EXPECT_NEAR(s.controller.getParamValue(0), c.value, std::fabs(c.value) * 1e-6f);
        }
        EXPECT_EQ(s.scene.getCurrentCamera(), c.camera);
    }
}

TEST(KECXControllerK3X, IndexWordsAreReadAsDecimalIntegers)
{
    EXPECT_EQ(KECXControllerK3XParam::readIndex("7"), 7);
    EXPECT_EQ(KECXControllerK3XParam::readIndex("7abc"), 7);
    EXPECT_EQ(KECXControllerK3XParam::readIndex("abc"), 0);
    EXPECT_EQ(KECXControllerK3XParam::readIndex("-2"), -2);
    EXPECT_EQ(KECXControllerK3XParam::readIndex("+3"), 3);
    EXPECT_EQ(KECXControllerK3XParam::readIndex("99999999999999999999"), 2147483647);
    EXPECT_EQ(KECXControllerK3XParam::readIndex("-99999999999999999999"), -2147483647 - 1);
    EXPECT_EQ(KECXControllerK3XParam::readIndex(StringC()), 0);
}

TEST(KECXControllerK3X, IndicesGoToTheSceneAsWritten)
{
    // The scene's lookups take the index modulo their counts, a negative one
    // counting from the end; a scene without materials or deformers finds
    // nothing and says so, then the binder.
    RecordingSink sink;
    SceneControl s({{"MTL Stone -1 POLYOPACITY", "1", 0}, {"MODIFIERGIZMO Obj -2 POSX", "1", 0}});
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"Can't find material idx -1, called Stone",
                                                      "can't find material name: Stone, idx: -1",
                                                      "Can't find modifier gizmo, object Obj",
                                                      "can't find modifierGizmo name: Obj, idx: -2"}));
    EXPECT_EQ(sink.messages()[1].caption, "KECXControllerK3XParamMaterial");
    EXPECT_EQ(sink.messages()[3].caption, "KECXControllerK3XParamModifierGizmo");
    EXPECT_FALSE(s.binder(0)->hasSetter());
    EXPECT_FALSE(s.binder(1)->hasSetter());
}

TEST(KECXControllerK3X, LineOpacityScalesTheSavedColourWithoutClamping)
{
    // Channels 255, 128, 64. 0.5: b = 127, channels 126, 63, 31. 2.0:
    // b = 510, red 508 carries into the top byte. -0.5: b = -127, every
    // channel negative, the sum wraps: 0xFF80BFE0.
    const uint32_t colour = 0x00FF8040;
    EXPECT_EQ(KECXControllerK3XParamMaterial::lineColor(colour, 0.5f), 0x007E3F1Fu);
    EXPECT_EQ(KECXControllerK3XParamMaterial::lineColor(colour, 2.0f), 0x01FCFF7Fu);
    EXPECT_EQ(KECXControllerK3XParamMaterial::lineColor(colour, -0.5f), 0xFF80BFE0u);
    EXPECT_EQ(KECXControllerK3XParamMaterial::lineColor(colour, 1.0f), 0x00FE7F3Fu);
    // Beyond the int range the opacity is clamped before it multiplies:
    // a defined colour, whatever it is.
    (void)KECXControllerK3XParamMaterial::lineColor(colour, 1e30f);
    (void)KECXControllerK3XParamMaterial::lineColor(colour, std::nanf(""));
    EXPECT_EQ(KECXControllerK3XParamMaterial::lineColor(colour, std::nanf("")), 0u);
}

TEST(KECXControllerK3X, AFrameOfTheControllerAllocatesNothing)
{
    SceneControl s({{"NODE Box01 POSX", "1", 1},
                    {"NODE Box01 ROTZ", "0.1", 1},
                    {"CAMERA Camera01 FOV", "0.1", 2},
                    {"SCENE MAINANIM", "1", 1},
                    {"NODE Tracked MAINANIM", "1", 1}});
    s.frame(0.0f);
    if (!AllocationWatch::available())
        GTEST_SKIP() << "allocations are seen only under AddressSanitizer";
    AllocationWatch watch;
    s.frame(1.0f);
    EXPECT_EQ(watch.total(), 0u);
}
