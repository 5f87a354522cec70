// A named set of values for one effect, read from an EFFECT_DESC line. Each
// apply copies every value into the shared effect before applying it.
#pragma once

#include "script/ScriptObject.h"

class CImage32;
class KECXController;
class ScriptEffect;

class ScriptEffectDesc : public ScriptObject {
public:
    virtual void setController(KECXController* controller) { (void)controller; }
    virtual void setEffect(ScriptEffect* effect) { m_pEffect = effect; }
    virtual void apply(CImage32* destination) = 0;

    KECXController* getController() const { return m_pController; }

protected:
    // Binds a controller of the kind's type id, or warns with the kind's texts.
    void bindController(KECXController* controller, int typeId, const char* caption, const char* kindName);

    KECXController* m_pController = nullptr;
    ScriptEffect* m_pEffect = nullptr;
};

class ScriptEffectDemoSpe01Desc : public ScriptEffectDesc {
public:
    void setController(KECXController* controller) override;
    void apply(CImage32* destination) override;

    float m_phase = 0.0f;
    float m_intensity = 1.0f;
    int m_mode = 0;
};

class ScriptEffectColorDesc : public ScriptEffectDesc {
public:
    void setController(KECXController* controller) override;
    void apply(CImage32* destination) override;

    int m_mode = 0;
    float m_red = 0.0f;
    float m_green = 0.0f;
    float m_blue = 0.0f;
};

class ScriptEffectRadialDesc : public ScriptEffectDesc {
public:
    void apply(CImage32* destination) override;

    int m_mode = 1;
    float m_strength = 0.9f;
    float m_brightness = 0.08f;
    float m_centreX = 20.0f;
    float m_centreY = 20.0f;
};

class ScriptEffectEmbossDesc : public ScriptEffectDesc {
public:
    void apply(CImage32* destination) override;

    int m_mode = 0;
    float m_strength = 1.0f;
};

class ScriptEffectHVBlurDesc : public ScriptEffectDesc {
public:
    void apply(CImage32* destination) override;

    int m_size = 64;
    int m_direction = 0;
    int m_drawMode = 1;
};
