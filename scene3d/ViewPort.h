// The render target of a 3D layer: the image drawn into and its z-buffer.
#pragma once

#include "scene3d/ZBuffer.h"

#include <memory>

class CImage32;

class ViewPort {
public:
    ViewPort();
    ~ViewPort();
    ViewPort(const ViewPort&) = delete;
    ViewPort& operator=(const ViewPort&) = delete;

    // A size that is not positive warns and changes nothing; a new size
    // replaces the z-buffer (when the view port keeps one) by a cleared one.
    void setScreen(int width, int height);
    // Sizes to the image, then draws into it even when the size was refused.
    void setScreen(CImage32* image);
    // 0 drops the z-buffer at once; 1 makes one only at the next size change.
    void setZBufferEnabled(int flag);
    void clearZBuffer();

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    CImage32* getScreen() const { return m_pScreen; }
    // Null when the layer draws without depth test.
    ZBuffer* getZBuffer() const { return m_pZBuffer.get(); }
    int isZBufferEnabled() const { return m_bZBuffer; }

    static void warning(const char* text);

private:
    int m_width = 0;
    int m_height = 0;
    CImage32* m_pScreen = nullptr;
    std::unique_ptr<ZBuffer> m_pZBuffer;
    int m_bZBuffer = 1;
};
