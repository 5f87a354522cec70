#include "effectctl/KECXControllerEffectColor.h"

#include "script/ScriptEffectDesc.h"

namespace {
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
    for (int i = 0; out && i < NB_PARAM_NAME; ++i)
        out[i] = PARAM_NAMES[i];
}

void KECXControllerEffectColor::prepare()
{
    bindKeys(PARAM_NAMES, NB_PARAM_NAME, "KECXControllerEffectColor");
}

int KECXControllerEffectColor::update()
{
    if (!m_pDesc || getNbParam() == 0)
        return 0;
    evaluate();
    for (int i = 0; i < m_nbBinding; ++i) {
        const KECXParamBinding& binding = m_pBinding[i];
        if (!binding.m_pValue)
            continue;
        switch (binding.m_kind) {
        case KIND_RED:
            m_pDesc->m_red = *binding.m_pValue;
            break;
        case KIND_GREEN:
            m_pDesc->m_green = *binding.m_pValue;
            break;
        case KIND_BLUE:
            m_pDesc->m_blue = *binding.m_pValue;
            break;
        default:
            break;
        }
    }
    return getNbParam();
}
