// Sprite-layer images: a picture, or a video that follows the scene time.
#include "scene3d/S3DTextureSlot.h"

#include "animation/Track.h"
#include "core/ChunkFileReader.h"
#include "image2d/CAvi.h"
#include "image2d/CImage32.h"

S3DTextureSlot::~S3DTextureSlot() { close(); }

void S3DTextureSlot::close()
{
    delete m_pStill;
    delete m_pAvi;
    m_pStill = nullptr;
    m_pAvi = nullptr;
    m_pCurrent = nullptr;
}

void S3DTextureSlot::loadName(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child))
        if (child.getId() == 1)
            child.readString(m_name);
}

void S3DTextureSlot::open()
{
    if (m_name.isNull() || m_name == "NULL")
        return;
    close();
    StringC path = m_name;
    path.findFile();
    // Only ".avi" in lower case marks a video, unlike the 2D scenes' images.
    if (StringC(".avi").isIn(m_name)) {
        m_pAvi = new CAvi(path.getName());
        m_pCurrent = m_pAvi->getFrame(0);
        return;
    }
    m_pStill = new CImage32FromData;
    m_pStill->load(path.getName());
    // A picture that could not be read is no image to draw.
    if (m_pStill->hasPixels())
        m_pCurrent = m_pStill;
}

void S3DTextureSlot::setTime(float time)
{
    // Before the scene's start (a negative time) the video waits on its
    // first frame rather than looping back from its end.
    if (m_pAvi)
        m_pCurrent = m_pAvi->getFrame(time > 0.0f ? TrackSupport::timeToInt(time) : 0);
}
