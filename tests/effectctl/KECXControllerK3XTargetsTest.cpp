// The scene controller's keys of lights, materials, shapes and deformers,
// on objects read from a "k3x" file.
#include "K3xSceneControl.h"
#include "effectctl/KECXControllerK3XParamObjects.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierMelt.h"
#include "scene3d/S3DModifierNoise.h"
#include "scene3d/S3DModifierSphery.h"
#include "scene3d/S3DModifierWave.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DShapeSpeAnim.h"
#include "support/K3xModifiers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

TEST(KECXControllerK3X, EachTargetKeyWritesItsOwnValue)
{
    // One key written by a single record, read back through a lambda from the object it targets.
    struct Case {
        const char* key;
        int mode;
        float value;
        std::function<float(SceneControl&)> read;
        float expected;  // from the value the file gave the target
    };
    // Mode 0 sets the value, mode 1 adds it and mode 2 subtracts it from what the file gave.
    // Omni01's intensity is 0.75 + 0.5 = 1.25. The far attenuation 995 means 1000 - 5. Stone 2's
    // opacity is 1 - 0.25 = 0.75. The noise scale is 100 - 10 = 90. The wave length is 50 + 5 =
    // 55.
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
    // Each case builds a fresh scene and controller, so every write starts from the file's values
    // and cases cannot leak into one another.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " mode " + std::to_string(c.mode));
        RecordingSink sink;
        // The value goes in as std::to_string text, such as "0.250000", which the expression reads
        // back as the same float for these values.
        SceneControl s({{c.key, std::to_string(c.value), c.mode}});
        // The expression is a constant, so the frame number does not change the written value.
        s.frame(3.0f);
        EXPECT_NEAR(c.read(s), c.expected, 1e-5f);
        EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
    }
}

// STRENGTH writes x, y and z alike. Mode 2 still gives 2, not -2, and x gives 2, not 9, so the
// mode is ignored. Coming after STRENGTHX, it also replaces the 7.
TEST(KECXControllerK3X, StrengthSetsAllThreeWhateverTheMode)
{
    for (int mode : {0, 1, 2}) {
        // STRENGTHX is set to 7 first, so the later STRENGTH record must overwrite it.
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
    // Setting -0.5 leaves 0, so a negative intensity is held at zero.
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
    // Stone has three sub-materials, so index 7 becomes 7 mod 3 = 1. The target is chosen when the
    // controller prepares, before any frame.
    SceneControl s({{"MTL Stone 7 POLYOPACITY", "0.5", 0}});
    EXPECT_EQ(s.binder(0)->getTarget(), stone(s, 1));
    s.frame(0.0f);
    // Sub-materials 0 and 2 keep the file's opacity of 1.
    EXPECT_EQ(stone(s, 0)->m_poly.m_opacity, 1.0f);
    EXPECT_EQ(stone(s, 1)->m_poly.m_opacity, 0.5f);
    EXPECT_EQ(stone(s, 2)->m_poly.m_opacity, 1.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KECXControllerK3X, MaterialKeysOnSubMaterialsNoRecordFilledWriteOnlyTheirOwn)
{
    // Stone states 4096 sub-materials and holds three records: 3, 4 and 7
    // have none and read the defaults; each key writes only the one it names.
    K3xScene file = smallScene();
    // The material is stored as 4096 sub-materials, so indices wrap at 4096: 4100 gives 4 and 4099
    // gives 3.
    file.materials[0].storedCount = 4096;
    RecordingSink sink;
    SceneControl s({{"MTL Stone 7 POLYOPACITY", "0.5", 0},
                    {"MTL Stone 4100 LINEOPACITY", "0.5", 0},
                    {"MTL Stone 4099 POLYOPACITY", "0.25", 2}},
                   file);
    EXPECT_EQ(s.binder(0)->getTarget(), stone(s, 7));
    EXPECT_EQ(s.binder(1)->getTarget(), stone(s, 4));
    EXPECT_EQ(s.binder(2)->getTarget(), stone(s, 3));
    s.frame(0.0f);
    EXPECT_EQ(stone(s, 7)->m_poly.m_opacity, 0.5f);
    // Mode 2 from the default opacity: 1 - 0.25 = 0.75.
    EXPECT_EQ(stone(s, 3)->m_poly.m_opacity, 0.75f);
    EXPECT_EQ(stone(s, 4)->m_poly.m_opacity, 1.0f);
    // White scaled by 0.5: b = 127, each channel 127 x 255 >> 8 = 126.
    EXPECT_EQ(stone(s, 4)->m_line.m_color, 0x007E7E7Eu);
    // Sub-material 7 got only an opacity write, so its lines keep the default white.
    EXPECT_EQ(stone(s, 7)->m_line.m_color, 0x00FFFFFFu);
    for (int i : {5, 6, 8, 4095}) {
        EXPECT_EQ(stone(s, i)->m_poly.m_opacity, 1.0f) << i;
        EXPECT_EQ(stone(s, i)->m_line.m_color, 0x00FFFFFFu) << i;
    }
    // Sub-material 2 holds a record from the file and keeps its own line colour.
    EXPECT_EQ(stone(s, 2)->m_line.m_color, 0x00FF8040u);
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
    // In mode 1, b = 510: red 255 * 510 >> 8 = 508 = 0x1FC spills into the top byte, green 128 *
    // 510 >> 8 = 255, blue 64 * 510 >> 8 = 127.
    const Case cases[] = {
        {"0.5", 0, 0x007E3F1F},      // o = 0.5, b = 127
        {"1", 1, 0x01FCFF7F},        // o = 1 + 1, b = 510: red carries over
        {"1.5", 2, 0xFF80BFE0},      // o = 1 - 1.5, b = -127: the sum wraps
        {"0 - 0.5", 0, 0xFF80BFE0},  // the same opacity, set
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        SceneControl s({{"MTL Stone 0 LINEOPACITY", c.expression, c.mode}});
        // A line-opacity key gets a material binder, which keeps the line colour it read at
        // prepare.
        auto* binder = dynamic_cast<KECXControllerK3XParamMaterial*>(s.binder(0));
        ASSERT_NE(binder, nullptr);
        // The colour is saved before any frame has run.
        EXPECT_EQ(binder->getLineColor(), 0x00FF8040u);
        // Every frame scales the saved colour, not the last frame's result.
        for (int f = 0; f < 3; ++f) {
            s.frame(float(f));
            EXPECT_EQ(stone(s, 0)->m_line.m_color, c.colour);
        }
        // The key names sub-material 0 only, so sub-material 1 keeps the file colour.
        EXPECT_EQ(stone(s, 1)->m_line.m_color, 0x00FF8040u);
    }
}

// Each frame writes the specular power and marks the palette dirty, even when the value is
// unchanged. buildPalette clears the mark, so the second frame shows the write marks it again.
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

TEST(KECXControllerK3X, AShapeFollowsItsKeyWithOrWithoutCameras)
{
    // T = 4 + 10 = 14 frames: the shapes' x is the time, and the particles
    // run at 14 x 30. A scene without cameras updates its shapes with none;
    // the sprite kind then runs its node tracks only.
    K3xScene withSprite = smallScene();
    // The same scene without cameras, so its shapes are updated with no camera.
    K3xScene camerasNone = smallScene(uint16_t(100), false);
    // Both scenes get a sprite shape whose x follows the time, like Shape01's.
    for (K3xScene* file : {&withSprite, &camerasNone}) {
        K3xShape sprite;
        sprite.kind = 3;
        sprite.node.name = "Sprite";
        sprite.node.positionTrack = K3xPointTrack{{{-100, {-100, 0, 0}}, {100, {100, 0, 0}}}};
        sprite.sprite = K3xSpriteParams{};
        file->shapes.push_back(sprite);
    }
    // Mode 1 adds 10 to the scene's time, so a frame at 4 runs each shape at 14.
    const std::vector<Param> keys = {
        {"SHAPE Shape01 MAINANIM", "10", 1}, {"SHAPE Stream MAINANIM", "10", 1}, {"SHAPE Sprite MAINANIM", "10", 1}};
    struct Case {
        const char* what;
        const K3xScene& file;
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {"with cameras", withSprite, {}},
        // The scene's own word on loading; nothing from the controller.
        {"without cameras", camerasNone, {"no camera to render the scene !"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        SceneControl s(keys, c.file);
        // Each of the three keys finds a setter for its shape's kind: plain, particle and sprite.
        for (int i = 0; i < 3; ++i)
            EXPECT_TRUE(s.binder(i)->hasSetter()) << i;
        s.frame(4.0f);
        // The sweep track makes x equal the time, so x = 14 shows the shape ran at 14, not at 4.
        EXPECT_NEAR(s.scene.findShape("Shape01")->m_element.m_node.getPosition().x, 14.0f, 1e-4f);
        EXPECT_NEAR(s.scene.findShape("Sprite")->m_element.m_node.getPosition().x, 14.0f, 1e-4f);
        auto* stream = dynamic_cast<S3DShapeSpeAnim*>(s.scene.findShape("Stream"));
        ASSERT_NE(stream, nullptr);
        ASSERT_EQ(stream->getNbParticle(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(stream->getParticle(i)->m_time, 420.0f) << i;
        // The lists must match exactly, so the controller adds no message in either scene.
        EXPECT_EQ(sink.texts(), c.messages);
    }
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
        // The expected particle is a copy given the same time through setTime, so the phase is
        // checked against whatever setTime derives from it.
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
    // Obj's first deformer, the bend of type 3, is replaced by one whose angle and gizmo x follow
    // the time.
    file.triObjects[0].modifiers[0] = {3, k3xBody(bend)};
    // Wsm gets the same bend body, so its angle also tells the time it ran at.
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
        // A fresh scene per case, all built from the same file with the tracked bend.
        SceneControl s({{c.key, "10", c.mode}}, file);
        s.frame(4.0f);
        auto* objBend = modifierOf<S3DModifierBend>(s, 3);
        ASSERT_NE(objBend, nullptr);
        EXPECT_NEAR(objBend->m_first, c.angle, 1e-4f);
        EXPECT_NEAR(objBend->m_position.x, c.positionX, 1e-4f);
        EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
    }
    // A shape's own modifiers, like a tri-object's.
    K3xScene withShapeBend = file;
    withShapeBend.shapes[0].modifiers = {{3, k3xBody(bend)}};
    SceneControl shape({{"SHAPE Shape01 MODIFIERANIM", "10", 1}}, withShapeBend);
    shape.frame(4.0f);
    auto* shapeBend = dynamic_cast<S3DModifierBend*>(shape.scene.findModifier("Shape01", 3));
    ASSERT_NE(shapeBend, nullptr);
    EXPECT_NEAR(shapeBend->m_first, 14.0f, 1e-4f);
    EXPECT_NEAR(shapeBend->m_position.x, 14.0f, 1e-4f);
    // The world-space element's own modifier.
    SceneControl ws({{"WSMODIFIER Wsm MODIFIERANIM", "10", 1}}, file);
    ws.frame(4.0f);
    auto* wsBend = dynamic_cast<S3DModifierBend*>(ws.scene.findModifier("Wsm", 3));
    ASSERT_NE(wsBend, nullptr);
    EXPECT_NEAR(wsBend->m_first, 14.0f, 1e-4f);
}
