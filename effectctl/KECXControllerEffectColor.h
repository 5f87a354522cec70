// Drives the red, green and blue factors of a colour effect descriptor.
#pragma once

#include "effectctl/KECXParamBinding.h"

class ScriptEffectColorDesc;

class KECXControllerEffectColor : public KECXControllerTable {
public:
    enum { KIND_RED = 0, KIND_GREEN = 1, KIND_BLUE = 2, NB_PARAM_NAME = 3 };

    KECXControllerEffectColor() { m_type = TYPE_EFFECT_COLOR; }

    int update() override;
    void getParamNames(StringC* out) const override;
    int getNbParamNames() const override { return NB_PARAM_NAME; }
    void prepare() override;
    // The colour descriptor that accepted this controller.
    void setTarget(void* target) override;

    ScriptEffectColorDesc* getDesc() const { return m_pDesc; }

private:
    ScriptEffectColorDesc* m_pDesc = nullptr;
};
