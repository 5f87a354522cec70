// Loading of material textures: pictures, crops resampled to 256x256 with
// their tiled copy, and the first frame of a video.
#include "scene3d/S3DTexture32.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/PixelBudget.h"
#include "scene3d/S3DTextureAvi.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

// Truncation toward zero of a pixel count worked out from file fractions;
// NaN gives 0 and values beyond int reach its limits.
int64_t truncToInt64(double value)
{
    if (!(value == value))
        return 0;
    if (value >= 2147483647.0)
        return 2147483647;
    if (value <= -2147483648.0)
        return -2147483648LL;
    return static_cast<int64_t>(value);
}

bool isNullName(const StringC& name) { return name.isNull() || name == "NULL"; }

// The video test is on the name as written, lower case only: "X.AVI" is a picture.
bool isVideoName(const StringC& name) { return StringC(".avi").isIn(name); }

// Loads the picture the name stands for; false when it gave no pixels (the
// picture loader has said why).
bool loadPicture(const StringC& name, CImage32FromData& picture)
{
    StringC path = name;
    path.findFile();
    picture.load(path.getName());
    return picture.hasPixels();
}

}  // namespace

S3DTexture32::~S3DTexture32() { release(); }

void S3DTexture32::release()
{
    delete m_pOwnedImage;
    delete m_pOwnedTiled;
    delete m_pAvi;
    m_pOwnedImage = nullptr;
    m_pOwnedTiled = nullptr;
    m_pAvi = nullptr;
    m_pImage = nullptr;
    m_pTiled = nullptr;
}

void S3DTexture32::warning(const char* text) { showWarning("S3DTexture32 warning !", text); }

int S3DTexture32::powerOfTwoShift(int value)
{
    // A zero has no set bit to find: it is no power of two.
    if (value <= 0)
        return -1;
    unsigned bits = static_cast<unsigned>(value);
    int shift = 0;
    while ((bits & 1u) == 0) {
        bits >>= 1;
        ++shift;
    }
    return bits == 1u ? shift : -1;
}

void S3DTexture32::setImage(CImage32* pImage)
{
    if (!pImage)
        return;
    const int shiftU = powerOfTwoShift(pImage->getWidth());
    if (shiftU < 0) {
        warning("width is not a power of 2");
        return;
    }
    const int shiftV = powerOfTwoShift(pImage->getHeight());
    if (shiftV < 0) {
        warning("height is not a power of 2");
        return;
    }
    m_pImage = pImage;
    m_pTiled = nullptr;
    m_maskU = pImage->getWidth() - 1;
    m_maskV = pImage->getHeight() - 1;
    m_shiftU = shiftU;
    m_shiftV = shiftV;
}

void S3DTexture32::load(const StringC& name)
{
    if (isNullName(name))
        return;
    if (!isVideoName(name)) {
        loadImage(name);
        return;
    }
    StringC path = name;
    path.findFile();
    // One video per texture; a second load replaces the first.
    release();
    m_pAvi = new S3DTextureAvi;
    m_pAvi->load(path.getName());
    setImage(m_pAvi->getFrame(0));
    if (!m_pImage) {
        // No texture can use its frames: their pixels go back to the show's
        // pictures with them.
        delete m_pAvi;
        m_pAvi = nullptr;
    }
}

void S3DTexture32::load(const StringC& name, float u, float v, float w, float h)
{
    if (isNullName(name))
        return;
    if (!isVideoName(name)) {
        loadImage(name, u, v, w, h);
        return;
    }
    StringC path = name;
    path.findFile();
    release();
    m_pAvi = new S3DTextureAvi;
    m_pAvi->loadTiled(path.getName());
    // 256x256 frames: the default masks and shifts already fit them.
    m_pImage = m_pAvi->getFrame(0);
    m_pTiled = m_pAvi->getTiledFrame(0);
}

void S3DTexture32::loadImage(const StringC& name)
{
    CImage32FromData picture;
    if (!loadPicture(name, picture))
        return;
    release();
    // The texture keeps the file's own pixels: a large picture is held once.
    m_pOwnedImage = new CImage32Buffered;
    m_pOwnedImage->takeFrom(picture);
    setImage(m_pOwnedImage);
    if (m_pImage != m_pOwnedImage) {
        // No texture can use it: its pixels go back to the show's pictures
        // with it.
        delete m_pOwnedImage;
        m_pOwnedImage = nullptr;
    }
}

void S3DTexture32::loadImage(const StringC& name, float u, float v, float w, float h)
{
    CImage32FromData picture;
    if (!loadPicture(name, picture))
        return;
    const double width = picture.getWidth();
    const double height = picture.getHeight();
    if (truncToInt64(width * w) <= 0 || truncToInt64(height * h) <= 0) {
        warning("load u v w h: bad dimension");
        return;
    }
    // The rectangle is meant to lie inside the picture; one that reaches out
    // of it keeps only its part inside, so the copy never reads past the
    // picture. Nothing left inside is as bad a dimension as a zero size.
    int64_t left = truncToInt64(width * u);
    int64_t top = truncToInt64(height * v);
    int64_t right = left + truncToInt64(width * w);
    int64_t bottom = top + truncToInt64(height * h);
    if (left < 0)
        left = 0;
    if (top < 0)
        top = 0;
    if (right > picture.getWidth())
        right = picture.getWidth();
    if (bottom > picture.getHeight())
        bottom = picture.getHeight();
    if (right <= left || bottom <= top) {
        warning("load u v w h: bad dimension");
        return;
    }

    // The region is moved to the start of the picture's own pixels rather
    // than copied out, so the file's picture stays the one full-size copy.
    // Row r goes to word r * regionWidth, which lies before the next rows to
    // be moved (the region is no wider than the picture).
    const int64_t regionWidth = right - left;
    const int64_t regionHeight = bottom - top;
    uint32_t* pixels = picture.getPixels();
    for (int64_t r = 0; r < regionHeight; ++r)
        std::memmove(pixels + r * regionWidth, pixels + (top + r) * picture.getWidth() + left,
                     static_cast<size_t>(regionWidth) * sizeof(uint32_t));
    CImage32External region;
    region.setPixelData(static_cast<int>(regionWidth), static_cast<int>(regionHeight), pixels);

    CImage32Buffered* image = new CImage32Buffered;
    image->init256x256(&region);
    CImage32Buffered* tiled = new CImage32Buffered(256, 256);
    tiled->init256x256Tiled(&region);
    // Only the resampled copies stay: the file's picture gives its pixels
    // back to the show's pictures, and the copies are paid for in its place.
    {
        CImage32Buffered dropped;
        dropped.takeFrom(picture);
    }
    if (!PixelBudget::pay(*image) || !PixelBudget::pay(*tiled)) {
        warning(PixelBudget::refusal(std::string("cant load file ") + name.getName()).c_str());
        delete image;
        delete tiled;
        return;
    }
    release();
    m_pOwnedImage = image;
    m_pOwnedTiled = tiled;
    // Masks and shifts are left alone: their defaults fit 256x256.
    m_pImage = m_pOwnedImage;
    m_pTiled = m_pOwnedTiled;
}
