// A one-dimensional fractal sum of gradient noise over octaves (fBm) with
// precomputed spectral weights. Constructing one rebuilds the global noise
// tables and so reseeds the program's generator.
#pragma once

class FractalNoise {
public:
    static constexpr int MAX_OCTAVES = 50;

    FractalNoise();  // initNoise, then setExponents(0.875, 2.0, 6.0)

    // Weight of octave i := frequency^-H for i = 0 .. floor(octaves), the
    // frequency starting at 1 and multiplied by lacunarity each octave.
    // Octaves above MAX_OCTAVES are taken as MAX_OCTAVES.
    void setExponents(float H, float lacunarity, float octaves);

    // Sum of noise1 over octaves i = 0, 1, ... while i < octaves, then the
    // fraction of octaves times one more octave with the weight of the entry
    // the loop stopped at (2.5 octaves: three whole octaves and half of a
    // fourth, whose weight is whatever the table holds there). H 0 keeps the
    // weights of the last setExponents; any other H rebuilds them first.
    // Octaves above MAX_OCTAVES are taken as MAX_OCTAVES.
    float fBm(float x, float H, float lacunarity, float octaves);

    float getExponent(int octave) const { return m_exponent[octave]; }
    float getH() const { return m_H; }

private:
    float m_exponent[MAX_OCTAVES + 1] = {};
    float m_H = 0.0f;
};
