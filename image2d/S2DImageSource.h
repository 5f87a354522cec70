// Where a 2D scene image takes its pixels: a picture, or a video whose frame
// follows the scene time.
#pragma once

class CAvi;
class CImage32;
class CImage32FromData;

class S2DImageSource {
public:
    S2DImageSource() = default;
    ~S2DImageSource();
    S2DImageSource(const S2DImageSource&) = delete;
    S2DImageSource& operator=(const S2DImageSource&) = delete;

    // Drops what the source held; a path containing ".avi" in any letter
    // case opens a video at its frame 0, any other path a picture.
    void open(const char* path);
    // A video shows the frame of t (scene frames) truncated toward zero,
    // looped over its frames; a picture does not change.
    void update(float t);

    // The picture to draw, or null (nothing opened, or a video without frames).
    CImage32* getImage() const { return m_pImage; }
    CAvi* getAvi() const { return m_pAvi; }
    CImage32FromData* getPicture() const { return m_pPicture; }

private:
    void release();

    CImage32* m_pImage = nullptr;
    CImage32FromData* m_pPicture = nullptr;
    CAvi* m_pAvi = nullptr;
};
