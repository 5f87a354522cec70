// The image of a sprite layer: a still picture, or a video whose frame
// follows the scene time, one video frame per scene frame.
#pragma once

#include "core/StringC.h"

class CAvi;
class CImage32;
class CImage32FromData;
class ChunkFileReader;

class S3DTextureSlot {
public:
    S3DTextureSlot() = default;
    ~S3DTextureSlot();
    S3DTextureSlot(const S3DTextureSlot&) = delete;
    S3DTextureSlot& operator=(const S3DTextureSlot&) = delete;

    // The file name from child 1 of the layer's image chunk.
    void loadName(ChunkFileReader& chunk);
    // "NULL" opens nothing; a name holding ".avi" (lower case) is a video
    // shown from its frame 0, anything else a picture.
    void open();
    // Scene time in frames; a still picture does not change.
    void setTime(float time);

    const StringC& getName() const { return m_name; }
    void setName(const StringC& name) { m_name = name; }
    // The image to draw; null when nothing is open.
    CImage32* getCurrent() const { return m_pCurrent; }

private:
    void close();

    StringC m_name = "NULL";
    CImage32FromData* m_pStill = nullptr;
    CAvi* m_pAvi = nullptr;
    CImage32* m_pCurrent = nullptr;
};
