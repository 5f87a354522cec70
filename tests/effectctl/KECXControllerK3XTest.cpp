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
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierMelt.h"
#include "scene3d/S3DModifierNoise.h"
#include "scene3d/S3DModifierSphery.h"
#include "scene3d/S3DModifierWave.h"
#include "scene3d/S3DShapeSpeAnim.h"
#include "scene3d/S3DTriObject.h"
#include "scene3d/S3DWSModifier.h"
#include "scene3d/S3DScene.h"
#include "scene3d/S3DShape.h"
#include "support/AllocationWatch.h"
#include "support/ChunkBuilder.h"
#include "support/K3xBuilder.h"
#include "support/K3xModifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kPi = 3.14159265358979f;

// The scene the tests drive: 100 frames, a still dummy Box01, a dummy
// Tracked whose x follows the time from -100 to 100 (so that its x tells the
// time it was updated at, negative ones included), two cameras, a light, a
// material Stone of three sub-materials whose lines are 0x00FF8040, the
// tri-object Obj with one deformer of each type 3 to 11 in type order (bend,
// stretch, noise, wave, twist, taper, skew, spherify, melt), the world-space
// bend Wsm, a plain shape Shape01 whose x follows the time like Tracked, and
// the particle shape Stream.
K3xScene smallScene(std::optional<uint16_t> frames = uint16_t(100), bool cameras = true)
{
    K3xScene s;
    s.frames = frames;
    if (cameras)
        s.cameras = {k3xCamera("Camera01", {0, 0, 100}, {0, 0, 0}), k3xCamera("Camera02", {100, 0, 0}, {0, 0, 0})};
    s.dummies.push_back(k3xDummy("Box01"));
    K3xDummy tracked = k3xDummy("Tracked");
    tracked.node.positionTrack = K3xPointTrack{{{-100, {-100, 0, 0}}, {100, {100, 0, 0}}}};
    s.dummies.push_back(tracked);
    K3xLight light;
    light.node.name = "Omni01";
    light.intensity = 0.75f;
    s.lights.push_back(light);
    K3xMaterial stone;
    stone.name = "Stone";
    stone.subMaterials.resize(3);
    for (int i = 0; i < 3; ++i) {
        stone.subMaterials[size_t(i)].name = "stone" + std::to_string(i);
        stone.subMaterials[size_t(i)].lines = K3xLineLayer{};
        stone.subMaterials[size_t(i)].lines->colour = 0x00FF8040;
    }
    s.materials.push_back(stone);
    K3xTriObject object;
    object.node.name = "Obj";
    for (uint8_t type = 3; type <= 11; ++type)
        object.modifiers.push_back({type, nullptr});
    s.triObjects.push_back(object);
    K3xWSModifier wsm;
    wsm.node.name = "Wsm";
    wsm.type = 3;
    s.wsModifiers.push_back(wsm);
    K3xShape plain;
    plain.node.name = "Shape01";
    plain.node.positionTrack = K3xPointTrack{{{-100, {-100, 0, 0}}, {100, {100, 0, 0}}}};
    K3xShape stream;
    stream.kind = 2;
    stream.node.name = "Stream";
    stream.particles = K3xParticleParams{};
    stream.particles->count = 4;
    s.shapes = {plain, stream};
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

// The name words of a key pattern's object in smallScene.
std::string objectWords(const std::string& pattern)
{
    const std::pair<const char*, const char*> names[] = {
        {"NODE ", "Box01"},  {"TRIOBJECT ", "Obj"}, {"SHAPE ", "Stream"},      {"CAMERA ", "Camera01"},
        {"LIGHT ", "Omni01"}, {"MTL ", "Stone 0"},  {"WSMODIFIER ", "Wsm"},    {"MODIFIERGIZMO ", "Obj 0"},
        {"MODIFIER", "Obj"},
    };
    for (const auto& [first, name] : names)
        if (pattern.rfind(first, 0) == 0)
            return name;
    return "";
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
        key = replaceWord(key, "NAME IDX", objectWords(key));
        key = replaceWord(key, "NAME", objectWords(key));
        SCOPED_TRACE(key);
        RecordingSink sink;
        SceneControl s({{key, "0.5", 1}});
        ASSERT_NE(s.binder(0), nullptr);
        EXPECT_TRUE(s.binder(0)->hasSetter());
        EXPECT_NE(s.binder(0)->getTarget(), nullptr);
        EXPECT_EQ(s.frame(3.0f), 1);
        s.scene.prepare();
        EXPECT_EQ(s.frame(4.0f), 1);
        EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
        ++bound;
    }
    EXPECT_EQ(bound, 69);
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
        // The scene's own lookups speak first.
        {"WSMODIFIER Nobody MAINANIM", {"Warning can't find WSModifier: Nobody", "Can't find wsModifier: Nobody"}, true},
        {"LIGHT Nobody INTENSITY", {"Can t find light: Nobody", "Can't find light: Nobody"}, true},
        {"MTL Clay 0 POLYOPACITY",
         {"Can't find material idx 0, called Clay", "can't find material name: Clay, idx: 0"},
         true},
        {"MODIFIERGIZMO Obj 7 POSX",
         {"Can't find modifier gizmo, object Obj", "can't find modifierGizmo name: Obj, idx: 7"},
         true},
        {"MODIFIERBEND Box01 ANGLE",
         {"Can't find modifier type 3, of object Box01", "Can't find modifierBend from object: Box01"},
         true},
        {"MODIFIERWAVE Obj AMP3", {"Can't find param: AMP3"}, true},
        {"MTL Stone 0 OPACITY", {"Can't find param: OPACITY"}, true},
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

TEST(KECXControllerK3X, NegativeIndicesCountFromTheEnd)
{
    // Taken modulo the count, a negative index stays negative; the scene
    // counts it from the end instead of reading before the array. Stone has
    // three sub-materials, Obj nine deformers.
    RecordingSink sink;
    SceneControl s({{"MTL Stone -1 POLYOPACITY", "0.5", 0},
                    {"MTL Stone -99999999999 POLYOPACITY", "0.25", 0},
                    {"MODIFIERGIZMO Wsm -9 POSX", "1", 0},
                    {"MODIFIERGIZMO Obj -9 POSX", "1", 0},
                    {"MODIFIERGIZMO Obj -8 POSX", "1", 0}});
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
    S3DMaterial* stone = s.scene.getMaterial(0);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(s.binder(0)->getTarget(), stone->getSubMaterial(2));
    // -2147483648 modulo 3 is -2: sub-material 1.
    EXPECT_EQ(s.binder(1)->getTarget(), stone->getSubMaterial(1));
    // A world-space element has one deformer: the index is not used.
    EXPECT_EQ(s.binder(2)->getTarget(), s.scene.findModifier("Wsm", 3));
    // Obj's nine: -9 is the first (the bend), -8 the second (the stretch).
    EXPECT_EQ(s.binder(3)->getTarget(), s.scene.findModifier("Obj", 3));
    EXPECT_EQ(s.binder(4)->getTarget(), s.scene.findModifier("Obj", 4));
    s.frame(0.0f);
    EXPECT_EQ(stone->getSubMaterial(2)->m_poly.m_opacity, 0.5f);
    EXPECT_EQ(stone->getSubMaterial(1)->m_poly.m_opacity, 0.25f);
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
                    {"NODE Tracked MAINANIM", "1", 1},
                    {"MTL Stone 0 LINEOPACITY", "0.5", 0},
                    {"MTL Stone 1 POLYPALETTESPEPARAM", "1", 1},
                    {"LIGHT Omni01 INTENSITY", "0.1", 1},
                    {"MODIFIERGIZMO Obj 0 ROTX", "0.1", 1},
                    {"MODIFIERNOISE Obj STRENGTH", "1", 0},
                    {"TRIOBJECT Obj MODIFIERANIM", "1", 1},
                    {"WSMODIFIER Wsm MAINANIM", "1", 1},
                    {"SHAPE Stream SPEANIM", "1", 1}});
    s.frame(0.0f);
    if (!AllocationWatch::available())
        GTEST_SKIP() << "allocations are seen only under AddressSanitizer";
    AllocationWatch watch;
    s.frame(1.0f);
    EXPECT_EQ(watch.total(), 0u);
}

// --- lights, materials, shapes and deformers ---

namespace {

template <class Modifier>
Modifier* modifierOf(SceneControl& s, int type)
{
    return dynamic_cast<Modifier*>(s.scene.findModifier("Obj", type));
}

S3DSubMaterial* stone(SceneControl& s, int i)
{
    return s.scene.getMaterial(0)->getSubMaterial(i);
}

}  // namespace

TEST(KECXControllerK3X, EachTargetKeyWritesItsOwnValue)
{
    struct Case {
        const char* key;
        int mode;
        float value;
        std::function<float(SceneControl&)> read;
        float expected;  // from the value the file gave the target
    };
    const Case cases[] = {
        {"LIGHT Omni01 INTENSITY", 1, 0.5f, [](SceneControl& s) { return s.scene.findLight("Omni01")->m_intensity; },
         1.25f},
        {"LIGHT Omni01 NEARATT", 0, 5.0f,
         [](SceneControl& s) { return s.scene.findLight("Omni01")->m_nearAttenuation; }, 5.0f},
        {"LIGHT Omni01 FARATT", 2, 5.0f,
         [](SceneControl& s) { return s.scene.findLight("Omni01")->m_farAttenuation; }, 995.0f},
        {"LIGHT Omni01 HOTSPOT", 1, 0.25f, [](SceneControl& s) { return s.scene.findLight("Omni01")->m_hotspot; },
         0.85f},
        {"LIGHT Omni01 FALLOFF", 0, 0.25f, [](SceneControl& s) { return s.scene.findLight("Omni01")->m_falloff; },
         0.25f},
        {"MTL Stone 2 POLYOPACITY", 2, 0.25f, [](SceneControl& s) { return stone(s, 2)->m_poly.m_opacity; }, 0.75f},
        // setOpacity clamps to 0..1.
        {"MTL Stone 2 POLYOPACITY", 1, 0.25f, [](SceneControl& s) { return stone(s, 2)->m_poly.m_opacity; }, 1.0f},
        {"MTL Stone 1 POLYPALETTESPEPARAM", 1, 5.0f,
         [](SceneControl& s) { return stone(s, 1)->m_poly.m_specularPower; }, 15.0f},
        {"MODIFIERTAPE Obj AMOUNT", 1, 2.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierTape>(s, 8)->m_first; }, 2.0f},
        {"MODIFIERTAPE Obj CURVE", 2, 2.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierTape>(s, 8)->m_second; }, -2.0f},
        {"MODIFIERSTRETCH Obj STRETCH", 0, 3.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierStretch>(s, 4)->m_first; }, 3.0f},
        {"MODIFIERSTRETCH Obj AMPLIFY", 0, 3.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierStretch>(s, 4)->m_second; }, 3.0f},
        {"MODIFIERTWIST Obj ANGLE", 0, 90.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierTwist>(s, 7)->m_first; }, 90.0f},
        {"MODIFIERTWIST Obj BIAS", 0, 9.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierTwist>(s, 7)->m_second; }, 9.0f},
        {"MODIFIERSKEW Obj AMOUNT", 0, 4.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierSkew>(s, 9)->m_first; }, 4.0f},
        {"MODIFIERSKEW Obj DIRECTION", 0, 4.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierSkew>(s, 9)->m_second; }, 4.0f},
        {"MODIFIERNOISE Obj SCALE", 2, 10.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierNoise>(s, 5)->m_noiseScale; }, 90.0f},
        {"MODIFIERNOISE Obj PHASE", 0, 3.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierNoise>(s, 5)->m_phase; }, 3.0f},
        {"MODIFIERNOISE Obj STRENGTHY", 1, 3.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierNoise>(s, 5)->m_strength.y; }, 3.0f},
        {"MODIFIERNOISE Obj STRENGTHZ", 2, 3.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierNoise>(s, 5)->m_strength.z; }, -3.0f},
        {"MODIFIERBEND Obj ANGLE", 0, 45.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierBend>(s, 3)->m_first; }, 45.0f},
        {"MODIFIERBEND Obj DIRECTION", 0, 45.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierBend>(s, 3)->m_second; }, 45.0f},
        // The gizmo of Obj's first deformer (the bend), written directly.
        {"MODIFIERGIZMO Obj 0 POSY", 1, 2.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierBend>(s, 3)->m_position.y; }, 2.0f},
        {"MODIFIERGIZMO Obj 0 SCALE", 1, 2.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierBend>(s, 3)->m_scale.z; }, 3.0f},
        {"MODIFIERGIZMO Obj 0 SCALEX", 2, 0.5f,
         [](SceneControl& s) { return modifierOf<S3DModifierBend>(s, 3)->m_scale.x; }, 0.5f},
        // Index 10 of nine deformers is the second: the stretch.
        {"MODIFIERGIZMO Obj 10 POSZ", 0, 7.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierStretch>(s, 4)->m_position.z; }, 7.0f},
        {"MODIFIERGIZMO Obj 1 ROTZ", 0, 0.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierStretch>(s, 4)->m_rotation.w; }, 1.0f},
        {"MODIFIERSPHERY Obj PERCENT", 0, 40.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierSphery>(s, 10)->m_percent; }, 40.0f},
        {"MODIFIERWAVE Obj AMP1", 0, 1.5f,
         [](SceneControl& s) { return modifierOf<S3DModifierWave>(s, 6)->m_amplitude1; }, 1.5f},
        {"MODIFIERWAVE Obj AMP2", 1, 2.5f,
         [](SceneControl& s) { return modifierOf<S3DModifierWave>(s, 6)->m_amplitude2; }, 2.5f},
        {"MODIFIERWAVE Obj WAVELEN", 1, 5.0f,
         [](SceneControl& s) { return modifierOf<S3DModifierWave>(s, 6)->m_waveLength; }, 55.0f},
        {"MODIFIERWAVE Obj PHASE", 2, 0.5f,
         [](SceneControl& s) { return modifierOf<S3DModifierWave>(s, 6)->m_phase; }, -0.5f},
        {"MODIFIERWAVE Obj DECAY", 0, 0.125f,
         [](SceneControl& s) { return modifierOf<S3DModifierWave>(s, 6)->m_decay; }, 0.125f},
        {"MODIFIERMELT Obj AMOUNT", 1, 0.5f,
         [](SceneControl& s) { return modifierOf<S3DModifierMelt>(s, 11)->m_amount; }, 0.5f},
        {"MODIFIERMELT Obj SPREAD", 0, 0.5f,
         [](SceneControl& s) { return modifierOf<S3DModifierMelt>(s, 11)->m_spread; }, 0.5f},
        {"MODIFIERMELT Obj SOLIDITY", 2, 0.5f,
         [](SceneControl& s) { return modifierOf<S3DModifierMelt>(s, 11)->m_solidity; }, -0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
        RecordingSink sink;
        SceneControl s({{c.key, std::to_string(c.value), c.mode}});
        s.frame(3.0f);
        EXPECT_NEAR(c.read(s), c.expected, 1e-5f);
        EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
    }
}

TEST(KECXControllerK3X, StrengthSetsAllThreeWhateverTheMode)
{
    for (int mode : {0, 1, 2}) {
        SceneControl s({{"MODIFIERNOISE Obj STRENGTHX", "7", 0}, {"MODIFIERNOISE Obj STRENGTH", "2", mode}});
        s.frame(0.0f);
        const Point3D strength = modifierOf<S3DModifierNoise>(s, 5)->m_strength;
        EXPECT_EQ(strength.x, 2.0f) << mode;
        EXPECT_EQ(strength.y, 2.0f) << mode;
        EXPECT_EQ(strength.z, 2.0f) << mode;
    }
}

TEST(KECXControllerK3X, ANegativeIntensityBecomesZero)
{
    SceneControl s({{"LIGHT Omni01 INTENSITY", "0 - 0.5", 0}});
    s.frame(0.0f);
    EXPECT_EQ(s.scene.findLight("Omni01")->m_intensity, 0.0f);
    // 0.75 - 1 is negative too; 0.75 - 0.5 is kept.
    SceneControl below({{"LIGHT Omni01 INTENSITY", "1", 2}});
    below.frame(0.0f);
    EXPECT_EQ(below.scene.findLight("Omni01")->m_intensity, 0.0f);
    SceneControl above({{"LIGHT Omni01 INTENSITY", "0.5", 2}});
    above.frame(0.0f);
    EXPECT_EQ(above.scene.findLight("Omni01")->m_intensity, 0.25f);
}

TEST(KECXControllerK3X, TheMaterialIndexIsTakenModuloTheSubMaterialCount)
{
    RecordingSink sink;
    SceneControl s({{"MTL Stone 7 POLYOPACITY", "0.5", 0}});
    EXPECT_EQ(s.binder(0)->getTarget(), stone(s, 1));
    s.frame(0.0f);
    EXPECT_EQ(stone(s, 0)->m_poly.m_opacity, 1.0f);
    EXPECT_EQ(stone(s, 1)->m_poly.m_opacity, 0.5f);
    EXPECT_EQ(stone(s, 2)->m_poly.m_opacity, 1.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KECXControllerK3X, LineOpacityScalesTheColourSavedAtPrepare)
{
    // The lines of Stone are 0x00FF8040: channels 255, 128, 64.
    struct Case {
        const char* expression;
        int mode;
        uint32_t colour;
    };
    const Case cases[] = {
        {"0.5", 0, 0x007E3F1F},      // o = 0.5, b = 127
        {"1", 1, 0x01FCFF7F},        // o = 1 + 1, b = 510: red carries over
        {"1.5", 2, 0xFF80BFE0},      // o = 1 - 1.5, b = -127: the sum wraps
        {"0 - 0.5", 0, 0xFF80BFE0},  // the same opacity, set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        SceneControl s({{"MTL Stone 0 LINEOPACITY", c.expression, c.mode}});
        auto* binder = dynamic_cast<KECXControllerK3XParamMaterial*>(s.binder(0));
        ASSERT_NE(binder, nullptr);
        EXPECT_EQ(binder->getLineColor(), 0x00FF8040u);
        // Every frame scales the saved colour, not the last frame's result.
        for (int f = 0; f < 3; ++f) {
            s.frame(float(f));
            EXPECT_EQ(stone(s, 0)->m_line.m_color, c.colour);
        }
        EXPECT_EQ(stone(s, 1)->m_line.m_color, 0x00FF8040u);
    }
}

TEST(KECXControllerK3X, ThePaletteIsRebuiltAfterEverySpecularWrite)
{
    SceneControl s({{"MTL Stone 0 POLYPALETTESPEPARAM", "30", 0}});
    S3DMaterialPoly& poly = stone(s, 0)->m_poly;
    for (int f = 0; f < 2; ++f) {
        s.frame(float(f));
        EXPECT_EQ(poly.m_bDirty, 1);
        EXPECT_EQ(poly.m_specularPower, 30.0f);
        poly.buildPalette();
        EXPECT_EQ(poly.m_bDirty, 0);
    }
}

TEST(KECXControllerK3X, AShapeIsNeverGivenANullCamera)
{
    // With cameras the shape follows the key's time (its x is the time);
    // without, it is left as it was, like the rest of a scene without
    // cameras.
    SceneControl with({{"SHAPE Shape01 MAINANIM", "10", 1}});
    with.frame(4.0f);
    EXPECT_NEAR(with.scene.findShape("Shape01")->m_element.m_node.getPosition().x, 14.0f, 1e-4f);

    RecordingSink sink;
    SceneControl without({{"SHAPE Shape01 MAINANIM", "10", 1}, {"SHAPE Stream MAINANIM", "10", 1}},
                         smallScene(uint16_t(100), false));
    EXPECT_TRUE(without.binder(0)->hasSetter());
    without.frame(4.0f);
    EXPECT_EQ(without.scene.findShape("Shape01")->m_element.m_node.getPosition().x, 0.0f);
    // The scene's own word on loading; nothing from the controller.
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"no camera to render the scene !"});
}

TEST(KECXControllerK3X, SpeAnimSetsTheTimeOfEveryParticle)
{
    // T = 4 + 6 = 10 frames, 300 particle time units.
    SceneControl s({{"SHAPE Stream SPEANIM", "6", 1}, {"SHAPE Shape01 SPEANIM", "6", 1}});
    auto* stream = dynamic_cast<S3DShapeSpeAnim*>(s.scene.findShape("Stream"));
    ASSERT_NE(stream, nullptr);
    ASSERT_EQ(stream->getNbParticle(), 4);
    s.frame(4.0f);
    for (int i = 0; i < 4; ++i) {
        S3DShapeParticle expected = *stream->getParticle(i);
        expected.setTime(300.0f);
        EXPECT_EQ(stream->getParticle(i)->m_time, expected.m_time) << i;
        EXPECT_EQ(stream->getParticle(i)->m_phase, expected.m_phase) << i;
    }
    // A plain shape has no particles: its binder runs and changes nothing.
    EXPECT_TRUE(s.binder(1)->hasSetter());
}

TEST(KECXControllerK3X, AnimationKeysRunTheTracksOfObjectsAndDeformersAtTheirTime)
{
    // Obj's bend and the world-space bend Wsm get an angle track and a gizmo
    // position track that both give the time itself, from -100 to 100.
    K3xScene file = smallScene();
    K3xAxisModifier bend;
    bend.firstTrack = K3xFloatTrack{{{-100, -100.0f}, {100, 100.0f}}};
    bend.gizmo.positionTrack = K3xPointTrack{{{-100, {-100, 0, 0}}, {100, {100, 0, 0}}}};
    file.triObjects[0].modifiers[0] = {3, k3xBody(bend)};
    file.wsModifiers[0].body = k3xBody(bend);
    struct Case {
        const char* key;
        int mode;
        float angle;      // the bend's angle after the frame
        float positionX;  // its gizmo's x
    };
    // The scene runs at 4, then the key at T = combine(4, 10). A
    // deformer's update runs its gizmo's tracks too.
    const Case cases[] = {
        {"TRIOBJECT Obj MODIFIERANIM", 1, 14.0f, 14.0f},
        {"TRIOBJECT Obj MODIFIERANIM", 2, -6.0f, -6.0f},
        // The gizmo's tracks alone.
        {"MODIFIERGIZMO Obj 0 MAINANIM", 2, 4.0f, -6.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        RecordingSink sink;
        SceneControl s({{c.key, "10", c.mode}}, file);
        s.frame(4.0f);
        auto* objBend = modifierOf<S3DModifierBend>(s, 3);
        ASSERT_NE(objBend, nullptr);
        EXPECT_NEAR(objBend->m_first, c.angle, 1e-4f);
        EXPECT_NEAR(objBend->m_position.x, c.positionX, 1e-4f);
        EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
    }
    // The world-space element's own modifier.
    SceneControl ws({{"WSMODIFIER Wsm MODIFIERANIM", "10", 1}}, file);
    ws.frame(4.0f);
    auto* wsBend = dynamic_cast<S3DModifierBend*>(ws.scene.findModifier("Wsm", 3));
    ASSERT_NE(wsBend, nullptr);
    EXPECT_NEAR(wsBend->m_first, 14.0f, 1e-4f);
}
