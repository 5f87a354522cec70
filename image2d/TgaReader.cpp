// Reading of TGA files (8-bit paletted and 24-bit, raw and run-length) into a
// CImage32FromData.
#include "image2d/TgaReader.h"

#include "image2d/CImage32.h"
#include "image2d/ImageLoad.h"

#include <string>
#include <vector>

namespace {

uint32_t bgrToPixel(const uint8_t* bgr)
{
    return static_cast<uint32_t>(bgr[0]) | (static_cast<uint32_t>(bgr[1]) << 8) |
           (static_cast<uint32_t>(bgr[2]) << 16);
}

// Hands out decoded pixels in file order, which is the bottom row first, and
// refuses any pixel beyond the picture.
class BottomUpPixelSink {
public:
    BottomUpPixelSink(uint32_t* pixels, uint32_t width, uint32_t height)
        : m_pixels(pixels), m_width(width), m_row(height - 1), m_total(static_cast<size_t>(width) * height) {}

    bool full() const { return m_produced >= m_total; }

    void put(uint32_t pixel)
    {
        if (full())
            return;
        m_pixels[static_cast<size_t>(m_row) * m_width + m_column] = pixel;
        ++m_produced;
        if (++m_column == m_width) {
            m_column = 0;
            if (m_row > 0)
                --m_row;
        }
    }

private:
    uint32_t* m_pixels;
    uint32_t m_width;
    uint32_t m_row;
    uint32_t m_column = 0;
    size_t m_total;
    size_t m_produced = 0;
};

// Reads one pixel value: a blue, green, red triple, or a palette index (the
// palette has all 256 entries, so any index byte is inside it).
uint32_t readPixel(ImageFileReader& file, bool paletted, const uint32_t* palette)
{
    if (paletted)
        return palette[file.u8()];
    uint8_t bgr[3];
    file.read(bgr, 3);
    return bgrToPixel(bgr);
}

void decodeRaw(ImageFileReader& file, bool paletted, const uint32_t* palette, uint32_t width,
               uint32_t height, BottomUpPixelSink& sink)
{
    size_t bytesPerPixel = paletted ? 1 : 3;
    std::vector<uint8_t> row(bytesPerPixel * width);
    for (uint32_t r = 0; r < height; ++r) {
        size_t got = file.read(row.data(), row.size());
        // Decoding stops at the end of the file; only whole pixels are kept.
        size_t whole = got / bytesPerPixel;
        for (size_t x = 0; x < whole; ++x)
            sink.put(paletted ? palette[row[x]] : bgrToPixel(&row[3 * x]));
        if (file.failed())
            return;
    }
}

void decodeRunLength(ImageFileReader& file, bool paletted, const uint32_t* palette, BottomUpPixelSink& sink)
{
    // Packets run on across row ends; decoding ends with the last pixel, even inside a packet.
    while (!sink.full()) {
        int count = file.u8();
        if (file.failed())
            return;
        if (count & TgaLayout::RUN_FLAG) {
            uint32_t pixel = readPixel(file, paletted, palette);
            if (file.failed())
                return;
            for (int i = 0; i < count - 127 && !sink.full(); ++i)
                sink.put(pixel);
        } else {
            for (int i = 0; i < count + 1 && !sink.full(); ++i) {
                uint32_t pixel = readPixel(file, paletted, palette);
                if (file.failed())
                    return;
                sink.put(pixel);
            }
        }
    }
}

}  // namespace

int CImage32FromData::loadTGA(const char* fileName)
{
    ImageFileReader file(resolveDataFilePath(fileName));
    if (!file.isOpen()) {
        warning((std::string("cant load file ") + fileName).c_str());
        return 0;
    }

    uint8_t idLength = file.u8();
    file.u8();  // colour-map type
    uint8_t imageType = file.u8();
    file.u16();  // first colour-map entry
    uint16_t colourMapLength = file.u16();
    file.u8();   // colour-map entry size
    file.u16();  // x origin
    file.u16();  // y origin
    uint16_t width = file.u16();
    uint16_t height = file.u16();
    uint8_t depth = file.u8();
    file.u8();  // image descriptor: its origin bits are not honoured
    if (file.failed()) {
        warning((std::string("cant load file ") + fileName).c_str());
        return 0;
    }

    // Paletted files always carry 256 entries, whatever their colour-map fields say.
    uint32_t palette[TgaLayout::PALETTE_ENTRIES] = {};
    if (depth == 8) {
        file.skip(idLength);
        for (uint32_t& entry : palette) {
            uint8_t bgr[3];
            file.read(bgr, 3);
            entry = bgrToPixel(bgr);
        }
    } else if (depth == 24) {
        file.skip(idLength);
        file.skip(static_cast<uint64_t>(colourMapLength) * 3);
    } else {
        error((std::string("file ") + fileName + ": mode not supported").c_str());
        return 0;
    }

    const uint64_t dataBytes = file.remaining();
    bool allocated = allocatePicture(width, height, dataBytes);
    bool knownType = imageType == TgaLayout::TYPE_PALETTE || imageType == TgaLayout::TYPE_TRUE_COLOR ||
                     imageType == TgaLayout::TYPE_PALETTE_RLE || imageType == TgaLayout::TYPE_TRUE_COLOR_RLE;
    if (!knownType) {
        // The picture, if any, stays allocated and black.
        error((std::string("file ") + fileName + ": mode not supported").c_str());
        return 0;
    }
    if (!allocated) {
        if (width == 0 || height == 0)
            return 0;
        warning(pictureRefusal(width, height, dataBytes, fileName).c_str());
        return 0;
    }

    // A type that does not match the depth decodes nothing; the picture stays black.
    BottomUpPixelSink sink(m_pPixels, width, height);
    bool paletted = depth == 8;
    if (paletted == (imageType == TgaLayout::TYPE_PALETTE || imageType == TgaLayout::TYPE_PALETTE_RLE)) {
        if (imageType == TgaLayout::TYPE_PALETTE || imageType == TgaLayout::TYPE_TRUE_COLOR)
            decodeRaw(file, paletted, palette, width, height, sink);
        else
            decodeRunLength(file, paletted, palette, sink);
    }
    return 1;
}
