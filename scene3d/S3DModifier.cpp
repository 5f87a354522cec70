// The table of modifier type numbers: which class each makes and which
// lists accept it.
#include "scene3d/S3DModifier.h"

#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierExplode.h"
#include "scene3d/S3DModifierMelt.h"
#include "scene3d/S3DModifierMorph.h"
#include "scene3d/S3DModifierNoise.h"
#include "scene3d/S3DModifierSkin.h"
#include "scene3d/S3DModifierSphery.h"
#include "scene3d/S3DModifierWave.h"

namespace {

// Each row holds a type number, its class name, whether an object's own list and a world-space
// element accept it, and the function that makes it.
struct TypeEntry {
    int type;
    const char* name;
    bool objectList;
    bool worldSpace;
    S3DModifier* (*make)();
};

// Each instantiation returns a new default-constructed T as the base pointer; the caller takes
// ownership.
template <class T>
S3DModifier* make()
{
    return new T;
}

// find scans the rows in order and returns the first match, so each type number must appear once.
constexpr TypeEntry TYPES[] = {
    {S3DModifier::TYPE_SKIN, "S3DModifierSkin", true, false, make<S3DModifierSkin>},
    {S3DModifier::TYPE_MORPH, "S3DModifierMorph", true, false, make<S3DModifierMorph>},
    {S3DModifier::TYPE_BEND, "S3DModifierBend", true, true, make<S3DModifierBend>},
    {S3DModifier::TYPE_STRETCH, "S3DModifierStretch", true, true, make<S3DModifierStretch>},
    {S3DModifier::TYPE_NOISE, "S3DModifierNoise", true, true, make<S3DModifierNoise>},
    {S3DModifier::TYPE_WAVE, "S3DModifierWave", true, false, make<S3DModifierWave>},
    {S3DModifier::TYPE_TWIST, "S3DModifierTwist", true, true, make<S3DModifierTwist>},
    {S3DModifier::TYPE_TAPE, "S3DModifierTape", true, true, make<S3DModifierTape>},
    {S3DModifier::TYPE_SKEW, "S3DModifierSkew", true, true, make<S3DModifierSkew>},
    {S3DModifier::TYPE_SPHERY, "S3DModifierSphery", true, false, make<S3DModifierSphery>},
    {S3DModifier::TYPE_MELT, "S3DModifierMelt", true, false, make<S3DModifierMelt>},
    {S3DModifier::TYPE_EXPLODE, "S3DModifierExplode", false, true, make<S3DModifierExplode>},
};

const TypeEntry* find(int type)
{
    // This is a linear scan over the rows. Any number not present, including TYPE_NONE (0), gives
    // null.
    for (const TypeEntry& entry : TYPES)
        if (entry.type == type)
            return &entry;
    return nullptr;
}

}  // namespace

S3DModifier* S3DModifier::create(int type)
{
    const TypeEntry* entry = find(type);
    // An unknown number gives null, so callers must check the result before using it.
    return entry ? entry->make() : nullptr;
}

bool S3DModifier::isObjectListType(int type)
{
    const TypeEntry* entry = find(type);
    return entry && entry->objectList;
}

bool S3DModifier::isWorldSpaceType(int type)
{
    const TypeEntry* entry = find(type);
    return entry && entry->worldSpace;
}

const char* S3DModifier::typeName(int type)
{
    const TypeEntry* entry = find(type);
    // An unknown type gives an empty string rather than null, so the result can always be printed.
    return entry ? entry->name : "";
}
