// Same-size blits: copy, average, weighted blend, saturating add and subtract,
// each from one loop template over a per-pixel operation, and blitBlend,
// which picks one from a blend mode, an alpha map and an opacity.
#include "image2d/BlitTable.h"
#include "image2d/PixelMath.h"

#include <string>

namespace {

// Per-pixel operations. d is the destination pixel, s the source pixel and w
// the weight: the opacity weight for Opacity operations, the map pixel for
// Map operations, unused otherwise. All four bytes are channels.

struct OpCopy {
    static constexpr const char* operation = "blit";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = false;
    static uint32_t apply(uint32_t, uint32_t s, uint32_t) { return s; }
};

struct OpTransDiv {
    static constexpr const char* operation = "blitTransDiv";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::average(d, s); }
};

// floor(s * a / 256) + floor(d * (255 - a) / 256). Each quotient is at most
// floor(255 * weight / 256), and the two weights sum to 255, so a channel's
// sum stays within 254 and adding the two words carries into no other byte.
struct OpAlpha {
    static constexpr const char* operation = "blitAlpha";
    static constexpr BlitWeight weight = BlitWeight::Opacity;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::scale(s, a) + PixelMath::scale(d, 255 - a);
    }
};

// The same blend with a weight per channel; 255 - m in every byte is ~m.
struct OpAlphaMap {
    static constexpr const char* operation = "blitAlpha";
    static constexpr BlitWeight weight = BlitWeight::Map;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::scaleByMap(s, m) + PixelMath::scaleByMap(d, ~m);
    }
};

struct OpTransAdd {
    static constexpr const char* operation = "blitTransAdd";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::addSaturate(d, s); }
};

struct OpAlphaTransAdd {
    static constexpr const char* operation = "blitAlphaTransAdd";
    static constexpr BlitWeight weight = BlitWeight::Opacity;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::addSaturate(d, PixelMath::scale(s, a));
    }
};

struct OpAlphaTransAddMap {
    static constexpr const char* operation = "blitAlphaTransAdd";
    static constexpr BlitWeight weight = BlitWeight::Map;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::addSaturate(d, PixelMath::scaleByMap(s, m));
    }
};

struct OpTransSub {
    static constexpr const char* operation = "blitTransSub";
    static constexpr BlitWeight weight = BlitWeight::None;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t) { return PixelMath::subSaturate(d, s); }
};

struct OpAlphaTransSub {
    static constexpr const char* operation = "blitAlphaTransSub";
    static constexpr BlitWeight weight = BlitWeight::Opacity;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t a)
    {
        return PixelMath::subSaturate(d, PixelMath::scale(s, a));
    }
};

struct OpAlphaTransSubMap {
    static constexpr const char* operation = "blitAlphaTransSub";
    static constexpr BlitWeight weight = BlitWeight::Map;
    static constexpr bool evenWidth = true;
    static uint32_t apply(uint32_t d, uint32_t s, uint32_t m)
    {
        return PixelMath::subSaturate(d, PixelMath::scaleByMap(s, m));
    }
};

template <class Op>
void runBlit(const CImage32* source, CImage32* destination, float alpha, const CImage32* alphaMap)
{
    if (!source || !destination)
        return;
    if (source->getWidth() != destination->getWidth() || source->getHeight() != destination->getHeight()) {
        source->error((std::string(Op::operation) + ": must be same dimensions").c_str());
        return;
    }
    if (Op::evenWidth && (source->getWidth() & 1)) {
        source->error((std::string(Op::operation) + ": width must be even").c_str());
        return;
    }
    size_t n = source->pixelCount();
    const uint32_t* s = source->getPixels();
    uint32_t* d = destination->getPixels();
    if (n == 0 || !s || !d)
        return;

    if constexpr (Op::weight == BlitWeight::Map) {
        // The map is read at the source's pixel indices; a missing or smaller
        // map would be read outside its pixels, so the blit is not made.
        if (!alphaMap || !alphaMap->getPixels() || alphaMap->pixelCount() < n)
            return;
        const uint32_t* m = alphaMap->getPixels();
        for (size_t i = 0; i < n; ++i)
            d[i] = Op::apply(d[i], s[i], m[i]);
    } else {
        // The opacity becomes its integer weight once per call, not per pixel.
        uint32_t a = Op::weight == BlitWeight::Opacity ? PixelMath::opacityWeight(alpha) : 0;
        for (size_t i = 0; i < n; ++i)
            d[i] = Op::apply(d[i], s[i], a);
    }
}

template <class Op>
constexpr BlitEntry entry(const char* name)
{
    return BlitEntry{name, Op::operation, Op::weight, Op::evenWidth, &runBlit<Op>};
}

constexpr BlitEntry kBlits[] = {
    entry<OpCopy>("blit"),
    entry<OpTransDiv>("blitTransDiv"),
    entry<OpAlpha>("blitAlpha"),
    entry<OpAlphaMap>("blitAlphaMap"),
    entry<OpTransAdd>("blitTransAdd"),
    entry<OpAlphaTransAdd>("blitAlphaTransAdd"),
    entry<OpAlphaTransAddMap>("blitAlphaTransAddMap"),
    entry<OpTransSub>("blitTransSub"),
    entry<OpAlphaTransSub>("blitAlphaTransSub"),
    entry<OpAlphaTransSubMap>("blitAlphaTransSubMap"),
};

}  // namespace

std::span<const BlitEntry> blitTable()
{
    return kBlits;
}

const BlitEntry* findBlit(std::string_view name)
{
    for (const BlitEntry& e : kBlits)
        if (name == e.name)
            return &e;
    return nullptr;
}

void CImage32::blit(CImage32* destination) const
{
    runBlit<OpCopy>(this, destination, 1.0f, nullptr);
}

void CImage32::blitTransDiv(CImage32* destination) const
{
    runBlit<OpTransDiv>(this, destination, 0.5f, nullptr);
}

void CImage32::blitAlpha(CImage32* destination, float alpha) const
{
    runBlit<OpAlpha>(this, destination, alpha, nullptr);
}

void CImage32::blitAlpha(CImage32* destination, const CImage32* alphaMap) const
{
    runBlit<OpAlphaMap>(this, destination, 0.0f, alphaMap);
}

void CImage32::blitTransAdd(CImage32* destination) const
{
    runBlit<OpTransAdd>(this, destination, 1.0f, nullptr);
}

void CImage32::blitAlphaTransAdd(CImage32* destination, float alpha) const
{
    runBlit<OpAlphaTransAdd>(this, destination, alpha, nullptr);
}

void CImage32::blitAlphaTransAdd(CImage32* destination, const CImage32* alphaMap) const
{
    runBlit<OpAlphaTransAddMap>(this, destination, 0.0f, alphaMap);
}

void CImage32::blitTransSub(CImage32* destination) const
{
    runBlit<OpTransSub>(this, destination, 1.0f, nullptr);
}

void CImage32::blitAlphaTransSub(CImage32* destination, float alpha) const
{
    runBlit<OpAlphaTransSub>(this, destination, alpha, nullptr);
}

void CImage32::blitAlphaTransSub(CImage32* destination, const CImage32* alphaMap) const
{
    runBlit<OpAlphaTransSubMap>(this, destination, 0.0f, alphaMap);
}

void CImage32::blitBlend(CImage32* destination, int mode, const CImage32* alphaMap, float alpha) const
{
    if (alpha <= 0.0f && !alphaMap)
        return;
    if (!destination)
        return;
    // The map is tested before the exact opacities: with a map the opacity is
    // not used at all. 0.5 and 1.0 are exact float values, not ranges.
    if (mode == 0) {
        if (alphaMap)
            blitAlpha(destination, alphaMap);
        else if (alpha == 0.5f)
            blitTransDiv(destination);
        else if (alpha == 1.0f)
            blit(destination);
        else
            blitAlpha(destination, alpha);
    } else if (mode == 3) {
        if (alphaMap)
            blitAlphaTransSub(destination, alphaMap);
        else if (alpha == 1.0f)
            blitTransSub(destination);
        else
            blitAlphaTransSub(destination, alpha);
    } else {
        if (alphaMap)
            blitAlphaTransAdd(destination, alphaMap);
        else if (alpha == 1.0f)
            blitTransAdd(destination);
        else
            blitAlphaTransAdd(destination, alpha);
    }
}
