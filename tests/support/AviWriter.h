// Builder of minimal AVI files: RIFF "AVI " with one video stream whose frames
// are stored as given (24-bit BI_RGB bitmaps, or any other payload under a
// chosen compression code), with an idx1 index. Header-only.
#pragma once

#include "support/ImageWriters.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace testdata {

// One 24-bit bitmap frame: rows bottom-up, each padded to four bytes;
// pixels are 0x00RRGGBB, top row first.
inline Bytes aviFrame24(int width, int height, const std::vector<uint32_t>& pixels)
{
    size_t rowBytes = (3 * static_cast<size_t>(width) + 3) / 4 * 4;
    Bytes b;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            putBgr(b, pixels[static_cast<size_t>(y) * width + x]);
        for (size_t pad = 3 * static_cast<size_t>(width); pad < rowBytes; ++pad)
            putU8(b, 0);
    }
    return b;
}

struct AviContent {
    int width = 0;
    int height = 0;
    int framesPerSecond = 25;
    uint32_t compression = 0;  // 0: BI_RGB; otherwise a four-character code
    std::vector<Bytes> frames; // the stored payload of each frame
};

inline uint32_t fourCC(const char* code)
{
    return static_cast<uint32_t>(code[0]) | (static_cast<uint32_t>(code[1]) << 8) |
           (static_cast<uint32_t>(code[2]) << 16) | (static_cast<uint32_t>(code[3]) << 24);
}

inline Bytes makeAvi(const AviContent& video)
{
    auto chunk = [](const char* id, const Bytes& data) {
        Bytes b;
        putBytes(b, id);
        putU32(b, static_cast<uint32_t>(data.size()));
        b.insert(b.end(), data.begin(), data.end());
        if (data.size() & 1)
            putU8(b, 0);
        return b;
    };
    auto list = [&](const char* type, const Bytes& data) {
        Bytes body;
        putBytes(body, type);
        body.insert(body.end(), data.begin(), data.end());
        return chunk("LIST", body);
    };
    auto append = [](Bytes& a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); };

    uint32_t frameCount = static_cast<uint32_t>(video.frames.size());
    uint32_t largest = 0;
    for (const Bytes& f : video.frames)
        largest = std::max(largest, static_cast<uint32_t>(f.size()));

    Bytes avih;
    putU32(avih, 1000000 / video.framesPerSecond);
    putU32(avih, largest * video.framesPerSecond);
    putU32(avih, 0);
    putU32(avih, 0x10);  // AVIF_HASINDEX
    putU32(avih, frameCount);
    putU32(avih, 0);
    putU32(avih, 1);  // streams
    putU32(avih, largest);
    putU32(avih, static_cast<uint32_t>(video.width));
    putU32(avih, static_cast<uint32_t>(video.height));
    for (int i = 0; i < 4; ++i)
        putU32(avih, 0);

    Bytes strh;
    putBytes(strh, "vids");
    putU32(strh, video.compression ? video.compression : fourCC("DIB "));
    putU32(strh, 0);  // flags
    putU16(strh, 0);  // priority
    putU16(strh, 0);  // language
    putU32(strh, 0);  // initial frames
    putU32(strh, 1);  // scale
    putU32(strh, static_cast<uint32_t>(video.framesPerSecond));
    putU32(strh, 0);  // start
    putU32(strh, frameCount);
    putU32(strh, largest);
    putU32(strh, 0xFFFFFFFF);  // quality
    putU32(strh, 0);           // sample size
    putU16(strh, 0);
    putU16(strh, 0);
    putU16(strh, static_cast<uint32_t>(video.width));
    putU16(strh, static_cast<uint32_t>(video.height));

    Bytes strf;
    putU32(strf, 40);
    putU32(strf, static_cast<uint32_t>(video.width));
    putU32(strf, static_cast<uint32_t>(video.height));
    putU16(strf, 1);
    putU16(strf, 24);
    putU32(strf, video.compression);
    putU32(strf, largest);
    putU32(strf, 0);
    putU32(strf, 0);
    putU32(strf, 0);
    putU32(strf, 0);

    Bytes strl = chunk("strh", strh);
    append(strl, chunk("strf", strf));
    Bytes hdrl = chunk("avih", avih);
    append(hdrl, list("strl", strl));

    // Index offsets count from the "movi" type code.
    Bytes movi;
    Bytes idx1;
    for (const Bytes& f : video.frames) {
        putBytes(idx1, "00db");
        putU32(idx1, 0x10);  // AVIIF_KEYFRAME
        putU32(idx1, static_cast<uint32_t>(4 + movi.size()));
        putU32(idx1, static_cast<uint32_t>(f.size()));
        append(movi, chunk("00db", f));
    }

    Bytes body;
    putBytes(body, "AVI ");
    append(body, list("hdrl", hdrl));
    append(body, list("movi", movi));
    append(body, chunk("idx1", idx1));
    return chunk("RIFF", body);
}

}  // namespace testdata
