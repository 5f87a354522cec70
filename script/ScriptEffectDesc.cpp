// The effect descriptors: each apply copies all of its values into the shared
// effect (an effect given to a descriptor of another kind counts as none).
#include "script/ScriptEffectDesc.h"

#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "script/ScriptEffect.h"

#include <string>

// A null controller is ignored silently. One whose m_type differs from typeId is reported with
// caption and kindName and leaves m_pController as it was, so a controller bound earlier stays
// bound. Only a matching controller gets this descriptor as its target and is then stored.
void ScriptEffectDesc::bindController(KECXController* controller, int typeId, const char* caption,
                                      const char* kindName)
{
    if (!controller)
        return;
    if (controller->m_type != typeId) {
        std::string text =
            "can t set pController with id: " + std::to_string(controller->m_type) + " to " + kindName;
        showWarning(caption, text);
        return;
    }
    controller->setTarget(this);
    m_pController = controller;
}

void ScriptEffectDemoSpe01Desc::setController(KECXController* controller)
{
    bindController(controller, KECXController::TYPE_EFFECT_DEMOSPE01, "ScriptEffectDemoSpe01Desc: ",
                   "EffectDemoSpe01Desc");
}

void ScriptEffectDemoSpe01Desc::apply(CImage32* destination)
{
    // The cast yields null when no effect is set or the effect is of another class. apply then
    // returns before the controller update as well, so nothing changes that frame.
    auto* effect = dynamic_cast<ScriptEffectDemoSpe01*>(m_pEffect);
    if (!effect)
        return;
    effect->m_mode = m_mode;
    effect->m_phase = m_phase;
    effect->m_intensity = m_intensity;
    // Copied first, updated after: the controller's values act one frame late.
    if (m_pController)
        m_pController->update();
    effect->apply(destination);
}

void ScriptEffectColorDesc::setController(KECXController* controller)
{
    bindController(controller, KECXController::TYPE_EFFECT_COLOR, "ScriptEffectColorDesc: ", "EffectColorDesc");
}

void ScriptEffectColorDesc::apply(CImage32* destination)
{
    // Same guard as in the DemoSpe01 apply: without a ScriptEffectColor nothing is updated or
    // drawn.
    auto* effect = dynamic_cast<ScriptEffectColor*>(m_pEffect);
    if (!effect)
        return;
    // Updated before the copy: the colour acts in the same frame.
    if (m_pController)
        m_pController->update();
    effect->setRed(m_red);
    effect->setGreen(m_green);
    effect->setBlue(m_blue);
    effect->m_mode = m_mode;
    effect->apply(destination);
}

// This kind overrides no setController, so the base version ignores any controller, and the values
// stay those read from its line.
void ScriptEffectRadialDesc::apply(CImage32* destination)
{
    auto* effect = dynamic_cast<ScriptEffectRadial*>(m_pEffect);
    if (!effect)
        return;
    effect->m_strength = m_strength;
    effect->m_brightness = m_brightness;
    effect->m_centreX = m_centreX;
    effect->m_centreY = m_centreY;
    effect->m_mode = m_mode;
    effect->apply(destination);
}

void ScriptEffectEmbossDesc::apply(CImage32* destination)
{
    auto* effect = dynamic_cast<ScriptEffectEmboss*>(m_pEffect);
    if (!effect)
        return;
    effect->setStrength(m_strength);
    effect->m_mode = m_mode;
    effect->apply(destination);
}

// The HVBLUR line's size word, 64 when missing, reaches the filter here on every apply.
void ScriptEffectHVBlurDesc::apply(CImage32* destination)
{
    auto* effect = dynamic_cast<ScriptEffectHVBlur*>(m_pEffect);
    if (!effect)
        return;
    effect->setSize(m_size);
    effect->m_direction = m_direction;
    effect->m_drawMode = m_drawMode;
    effect->apply(destination);
}
