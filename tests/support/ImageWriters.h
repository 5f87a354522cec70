// Builders of BMP and TGA test files, and a scratch folder to put them in.
// Header-only: every test program includes what it needs.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <string>
#include <vector>

#include <unistd.h>

namespace testdata {

using Bytes = std::vector<uint8_t>;

inline void putU8(Bytes& b, uint32_t v) { b.push_back(static_cast<uint8_t>(v)); }
inline void putU16(Bytes& b, uint32_t v)
{
    putU8(b, v);
    putU8(b, v >> 8);
}
inline void putU32(Bytes& b, uint32_t v)
{
    putU16(b, v);
    putU16(b, v >> 16);
}
inline void putBytes(Bytes& b, const char* text)
{
    for (; *text; ++text)
        putU8(b, static_cast<uint8_t>(*text));
}
inline void putBgr(Bytes& b, uint32_t pixel)
{
    putU8(b, pixel);
    putU8(b, pixel >> 8);
    putU8(b, pixel >> 16);
}

inline bool writeFile(const std::string& path, const Bytes& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

inline bool readFile(const std::string& path, Bytes& bytes)
{
    bytes.clear();
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    uint8_t buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
        bytes.insert(bytes.end(), buffer, buffer + n);
    std::fclose(f);
    return true;
}

// A fresh folder under the system's temporary folder, removed with its files.
class ScratchDir {
public:
    ScratchDir()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/playertest.XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()))
            m_path = name.data();
    }
    ~ScratchDir()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// An uncompressed 24-bit BMP with a 40-byte information header; pixels are
// 0x00RRGGBB, top row first; the file stores the bottom row first.
inline Bytes makeBmp24(int width, int height, const std::vector<uint32_t>& pixels)
{
    size_t rowBytes = (3 * static_cast<size_t>(width) + 3) / 4 * 4;
    Bytes b;
    putBytes(b, "BM");
    putU32(b, static_cast<uint32_t>(54 + rowBytes * height));
    putU32(b, 0);
    putU32(b, 54);
    putU32(b, 40);
    putU32(b, static_cast<uint32_t>(width));
    putU32(b, static_cast<uint32_t>(height));
    putU16(b, 1);
    putU16(b, 24);
    putU32(b, 0);  // BI_RGB
    putU32(b, static_cast<uint32_t>(rowBytes * height));
    putU32(b, 2835);
    putU32(b, 2835);
    putU32(b, 0);
    putU32(b, 0);
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            putBgr(b, pixels[static_cast<size_t>(y) * width + x]);
        for (size_t pad = 3 * static_cast<size_t>(width); pad < rowBytes; ++pad)
            putU8(b, 0);
    }
    return b;
}

struct TgaHeader {
    uint8_t idLength = 0;
    uint8_t colourMapType = 0;
    uint8_t imageType = 2;
    uint16_t firstEntry = 0;
    uint16_t colourMapLength = 0;
    uint8_t colourMapEntrySize = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
};

inline Bytes makeTgaHeader(const TgaHeader& h)
{
    Bytes b;
    putU8(b, h.idLength);
    putU8(b, h.colourMapType);
    putU8(b, h.imageType);
    putU16(b, h.firstEntry);
    putU16(b, h.colourMapLength);
    putU8(b, h.colourMapEntrySize);
    putU16(b, 0);
    putU16(b, 0);
    putU16(b, h.width);
    putU16(b, h.height);
    putU8(b, h.depth);
    putU8(b, h.descriptor);
    return b;
}

// Run-length packets over a sequence of values (one byte or three each):
// runs of two or more equal values become repeat packets, the rest literals.
inline void putRunLength(Bytes& b, const std::vector<uint32_t>& values, bool paletted)
{
    auto putValue = [&](uint32_t v) {
        if (paletted)
            putU8(b, v);
        else
            putBgr(b, v);
    };
    size_t i = 0;
    while (i < values.size()) {
        size_t run = 1;
        while (i + run < values.size() && run < 128 && values[i + run] == values[i])
            ++run;
        if (run >= 2) {
            putU8(b, static_cast<uint32_t>(127 + run));
            putValue(values[i]);
            i += run;
            continue;
        }
        size_t n = 1;
        while (i + n < values.size() && n < 128 &&
               !(i + n + 1 < values.size() && values[i + n] == values[i + n + 1]))
            ++n;
        putU8(b, static_cast<uint32_t>(n - 1));
        for (size_t k = 0; k < n; ++k)
            putValue(values[i + k]);
        i += n;
    }
}

// A 24-bit TGA (type 2, or 10 with runLength) of pixels 0x00RRGGBB, top row
// first; the file stores the bottom row first.
inline Bytes makeTga24(int width, int height, const std::vector<uint32_t>& pixels, bool runLength)
{
    TgaHeader h;
    h.imageType = runLength ? 10 : 2;
    h.width = static_cast<uint16_t>(width);
    h.height = static_cast<uint16_t>(height);
    Bytes b = makeTgaHeader(h);
    std::vector<uint32_t> fileOrder;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            fileOrder.push_back(pixels[static_cast<size_t>(y) * width + x]);
    if (runLength)
        putRunLength(b, fileOrder, false);
    else
        for (uint32_t p : fileOrder)
            putBgr(b, p);
    return b;
}

// An 8-bit TGA (type 1, or 9 with runLength) with a full 256-entry palette of
// 0x00RRGGBB colours and indices top row first.
inline Bytes makeTga8(int width, int height, const std::vector<uint32_t>& palette,
                      const std::vector<uint8_t>& indices, bool runLength)
{
    TgaHeader h;
    h.colourMapType = 1;
    h.imageType = runLength ? 9 : 1;
    h.colourMapLength = 256;
    h.colourMapEntrySize = 24;
    h.width = static_cast<uint16_t>(width);
    h.height = static_cast<uint16_t>(height);
    h.depth = 8;
    Bytes b = makeTgaHeader(h);
    for (int i = 0; i < 256; ++i)
        putBgr(b, i < static_cast<int>(palette.size()) ? palette[i] : 0);
    std::vector<uint32_t> fileOrder;
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x)
            fileOrder.push_back(indices[static_cast<size_t>(y) * width + x]);
    if (runLength)
        putRunLength(b, fileOrder, true);
    else
        for (uint32_t i : fileOrder)
            putU8(b, i);
    return b;
}

// A run-length TGA of side x side pixels of one colour (side a multiple of
// 128 pixels in all), written packet by packet: each packet repeats one
// blue, green, red triple 128 times. Large pictures in a few bytes.
inline Bytes makeOneColourTga(int side, uint32_t colour)
{
    TgaHeader header;
    header.imageType = 10;
    header.width = static_cast<uint16_t>(side);
    header.height = static_cast<uint16_t>(side);
    Bytes tga = makeTgaHeader(header);
    const size_t packets = static_cast<size_t>(side) * side / 128;
    tga.reserve(tga.size() + 4 * packets);
    for (size_t packet = 0; packet < packets; ++packet) {
        putU8(tga, 0x80 | 127);
        putBgr(tga, colour);
    }
    return tga;
}

}  // namespace testdata
