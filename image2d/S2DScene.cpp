// The 2D sprite scene: its file, its frame update and its drawing.
#include "image2d/S2DScene.h"

#include "core/MemoryReader.h"
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/S2DCamera.h"
#include "image2d/S2DImage.h"
#include "image2d/S2DSprite.h"

#include <string>

namespace {

const char* const CAPTION = "S2DScene :";

// The fewest bytes a record can take: it bounds what a count may ask for
// before anything is made. A sprite is its u16 image index; a camera two
// track type bytes; an image three NULs, three bytes and a track type byte.
constexpr size_t MIN_SPRITE_BYTES = 2;
constexpr size_t MIN_CAMERA_BYTES = 2;
constexpr size_t MIN_IMAGE_BYTES = 7;

}  // namespace

S2DScene::~S2DScene() { clear(); }

void S2DScene::clear()
{
    delete[] m_pCamera;
    delete[] m_pSprite;
    delete[] m_pImage;
    m_pCamera = nullptr;
    m_pSprite = nullptr;
    m_pImage = nullptr;
    m_nbCamera = m_nbSprite = m_nbImage = 0;
    m_nbFrames = 0;
    m_currentCamera = 0;
}

void S2DScene::warning(const char* text) const { showWarning(CAPTION, text); }

void S2DScene::load(const char* path)
{
    MemoryReader reader;
    // An unreadable file reads as zeros: no sprite, no camera, no image.
    reader.load(path ? path : "");
    load(reader);
    // What was read is kept; the damage is said once.
    reader.reportDamage(CAPTION);
}

void S2DScene::load(MemoryReader& reader)
{
    clear();
    m_nbFrames = reader.readShort();

    // A count that asks for more records than the bytes left can hold is
    // damage: that list and everything after it are left empty.
    const uint16_t nbSprite = reader.readShort();
    if (!reader.canRead(nbSprite, MIN_SPRITE_BYTES))
        return;
    if (nbSprite > 0) {
        m_pSprite = new S2DSprite[nbSprite];
        m_nbSprite = nbSprite;
        for (int i = 0; i < m_nbSprite; ++i)
            m_pSprite[i].m_imageIndex = reader.readShort();
    }

    const uint16_t nbCamera = reader.readShort();
    if (nbCamera == 0) {
        warning("loadCamera: no camera found");
    } else {
        if (!reader.canRead(nbCamera, MIN_CAMERA_BYTES))
            return;
        m_pCamera = new S2DCamera[nbCamera];
        m_nbCamera = nbCamera;
        for (int i = 0; i < m_nbCamera; ++i)
            m_pCamera[i].load(reader);
    }

    const uint16_t nbImage = reader.readShort();
    if (!reader.canRead(nbImage, MIN_IMAGE_BYTES))
        return;
    if (nbImage > 0) {
        m_pImage = new S2DImage[nbImage];
        m_nbImage = nbImage;
        for (int i = 0; i < m_nbImage; ++i) {
            S2DImage& image = m_pImage[i];
            image.load(reader);
            // Said once here, as the picture is then drawn without its mask
            // at every frame.
            if (image.maskSmallerThanPicture()) {
                const char* name = image.getName().getName();
                warning(("loadImage: mask smaller than picture: " + std::string(name ? name : "NULL")).c_str());
            }
        }
    }

    for (int i = 0; i < m_nbSprite; ++i) {
        S2DSprite& sprite = m_pSprite[i];
        sprite.m_pImage = sprite.m_imageIndex >= 0 && sprite.m_imageIndex < m_nbImage ? &m_pImage[sprite.m_imageIndex]
                                                                                       : nullptr;
    }
}

void S2DScene::setCamera(int index)
{
    if (m_nbCamera <= 0)
        return;
    // A negative index would otherwise name a camera before the list.
    int i = index % m_nbCamera;
    if (i < 0)
        i += m_nbCamera;
    m_currentCamera = i;
}

void S2DScene::update(float t)
{
    for (int i = 0; i < m_nbSprite; ++i)
        m_pSprite[i].m_node.update(t);
    for (int i = 0; i < m_nbCamera; ++i)
        m_pCamera[i].update(t);
    for (int i = 0; i < m_nbImage; ++i)
        m_pImage[i].update(t);
}

void S2DScene::draw(CImage32* image)
{
    if (!image || m_nbCamera <= 0)
        return;
    S2DCamera& camera = m_pCamera[m_currentCamera];
    camera.prepare(*image);
    for (int i = 0; i < m_nbSprite; ++i)
        m_pSprite[i].draw(image, camera);
}

S2DSprite* S2DScene::getSprite(int index) const
{
    return index >= 0 && index < m_nbSprite ? &m_pSprite[index] : nullptr;
}

S2DCamera* S2DScene::getCamera(int index) const
{
    return index >= 0 && index < m_nbCamera ? &m_pCamera[index] : nullptr;
}

S2DImage* S2DScene::getImage(int index) const
{
    return index >= 0 && index < m_nbImage ? &m_pImage[index] : nullptr;
}
