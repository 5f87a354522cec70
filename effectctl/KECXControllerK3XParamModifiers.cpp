// The deformer binders: one modifier found by object name and type (or, for
// the gizmo, by object name and index), one of its floats written at every
// update.
#include "effectctl/KECXControllerK3XParamModifiers.h"

#include "core/Point3D.h"
#include "effectctl/KECXController.h"
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierGizmo.h"
#include "scene3d/S3DModifierMelt.h"
#include "scene3d/S3DModifierNoise.h"
#include "scene3d/S3DModifierSphery.h"
#include "scene3d/S3DModifierWave.h"
#include "scene3d/S3DScene.h"

#include <string>

namespace {

std::string textOf(const StringC& word)
{
    // Warnings print "NULL" when a key word is missing, because a null name cannot be appended to
    // a string.
    return word.getName() ? word.getName() : "NULL";
}

// This maps a parameter word to the small number that each findField switch, or the axisField
// helper, turns into a field address.
struct FieldName {
    const char* word;
    int index;
};

// The index of the entry whose word equals word exactly, -1 for none.
template <size_t N>
int fieldIndex(const StringC& word, const FieldName (&names)[N])
{
    for (const FieldName& n : names)
        if (word.getName() && std::string(word.getName()) == n.word)
            return n.index;
    return -1;
}

template <class Modifier>
Modifier* as(S3DModifier* modifier)
{
    // The result is null when the modifier is null or is not of that class, so findField returns
    // null for a modifier of the wrong kind.
    return dynamic_cast<Modifier*>(modifier);
}

}  // namespace

void KECXControllerK3XParamModifier::bindModifier(const KECXParamRecord* record, S3DScene* scene, const float* value,
                                                  int type, const char* what)
{
    // Both pointers are cleared before begin. A rebind that fails therefore cannot leave a pointer
    // into a modifier found by an earlier bind.
    m_pField = nullptr;
    m_pPoint = nullptr;
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    // Word 1 names the object, and type picks which of its modifiers is wanted.
    m_pTarget = scene->findModifier(name, type);
    if (!m_pTarget) {
        warning(("Can't find " + std::string(what) + " from object: " + textOf(name)).c_str());
        return;
    }
    const StringC word = keyWord(2);
    // The point lookup is tried first. Only the noise binder overrides findPoint, for STRENGTH,
    // which is not also a field word. Every other binder falls through to findField.
    if ((m_pPoint = findPoint(word)) != nullptr) {
        // The derived member pointer is cast to the base Setter type. update then calls it on this
        // same object, whose class declares setPoint.
        m_setter = static_cast<Setter>(&KECXControllerK3XParamModifier::setPoint);
        return;
    }
    if ((m_pField = findField(word)) != nullptr) {
        m_setter = static_cast<Setter>(&KECXControllerK3XParamModifier::setField);
        return;
    }
    // The modifier is kept as the target, but with no setter, update does nothing for this key.
    unknownParameter(word);
}

void KECXControllerK3XParamModifier::setField()
{
    *m_pField = combined(*m_pField);
}

void KECXControllerK3XParamModifier::setPoint()
{
    // Example: v 2 gives (2, 2, 2), whatever the record's mode is.
    const float v = value();
    *m_pPoint = Point3D(v, v, v);
}

// --- MODIFIERGIZMO ---

KECXControllerK3XParamModifierGizmo::KECXControllerK3XParamModifierGizmo()
{
    // This name prefixes every warning the binder shows.
    m_className = "KECXControllerK3XParamModifierGizmo";
}

void KECXControllerK3XParamModifierGizmo::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)
{
    if (!begin(record, scene, value))
        return;
    const StringC name = keyWord(1);
    // The key reads MODIFIERGIZMO name index parameter. An index word with no digits, such as
    // "abc", selects index 0.
    const StringC indexWord = keyWord(2);
    const int index = readIndex(indexWord);
    // The scene takes the index modulo the object's modifier count, a
    // negative one counting from the end.
    S3DModifier* found = scene->findModifierGizmo(name, index);
    // Only a deformer built on a gizmo has the fields written here.
    m_pTarget = as<S3DModifierGizmo>(found);
    // A modifier that is found but is not a gizmo deformer fails the cast, and it gets the same
    // warning as one that is missing.
    if (!m_pTarget) {
        warning(("can't find modifierGizmo name: " + textOf(name) + ", idx: " + textOf(indexWord)).c_str());
        return;
    }
    // The table is static and built once; chooseSetter copies the matching member pointer into
    // m_setter.
    static const SetterEntry<KECXControllerK3XParamModifierGizmo> setters[] = {
        {"MAINANIM", &KECXControllerK3XParamModifierGizmo::setMainAnim},
        {"POSX", &KECXControllerK3XParamModifierGizmo::setPosX},
        {"POSY", &KECXControllerK3XParamModifierGizmo::setPosY},
        {"POSZ", &KECXControllerK3XParamModifierGizmo::setPosZ},
        {"SCALE", &KECXControllerK3XParamModifierGizmo::setScale},
        {"SCALEX", &KECXControllerK3XParamModifierGizmo::setScaleX},
        {"SCALEY", &KECXControllerK3XParamModifierGizmo::setScaleY},
        {"SCALEZ", &KECXControllerK3XParamModifierGizmo::setScaleZ},
        {"ROTX", &KECXControllerK3XParamModifierGizmo::setRotX},
        {"ROTY", &KECXControllerK3XParamModifierGizmo::setRotY},
        {"ROTZ", &KECXControllerK3XParamModifierGizmo::setRotZ},
    };
    // The parameter is word 3 here, because word 2 holds the index.
    chooseSetter(keyWord(3), setters);
}

namespace {
S3DModifierGizmo* gizmoOf(void* target)
{
    // This cast is valid because bind stores in m_pTarget only a pointer that was cast to
    // S3DModifierGizmo, and a setter exists only after such a bind.
    return static_cast<S3DModifierGizmo*>(target);
}
}  // namespace

void KECXControllerK3XParamModifierGizmo::setMainAnim()
{
    // The gizmo's own animation runs at the looped, combined scene time.
    gizmoOf(m_pTarget)->updateGizmo(animTime());
}

void KECXControllerK3XParamModifierGizmo::setPosition(int axis)
{
    Point3D& p = gizmoOf(m_pTarget)->m_position;
    // Axis 0 selects x, 1 selects y, and any other value selects z. c refers into m_position, so
    // the combined value is written in place.
    float& c = axis == 0 ? p.x : axis == 1 ? p.y : p.z;
    c = combined(c);
}

void KECXControllerK3XParamModifierGizmo::setScaleComponent(int axis)
{
    Point3D& s = gizmoOf(m_pTarget)->m_scale;
    float& c = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
    c = combined(c);
}

void KECXControllerK3XParamModifierGizmo::setScale()
{
    Point3D& s = gizmoOf(m_pTarget)->m_scale;
    // SCALE applies one combine to all three components. Example: scale (1, 2, 3), mode 1, v 0.5
    // gives (1.5, 2.5, 3.5).
    s = Point3D(combined(s.x), combined(s.y), combined(s.z));
}

void KECXControllerK3XParamModifierGizmo::setRotation(int axis)
{
    Quaternion& q = gizmoOf(m_pTarget)->m_rotation;
    // The gizmo's rotation is rewritten through the Euler round trip in rotate.
    q = rotate(q, axis, mode(), value());
}

// Setter takes no argument, so each axis has its own wrapper that passes its axis number.
void KECXControllerK3XParamModifierGizmo::setPosX() { setPosition(0); }
void KECXControllerK3XParamModifierGizmo::setPosY() { setPosition(1); }
void KECXControllerK3XParamModifierGizmo::setPosZ() { setPosition(2); }
void KECXControllerK3XParamModifierGizmo::setScaleX() { setScaleComponent(0); }
void KECXControllerK3XParamModifierGizmo::setScaleY() { setScaleComponent(1); }
void KECXControllerK3XParamModifierGizmo::setScaleZ() { setScaleComponent(2); }
void KECXControllerK3XParamModifierGizmo::setRotX() { setRotation(0); }
void KECXControllerK3XParamModifierGizmo::setRotY() { setRotation(1); }
void KECXControllerK3XParamModifierGizmo::setRotZ() { setRotation(2); }

// --- the deformers' parameters ---

// Each binder: its class name, its modifier type and label, and the fields
// its words name (in the order of the record's chunks).
#define KECX_MODIFIER_BIND(Class, type, what)                                                    \
    Class::Class() { m_className = #Class; }                                                     \
    void Class::bind(const KECXParamRecord* record, S3DScene* scene, const float* value)         \
    {                                                                                            \
        bindModifier(record, scene, value, type, what);                                          \
    }

// Each binder gives findModifier its own type constant, and its own label for the "Can't find"
// warning.
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierTape, S3DModifier::TYPE_TAPE, "modifierTape")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierSphery, S3DModifier::TYPE_SPHERY, "modifierSphery")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierStretch, S3DModifier::TYPE_STRETCH, "modifierStretch")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierWave, S3DModifier::TYPE_WAVE, "modifierWave")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierTwist, S3DModifier::TYPE_TWIST, "modifierTwist")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierSkew, S3DModifier::TYPE_SKEW, "modifierSkew")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierNoise, S3DModifier::TYPE_NOISE, "modifierNoise")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierMelt, S3DModifier::TYPE_MELT, "modifierMelt")
KECX_MODIFIER_BIND(KECXControllerK3XParamModifierBend, S3DModifier::TYPE_BEND, "modifierBend")

#undef KECX_MODIFIER_BIND

namespace {

// The two parameters of the single-axis deformers: 0 the first, 1 the second.
float* axisField(S3DModifier* modifier, int index)
{
    S3DModifierAxis* axis = as<S3DModifierAxis>(modifier);
    // -1 (a word not in the table) and a modifier that is not single-axis both give null, which
    // makes bindModifier report an unknown parameter.
    if (!axis || index < 0)
        return nullptr;
    // The tables only ever produce 0 or 1, so anything other than 0 selects the second field.
    return index == 0 ? &axis->m_first : &axis->m_second;
}

}  // namespace

float* KECXControllerK3XParamModifierTape::findField(const StringC& word)
{
    // For taper, AMOUNT is the first axis field and CURVE the second. Skew and bend both name
    // their second field DIRECTION.
    static const FieldName names[] = {{"AMOUNT", 0}, {"CURVE", 1}};
    return axisField(modifier(), fieldIndex(word, names));
}

float* KECXControllerK3XParamModifierStretch::findField(const StringC& word)
{
    static const FieldName names[] = {{"STRETCH", 0}, {"AMPLIFY", 1}};
    return axisField(modifier(), fieldIndex(word, names));
}

float* KECXControllerK3XParamModifierTwist::findField(const StringC& word)
{
    static const FieldName names[] = {{"ANGLE", 0}, {"BIAS", 1}};
    return axisField(modifier(), fieldIndex(word, names));
}

float* KECXControllerK3XParamModifierSkew::findField(const StringC& word)
{
    static const FieldName names[] = {{"AMOUNT", 0}, {"DIRECTION", 1}};
    return axisField(modifier(), fieldIndex(word, names));
}

float* KECXControllerK3XParamModifierBend::findField(const StringC& word)
{
    static const FieldName names[] = {{"ANGLE", 0}, {"DIRECTION", 1}};
    return axisField(modifier(), fieldIndex(word, names));
}

float* KECXControllerK3XParamModifierSphery::findField(const StringC& word)
{
    static const FieldName names[] = {{"PERCENT", 0}};
    S3DModifierSphery* m = as<S3DModifierSphery>(modifier());
    // Spherify has a single field, so only index 0 yields an address.
    return m && fieldIndex(word, names) == 0 ? &m->m_percent : nullptr;
}

float* KECXControllerK3XParamModifierWave::findField(const StringC& word)
{
    static const FieldName names[] = {{"AMP1", 0}, {"AMP2", 1}, {"WAVELEN", 2}, {"PHASE", 3}, {"DECAY", 4}};
    S3DModifierWave* m = as<S3DModifierWave>(modifier());
    if (!m)
        return nullptr;
    // The word's number selects the field; -1 or any number outside the table gives null.
    switch (fieldIndex(word, names)) {
    case 0: return &m->m_amplitude1;
    case 1: return &m->m_amplitude2;
    case 2: return &m->m_waveLength;
    case 3: return &m->m_phase;
    case 4: return &m->m_decay;
    default: return nullptr;
    }
}

float* KECXControllerK3XParamModifierNoise::findField(const StringC& word)
{
    static const FieldName names[] = {{"SCALE", 0}, {"PHASE", 1}, {"STRENGTHX", 2}, {"STRENGTHY", 3}, {"STRENGTHZ", 4}};
    S3DModifierNoise* m = as<S3DModifierNoise>(modifier());
    if (!m)
        return nullptr;
    switch (fieldIndex(word, names)) {
    case 0: return &m->m_noiseScale;
    case 1: return &m->m_phase;
    // STRENGTHX, STRENGTHY and STRENGTHZ each combine one component of the point that STRENGTH
    // sets whole.
    case 2: return &m->m_strength.x;
    case 3: return &m->m_strength.y;
    case 4: return &m->m_strength.z;
    default: return nullptr;
    }
}

Point3D* KECXControllerK3XParamModifierNoise::findPoint(const StringC& word)
{
    static const FieldName names[] = {{"STRENGTH", 0}};
    S3DModifierNoise* m = as<S3DModifierNoise>(modifier());
    // bindModifier tries this before findField. STRENGTH therefore goes to setPoint and ignores
    // the combine mode.
    return m && fieldIndex(word, names) == 0 ? &m->m_strength : nullptr;
}

float* KECXControllerK3XParamModifierMelt::findField(const StringC& word)
{
    // Melt's three words map to three separate members.
    static const FieldName names[] = {{"AMOUNT", 0}, {"SPREAD", 1}, {"SOLIDITY", 2}};
    S3DModifierMelt* m = as<S3DModifierMelt>(modifier());
    if (!m)
        return nullptr;
    switch (fieldIndex(word, names)) {
    case 0: return &m->m_amount;
    case 1: return &m->m_spread;
    case 2: return &m->m_solidity;
    default: return nullptr;
    }
}
