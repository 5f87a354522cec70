// A named set of values for one mix, read from a MIX_DESC line.
#pragma once

#include "script/ScriptObject.h"

class CImage32;
class KECXController;
class ScriptMix;
class ScriptMixBlit;

// Descriptor interface: a controller and a mix are attached through the setters, then apply blends
// a source into a destination with them.
class ScriptMixDesc : public ScriptObject {
public:
    virtual void setController(KECXController* controller) = 0;
    virtual void setMix(ScriptMix* mix) = 0;
    virtual void apply(CImage32* destination, CImage32* source) = 0;

    // Null until setController accepts one; the mix operation uses it to pass the time and span
    // end.
    KECXController* getController() const { return m_pController; }

    // Written by the mix operation before each apply.
    float m_time = 0.0f;
    float m_end = 0.0f;

protected:
    KECXController* m_pController = nullptr;
};

class ScriptMixBlitDesc : public ScriptMixDesc {
public:
    void setController(KECXController* controller) override;
    void setMix(ScriptMix* mix) override;
    void apply(CImage32* destination, CImage32* source) override;

    void setMode(int mode) { m_mode = mode; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    void setAlphaMap(const CImage32* alphaMap) { m_pAlphaMap = alphaMap; }
    int getMode() const { return m_mode; }
    float getOpacity() const { return m_opacity; }
    const CImage32* getAlphaMap() const { return m_pAlphaMap; }

private:
    int m_mode = 1;
    // Copied into the mix on every apply, where it is clamped to 0..1.
    float m_opacity = 1.0f;
    const CImage32* m_pAlphaMap = nullptr;
    // Null when setMix got null or a mix that is not BLIT; apply then does nothing.
    ScriptMixBlit* m_pMix = nullptr;
};
