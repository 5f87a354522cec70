// Emboss, in place: mode 0 replaces the picture by its horizontal gradient
// around mid-grey, mode 1 adds a grey relief, scaled by a strength, to it.
#pragma once

#include <cstdint>

class CImage32;
class CImage32Buffered;

class FxEmboss {
public:
    FxEmboss(int width, int height);
    ~FxEmboss();
    FxEmboss(const FxEmboss&) = delete;
    FxEmboss& operator=(const FxEmboss&) = delete;

    // The target must have the constructor's dimensions; it is not owned.
    void setScreen(CImage32* image);
    // Clamped to 0..255.
    void setStrength(int strength);
    void apply();
    // The same with the portable one-pixel loops that the packed passes must
    // match byte for byte.
    void applyReference();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getStrength() const { return m_strength; }
    CImage32* getScreen() const { return m_pScreen; }

    // 0 relief, 1 relief added to the picture, other values do nothing. Set by
    // the caller.
    int m_mode = 0;

private:
    void applyWith(bool fast);
    template <int Mode> void emboss();
    template <int Mode> void embossFast();

    int m_width = 0;
    int m_height = 0;
    int m_strength = 255;
    CImage32* m_pScreen = nullptr;
    // Per column -1 .. width, the four channel sums of three rows.
    int16_t* m_pWorkRow = nullptr;
    // The original pixels of the rows already overwritten.
    CImage32Buffered* m_pCopy = nullptr;
    // For the packed pass, the horizontal gradients of the last three
    // original rows, 16 lanes per four pixels each, and room for a window of
    // w + 2 pixels and a base row of w padded with zeros past the picture.
    int16_t* m_pGradients = nullptr;
    uint32_t* m_pPadded = nullptr;
};
