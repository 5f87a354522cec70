// The sample show: the pictures, music and script that the project's own
// tools write, and the rules its pixels follow, shared by the generator and
// the end-to-end tests.
#pragma once

#include <cstdint>
#include <string>

namespace SampleShow {

constexpr int WIDTH = 512;
constexpr int HEIGHT = 256;
// The music ends with the show: its last FADE_MS fade out while the picture
// fades to black, and a stream's clock stops at its end, on a black frame.
constexpr int MUSIC_SECONDS = 58;
constexpr int FADE_MS = 2000;
// The beat of the "Pulse" animation controller.
constexpr int PULSE_MS = 500;
constexpr int PULSE_BEATS = MUSIC_SECONDS * 1000 / PULSE_MS;

// Sky.bmp: red grows to the right, green downwards, blue upwards.
inline uint32_t sky(int x, int y)
{
    return (static_cast<uint32_t>(x / 2) << 16) | (static_cast<uint32_t>(y) << 8) | static_cast<uint32_t>(255 - y);
}

// Logo.tga (run-length): orange stripes 32 rows high on black, and a white
// square in the middle.
inline uint32_t logo(int x, int y)
{
    if (x >= 192 && x < 320 && y >= 64 && y < 192)
        return 0x00FFFFFF;
    return (y / 32) % 2 == 0 ? 0x00FF8000 : 0x00000000;
}

// Mask.tga (raw): a grey ramp from left to right, the alpha map of a mix.
inline uint32_t mask(int x, int)
{
    uint32_t v = static_cast<uint32_t>(x / 2);
    return (v << 16) | (v << 8) | v;
}

// How big the written files are. The full show is what the player plays; the
// small copy (pictures sampled down, a few milliseconds of music) keeps the
// same script and controllers and seeds the whole-show fuzz target.
struct Size {
    int pictureDivisor = 1;
    int musicMs = MUSIC_SECONDS * 1000;
};
constexpr Size SMALL = {32, 20};

// Writes the whole show below folder (which must exist); false on a write error.
bool write(const std::string& folder, const Size& size = {});

}  // namespace SampleShow
