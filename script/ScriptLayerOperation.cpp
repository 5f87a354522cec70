/*
 * Runs each kind of layer operation against the destination image that the position set just
 * before execute. Write, mix and effect operations first hand their controller the current time
 * and span end as floats, then draw. Clear, write and effect return quietly without a destination;
 * the mix operation warns instead, and missing render data, source, mix or effect is always
 * reported.
 */
#include "script/ScriptLayerOperation.h"

#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "image2d/CImage32.h"
#include "script/RenderData.h"
#include "script/ScriptEffectDesc.h"
#include "script/ScriptMixDesc.h"

void ScriptLayerOperationClear::execute()
{
    if (m_pDestination)
        m_pDestination->fill(m_colour);
}

void ScriptLayerOperationWrite::execute()
{
    if (!m_pDestination)
        return;
    if (!m_pRenderData) {
        showWarning("ScriptLayerOperationWrite :", "m_pRenderData NULL");
        return;
    }
    // Controllers see the absolute clock and end; only render data get a local time.
    if (KECXController* controller = m_pRenderData->getController()) {
        controller->m_time1 = static_cast<float>(m_time);
        controller->m_time2 = static_cast<float>(m_end);
    }
    m_pRenderData->m_time = m_time;
    // The subtraction is done in 64 bits; time 1500 in a span starting at 1000 gives local time
    // 500.
    m_pRenderData->m_localTime = static_cast<int>(static_cast<int64_t>(m_time) - m_start);
    m_pRenderData->render(m_pDestination);
}

void ScriptLayerOperationMix::execute()
{
    const char* caption = "ScriptLayerOperationMix :";
    if (!m_pDestination) {
        showWarning(caption, "no destination buffer set");
        return;
    }
    if (!m_pSource) {
        showWarning(caption, "no src buffer set");
        return;
    }
    if (!m_pMix) {
        showWarning(caption, "m_pMix NULL");
        return;
    }
    if (KECXController* controller = m_pMix->getController()) {
        controller->m_time1 = static_cast<float>(m_time);
        controller->m_time2 = static_cast<float>(m_end);
    }
    // The mix descriptor also keeps the time and end itself, as floats.
    m_pMix->m_time = static_cast<float>(m_time);
    m_pMix->m_end = static_cast<float>(m_end);
    m_pMix->apply(m_pDestination, m_pSource);
}

void ScriptLayerOperationEffect::execute()
{
    if (!m_pDestination)
        return;
    if (!m_pEffect) {
        showWarning("ScriptLayerOperationEffect :", "m_pEffect NULL");
        return;
    }
    if (KECXController* controller = m_pEffect->getController()) {
        controller->m_time1 = static_cast<float>(m_time);
        controller->m_time2 = static_cast<float>(m_end);
    }
    m_pEffect->apply(m_pDestination);
}
