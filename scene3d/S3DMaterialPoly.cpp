// Polygon layers: their record, tracks, setters and the shading palette.
#include "scene3d/S3DMaterialPoly.h"

#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "scene3d/S3DTrackSlots.h"

#include <cmath>

namespace {

// pi / 512: the palette's 256 steps run the light angle from 0 to just
// short of a right angle.
constexpr double PALETTE_ANGLE_STEP = 0.0061359233;

// A channel value to a byte: clamped while still a float (a NaN counts as
// 0), then truncated toward zero.
uint32_t channelByte(float value)
{
    // Here the comparison is in float, because the callers already scale values to 0..255.
    if (!(value > 0.0f))
        return 0;
    if (value >= 255.0f)
        return 255;
    return static_cast<uint32_t>(value);
}

}  // namespace

S3DMaterialPoly::~S3DMaterialPoly()
{
    delete m_pOpacityTrack;
    delete m_pAmbientTrack;
    delete m_pDiffuseTrack;
    delete m_pSpecularTrack;
}

bool S3DMaterialPoly::isOpaque() const
{
    // When m_bPoly is set, isOpaque and isTransparent are exact complements; when it is clear,
    // both are false. For example, mode 0, blend 0 and opacity 0.5 is transparent.
    return m_bPoly && m_mode != 20 && m_blend == 0 && m_opacity == 1.0f;
}

bool S3DMaterialPoly::isTransparent() const
{
    return m_bPoly && (m_mode == 20 || m_blend != 0 || m_opacity != 1.0f);
}

void S3DMaterialPoly::setOpacity(float opacity)
{
    // Out-of-range values are clamped to 0..1 before the comparison. For example, 1.3 becomes 1
    // and marks the palette dirty only if the opacity was not already 1.
    if (opacity < 0.0f)
        opacity = 0.0f;
    if (opacity > 1.0f)
        opacity = 1.0f;
    // Only a real change marks the palette dirty, so a track holding steady causes no rebuild each
    // frame.
    if (opacity != m_opacity) {
        m_opacity = opacity;
        m_bDirty = 1;
    }
}

namespace {

bool setColor(Point3D& colour, float r, float g, float b)
{
    // The comparison is exact in float, so any difference, however small, causes a rebuild.
    if (colour.x == r && colour.y == g && colour.z == b)
        return false;
    colour = Point3D(r, g, b);
    return true;
}

}  // namespace

void S3DMaterialPoly::setColorAmbient(float r, float g, float b)
{
    if (setColor(m_colorAmbient, r, g, b))
        m_bDirty = 1;
}

void S3DMaterialPoly::setColorDiffuse(float r, float g, float b)
{
    if (setColor(m_colorDiffuse, r, g, b))
        m_bDirty = 1;
}

void S3DMaterialPoly::setColorSpecular(float r, float g, float b)
{
    if (setColor(m_colorSpecular, r, g, b))
        m_bDirty = 1;
}

void S3DMaterialPoly::update(float time)
{
    using S3DTrackSlots::valueAt;
    // The main map follows the same time before the layer's own opacity and colours.
    m_map.update(time);
    if (m_pOpacityTrack)
        setOpacity(valueAt(*m_pOpacityTrack, time));
    if (m_pAmbientTrack) {
        const Point3D c = valueAt(*m_pAmbientTrack, time);
        setColorAmbient(c.x, c.y, c.z);
    }
    if (m_pDiffuseTrack) {
        const Point3D c = valueAt(*m_pDiffuseTrack, time);
        setColorDiffuse(c.x, c.y, c.z);
    }
    if (m_pSpecularTrack) {
        const Point3D c = valueAt(*m_pSpecularTrack, time);
        setColorSpecular(c.x, c.y, c.z);
    }
}

// Uses the values update last set, so calling it after update gives that frame's palette and UV
// matrix.
void S3DMaterialPoly::prepare()
{
    // With polygons off, the palette is not rebuilt and m_bDirty stays set, so the next rebuild
    // still happens.
    if (m_bPoly)
        buildPalette();
    m_map.computeUVMatrix();
}

void S3DMaterialPoly::buildPalette()
{
    if (!m_bDirty)
        return;
    m_bDirty = 0;

    // Opacity scales all three colours onto the 0..255 range; for example, opacity 0.5 gives k =
    // 127.5.
    const float k = static_cast<float>(static_cast<double>(m_opacity) * 255.0);
    const Point3D ambient(k * m_colorAmbient.x, k * m_colorAmbient.y, k * m_colorAmbient.z);
    const Point3D diffuse(k * m_colorDiffuse.x, k * m_colorDiffuse.y, k * m_colorDiffuse.z);
    const Point3D specular(k * m_colorSpecular.x, k * m_colorSpecular.y, k * m_colorSpecular.z);
    // Entry 255 - t receives angle step t. Index 255 (t = 0) has cos 1, fully lit; index 0 (t =
    // 255) has cos about 0.0061.
    for (int t = 0; t < 256; ++t) {
        const float c = static_cast<float>(std::cos(t * PALETTE_ANGLE_STEP));
        // The specular term is cos raised to the specular power. For example, at t = 128 cos is
        // about 0.707, and to the power 20 this gives about 0.001, so the highlight stays narrow.
        const float s = static_cast<float>(std::pow(static_cast<double>(c), static_cast<double>(m_specularPower)));
        // Each channel adds specular, diffuse and ambient and clamps the sum. With the defaults
        // (white diffuse, opacity 1), index 255 gives 255 in every channel, which is 0x00FFFFFF.
        const uint32_t r = channelByte(specular.x * s + diffuse.x * c + ambient.x);
        const uint32_t g = channelByte(specular.y * s + diffuse.y * c + ambient.y);
        const uint32_t b = channelByte(specular.z * s + diffuse.z * c + ambient.z);
        const uint32_t entry = r << 16 | g << 8 | b;
        // Every channel is at most 255, so subtracting from white inverts each channel without a
        // borrow. For example, 0x00FF7F00 becomes 0x000080FF.
        m_palette[255 - t] = m_bInvertPalette ? 0x00FFFFFFu - entry : entry;
    }
}

void S3DMaterialPoly::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        if (child.getId() == 1)
            loadParameters(child);
        else if (child.getId() == 100)
            loadTracks(child);
    }
}

void S3DMaterialPoly::loadParameters(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 10:
            m_bPoly = child.readInt();
            break;
        case 11:
            m_bTwoSided = child.readInt();
            break;
        case 12:
            m_mode = child.readInt();
            break;
        case 13:
            m_blend = child.readInt();
            break;
        case 14:
            m_opacity = child.readFloat();
            break;
        case 15:
            m_bBilinear = child.readInt();
            break;
        case 16:
            m_unused16 = child.readInt();
            break;
        case 17:
            child.readPoint3D(m_colorAmbient);
            break;
        case 18:
            child.readPoint3D(m_colorDiffuse);
            break;
        case 19:
            child.readPoint3D(m_colorSpecular);
            break;
        case 20:
            m_unused20 = child.readFloat();
            break;
        case 21:
            m_specularPower = child.readFloat();
            break;
        case 22:
            // Items 22 and 23 each hold a whole map record, and loading one also loads its
            // texture.
            m_map.load(child);
            break;
        case 23:
            m_map2.load(child);
            break;
        default:
            break;
        }
    }
    // Any load marks the palette dirty, so the first buildPalette after loading rebuilds it from
    // the loaded values.
    m_bDirty = 1;
}

void S3DMaterialPoly::loadTracks(ChunkFileReader& chunk)
{
    using S3DTrackSlots::loadHolder;
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 110:
            loadHolder(m_pOpacityTrack, child);
            break;
        case 111:
            loadHolder(m_pAmbientTrack, child);
            break;
        case 112:
            loadHolder(m_pDiffuseTrack, child);
            break;
        case 113:
            loadHolder(m_pSpecularTrack, child);
            break;
        default:
            break;
        }
    }
}
