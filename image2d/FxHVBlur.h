// Box blur along the rows or the columns of a fixed-size image, in place; the
// blurred picture replaces the pixels, is added to them or subtracted from them.
#pragma once

#include <cstdint>

class CImage32;
class CImage32Buffered;

class FxHVBlur {
public:
    FxHVBlur(int width, int height);
    ~FxHVBlur();
    FxHVBlur(const FxHVBlur&) = delete;
    FxHVBlur& operator=(const FxHVBlur&) = delete;

    void warning(const char* text) const;

    // The target must have the constructor's dimensions; it is not owned.
    void setScreen(CImage32* image);
    // Any odd size is taken up to the next even one; 0 or less blurs nothing.
    void setSize(int n);
    // The shift and reciprocal that replace the division by a size that is not
    // a power of two. setSize calls it for such sizes; a caller that wants
    // blurRowDivide with a power of two calls it itself.
    void computeDivisor();
    // Blurs the whole target by m_size, m_direction and m_mode.
    void apply();
    // One horizontal replace pass over one row, always with the reciprocal.
    void blurRowDivide(int row);
    // The same two with the portable one-pixel loops that the packed passes
    // must match byte for byte.
    void applyReference();
    void blurRowDivideReference(int row);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    int getSize() const { return m_size; }
    bool isPowerOfTwo() const { return m_isPowerOfTwo != 0; }
    int getLog2Size() const { return m_log2Size; }
    int getDivShift() const { return m_divShift; }
    int getDivMultiplier() const { return m_divMultiplier; }
    CImage32* getScreen() const { return m_pScreen; }

    enum { MODE_REPLACE = 0, MODE_ADD = 1, MODE_SUB = 2 };

    // Set by the caller before apply: 0 blurs along rows, anything else along
    // columns; mode 0 replaces, 1 adds, 2 subtracts, anything else replaces.
    int m_direction = 0;
    int m_mode = MODE_REPLACE;

private:
    bool hasBuffers() const { return m_pRowBuffer != nullptr && m_pCopy != nullptr; }
    template <int Mode, class Divide> void blurRow(int row, Divide divide);
    template <int Mode, class Divide> void blurColumns(Divide divide);
    template <class Divide> void runPass(Divide divide);
    void applyWith(bool fast);
    // The packed passes; false when they do not cover the settings.
    bool runFastPass();
    bool fastRowsCovered() const;
    bool fastDivisorCovered() const;
    template <int Mode, class Divide> void blurRowFast(int row, Divide divide);
    template <int Mode, class Divide> void blurColumnsFast(Divide divide);
    template <class Divide> void runFastPass(Divide divide);

    int m_width = 0;
    int m_height = 0;
    int m_size = 0;
    CImage32* m_pScreen = nullptr;
    int m_isPowerOfTwo = 0;
    int m_log2Size = 0;
    int m_divShift = 0;
    int m_divMultiplier = 0;
    // A copy of the current row for the horizontal passes; for the vertical
    // passes two words per column holding its four 16-bit channel sums.
    uint32_t* m_pRowBuffer = nullptr;
    // The target's pixels as they were before a vertical pass.
    CImage32Buffered* m_pCopy = nullptr;
};
