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
    for (int i = 0; out && i < NB_PARAM_NAME; ++i)
        out[i] = PARAM_NAMES[i];
}

void KECXControllerMixBlit::prepare()
{
    bindKeys(PARAM_NAMES, NB_PARAM_NAME, "KECXControllerMixBlit");
}

int KECXControllerMixBlit::update()
{
    if (!m_pDesc || getNbParam() == 0)
        return 0;
    evaluate();
    for (int i = 0; i < m_nbBinding; ++i) {
        const KECXParamBinding& binding = m_pBinding[i];
        if (binding.m_pValue && binding.m_kind == KIND_OPACITY)
            m_pDesc->setOpacity(*binding.m_pValue);
    }
    return getNbParam();
}
