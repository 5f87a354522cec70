// The scene and object binders: each finds its object once and writes one of
// its values at every update.
#include "effectctl/KECXControllerK3XParamObjects.h"

#include "effectctl/KECXController.h"
#include "raster/FixedPoint.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DElement.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DScene.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DShapeParticle.h"
#include "scene3d/S3DShapeSpeAnim.h"
#include "scene3d/S3DTriObject.h"
#include "scene3d/S3DWSModifier.h"

#include <cstdint>
#include <string>

namespace {

std::string textOf(const StringC& word)
{
    // A missing key word prints as "NULL" in the "Can't find" warnings.
    return word.getName() ? word.getName() : "NULL";
}

}  // namespace

// --- SCENE ---

KECXControllerK3XParamScene::KECXControllerK3XParamScene()
{
    // This is the prefix of the binder's warnings.
    m_className = "KECXControllerK3XParamScene";
}

void KECXControllerK3XParamScene::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    // The scene itself is the target. With no object name in the key, the parameter is word 1.
    m_pTarget = scene;
    static const SetterEntry<KECXControllerK3XParamScene> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamScene::setMainAnim},
        {"CAMERA", &KECXControllerK3XParamScene::setCamera},
    };
    chooseSetter(keyWord(1), setters);
}

void KECXControllerK3XParamScene::setMainAnim()
{
    // The one time whose subtraction runs the other way: mode 2 plays the
    // scene at v - F, where every object's MAINANIM plays at F - v.
    const float frame = m_pScene->getTime();
    // This cannot use animTime because of the reversed subtraction in mode 2. Example with frame
    // 30 and v 100: mode 2 gives 70 here, while an object's MAINANIM gives -70; mode 1 gives 130
    // in both.
    const float t = mode() == 2 ? value() - frame : combined(frame);
    // With 100 frames, 130 loops to 30 before the scene is updated.
    m_pScene->update(loopTime(t, static_cast<float>(m_pScene->getNbFrames())));
}

// The value is converted by FixedPoint::truncToInt and the combine mode is not used, so a camera
// can only be chosen absolutely.
void KECXControllerK3XParamScene::setCamera()
{
    // The scene refuses an index it has no camera for.
    m_pScene->setCamera(FixedPoint::truncToInt(value()));
}

// --- NODE ---

KECXControllerK3XParamNode::KECXControllerK3XParamNode()
{
    m_className = "KECXControllerK3XParamNode";
}

void KECXControllerK3XParamNode::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    // A node the scene does not have is passed over without a word: shows
    // drive names of several scenes from one controller.
    m_pTarget = scene->findNode(keyWord(1));
    // A missing node leaves the target null and no setter chosen, so update does nothing.
    if (!m_pTarget)
        return;
    static const SetterEntry<KECXControllerK3XParamNode> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamNode::setMainAnim},
        {"POSX", &KECXControllerK3XParamNode::setPosX},
        {"POSY", &KECXControllerK3XParamNode::setPosY},
        {"POSZ", &KECXControllerK3XParamNode::setPosZ},
        {"SCALE", &KECXControllerK3XParamNode::setScale},
        {"SCALEX", &KECXControllerK3XParamNode::setScaleX},
        {"SCALEY", &KECXControllerK3XParamNode::setScaleY},
        {"SCALEZ", &KECXControllerK3XParamNode::setScaleZ},
        {"ROTX", &KECXControllerK3XParamNode::setRotX},
        {"ROTY", &KECXControllerK3XParamNode::setRotY},
        {"ROTZ", &KECXControllerK3XParamNode::setRotZ},
    };
    // Word 2 picks the parameter after word 1 has named the node.
    chooseSetter(keyWord(2), setters);
}

void KECXControllerK3XParamNode::setMainAnim()
{
    // The node's animation runs at the looped, combined scene time.
    element()->m_node.update(animTime());
}

void KECXControllerK3XParamNode::setPosition(int axis)
{
    S3DNodeTransform& node = element()->m_node;
    // The position is copied, one component is changed, and the copy is passed back through
    // setPosition, so the node's setter sees every change.
    Point3D p = node.getPosition();
    float& c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    c = combined(c);
    node.setPosition(p.x, p.y, p.z);
}

void KECXControllerK3XParamNode::setScaleComponent(int axis)
{
    S3DNodeTransform& node = element()->m_node;
    // This is the same copy, change and set pattern as position, on the scale.
    Point3D s = node.getScale();
    float& c = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
    c = combined(c);
    node.setScale(s.x, s.y, s.z);
}

void KECXControllerK3XParamNode::setRotation(int axis)
{
    S3DNodeTransform& node = element()->m_node;
    // The node's current rotation goes through the Euler round trip in rotate and is set back.
    node.setRotation(rotate(node.getRotation(), axis, mode(), value()));
}

void KECXControllerK3XParamNode::setPosX() { setPosition(0); }
void KECXControllerK3XParamNode::setPosY() { setPosition(1); }
void KECXControllerK3XParamNode::setPosZ() { setPosition(2); }

void KECXControllerK3XParamNode::setScale()
{
    S3DNodeTransform& node = element()->m_node;
    const Point3D s = node.getScale();
    // One combine is applied to all three scale components, read from a single getScale.
    node.setScale(combined(s.x), combined(s.y), combined(s.z));
}

void KECXControllerK3XParamNode::setScaleX() { setScaleComponent(0); }
void KECXControllerK3XParamNode::setScaleY() { setScaleComponent(1); }
void KECXControllerK3XParamNode::setScaleZ() { setScaleComponent(2); }
void KECXControllerK3XParamNode::setRotX() { setRotation(0); }
void KECXControllerK3XParamNode::setRotY() { setRotation(1); }
void KECXControllerK3XParamNode::setRotZ() { setRotation(2); }

// --- TRIOBJECT ---

KECXControllerK3XParamTriObject::KECXControllerK3XParamTriObject()
{
    m_className = "KECXControllerK3XParamTriObject";
}

void KECXControllerK3XParamTriObject::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    // Word 1 names the tri-object.
    m_pTarget = scene->findTriObject(name);
    if (!m_pTarget) {
        warning(("Can't find triObject: " + textOf(name)).c_str());
        return;
    }
    static const SetterEntry<KECXControllerK3XParamTriObject> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamTriObject::setMainAnim},
        {"MODIFIERANIM", &KECXControllerK3XParamTriObject::setModifierAnim},
    };
    chooseSetter(keyWord(2), setters);
}

void KECXControllerK3XParamTriObject::setMainAnim()
{
    // The object's own tracks run at the looped time.
    object()->update(animTime());
}

namespace {

// Every modifier of the object, in its list order.
void updateModifiers(S3DModifierHolder& object, float t)
{
    for (int i = 0; i < object.m_nbModifier; ++i)
        if (object.m_ppModifier && object.m_ppModifier[i])
            object.m_ppModifier[i]->update(t);
}

}  // namespace

void KECXControllerK3XParamTriObject::setModifierAnim()
{
    // Only the object's modifiers are updated here; its main animation is not.
    updateModifiers(*object(), animTime());
}

// --- SHAPE ---

KECXControllerK3XParamShape::KECXControllerK3XParamShape()
{
    m_className = "KECXControllerK3XParamShape";
}

void KECXControllerK3XParamShape::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    // Word 1 names the shape.
    m_pTarget = scene->findShape(name);
    if (!m_pTarget) {
        warning(("Can't find shape: " + textOf(name)).c_str());
        return;
    }
    static const SetterEntry<KECXControllerK3XParamShape> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamShape::setMainAnim},
        {"SPEANIM", &KECXControllerK3XParamShape::setSpeAnim},
        {"MODIFIERANIM", &KECXControllerK3XParamShape::setModifierAnim},
    };
    chooseSetter(keyWord(2), setters);
}

void KECXControllerK3XParamShape::setMainAnim()
{
    // The current camera, or none when the scene has no cameras: every kind
    // still runs its tracks (the sprite kind projects only with a camera).
    S3DCamera* camera = m_pScene->getCamera(m_pScene->getCurrentCamera());
    // The shape's tracks run at the looped time, with the camera passed along.
    shape()->update(animTime(), camera);
}

void KECXControllerK3XParamShape::setSpeAnim()
{
    // Only particle shapes (kind 2) have particles to set the time of.
    if (shape()->getKind() != 2)
        return;
    // This cast relies on the kind check above: only kind 2 is treated as S3DShapeSpeAnim.
    auto* particles = static_cast<S3DShapeSpeAnim*>(shape());
    // Every particle is given the same time, which is the looped time multiplied by TIME_SCALE.
    const float t = animTime() * S3DShapeSpeAnim::TIME_SCALE;
    for (int i = 0; i < particles->getNbParticle(); ++i)
        particles->getParticle(i)->setTime(t);
}

void KECXControllerK3XParamShape::setModifierAnim()
{
    // The shape's modifiers run at the looped time, in list order, skipping null slots.
    updateModifiers(*shape(), animTime());
}

// --- CAMERA ---

KECXControllerK3XParamCamera::KECXControllerK3XParamCamera()
{
    m_className = "KECXControllerK3XParamCamera";
}

void KECXControllerK3XParamCamera::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    // Word 1 names the camera.
    m_pTarget = scene->findCamera(name);
    if (!m_pTarget) {
        warning(("Can't find camera: " + textOf(name)).c_str());
        return;
    }
    static const SetterEntry<KECXControllerK3XParamCamera> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamCamera::setMainAnim},
        {"FOV", &KECXControllerK3XParamCamera::setFov},
        {"ROLL", &KECXControllerK3XParamCamera::setRoll},
    };
    chooseSetter(keyWord(2), setters);
}

void KECXControllerK3XParamCamera::setMainAnim()
{
    // The camera's tracks run at the looped time.
    camera()->update(animTime());
}

void KECXControllerK3XParamCamera::setFov()
{
    // The fov is read through the getter, combined and written back through the setter. Mode 1
    // therefore adds v to whatever the camera holds at that moment.
    camera()->setFov(combined(camera()->getFov()));
}

void KECXControllerK3XParamCamera::setRoll()
{
    // Roll is combined and written back the same way as the fov.
    camera()->setRoll(combined(camera()->getRoll()));
}

// --- LIGHT ---

KECXControllerK3XParamLight::KECXControllerK3XParamLight()
{
    m_className = "KECXControllerK3XParamLight";
}

void KECXControllerK3XParamLight::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    // Word 1 names the light, and word 2 is handed to chooseParameter.
    m_pTarget = scene->findLight(name);
    if (!m_pTarget) {
        warning(("Can't find light: " + textOf(name)).c_str());
        return;
    }
    chooseParameter(keyWord(2));
}

void KECXControllerK3XParamLight::chooseParameter(const StringC& word)
{
    static const SetterEntry<KECXControllerK3XParamLight> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamLight::setMainAnim},
        {"INTENSITY", &KECXControllerK3XParamLight::setIntensity},
        {"NEARATT", &KECXControllerK3XParamLight::setNearAtt},
        {"FARATT", &KECXControllerK3XParamLight::setFarAtt},
        {"HOTSPOT", &KECXControllerK3XParamLight::setHotspot},
        {"FALLOFF", &KECXControllerK3XParamLight::setFalloff},
    };
    chooseSetter(word, setters);
}

void KECXControllerK3XParamLight::setMainAnim()
{
    // The light's tracks run at the looped time.
    light()->update(animTime());
}

void KECXControllerK3XParamLight::setIntensity()
{
    const float intensity = combined(light()->m_intensity);
    // Intensity is the only light value floored at 0. Example: intensity 0.3, mode 2, v 0.5 gives
    // -0.2, which is stored as 0.
    light()->m_intensity = intensity < 0.0f ? 0.0f : intensity;
}

void KECXControllerK3XParamLight::setNearAtt()
{
    // The attenuation, hotspot and falloff values are combined and stored without any bound.
    light()->m_nearAttenuation = combined(light()->m_nearAttenuation);
}

void KECXControllerK3XParamLight::setFarAtt()
{
    light()->m_farAttenuation = combined(light()->m_farAttenuation);
}

void KECXControllerK3XParamLight::setHotspot()
{
    light()->m_hotspot = combined(light()->m_hotspot);
}

void KECXControllerK3XParamLight::setFalloff()
{
    light()->m_falloff = combined(light()->m_falloff);
}

// --- MTL ---

KECXControllerK3XParamMaterial::KECXControllerK3XParamMaterial()
{
    m_className = "KECXControllerK3XParamMaterial";
}

void KECXControllerK3XParamMaterial::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    const StringC indexWord = keyWord(2);
    // The key reads MTL name index parameter, and the index word is read as readIndex describes.
    const int index = readIndex(indexWord);
    // The scene takes the index modulo the material's sub-material count,
    // a negative one counting from the end.
    m_pTarget = scene->findSubMaterial(name, index);
    if (!m_pTarget) {
        warning(("can't find material name: " + textOf(name) + ", idx: " + textOf(indexWord)).c_str());
        return;
    }
    // The parameter is word 3, after the name and the index.
    chooseParameter(keyWord(3));
}

void KECXControllerK3XParamMaterial::chooseParameter(const StringC& word)
{
    static const SetterEntry<KECXControllerK3XParamMaterial> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamMaterial::setMainAnim},
        {"POLYOPACITY", &KECXControllerK3XParamMaterial::setPolyOpacity},
        {"POLYPALETTESPEPARAM", &KECXControllerK3XParamMaterial::setPolyPaletteSpeParam},
        {"LINEOPACITY", &KECXControllerK3XParamMaterial::setLineOpacity},
    };
    chooseSetter(word, setters);
    // The line colour the opacity scales is the one the material had when
    // the controller was prepared, not the one the last frame left.
    if (m_setter == static_cast<Setter>(&KECXControllerK3XParamMaterial::setLineOpacity))
        m_lineColor = subMaterial()->m_line.m_color;
}

uint32_t KECXControllerK3XParamMaterial::lineColor(uint32_t color, float opacity)
{
    // b times a channel stays within 64 bits whatever b is; the sum wraps
    // modulo 2^32 as the 32-bit sum always did, and >> of a negative product
    // rounds down (arithmetic shift).
    const int64_t b = FixedPoint::truncToInt(static_cast<double>(opacity) * 255.0);
    const int64_t r = (b * int64_t((color >> 16) & 0xFF)) >> 8;
    const int64_t g = (b * int64_t((color >> 8) & 0xFF)) >> 8;
    const int64_t bl = (b * int64_t(color & 0xFF)) >> 8;
    return static_cast<uint32_t>(r * 65536 + g * 256 + bl);
}

void KECXControllerK3XParamMaterial::setMainAnim()
{
    // The sub-material's tracks run at the looped time.
    subMaterial()->update(animTime());
}

void KECXControllerK3XParamMaterial::setPolyOpacity()
{
    S3DMaterialPoly& poly = subMaterial()->m_poly;
    // Opacity goes through setOpacity rather than being stored directly.
    poly.setOpacity(combined(poly.m_opacity));
}

void KECXControllerK3XParamMaterial::setPolyPaletteSpeParam()
{
    S3DMaterialPoly& poly = subMaterial()->m_poly;
    poly.m_specularPower = combined(poly.m_specularPower);
    // The specular power is written directly, so m_bDirty is raised by hand after the write.
    poly.m_bDirty = 1;
}

void KECXControllerK3XParamMaterial::setLineOpacity()
{
    // The current opacity counts as 1: mode 1 gives 1 + v, mode 2 1 - v.
    subMaterial()->m_line.m_color = lineColor(m_lineColor, combined(1.0f));
}

// --- WSMODIFIER ---

KECXControllerK3XParamWSModifier::KECXControllerK3XParamWSModifier()
{
    m_className = "KECXControllerK3XParamWSModifier";
}

void KECXControllerK3XParamWSModifier::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    // Word 1 names the space-warp modifier.
    m_pTarget = scene->findWSModifier(name);
    if (!m_pTarget) {
        warning(("Can't find wsModifier: " + textOf(name)).c_str());
        return;
    }
    static const SetterEntry<KECXControllerK3XParamWSModifier> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamWSModifier::setMainAnim},
        {"MODIFIERANIM", &KECXControllerK3XParamWSModifier::setModifierAnim},
    };
    chooseSetter(keyWord(2), setters);
}

void KECXControllerK3XParamWSModifier::setMainAnim()
{
    // The element's own tracks run at the looped time.
    element()->update(animTime());
}

void KECXControllerK3XParamWSModifier::setModifierAnim()
{
    // A null modifier is skipped, so the update does nothing.
    if (S3DModifier* modifier = element()->getModifier())
        modifier->update(animTime());
}
