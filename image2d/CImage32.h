// The 32-bit image classes: pixels 0xXXRRGGBB, row-major, stride = width.
// Images that own their pixels keep two zeroed guard rows above and below the
// picture, which the bilinear blitters read past the last row.
#pragma once

#include <cstddef>
#include <cstdint>

class CImage32 {
public:
    CImage32() = default;
    virtual ~CImage32() = default;
    CImage32(const CImage32&) = delete;
    CImage32& operator=(const CImage32&) = delete;

    // Reports a fatal problem with the class's caption and asks the program to quit.
    virtual void error(const char* text) const = 0;
    // Reports a problem with the class's caption; the caller abandons the operation.
    virtual void warning(const char* text) const = 0;

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    uint32_t* getPixels() const { return m_pPixels; }
    bool hasPixels() const { return m_pPixels != nullptr; }
    size_t pixelCount() const { return m_pPixels ? static_cast<size_t>(m_width) * static_cast<size_t>(m_height) : 0; }

    // Whole-image pixel operations, in place.
    void toGrey();
    void greyToRed();
    void greyToGreen();
    void greyToBlue();
    void invert();
    void fill(uint32_t colour);
    void doubleIntensity();
    void addColor(uint32_t colour);
    void subColor(uint32_t colour);
    void maskPixel(uint32_t mask);
    void setPixel(int x, int y, uint32_t colour);
    void copyRect(const CImage32* source, int x, int y);
    void clearFirstLine();
    void clearLastLine();
    void clearFirstColumn();
    void init256x256Tiled(const CImage32* source);

    // --- same-size blits (Blit.cpp) ---
    void blit(CImage32* destination) const;
    void blitTransDiv(CImage32* destination) const;
    void blitAlpha(CImage32* destination, float alpha) const;
    void blitAlpha(CImage32* destination, const CImage32* alphaMap) const;
    void blitTransAdd(CImage32* destination) const;
    void blitAlphaTransAdd(CImage32* destination, float alpha) const;
    void blitAlphaTransAdd(CImage32* destination, const CImage32* alphaMap) const;
    void blitTransSub(CImage32* destination) const;
    void blitAlphaTransSub(CImage32* destination, float alpha) const;
    void blitAlphaTransSub(CImage32* destination, const CImage32* alphaMap) const;
    void blitBlend(CImage32* destination, int mode, const CImage32* alphaMap, float alpha) const;
    // --- end of same-size blits ---

    // --- zoom blitter (BlitZoom.cpp) ---
    void blitZoom(CImage32* destination, float x, float y, float sx, float sy, int mode,
                  const CImage32* alphaMap, float alpha, int bilinear) const;
    void blitZoomPivot(CImage32* destination, float px, float py, float x, float y, float sx, float sy,
                       int mode, const CImage32* alphaMap, float alpha, int bilinear) const;
    // Zeroed rows kept above and below the picture inside its allocation: the
    // resampling blitters may read into them, never beyond. Wrapped memory has none.
    int guardRows() const { return m_pBuffer != nullptr ? 2 : 0; }
    // --- end of zoom blitter ---

    // --- rotation blitter (BlitRotation.cpp) ---
    void blitRotation(CImage32* destination, float angle, float x, float y, float sx, float sy, int mode,
                      const CImage32* alphaMap, float alpha, int bilinear) const;
    void blitRotationPivot(CImage32* destination, float angle, float px, float py, float x, float y,
                           float sx, float sy, int mode, const CImage32* alphaMap, float alpha,
                           int bilinear) const;
    // --- end of rotation blitter ---

    // The largest picture any operation allocates, in pixels; a file or a caller
    // asking for more gets the dimension error instead of a huge allocation.
    static constexpr size_t MAX_PIXELS = size_t(1) << 26;

protected:
    // Allocates width * (height + 4) zeroed words and points the pixels two rows
    // in. Only called on an image that holds no buffer; false when refused.
    bool allocate(int width, int height);
    void releaseBuffer();
    // Moves the buffer source owns, with its pixels, into this image, which
    // releases its own first; source is left without pixels. A source that
    // owns no buffer (wrapped memory) gives nothing.
    void moveBufferFrom(CImage32& source);

    int m_width = 0;
    int m_height = 0;
    uint32_t* m_pPixels = nullptr;
    uint32_t* m_pBuffer = nullptr;
};

class CImage32Buffered : public CImage32 {
public:
    CImage32Buffered() = default;
    CImage32Buffered(int width, int height);
    ~CImage32Buffered() override;

    void error(const char* text) const override;
    void warning(const char* text) const override;

    void create(int width, int height);
    // Becomes the picture source held, without copying it: a large picture
    // is never held twice. Source is left without pixels.
    void takeFrom(CImage32& source);
    void copyFrom(const CImage32* source);
    void init256x256(const CImage32* source);
};

class CImage32External : public CImage32 {
public:
    CImage32External() = default;
    ~CImage32External() override;

    void error(const char* text) const override;
    void warning(const char* text) const override;

    void setPixelData(int width, int height, uint32_t* pixels);
};

class CImage32FromData : public CImage32 {
public:
    CImage32FromData() = default;
    // Loads the file; its pixels come out of the picture budget in use, if
    // any (PixelBudget.h): a picture larger than what is left is refused as
    // a file the reader cannot load, before anything is decoded.
    explicit CImage32FromData(const char* fileName);
    ~CImage32FromData() override;

    void error(const char* text) const override;
    void warning(const char* text) const override;

    void setName(const char* name);
    const char* getName() const { return m_name; }

    // --- file loading (ImageLoad.cpp) ---
    // Loads a BMP or TGA picture, chosen by the name's last three letters;
    // 1 on success, 0 on failure (reported; the image is left as read so far).
    int load(const char* fileName);

private:
    int loadBMP(const char* fileName);   // BmpReader.cpp
    int loadTGA(const char* fileName);   // TgaReader.cpp
    // Allocates the picture of a file whose remaining data is dataBytes long;
    // refuses sizes no such file can describe.
    bool allocatePicture(uint32_t width, uint32_t height, uint64_t dataBytes);
    // --- end of file loading ---

private:
    char* m_name = nullptr;
};
