// Mixes: how a source image is blended into a layer.
#pragma once

#include "script/ScriptObject.h"

class CImage32;

class ScriptMix : public ScriptObject {
public:
    virtual void apply(CImage32* destination, CImage32* source) = 0;
    StringC getType() const { return m_type; }

protected:
    explicit ScriptMix(const char* type) : m_type(type) {}
    StringC m_type;
};

// "BLIT": the blend dispatch with a mode, an optional alpha map and an opacity.
class ScriptMixBlit : public ScriptMix {
public:
    ScriptMixBlit() : ScriptMix("BLIT") {}
    void apply(CImage32* destination, CImage32* source) override;

    void setOpacity(float opacity);  // clamped to 0..1
    void setMode(int mode) { m_mode = mode; }
    void setAlphaMap(const CImage32* alphaMap) { m_pAlphaMap = alphaMap; }
    float getOpacity() const { return m_opacity; }
    int getMode() const { return m_mode; }

private:
    float m_opacity = 255.0f;  // every descriptor apply overwrites it with 0..1
    int m_mode = 1;
    const CImage32* m_pAlphaMap = nullptr;
};
