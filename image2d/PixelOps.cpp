// Whole-image pixel operations: grey conversions, inversion, fills, colour
// arithmetic, masking, single pixels, rectangle copies and border clearing.
// Every byte of a pixel, the top one included, is an independent channel.
#include "image2d/CImage32.h"
#include "image2d/PixelMath.h"

#include <cstring>

namespace {

// Applies f to every pixel word in place. An image without pixels has a
// pixel count of 0, so every operation leaves it alone.
template <class F>
void forEachPixel(CImage32& image, F f)
{
    uint32_t* p = image.getPixels();
    size_t n = image.pixelCount();
    for (size_t i = 0; i < n; ++i)
        p[i] = f(p[i]);
}

// Weights 5, 16 and 11 sum to 32, so the shifted sum never exceeds 255.
inline uint32_t grey(uint32_t p)
{
    uint32_t b = p & 0xFFu;
    uint32_t g = (p >> 8) & 0xFFu;
    uint32_t r = (p >> 16) & 0xFFu;
    return (5 * b + 16 * g + 11 * r) >> 5;
}

}  // namespace

void CImage32::toGrey()
{
    forEachPixel(*this, [](uint32_t p) { return grey(p) * 0x01010101u; });
}

void CImage32::greyToRed()
{
    forEachPixel(*this, [](uint32_t p) { return grey(p) << 16; });
}

void CImage32::greyToGreen()
{
    forEachPixel(*this, [](uint32_t p) { return grey(p) << 8; });
}

void CImage32::greyToBlue()
{
    forEachPixel(*this, [](uint32_t p) { return grey(p); });
}

void CImage32::invert()
{
    // Inverts two pixels per step in the packed form, hence the even width.
    if (m_width & 1) {
        warning("invert: width must be even");
        return;
    }
    forEachPixel(*this, [](uint32_t p) { return ~p; });
}

void CImage32::fill(uint32_t colour)
{
    forEachPixel(*this, [colour](uint32_t) { return colour; });
}

void CImage32::doubleIntensity()
{
    forEachPixel(*this, [](uint32_t p) { return PixelMath::addSaturate(p, p); });
}

void CImage32::addColor(uint32_t colour)
{
    forEachPixel(*this, [colour](uint32_t p) { return PixelMath::addSaturate(p, colour); });
}

void CImage32::subColor(uint32_t colour)
{
    forEachPixel(*this, [colour](uint32_t p) { return PixelMath::subSaturate(p, colour); });
}

void CImage32::maskPixel(uint32_t mask)
{
    // Masks two pixels per step in the packed form, hence the even width.
    if (m_width & 1) {
        warning("maskPixel: width must be even");
        return;
    }
    forEachPixel(*this, [mask](uint32_t p) { return p & mask; });
}

void CImage32::setPixel(int x, int y, uint32_t colour)
{
    // Compared as unsigned, so negative coordinates fall out of range too.
    if (!m_pPixels || static_cast<unsigned>(x) >= static_cast<unsigned>(m_width) ||
        static_cast<unsigned>(y) >= static_cast<unsigned>(m_height))
        return;
    m_pPixels[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_width)] = colour;
}

void CImage32::copyRect(const CImage32* source, int x, int y)
{
    if (!m_pPixels || !source || !source->m_pPixels)
        return;
    // A region that does not lie wholly inside the source would read outside
    // its pixels; such a copy is refused and this image stays as it was.
    if (x < 0 || y < 0 || x > source->m_width - m_width || y > source->m_height - m_height)
        return;
    size_t rowWords = static_cast<size_t>(m_width);
    size_t sourceStride = static_cast<size_t>(source->m_width);
    const uint32_t* from = source->m_pPixels + static_cast<size_t>(x) + static_cast<size_t>(y) * sourceStride;
    uint32_t* to = m_pPixels;
    for (int r = 0; r < m_height; ++r) {
        std::memmove(to, from, rowWords * sizeof(uint32_t));
        to += rowWords;
        from += sourceStride;
    }
}

void CImage32::clearFirstLine()
{
    if (!m_pPixels)
        return;
    std::memset(m_pPixels, 0, static_cast<size_t>(m_width) * sizeof(uint32_t));
}

void CImage32::clearLastLine()
{
    if (!m_pPixels)
        return;
    size_t w = static_cast<size_t>(m_width);
    std::memset(m_pPixels + w * static_cast<size_t>(m_height - 1), 0, w * sizeof(uint32_t));
}

void CImage32::clearFirstColumn()
{
    if (!m_pPixels)
        return;
    size_t w = static_cast<size_t>(m_width);
    for (size_t r = 0; r < static_cast<size_t>(m_height); ++r)
        m_pPixels[r * w] = 0;
}

void CImage32Buffered::copyFrom(const CImage32* source)
{
    // Copying an image onto itself would free the pixels it reads from.
    if (!source || source == this)
        return;
    create(source->getWidth(), source->getHeight());
    source->blit(this);
}
