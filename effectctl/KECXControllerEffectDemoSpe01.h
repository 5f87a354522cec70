// Drives the intensity and phase of a special-effect descriptor.
#pragma once

#include "effectctl/KECXParamBinding.h"

class ScriptEffectDemoSpe01Desc;

class KECXControllerEffectDemoSpe01 : public KECXControllerTable {
public:
    enum { KIND_INTENSITY = 0, KIND_PHASE = 1, NB_PARAM_NAME = 2 };

    KECXControllerEffectDemoSpe01() { m_type = TYPE_EFFECT_DEMOSPE01; }

    int update() override;
    void getParamNames(StringC* out) const override;
    int getNbParamNames() const override { return NB_PARAM_NAME; }
    void prepare() override;
    // The special-effect descriptor that accepted this controller.
    void setTarget(void* target) override;

    ScriptEffectDemoSpe01Desc* getDesc() const { return m_pDesc; }

private:
    ScriptEffectDemoSpe01Desc* m_pDesc = nullptr;
};
