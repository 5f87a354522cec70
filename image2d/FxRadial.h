// Radial blur: light streaks from a centre point. Every pixel is mixed, in
// place, with its already processed neighbours one step closer to the centre,
// so brightness is carried outwards along rays.
#pragma once

#include <cstddef>
#include <cstdint>

class CImage32;

class FxRadial {
public:
    FxRadial(int width, int height);
    ~FxRadial();
    FxRadial(const FxRadial&) = delete;
    FxRadial& operator=(const FxRadial&) = delete;

    // The target must have the constructor's dimensions; it is not owned.
    void setScreen(CImage32* image);
    // Truncated toward zero and clamped into the picture.
    void setCenter(float x, float y);
    // Both clamped to 0..1.
    void setStrength(float strength);
    void setBrightness(float brightness);
    void apply();
    // The same with the portable one-pixel loops that the packed passes must
    // match byte for byte.
    void applyReference();

    // The packed pass uses 256-bit registers where the processor has them,
    // unless this turns them off; the bytes are the same either way.
    void setWideRegisters(bool on);
    bool usesWideRegisters() const { return m_wide; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    CImage32* getScreen() const { return m_pScreen; }
    float getStrength() const { return m_strength; }
    float getBrightness() const { return m_brightness; }
    int getCenterX() const { return m_centerX; }
    int getCenterY() const { return m_centerY; }
    int getPrevGain() const { return m_prevGain; }
    int getSelfGain() const { return m_selfGain; }
    // The share (0..256) of the axis neighbour against the diagonal one for a
    // pixel dx columns and dy rows from the centre; 0 outside the table.
    int weight(int dx, int dy) const;

    // Mode 0: 14-bit integer weights; mode 1: 8-bit weights on 16-bit lanes;
    // other values: apply does nothing. Set by the caller.
    int m_mode = 1;

private:
    void applyWith(bool fast);
    template <int Mode> void applyQuadrant(int stepX, int stepY, int e, int f);
    template <int StepX, class Kernel> void applyQuadrantFast(int stepY, const Kernel& kernel);
    template <class Kernel> void applyFast(const Kernel& kernel);

    int m_width = 0;
    int m_height = 0;
    CImage32* m_pScreen = nullptr;
    int32_t* m_pWeights = nullptr;
    // The same weights for the packed pass, each spread over four 16-bit
    // lanes (one pixel's channels), 16-byte aligned. The weight of (dx, dy)
    // is that of (dy, dx), so both tables are indexed by one offset as hi and
    // the other as lo, at hi * m_weightStride + lo, for hi < max(width,
    // height) and lo below the stride, min(width, height) rounded up to 16.
    // In m_pRowWeights lo runs in order: four pixels of a row below the
    // diagonal are four entries in a row. In m_pColumnWeights each run of 16
    // entries is in the order 0, 8, 1, 9, ... 7, 15: two pixels of a column
    // above the diagonal eight rows apart are two entries in a row.
    uint64_t* m_pRowWeights = nullptr;
    uint64_t* m_pColumnWeights = nullptr;
    // For the 256-bit pass: each run of 16 in the order 0, 4, 8, 12, 1, 5,
    // ... 15, four pixels of a column four rows apart in a row. Made only
    // when the processor has the registers.
    uint64_t* m_pQuadWeights = nullptr;
    bool m_wide = false;
    size_t m_weightStride = 0;
    float m_strength = 0.9f;
    float m_brightness = 0.08f;
    int m_prevGain = 0;
    int m_selfGain = 0;
    int m_centerX = 0;
    int m_centerY = 0;
};
