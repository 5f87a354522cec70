// Drives the opacity of a blit mix descriptor.
#pragma once

#include "effectctl/KECXParamBinding.h"

class ScriptMixBlitDesc;

class KECXControllerMixBlit : public KECXControllerTable {
public:
    enum { KIND_OPACITY = 0, NB_PARAM_NAME = 1 };

    KECXControllerMixBlit() { m_type = TYPE_MIX_BLIT; }

    int update() override;
    void getParamNames(StringC* out) const override;
    int getNbParamNames() const override { return NB_PARAM_NAME; }
    void prepare() override;
    // The blit mix descriptor that accepted this controller.
    void setTarget(void* target) override;

    ScriptMixBlitDesc* getDesc() const { return m_pDesc; }

private:
    ScriptMixBlitDesc* m_pDesc = nullptr;
};
