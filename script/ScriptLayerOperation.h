// One LAYER_MANAGER line: during its time span it draws into its layer.
#pragma once

#include <cstdint>

class CImage32;
class RenderData;
class ScriptEffectDesc;
class ScriptMixDesc;

class ScriptLayerOperation {
public:
    virtual void execute() = 0;
    virtual ~ScriptLayerOperation() = default;

    void setDestination(CImage32* destination) { m_pDestination = destination; }
    void setTime(int time) { m_time = time; }
    void setSpan(int start, int end)
    {
        m_start = start;
        m_end = end;
    }
    // Current while start <= time < end.
    bool covers(int time) const { return m_start <= time && time < m_end; }
    int getStart() const { return m_start; }
    int getEnd() const { return m_end; }

protected:
    CImage32* m_pDestination = nullptr;
    int m_time = 0;
    int m_start = 0;
    int m_end = 0;
};

// "c": fills the layer with a colour.
class ScriptLayerOperationClear : public ScriptLayerOperation {
public:
    explicit ScriptLayerOperationClear(uint32_t colour = 0) : m_colour(colour) {}
    void execute() override;
    uint32_t getColour() const { return m_colour; }

private:
    uint32_t m_colour;
};

// "w": draws render data into the layer.
class ScriptLayerOperationWrite : public ScriptLayerOperation {
public:
    explicit ScriptLayerOperationWrite(RenderData* renderData) : m_pRenderData(renderData) {}
    void execute() override;

private:
    RenderData* m_pRenderData;
};

// "m": mixes a source image into the layer through a mix descriptor.
class ScriptLayerOperationMix : public ScriptLayerOperation {
public:
    ScriptLayerOperationMix(ScriptMixDesc* mix, CImage32* source) : m_pMix(mix), m_pSource(source) {}
    void execute() override;

private:
    ScriptMixDesc* m_pMix;
    CImage32* m_pSource;
};

// "e": applies an effect descriptor to the layer.
class ScriptLayerOperationEffect : public ScriptLayerOperation {
public:
    explicit ScriptLayerOperationEffect(ScriptEffectDesc* effect) : m_pEffect(effect) {}
    void execute() override;

private:
    ScriptEffectDesc* m_pEffect;
};
