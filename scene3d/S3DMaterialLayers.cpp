// Line and sprite layers: their records and per-frame updates.
#include "scene3d/S3DMaterialLayers.h"

#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "scene3d/S3DTrackSlots.h"

namespace {

// A colour component 0..1 to a byte: the product is formed in double and
// kept in 0..255 before it is truncated (a NaN counts as 0).
uint32_t componentByte(float component)
{
    const double value = static_cast<double>(component) * 255.0;
    if (!(value > 0.0))
        return 0;
    if (value >= 255.0)
        return 255;
    return static_cast<uint32_t>(value);
}

}  // namespace

// The line layer owns m_pColorTrack and deletes it here. Copying is deleted so that the pointer
// has a single owner and is deleted only once.
S3DMaterialLine::~S3DMaterialLine() { delete m_pColorTrack; }

uint32_t S3DMaterialLine::packColor(float r, float g, float b)
{
    // Red goes in bits 16..23, green in 8..15 and blue in 0..7, and the top byte stays 0. For
    // example, (1, 0.5, 0) gives 255, 127 and 0, which pack to 0x00FF7F00.
    return componentByte(r) << 16 | componentByte(g) << 8 | componentByte(b);
}

void S3DMaterialLine::update(float time)
{
    // Without a track, the colour keeps the value from item 14, or the default white if there is
    // no item 14.
    if (!m_pColorTrack)
        return;
    // The track's x, y and z carry red, green and blue, each on the 0..1 scale that packColor
    // expects.
    const Point3D c = S3DTrackSlots::valueAt(*m_pColorTrack, time);
    m_color = packColor(c.x, c.y, c.z);
}

void S3DMaterialLine::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    // Child 1 holds the parameters and child 100 holds the tracks. Children and items with other
    // ids are skipped, so loading goes on past them.
    while (chunk.getNextChunk(child)) {
        ChunkFileReader item;
        if (child.getId() == 1) {
            while (child.getNextChunk(item)) {
                switch (item.getId()) {
                case 10:
                    m_bLine = item.readInt();
                    break;
                case 11:
                    m_bAllEdges = item.readInt();
                    break;
                case 12:
                    m_blend = item.readInt();
                    break;
                case 13:
                    m_bLit = item.readInt();
                    break;
                case 14:
                    // The colour is stored already packed, so update replaces it only when a
                    // colour track exists.
                    m_color = static_cast<uint32_t>(item.readInt());
                    break;
                case 15:
                    m_lightOffset = item.readInt();
                    break;
                case 16:
                    m_zBias = item.readFloat();
                    break;
                default:
                    break;
                }
            }
        } else if (child.getId() == 100) {
            // Item 110, the colour track, is the only item read from the tracks child; other items
            // are passed over.
            while (child.getNextChunk(item))
                if (item.getId() == 110)
                    S3DTrackSlots::loadHolder(m_pColorTrack, item);
        }
    }
}

// The image is the only thing animated here; the sprite's parameters have no tracks.
void S3DMaterialSprite::update(float time) { m_image.setTime(time); }

void S3DMaterialSprite::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        // The layer's tracks (child 100) animate nothing.
        if (child.getId() != 1)
            continue;
        ChunkFileReader item;
        while (child.getNextChunk(item)) {
            switch (item.getId()) {
            case 10:
                m_bSprite = item.readInt();
                break;
            case 11:
                m_unused11 = item.readInt();
                break;
            case 12:
                m_image.loadName(item);
                break;
            case 13:
                m_blend = item.readInt();
                break;
            case 14:
                m_bLit = item.readInt();
                break;
            case 15:
                m_bBilinear = item.readInt();
                break;
            case 16:
                m_unused16 = item.readInt();
                break;
            case 17:
                m_depthScale = item.readFloat();
                break;
            case 18:
                m_zMode = item.readInt();
                break;
            default:
                break;
            }
        }
    }
    // The image is opened only after every parameter item has been read, so the name from item 12
    // and the switch from item 10 are both known whatever their order. With sprites off, no image
    // is opened.
    if (m_bSprite)
        m_image.open();
}
