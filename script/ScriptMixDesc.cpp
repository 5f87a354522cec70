// The BLIT mix descriptor: copies its values into the shared mix, then runs
// its controller, then mixes.
#include "script/ScriptMixDesc.h"

#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "script/ScriptMix.h"

#include <string>

void ScriptMixBlitDesc::setController(KECXController* controller)
{
    if (!controller)
        return;
    if (controller->m_type != KECXController::TYPE_MIX_BLIT) {
        std::string text = "can t set pController with id: " + std::to_string(controller->m_type) + " to MixBlitDesc";
        showWarning("ScriptMixBlitDesc :", text);
        return;
    }
    controller->setTarget(this);
    m_pController = controller;
}

void ScriptMixBlitDesc::setMix(ScriptMix* mix)
{
    // The reader gives a BLIT descriptor only BLIT mixes; any other kind is
    // taken as no mix rather than misread.
    m_pMix = dynamic_cast<ScriptMixBlit*>(mix);
}

void ScriptMixBlitDesc::apply(CImage32* destination, CImage32* source)
{
    if (!m_pMix)
        return;
    m_pMix->setMode(m_mode);
    m_pMix->setAlphaMap(m_pAlphaMap);
    m_pMix->setOpacity(m_opacity);
    // Copied first, updated after: the controller's values reach the mix one frame late.
    if (m_pController)
        m_pController->update();
    m_pMix->apply(destination, source);
}
