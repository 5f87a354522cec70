// The whole-image routines that have a fast form besides their portable
// loop, as one table: each entry runs the fast form or the reference on an
// image with the same settings, so tests compare the two byte for byte and
// benchmarks time them. The same-size blits have their own table
// (BlitTable.h) with both forms in each entry.
#pragma once

#include "image2d/CImage32.h"

#include <cstdint>
#include <span>
#include <string_view>

// Settings of one run; each entry reads only those of its routine.
struct FastPathParams {
    uint32_t colour = 0;     // fill, addColor, subColor, maskPixel
    int size = 2;            // blur kernel
    int direction = 0;       // blur: 0 rows, otherwise columns
    int mode = 0;            // blur, radial and emboss modes
    int row = 0;             // blurRowDivide
    float strength = 0.9f;   // radial
    float brightness = 0.08f;
    float centerX = 0.0f;
    float centerY = 0.0f;
    int embossStrength = 255;
};

using FastPathRun = void (*)(CImage32& image, const FastPathParams& params);

struct FastPathEntry {
    const char* name;  // unique within the table
    FastPathRun fast;
    FastPathRun reference;
};

std::span<const FastPathEntry> fastPathTable();

// The entry of that name, or nullptr.
const FastPathEntry* findFastPath(std::string_view name);

// The portable one-pixel loops of the pixel operations of CImage32, whose
// members run the fast forms. Same checks and messages as the members.
namespace PixelOpsReference {
void toGrey(CImage32& image);
void greyToRed(CImage32& image);
void greyToGreen(CImage32& image);
void greyToBlue(CImage32& image);
void invert(CImage32& image);
void fill(CImage32& image, uint32_t colour);
void doubleIntensity(CImage32& image);
void addColor(CImage32& image, uint32_t colour);
void subColor(CImage32& image, uint32_t colour);
void maskPixel(CImage32& image, uint32_t mask);
}  // namespace PixelOpsReference
