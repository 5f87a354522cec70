// The texture of a material map: one 32-bit image whose sides are powers of
// two, addressed by the textured fillers through masks and shifts, and
// optionally a 256x256 copy in the column-strip layout of the tiled spans.
#pragma once

#include "core/StringC.h"

class CImage32;
class CImage32Buffered;
class S3DTextureAvi;

class S3DTexture32 {
public:
    S3DTexture32() = default;
    ~S3DTexture32();
    S3DTexture32(const S3DTexture32&) = delete;
    S3DTexture32& operator=(const S3DTexture32&) = delete;

    // Frees what the texture owns; masks and shifts stay as they were.
    void release();

    // "NULL" loads nothing. A name holding ".avi" (written in lower case) is
    // a video whose first frame becomes the texture; anything else a picture.
    void load(const StringC& name);
    // The cropped form: u, v, w, h are fractions of the picture's size; the
    // region becomes a 256x256 texture with its tiled copy. A video ignores
    // the rectangle and gives its first frame, resampled and tiled.
    void load(const StringC& name, float u, float v, float w, float h);
    void loadImage(const StringC& name);
    void loadImage(const StringC& name, float u, float v, float w, float h);

    // Makes image current (not owned) when both sides are powers of two,
    // with masks and shifts to match; otherwise warns and changes nothing.
    void setImage(CImage32* pImage);

    CImage32* getImage() const { return m_pImage; }
    CImage32* getTiled() const { return m_pTiled; }
    int getMaskU() const { return m_maskU; }
    int getMaskV() const { return m_maskV; }
    int getShiftU() const { return m_shiftU; }
    int getShiftV() const { return m_shiftV; }

    static void warning(const char* text);

    // log2 of a power of two in 1 .. 2^MAX_SHIFT; -1 for any other value
    // (zero and negative values included).
    static int powerOfTwoShift(int value);

private:
    CImage32* m_pImage = nullptr;
    CImage32* m_pTiled = nullptr;
    CImage32Buffered* m_pOwnedImage = nullptr;
    CImage32Buffered* m_pOwnedTiled = nullptr;
    S3DTextureAvi* m_pAvi = nullptr;
    int m_maskU = 255;
    int m_maskV = 255;
    int m_shiftU = 8;
    int m_shiftV = 8;
};
