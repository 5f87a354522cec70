// Gradient noise of time, scaled: a controller that wanders smoothly.
#pragma once

#include "animation/KCXController.h"

class FractalNoise;

class KCXControllerNoise : public KCXController {
public:
    // Builds its fractal noise at once, which rebuilds the shared noise
    // tables and reseeds the program's generator.
    KCXControllerNoise();
    ~KCXControllerNoise() override;

    void load(ChunkFileReader& chunk) override;
    void save(ChunkFileWriterManager* pManager) override;
    // amplitude * noise at permutation(seed) + t * speed * 0.005; the noise is
    // fBm (H = 1 - roughness, lacunarity 2, 6 octaves) when fractal, made
    // positive when absolute.
    float getValue(float t) override;

    int32_t getSeed() const { return m_seed; }
    float getAmplitude() const { return m_amplitude; }
    bool isFractal() const { return m_fractal != 0; }
    float getSpeed() const { return m_speed; }
    float getRoughness() const { return m_roughness; }
    bool isAbsolute() const { return m_absolute != 0; }

private:
    void loadSettings(ChunkFileReader& chunk);

    float m_value = 0.0f;
    int32_t m_seed = 0;
    float m_amplitude = 5.0f;
    uint8_t m_fractal = 0;
    float m_speed = 0.55f;
    float m_roughness = 0.125f;
    uint8_t m_absolute = 0;
    FractalNoise* m_pNoise = nullptr;
};
