// The player's own small bitmap font: 5x7 glyphs in 6x8 cells for the
// printable ASCII range, enough for the frame-rate line and any message.
#pragma once

#include <cstdint>

namespace BitmapFont {

constexpr int GLYPH_WIDTH = 5;
constexpr int GLYPH_HEIGHT = 7;
constexpr int CELL_WIDTH = 6;
constexpr int CELL_HEIGHT = 8;

// True where the glyph of c has ink at column x (0..4), row y (0..6).
// Characters outside ' '..'~' are drawn as '?'.
bool ink(char c, int x, int y);

// Writes text at (x, y), the top-left corner of its first cell: ink in
// `foreground`, the rest of every cell in `background`. Pixels outside the
// width x height picture (pitch in pixels) are left alone.
void drawText(uint32_t* pixels, int width, int height, int pitch, const char* text, int x, int y,
              uint32_t foreground, uint32_t background);

}  // namespace BitmapFont
