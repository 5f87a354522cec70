// The depth buffer of a 3D layer: one unsigned 32-bit entry per pixel, 1/z in
// 0.32 fixed point, larger is nearer, 0 is an empty entry.
#pragma once

#include "image2d/ZoomLoops.h"

#include <cstdint>
#include <memory>

class ZBuffer {
public:
    // Sizes itself to the player's frame, cleared.
    ZBuffer();
    ~ZBuffer();
    ZBuffer(const ZBuffer&) = delete;
    ZBuffer& operator=(const ZBuffer&) = delete;

    // Reallocates only when the width or the height differs. The new entries
    // are cleared too: a buffer of stale memory would hide whatever the first
    // frame draws behind it. A size that is not positive, or too large to
    // allocate sanely, leaves the buffer empty (0 x 0, no entries).
    void setSize(int width, int height);
    void clear();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    uint32_t* getData() { return m_pData.get(); }
    const uint32_t* getData() const { return m_pData.get(); }
    // How the zoom loops' depth-tested sprites read it.
    ZBufferView getView() const { return ZBufferView{m_pData.get(), m_pData ? m_width : 0, m_pData ? m_height : 0}; }

    // Far more than any layer; keeps a script's dimension from asking for gigabytes.
    static constexpr int64_t MAX_ENTRIES = int64_t(1) << 24;

private:
    int m_width = -1;
    int m_height = -1;
    std::unique_ptr<uint32_t[]> m_pData;
};
