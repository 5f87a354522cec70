// Resampling of any picture to 256x256, plain or in the column-strip layout
// the 3D texture fetch reads.
#include "image2d/CImage32.h"

namespace {

// The picture stretched over the whole 256x256 image with bilinear filtering:
// the rotation blitter at angle 0 centred on (128, 128). The scales are
// single-precision quotients, as the textures were always made.
void stretchTo256(const CImage32* source, CImage32* destination)
{
    if (!source || !source->hasPixels())
        return;
    float sx = 256.0f / static_cast<float>(source->getWidth());
    float sy = 256.0f / static_cast<float>(source->getHeight());
    source->blitRotation(destination, 0.0f, 128.0f, 128.0f, sx, sy, 0, nullptr, 1.0f, 1);
}

}  // namespace

void CImage32Buffered::init256x256(const CImage32* source)
{
    create(256, 256);
    if (hasPixels())
        stretchTo256(source, this);
}

void CImage32::init256x256Tiled(const CImage32* source)
{
    if (m_width != 256 || m_height != 256 || !m_pPixels) {
        warning("init256x256Tiled: bad dimensions");
        return;
    }
    if (!source) {
        warning("init256x256Tiled: source NULL");
        return;
    }
    CImage32Buffered work(256, 256);
    if (!work.hasPixels())
        return;
    stretchTo256(source, &work);
    // 32 strips of 8 columns, each strip its 256 rows of 8 pixels in a row
    // (2048 words), so a texture walk down a column stays within a few lines.
    const uint32_t* from = work.getPixels();
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            m_pPixels[((x >> 3) << 11) + y * 8 + (x & 7)] = from[y * 256 + x];
}
