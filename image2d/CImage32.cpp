// The image classes: construction, owned buffers with guard rows, reporting.
#include "image2d/CImage32.h"

#include "core/Messages.h"
#include "image2d/PixelBudget.h"

#include <cstring>
#include <new>

bool CImage32::allocate(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    size_t w = static_cast<size_t>(width);
    size_t h = static_cast<size_t>(height);
    // A picture beyond any show's needs is refused rather than allocated.
    if (w > MAX_PIXELS || h > MAX_PIXELS || w * h > MAX_PIXELS)
        return false;
    uint32_t* buffer = new (std::nothrow) uint32_t[w * (h + 4)]();
    if (!buffer)
        return false;
    m_width = width;
    m_height = height;
    m_pBuffer = buffer;
    m_pPixels = buffer + 2 * w;
    return true;
}

void CImage32::releaseBuffer()
{
    // What the pixels cost the show's picture budget goes back with them.
    if (m_pBuffer)
        PixelBudget::letGo(m_pPixels);
    delete[] m_pBuffer;
    m_pBuffer = nullptr;
    m_pPixels = nullptr;
    m_width = 0;
    m_height = 0;
}

void CImage32::moveBufferFrom(CImage32& source)
{
    if (&source == this)
        return;
    releaseBuffer();
    if (!source.m_pBuffer)
        return;
    m_width = source.m_width;
    m_height = source.m_height;
    m_pPixels = source.m_pPixels;
    m_pBuffer = source.m_pBuffer;
    source.m_pBuffer = nullptr;
    source.m_pPixels = nullptr;
    source.m_width = 0;
    source.m_height = 0;
}

// --- CImage32Buffered ---

CImage32Buffered::CImage32Buffered(int width, int height)
{
    create(width, height);
}

CImage32Buffered::~CImage32Buffered()
{
    releaseBuffer();
}

void CImage32Buffered::error(const char* text) const { showError("CImage32Buffered", text); }
void CImage32Buffered::warning(const char* text) const { showWarning("CImage32Buffered", text); }

void CImage32Buffered::create(int width, int height)
{
    // A new size means a new picture: the earlier one is released rather than
    // leaked, and a refused size leaves the image without pixels.
    releaseBuffer();
    if (width <= 0 || height <= 0) {
        error("dimensions must be greater than zero");
        return;
    }
    // A size no picture may have, or memory that ran out: the size itself was fine.
    if (!allocate(width, height))
        error("create: can t allocate mem");
}

void CImage32Buffered::takeFrom(CImage32& source)
{
    moveBufferFrom(source);
}

// --- CImage32External ---

CImage32External::~CImage32External()
{
    m_pPixels = nullptr;
}

void CImage32External::error(const char* text) const { showError("CImage32External", text); }
void CImage32External::warning(const char* text) const { showWarning("CImage32External", text); }

void CImage32External::setPixelData(int width, int height, uint32_t* pixels)
{
    if (!pixels) {
        error("pixelData NULL");
        return;
    }
    if (width <= 0 || height <= 0) {
        error("dimensions must be greater than zero");
        return;
    }
    m_width = width;
    m_height = height;
    m_pPixels = pixels;
}

// --- CImage32FromData ---

CImage32FromData::CImage32FromData(const char* fileName)
{
    load(fileName);
}

CImage32FromData::~CImage32FromData()
{
    delete[] m_name;
    m_name = nullptr;
    releaseBuffer();
}

void CImage32FromData::error(const char* text) const { showError("CImage32FromData", text); }
void CImage32FromData::warning(const char* text) const { showWarning("CImage32FromData", text); }

void CImage32FromData::setName(const char* name)
{
    if (!name) {
        error("setName: NULL");
        return;
    }
    // Called once per image, by load; a second name replaces the first.
    delete[] m_name;
    size_t n = std::strlen(name);
    m_name = new char[n + 1];
    std::memcpy(m_name, name, n + 1);
}
