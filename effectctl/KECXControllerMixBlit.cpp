/*
 * Drives one value of a blit mix descriptor. prepare binds every parameter key to the name table,
 * and update writes each bound value to the descriptor.
 */
#include "effectctl/KECXControllerMixBlit.h"

#include "script/ScriptMixDesc.h"

namespace {
const char* const PARAM_NAMES[KECXControllerMixBlit::NB_PARAM_NAME] = {"Opacity"};
}

void KECXControllerMixBlit::setTarget(void* target)
{
    KECXController::setTarget(target);
    m_pDesc = static_cast<ScriptMixBlitDesc*>(target);
}

void KECXControllerMixBlit::getParamNames(StringC* out) const
{
    copyNames(PARAM_NAMES, NB_PARAM_NAME, out);
}

void KECXControllerMixBlit::prepare()
{
    bindKeys(PARAM_NAMES, NB_PARAM_NAME, "KECXControllerMixBlit");
}

int KECXControllerMixBlit::update()
{
    // Returns 0 until setTarget has supplied a descriptor.
    return updateBindings(m_pDesc, [this](int kind, float value) {
        if (kind == KIND_OPACITY)
            m_pDesc->setOpacity(value);
    });
}
