// Effects: shared image operations that descriptors parameterise and apply
// to a layer in place. An effect keeps what its descriptor last copied in.
#pragma once

#include "script/ScriptObject.h"

#include <cstdint>
#include <memory>

class CImage32;
class FractalNoise;
class FxEmboss;
class FxHVBlur;
class FxRadial;

class ScriptEffect : public ScriptObject {
public:
    virtual void apply(CImage32* destination) = 0;
    StringC getType() const { return m_type; }

protected:
    explicit ScriptEffect(const char* type) : m_type(type) {}
    StringC m_type;
};

// "DEMOSPE01": a per-row horizontal blur whose kernel follows noise or a wave.
class ScriptEffectDemoSpe01 : public ScriptEffect {
public:
    ScriptEffectDemoSpe01();
    ~ScriptEffectDemoSpe01() override;
    void apply(CImage32* destination) override;

    // The wave follows the system tick count; a test can put its own clock here.
    using TickSource = uint32_t (*)();
    void setTickSource(TickSource source) { m_tickSource = source; }

    float m_phase = 0.0f;
    float m_intensity = 1.0f;
    int m_mode = 0;

private:
    std::unique_ptr<FxHVBlur> m_pBlur;
    std::unique_ptr<FractalNoise> m_pNoise;
    TickSource m_tickSource;
};

// "COLOR": one of eight whole-image colour operations.
class ScriptEffectColor : public ScriptEffect {
public:
    ScriptEffectColor() : ScriptEffect("COLOR") {}
    void apply(CImage32* destination) override;

    // A factor times 255, truncated and clamped to 0..255.
    void setRed(float factor) { m_red = toComponent(factor); }
    void setGreen(float factor) { m_green = toComponent(factor); }
    void setBlue(float factor) { m_blue = toComponent(factor); }
    static int toComponent(float factor);

    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    int m_mode = 0;
};

// "RADIAL", "EMBOSS", "HVBLUR": the filters of the image library, made at the
// size of the EFFECT line's layer dimension.
class ScriptEffectRadial : public ScriptEffect {
public:
    explicit ScriptEffectRadial(const ScriptLayerDim& dim);
    ~ScriptEffectRadial() override;
    void apply(CImage32* destination) override;

    ScriptLayerDim m_layerDim;
    float m_strength = 0.9f;
    float m_brightness = 0.08f;
    float m_centreX = 20.0f;
    float m_centreY = 20.0f;
    int m_mode = 1;

private:
    std::unique_ptr<FxRadial> m_pRadial;
};

class ScriptEffectEmboss : public ScriptEffect {
public:
    explicit ScriptEffectEmboss(const ScriptLayerDim& dim);
    ~ScriptEffectEmboss() override;
    void apply(CImage32* destination) override;

    // A factor times 255, truncated.
    void setStrength(float factor);

    ScriptLayerDim m_layerDim;
    int m_strength = 255;
    int m_mode = 0;

private:
    std::unique_ptr<FxEmboss> m_pEmboss;
};

class ScriptEffectHVBlur : public ScriptEffect {
public:
    explicit ScriptEffectHVBlur(const ScriptLayerDim& dim);
    ~ScriptEffectHVBlur() override;
    void apply(CImage32* destination) override;

    void setSize(int size) { m_size = size < 0 ? 0 : size > 255 ? 255 : size; }

    int m_size = 64;
    int m_direction = 0;
    int m_drawMode = 1;
    ScriptLayerDim m_layerDim;

private:
    std::unique_ptr<FxHVBlur> m_pBlur;
};
