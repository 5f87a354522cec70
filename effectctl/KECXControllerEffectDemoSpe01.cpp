#include "effectctl/KECXControllerEffectDemoSpe01.h"

#include "script/ScriptEffectDesc.h"

namespace {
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
    for (int i = 0; out && i < NB_PARAM_NAME; ++i)
        out[i] = PARAM_NAMES[i];
}

void KECXControllerEffectDemoSpe01::prepare()
{
    bindKeys(PARAM_NAMES, NB_PARAM_NAME, "KECXControllerEffectDemoSpe01");
}

int KECXControllerEffectDemoSpe01::update()
{
    if (!m_pDesc || getNbParam() == 0)
        return 0;
    evaluate();
    for (int i = 0; i < m_nbBinding; ++i) {
        const KECXParamBinding& binding = m_pBinding[i];
        if (!binding.m_pValue)
            continue;
        if (binding.m_kind == KIND_INTENSITY)
            m_pDesc->m_intensity = *binding.m_pValue;
        else if (binding.m_kind == KIND_PHASE)
            m_pDesc->m_phase = *binding.m_pValue;
    }
    return getNbParam();
}
