// A 2D scene image: its record, its opacity and its drawing.
#include "image2d/S2DImage.h"

#include "animation/TrackManager.h"
#include "core/MemoryReader.h"
#include "image2d/CImage32.h"

#include <cstring>

namespace {

// A name opens a file only when it is set and is not the literal "NULL"; a null name never reaches
// strcmp.
bool namesFile(const StringC& name) { return name.getName() && std::strcmp(name.getName(), "NULL") != 0; }

}  // namespace

S2DImage::~S2DImage() { delete m_pOpacityTrack; }

void S2DImage::load(MemoryReader& reader)
{
    reader.readString(m_name);
    const uint8_t blend = reader.readByte();
    // File code 1 is add and 2 is subtract, stored as the blitters' code 3; any other byte, 0
    // included, is normal.
    m_blend = blend == 1 ? BLEND_ADD : (blend == 2 ? BLEND_SUB : BLEND_NORMAL);
    StringC colorFile;
    reader.readString(colorFile);
    m_bilinear = reader.readByte() != 0 ? 1 : 0;
    StringC maskFile;
    reader.readString(maskFile);
    reader.readByte();
    // A second load frees the previous opacity track before the new one is read.
    delete m_pOpacityTrack;
    m_pOpacityTrack = new TrackManagerFloat;
    m_pOpacityTrack->createTrackFromMemory(reader);
    // A colour or mask field without a file leaves that source as it was.
    if (namesFile(colorFile))
        m_color.open(colorFile.getName());
    if (namesFile(maskFile))
        m_mask.open(maskFile.getName());
}

void S2DImage::update(float t)
{
    if (m_pOpacityTrack) {
        TrackFloat* pTrack = m_pOpacityTrack->getTrack();
        // A holder without a track gives 0, which the clamp keeps, so the image turns transparent.
        const float value = pTrack ? pTrack->getValue(t) : 0.0f;
        // A value that is no number counts as transparent.
        m_opacity = value > 1.0f ? 1.0f : (value >= 0.0f ? value : 0.0f);
    }
    // Without a holder the opacity keeps its last value (1 at first); the sources still follow t.
    m_color.update(t);
    m_mask.update(t);
}

bool S2DImage::maskSmallerThanPicture() const
{
    const CImage32* pColor = m_color.getImage();
    const CImage32* pMask = m_mask.getImage();
    // A missing or empty picture on either side is never reported as a smaller mask.
    if (!pColor || !pColor->hasPixels() || !pMask || !pMask->hasPixels())
        return false;
    // One axis is enough: colour 256 x 128 with mask 256 x 64 gives true.
    return pMask->getWidth() < pColor->getWidth() || pMask->getHeight() < pColor->getHeight();
}

const CImage32* S2DImage::usableMask() const
{
    const CImage32* pMask = m_mask.getImage();
    // The blitters read the mask at the colour picture's texel index: a
    // smaller one would be read past its end.
    if (!m_color.getImage() || !pMask || !pMask->hasPixels() || maskSmallerThanPicture())
        return nullptr;
    return pMask;
}

void S2DImage::draw(CImage32* target, float x, float y, float sx, float sy, float px, float py, float angle) const
{
    const CImage32* pColor = m_color.getImage();
    if (!target || !pColor || !pColor->hasPixels())
        return;
    const CImage32* pMask = usableMask();
    // Only an angle of exactly 0 takes the zoom blit; a null mask draws the picture without an
    // alpha map.
    if (angle != 0.0f)
        pColor->blitRotationPivot(target, angle, px, py, x, y, sx, sy, m_blend, pMask, m_opacity, m_bilinear);
    else
        pColor->blitZoomPivot(target, px, py, x, y, sx, sy, m_blend, pMask, m_opacity, m_bilinear);
}
