// An effect controller: drives the parameters of one descriptor or scene from
// expressions over animation controllers and the operation's two times.
#pragma once

#include "script/ScriptObject.h"

class KECXController : public ScriptObject {
public:
    // Type ids of the controller kinds.
    enum { TYPE_EFFECT_COLOR = 1, TYPE_K3X = 2, TYPE_MIX_BLIT = 3, TYPE_EFFECT_DEMOSPE01 = 4 };

    // Evaluates the expressions and writes the target; the number of parameters
    // written, 0 without a target or parameter.
    virtual int update() { return 0; }
    // Binds every parameter key to the target.
    virtual void prepare() {}
    virtual void setTarget(void* target) { m_pTarget = target; }

    int m_type = 0;
    float m_time1 = 0.0f;  // the clock, "time1"
    float m_time2 = 0.0f;  // the end of the running operation, "time2"

protected:
    void* m_pTarget = nullptr;
};
