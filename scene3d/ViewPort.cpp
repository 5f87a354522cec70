// A 3D layer's render target: its image and its z-buffer.
#include "scene3d/ViewPort.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"

ViewPort::ViewPort() = default;
ViewPort::~ViewPort() = default;

void ViewPort::warning(const char* text)
{
    showWarning("ViewPort Warning !", text);
}

void ViewPort::setScreen(int width, int height)
{
    if (width <= 0) {
        warning("setScreen: width <= 0");
        return;
    }
    if (height <= 0) {
        warning("setScreen: height <= 0");
        return;
    }
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    if (m_bZBuffer) {
        m_pZBuffer = std::make_unique<ZBuffer>();
        m_pZBuffer->setSize(width, height);
        // A buffer that kept its size from construction still holds the
        // constructor's clear; one that was reallocated is cleared by setSize.
        m_pZBuffer->clear();
    }
}

void ViewPort::setScreen(CImage32* image)
{
    if (image)
        setScreen(image->getWidth(), image->getHeight());
    m_pScreen = image;
}

void ViewPort::setZBufferEnabled(int flag)
{
    m_bZBuffer = flag;
    if (!flag)
        m_pZBuffer.reset();
}

void ViewPort::clearZBuffer()
{
    if (m_pZBuffer)
        m_pZBuffer->clear();
}
