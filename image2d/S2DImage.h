// One image of a 2D sprite scene: a colour source, an optional mask source
// used as alpha map, a blend mode, bilinear filtering and an animated opacity.
#pragma once

#include "core/StringC.h"
#include "image2d/S2DImageSource.h"

#include <cstdint>

class CImage32;
class MemoryReader;
class TrackManagerFloat;

class S2DImage {
public:
    // Blend modes, as the blitters read them.
    static constexpr int32_t BLEND_NORMAL = 0;
    static constexpr int32_t BLEND_ADD = 1;
    static constexpr int32_t BLEND_SUB = 3;

    S2DImage() = default;
    ~S2DImage();
    S2DImage(const S2DImage&) = delete;
    S2DImage& operator=(const S2DImage&) = delete;

    // The image record: name, blend code, colour file, bilinear byte, mask
    // file, an ignored byte, the opacity track. Files other than "NULL" are
    // opened.
    void load(MemoryReader& reader);
    // Opacity from its track, clamped to [0, 1], then both sources.
    void update(float t);
    // The colour source's picture with (px, py) of it at (x, y), scaled by
    // (sx, sy), turned by angle when that is not 0.
    void draw(CImage32* target, float x, float y, float sx, float sy, float px, float py, float angle) const;

    // The alpha map draw hands the blitters: the mask's picture when it has
    // pixels and is at least as wide and as high as the colour picture, else
    // none.
    const CImage32* usableMask() const;
    // Both pictures are there and the mask is narrower or lower than the
    // colour picture: it is then not used.
    bool maskSmallerThanPicture() const;

    S2DImageSource& getColor() { return m_color; }
    S2DImageSource& getMask() { return m_mask; }
    const StringC& getName() const { return m_name; }
    int32_t getBlend() const { return m_blend; }
    int32_t getBilinear() const { return m_bilinear; }
    float getOpacity() const { return m_opacity; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    TrackManagerFloat* getOpacityTrack() const { return m_pOpacityTrack; }

private:
    S2DImageSource m_color;
    S2DImageSource m_mask;
    StringC m_name{"NULL"};
    int32_t m_blend = BLEND_NORMAL;
    int32_t m_bilinear = 0;
    float m_opacity = 1.0f;
    TrackManagerFloat* m_pOpacityTrack = nullptr;
};
