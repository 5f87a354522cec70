// The TGA files the loader reads: image types 1 and 9 (8-bit palette indices,
// raw and run-length) and 2 and 10 (24-bit blue, green, red, raw and run-length).
#pragma once

#include <cstdint>

namespace TgaLayout {

constexpr uint64_t HEADER_BYTES = 18;
constexpr int PALETTE_ENTRIES = 256;

enum ImageType : uint8_t {
    TYPE_PALETTE = 1,
    TYPE_TRUE_COLOR = 2,
    TYPE_PALETTE_RLE = 9,
    TYPE_TRUE_COLOR_RLE = 10,
};

// Run-length packets: a count byte with the top bit set repeats the one value
// that follows (count - 127) times; otherwise (count + 1) values follow.
constexpr int RUN_FLAG = 0x80;

}  // namespace TgaLayout
