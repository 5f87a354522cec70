// The two ways of putting the back buffer on the window.
#include "player/ScreenPresenter.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

// Whether the renderer is drawn by the processor after all: SDL's own
// software renderer, or OpenGL on Mesa's software rasterisers, which cost far
// more than a copy into the window's surface.
bool isSoftwareRenderer(SDL_Renderer* renderer)
{
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name)
        return true;
    if ((info.flags & SDL_RENDERER_ACCELERATED) == 0 || std::strcmp(info.name, "software") == 0)
        return true;
    if (std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    constexpr unsigned int GL_RENDERER_NAME = 0x1F01;  // GL_RENDERER
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* name = getString ? getString(GL_RENDERER_NAME) : nullptr;
    if (!name)
        return true;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "swrast", "Software", "SWR"})
        if (std::strstr(text, soft))
            return true;
    return false;
}

bool isPlainRgb(const SDL_Surface* surface)
{
    return surface->format->format == SDL_PIXELFORMAT_RGB888 && surface->format->BytesPerPixel == 4;
}

}  // namespace

PresentRect fitPicture(int screenWidth, int screenHeight, int width, int height)
{
    PresentRect r;
    if (screenWidth <= 0 || screenHeight <= 0 || width <= 0 || height <= 0)
        return r;
    // Compared as products: the narrower of the two ratios decides.
    const int64_t across = int64_t(screenWidth) * height;
    const int64_t down = int64_t(screenHeight) * width;
    if (across <= down) {
        r.width = screenWidth;
        r.height = static_cast<int>((int64_t(screenWidth) * height + width / 2) / width);
        r.scale = static_cast<float>(static_cast<double>(screenWidth) / width);
    } else {
        r.height = screenHeight;
        r.width = static_cast<int>((int64_t(screenHeight) * width + height / 2) / height);
        r.scale = static_cast<float>(static_cast<double>(screenHeight) / height);
    }
    r.x = (screenWidth - r.width) / 2;
    r.y = (screenHeight - r.height) / 2;
    return r;
}

ScreenPresenter::~ScreenPresenter()
{
    close();
}

PresentPath ScreenPresenter::choosePath(SDL_Window* window)
{
    if (const char* forced = std::getenv("PLAYER_PRESENT")) {
        if (std::strcmp(forced, "renderer") == 0)
            return PresentPath::Renderer;
        if (std::strcmp(forced, "surface") == 0)
            return PresentPath::Surface;
    }
    if (!window)
        return PresentPath::Surface;
    // Tried once on the window and put away again: open makes the one kept.
    SDL_Renderer* probe = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!probe)
        return PresentPath::Surface;
    const bool software = isSoftwareRenderer(probe);
    SDL_DestroyRenderer(probe);
    return software ? PresentPath::Surface : PresentPath::Renderer;
}

bool ScreenPresenter::open(SDL_Window* window, int width, int height, PresentPath path)
{
    close();
    if (!window || width <= 0 || height <= 0)
        return false;
    m_path = path;
    m_width = width;
    m_height = height;
    if (path == PresentPath::Renderer) {
        m_pRenderer = SDL_CreateRenderer(window, -1, 0);
        if (!m_pRenderer)
            return false;
        // The top byte of a pixel is a channel of its own; the screen ignores it.
        if (SDL_RenderSetLogicalSize(m_pRenderer, width, height) != 0
            || !(m_pTexture = SDL_CreateTexture(m_pRenderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                width, height))) {
            close();
            return false;
        }
        // Full screen scales by odd factors (640 to 1024 is 1.6): smooth rather
        // than unevenly doubled pixels.
        SDL_SetTextureScaleMode(m_pTexture, SDL_ScaleModeLinear);
    } else {
        // Without this SDL would back the window's surface with an OpenGL
        // texture, the very software rasteriser this path avoids. A user's
        // own setting of the variable still wins.
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_NORMAL);
    }
    m_pWindow = window;
    return true;
}

void ScreenPresenter::close()
{
    if (m_pTexture)
        SDL_DestroyTexture(m_pTexture);
    if (m_pRenderer)
        SDL_DestroyRenderer(m_pRenderer);
    m_pTexture = nullptr;
    m_pRenderer = nullptr;
    m_pWindow = nullptr;
    m_pSurface = nullptr;
    m_surfaceWidth = 0;
    m_surfaceHeight = 0;
    m_scaled.clear();
    m_scaled.shrink_to_fit();
}

void ScreenPresenter::present(const CImage32& frame)
{
    if (!m_pWindow || !frame.hasPixels() || frame.getWidth() != m_width || frame.getHeight() != m_height)
        return;
    if (m_path == PresentPath::Renderer)
        presentRenderer(frame.getPixels());
    else
        presentSurface(frame);
}

void ScreenPresenter::presentRenderer(const uint32_t* pixels)
{
    SDL_UpdateTexture(m_pTexture, nullptr, pixels, m_width * 4);
    // Only a screen of another shape has bars around the picture to clear.
    int outWidth = 0;
    int outHeight = 0;
    if (SDL_GetRendererOutputSize(m_pRenderer, &outWidth, &outHeight) != 0
        || int64_t(outWidth) * m_height != int64_t(outHeight) * m_width) {
        SDL_SetRenderDrawColor(m_pRenderer, 0, 0, 0, 255);
        SDL_RenderClear(m_pRenderer);
    }
    SDL_RenderCopy(m_pRenderer, m_pTexture, nullptr, nullptr);
    SDL_RenderPresent(m_pRenderer);
}

void ScreenPresenter::presentSurface(const CImage32& frame)
{
    const uint32_t* pixels = frame.getPixels();
    SDL_Surface* surface = SDL_GetWindowSurface(m_pWindow);
    if (!surface || surface->w <= 0 || surface->h <= 0)
        return;
    const bool fresh = surface != m_pSurface || surface->w != m_surfaceWidth || surface->h != m_surfaceHeight;
    m_pSurface = surface;
    m_surfaceWidth = surface->w;
    m_surfaceHeight = surface->h;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return;

    const int pitch = m_width * 4;
    if (surface->w == m_width && surface->h == m_height) {
        // The frame is already of the screen's size: one copy, or one
        // conversion where the window's pixels are laid out otherwise.
        if (isPlainRgb(surface)) {
            auto* out = static_cast<unsigned char*>(surface->pixels);
            const auto* in = reinterpret_cast<const unsigned char*>(pixels);
            if (surface->pitch == pitch)
                std::memcpy(out, in, size_t(pitch) * m_height);
            else
                for (int y = 0; y < m_height; ++y)
                    std::memcpy(out + size_t(y) * surface->pitch, in + size_t(y) * pitch, size_t(pitch));
        } else {
            SDL_ConvertPixels(m_width, m_height, SDL_PIXELFORMAT_RGB888, pixels, pitch, surface->format->format,
                              surface->pixels, surface->pitch);
        }
    } else {
        // Another size (full screen on a larger desktop, a window resized):
        // our own bilinear zoom, which SDL's surfaces lack, into the middle;
        // the bars stay as they were cleared when the surface was new.
        const bool direct = isPlainRgb(surface) && surface->pitch == surface->w * 4;
        uint32_t* target = nullptr;
        if (direct) {
            target = static_cast<uint32_t*>(surface->pixels);
            if (fresh)
                std::memset(target, 0, size_t(surface->pitch) * surface->h);
        } else {
            const size_t count = size_t(surface->w) * size_t(surface->h);
            if (m_scaled.size() != count)
                m_scaled.assign(count, 0u);
            target = m_scaled.data();
        }
        const PresentRect fit = fitPicture(surface->w, surface->h, m_width, m_height);
        m_target.setPixelData(surface->w, surface->h, target);
        frame.blitZoom(&m_target, static_cast<float>(surface->w) * 0.5f, static_cast<float>(surface->h) * 0.5f,
                          fit.scale, fit.scale, 0, nullptr, 1.0f, 1);
        if (!direct)
            SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_RGB888, target, surface->w * 4,
                              surface->format->format, surface->pixels, surface->pitch);
    }
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurface(m_pWindow);
}
