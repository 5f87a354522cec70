// The depth buffer: sized on demand and always handed out clear.
#include "scene3d/ZBuffer.h"

#include <algorithm>
#include <new>

ZBuffer::ZBuffer()
{
    // The sizes start at -1, so this first call always passes the equality check and allocates.
    setSize(512, 256);
}

ZBuffer::~ZBuffer() = default;

void ZBuffer::setSize(int width, int height)
{
    if (width == m_width && height == m_height)
        return;
    m_pData.reset();
    m_width = 0;
    m_height = 0;
    if (width <= 0 || height <= 0 || int64_t(width) * height > MAX_ENTRIES)
        return;
    // With nothrow, a failed allocation yields null and leaves the buffer 0 x 0 instead of
    // throwing.
    m_pData.reset(new (std::nothrow) uint32_t[size_t(width) * size_t(height)]);
    if (!m_pData)
        return;
    m_width = width;
    m_height = height;
    clear();
}

void ZBuffer::clear()
{
    if (m_pData)
        std::fill_n(m_pData.get(), size_t(m_width) * size_t(m_height), 0u);
}
