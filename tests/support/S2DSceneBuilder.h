// Test data for the 2D sprite scene reader: the raw little-endian file
// assembled from typed records with defaults (one camera of 90 degrees, no
// roll), and deliberately damaged forms of it. Independent of the reader.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace s2dtest {

// A float track in the file's memory form: u8 type, u16 key count, keys
// (u16 time, then the fields of the type).
struct Track {
    uint8_t type = 1;
    // Bytes after the type: the count and the keys.
    std::vector<uint8_t> body;

    // Linear keys: u16 time, f32 value.
    static Track linear(const std::vector<std::pair<uint16_t, float>>& keys);
    static Track constant(float value) { return linear({{0, value}}); }
    // A type no reader knows; nothing follows the type byte.
    static Track unknownType(uint8_t type = 9)
    {
        Track t;
        t.type = type;
        return t;
    }
};

struct Camera {
    Track fov = Track::constant(90.0f);  // degrees
    Track roll = Track::constant(0.0f);  // radians
};

struct Image {
    std::string name = "image";
    uint8_t blendCode = 0;  // 1 additive, 2 subtractive, else normal
    std::string colorFile = "NULL";
    uint8_t bilinear = 0;
    std::string maskFile = "NULL";
    uint8_t unused = 0;
    Track opacity = Track::constant(1.0f);
};

inline void putU8(std::vector<uint8_t>& b, uint8_t v) { b.push_back(v); }
inline void putU16(std::vector<uint8_t>& b, uint16_t v)
{
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void putF32(std::vector<uint8_t>& b, float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    for (int i = 0; i < 4; ++i)
        b.push_back(uint8_t(bits >> (8 * i)));
}
inline void putString(std::vector<uint8_t>& b, const std::string& s)
{
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
}

inline Track Track::linear(const std::vector<std::pair<uint16_t, float>>& keys)
{
    Track t;
    t.type = 1;
    putU16(t.body, uint16_t(keys.size()));
    for (const auto& [time, value] : keys) {
        putU16(t.body, time);
        putF32(t.body, value);
    }
    return t;
}

inline void putTrack(std::vector<uint8_t>& b, const Track& t)
{
    putU8(b, t.type);
    b.insert(b.end(), t.body.begin(), t.body.end());
}

struct Scene {
    uint16_t frames = 300;
    std::vector<uint16_t> sprites;  // the image index of each
    std::vector<Camera> cameras{Camera()};
    std::vector<Image> images;
    // Counts written instead of the lists' sizes, for damaged files (-1: the size).
    int spriteCount = -1;
    int cameraCount = -1;
    int imageCount = -1;

    std::vector<uint8_t> bytes() const
    {
        auto count = [](int stated, size_t actual) { return uint16_t(stated < 0 ? int(actual) : stated); };
        std::vector<uint8_t> b;
        putU16(b, frames);
        putU16(b, count(spriteCount, sprites.size()));
        for (uint16_t index : sprites)
            putU16(b, index);
        putU16(b, count(cameraCount, cameras.size()));
        for (const Camera& c : cameras) {
            putTrack(b, c.fov);
            putTrack(b, c.roll);
        }
        putU16(b, count(imageCount, images.size()));
        for (const Image& i : images) {
            putString(b, i.name);
            putU8(b, i.blendCode);
            putString(b, i.colorFile);
            putU8(b, i.bilinear);
            putString(b, i.maskFile);
            putU8(b, i.unused);
            putTrack(b, i.opacity);
        }
        return b;
    }

    // The file cut after its first n bytes.
    std::vector<uint8_t> truncated(size_t n) const
    {
        std::vector<uint8_t> b = bytes();
        if (n < b.size())
            b.resize(n);
        return b;
    }
};

}  // namespace s2dtest
