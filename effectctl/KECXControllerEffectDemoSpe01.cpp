/*
 * Maps the keys Intensity and Phase onto a special-effect descriptor: setTarget keeps the
 * descriptor, prepare hands the name table to bindKeys, and update passes updateBindings a lambda
 * that stores each value in the field its kind selects.
 */
#include "effectctl/KECXControllerEffectDemoSpe01.h"

#include "script/ScriptEffectDesc.h"

namespace {
// The order matches the KIND values: Intensity 0, Phase 1.
const char* const PARAM_NAMES[KECXControllerEffectDemoSpe01::NB_PARAM_NAME] = {"Intensity", "Phase"};
}

void KECXControllerEffectDemoSpe01::setTarget(void* target)
{
    KECXController::setTarget(target);
    // The effect descriptors hand over their common base; only a
    // special-effect descriptor accepts a controller of this type.
    m_pDesc = static_cast<ScriptEffectDemoSpe01Desc*>(static_cast<ScriptEffectDesc*>(target));
}

void KECXControllerEffectDemoSpe01::getParamNames(StringC* out) const
{
    copyNames(PARAM_NAMES, NB_PARAM_NAME, out);
}

void KECXControllerEffectDemoSpe01::prepare()
{
    bindKeys(PARAM_NAMES, NB_PARAM_NAME, "KECXControllerEffectDemoSpe01");
}

int KECXControllerEffectDemoSpe01::update()
{
    return updateBindings(m_pDesc, [this](int kind, float value) {
        if (kind == KIND_INTENSITY)
            m_pDesc->m_intensity = value;
        else if (kind == KIND_PHASE)
            m_pDesc->m_phase = value;
    });
}
