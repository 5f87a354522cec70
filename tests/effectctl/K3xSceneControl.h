// The scene the scene-controller tests drive, read from a "k3x" file, and
// a scene controller bound to it as a 3D layer binds it.
#pragma once

#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "effectctl/KECXControllerK3X.h"
#include "effectctl/KECXControllerK3XParam.h"
#include "effectctl/KECXControllerK3XParamManager.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DScene.h"
#include "support/ChunkBuilder.h"
#include "support/K3xBuilder.h"

#include <optional>
#include <string>
#include <vector>

// The scene the tests drive: 100 frames, a still dummy Box01, a dummy
// Tracked whose x follows the time from -100 to 100 (so that its x tells the
// time it was updated at, negative ones included), two cameras, a light, a
// material Stone of three sub-materials whose lines are 0x00FF8040, the
// tri-object Obj with one deformer of each type 3 to 11 in type order (bend,
// stretch, noise, wave, twist, taper, skew, spherify, melt), the world-space
// bend Wsm, a plain shape Shape01 whose x follows the time like Tracked, and
// the particle shape Stream.
inline K3xScene smallScene(std::optional<uint16_t> frames = uint16_t(100), bool cameras = true)
{
    K3xScene s;
    s.frames = frames;
    if (cameras)
        s.cameras = {k3xCamera("Camera01", {0, 0, 100}, {0, 0, 0}), k3xCamera("Camera02", {100, 0, 0}, {0, 0, 0})};
    // Along x from -100 to 100, keyed at times -100 and 100.
    const K3xPointTrack sweep{{{-100, {-100, 0, 0}}, {100, {100, 0, 0}}}};
    s.dummies.push_back(k3xDummy("Box01"));
    K3xDummy tracked = k3xDummy("Tracked");
    tracked.node.positionTrack = sweep;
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
    plain.node.positionTrack = sweep;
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

// Obj's deformer of a type.
template <class Modifier>
Modifier* modifierOf(SceneControl& s, int type)
{
    return dynamic_cast<Modifier*>(s.scene.findModifier("Obj", type));
}

inline S3DSubMaterial* stone(SceneControl& s, int i)
{
    return s.scene.getMaterial(0)->getSubMaterial(i);
}
