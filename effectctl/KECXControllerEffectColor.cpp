/*
 * Maps the keys Red, Green and Blue onto a colour descriptor's factors: setTarget keeps the
 * descriptor, prepare hands the name table to bindKeys, and update passes updateBindings a lambda
 * that stores each value in the field its kind selects.
 */
#include "effectctl/KECXControllerEffectColor.h"

#include "script/ScriptEffectDesc.h"

namespace {
// The order matches the KIND values: Red 0, Green 1, Blue 2.
const char* const PARAM_NAMES[KECXControllerEffectColor::NB_PARAM_NAME] = {"Red", "Green", "Blue"};
}

void KECXControllerEffectColor::setTarget(void* target)
{
    KECXController::setTarget(target);
    // The effect descriptors hand over their common base; only a colour
    // descriptor accepts a controller of this type.
    m_pDesc = static_cast<ScriptEffectColorDesc*>(static_cast<ScriptEffectDesc*>(target));
}

void KECXControllerEffectColor::getParamNames(StringC* out) const
{
    copyNames(PARAM_NAMES, NB_PARAM_NAME, out);
}

void KECXControllerEffectColor::prepare()
{
    bindKeys(PARAM_NAMES, NB_PARAM_NAME, "KECXControllerEffectColor");
}

int KECXControllerEffectColor::update()
{
    return updateBindings(m_pDesc, [this](int kind, float value) {
        if (kind == KIND_RED)
            m_pDesc->m_red = value;
        else if (kind == KIND_GREEN)
            m_pDesc->m_green = value;
        else if (kind == KIND_BLUE)
            m_pDesc->m_blue = value;
    });
}
