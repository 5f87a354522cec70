// The layout of the BMP files the loader reads: uncompressed 24-bit pictures
// with a 40-byte information header and their rows right after it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace BmpLayout {

constexpr uint64_t FILE_HEADER_BYTES = 14;
constexpr uint64_t INFO_HEADER_BYTES = 40;

// A row of blue, green, red triples padded to a multiple of four bytes.
constexpr size_t rowBytes(uint32_t width)
{
    return 3 * static_cast<size_t>(width) + (width & 3);
}

}  // namespace BmpLayout
