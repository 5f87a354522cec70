// Which span routine each filler draws a material with: the selection tables
// held as data, one row per case, first match wins.
#pragma once

#include <cstdint>
#include <span>

// The seven fillers, as the selection tables name them.
enum class FillerKind : uint8_t { Flat, Shade, ShadeAlpha, TexShade, TexPersp, TexAffine, TexColor };

// The sub-material values a selection reads (the polygon layer and its map),
// plus whether the bound texture has a 256x256 tiled copy.
struct MaterialSettings {
    const uint32_t* palette = nullptr;  // 256 entries
    int mode = 0;
    int blend = 0;
    float opacity = 1.0f;
    int bilinear = 0;
    int combine = 0;
    bool tiled = false;
};

// Classes of the settings, one bit each, so that a table row accepts a set of
// them. Mode classes are per filler: A and B are the filler's two special
// modes (20 for the Gouraud filler; 103 and 102 for the colour-textured one;
// 3 and 2 for the textured Gouraud one), O every other mode.
namespace sel {
constexpr uint8_t MODE_A = 1, MODE_B = 2, MODE_O = 4, MODE_ANY = 7;
constexpr uint8_t NORMAL = 1, ADD = 2, SUB = 4, BLEND_ANY = 7;
constexpr uint8_t HALF = 1, ONE = 2, OTHER = 4, OPACITY_ANY = 7;
// Sampling: nearest or bilinear, each with or without a tiled copy.
constexpr uint8_t NEAR = 1, NEAR_TILED = 2, BILINEAR = 4, BILINEAR_TILED = 8;
constexpr uint8_t NEAREST_ANY = NEAR | NEAR_TILED, BILINEAR_ANY = BILINEAR | BILINEAR_TILED;
constexpr uint8_t TILED_ANY = NEAR_TILED | BILINEAR_TILED, UNTILED_ANY = NEAR | BILINEAR;
constexpr uint8_t SAMPLING_ANY = 15;
constexpr uint8_t C0 = 1, C1 = 2, C3 = 4, C_OTHER = 8, COMBINE_ANY = 15;
}  // namespace sel

struct SpanRule {
    FillerKind filler;
    uint8_t mode;
    uint8_t blend;
    uint8_t opacity;
    uint8_t sampling;
    uint8_t combine;
    const char* span;  // the routine without depth test; its twin adds "Z"
};

std::span<const SpanRule> spanRules();

// The name of the span routine (without depth test) that the filler draws
// these settings with. Every case of every filler has a row.
const char* selectSpan(FillerKind filler, const MaterialSettings& settings);

// The blend as the filler reads it: sel::NORMAL, sel::ADD or sel::SUB.
uint8_t blendClass(FillerKind filler, int blend);

// The opacity tests compare the float bit for bit with 0.5 and 1.0.
uint8_t opacityClass(float opacity);
