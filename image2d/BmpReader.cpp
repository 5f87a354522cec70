// Reading of uncompressed 24-bit BMP files into a CImage32FromData.
#include "image2d/BmpReader.h"

#include "image2d/CImage32.h"
#include "image2d/ImageLoad.h"

#include <string>
#include <vector>

int CImage32FromData::loadBMP(const char* fileName)
{
    ImageFileReader file(resolveDataFilePath(fileName));
    if (!file.isOpen()) {
        warning((std::string("cant load file ") + fileName).c_str());
        return 0;
    }

    // The file header's pixel offset is not used: the rows follow the information header.
    file.skip(BmpLayout::FILE_HEADER_BYTES);
    file.u32();  // header size
    uint32_t widthField = file.u32();
    uint32_t heightField = file.u32();
    file.skip(BmpLayout::INFO_HEADER_BYTES - 12);

    uint32_t width = widthField & 0xFFFF;
    uint32_t height = heightField & 0xFFFF;
    // A negative height marks a picture stored top row first.
    bool topDown = false;
    if (static_cast<int32_t>(heightField) < 0 && static_cast<int32_t>(heightField) > -65536) {
        height = static_cast<uint32_t>(-static_cast<int32_t>(heightField));
        topDown = true;
    }

    const uint64_t dataBytes = file.remaining();
    if (file.failed() || !allocatePicture(width, height, dataBytes)) {
        // An empty picture is simply empty; a header that cannot be read or that
        // asks for more than the file holds is no picture at all.
        if (!file.failed() && (width == 0 || height == 0))
            return 0;
        warning((file.failed() ? std::string("cant load file ") + fileName
                               : pictureRefusal(width, height, dataBytes, fileName))
                    .c_str());
        return 0;
    }

    if (width & 1)
        warning("width uneven");

    std::vector<uint8_t> row(BmpLayout::rowBytes(width));
    for (uint32_t r = 0; r < height && !file.failed(); ++r) {
        // What a truncated file lacks stays black.
        file.read(row.data(), row.size());
        uint32_t y = topDown ? r : height - 1 - r;
        uint32_t* out = m_pPixels + static_cast<size_t>(y) * width;
        const uint8_t* in = row.data();
        for (uint32_t x = 0; x < width; ++x, in += 3)
            out[x] = static_cast<uint32_t>(in[0]) | (static_cast<uint32_t>(in[1]) << 8) |
                     (static_cast<uint32_t>(in[2]) << 16);
    }
    return 1;
}
