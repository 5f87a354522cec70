// How the display's back buffer reaches the window. Where the machine has a
// renderer that really is accelerated, one streaming texture and the
// renderer's logical size; elsewhere (no GPU: SDL's OpenGL would be a
// software rasteriser, the dummy driver has only the software renderer) the
// window's own surface, written with one copy or one conversion of pixel
// format, and scaled by our own zoom when the window is of another size. Both
// keep the aspect ratio, with black bars where the screen's differs.
#pragma once

#include "image2d/CImage32.h"

#include <cstdint>
#include <vector>

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;
struct SDL_Window;

enum class PresentPath { Renderer, Surface };

// Where a picture of width x height lands on a screen of screenWidth x
// screenHeight: as large as fits, the aspect ratio kept, centred.
struct PresentRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    float scale = 1.0f;
};
PresentRect fitPicture(int screenWidth, int screenHeight, int width, int height);

class ScreenPresenter {
public:
    ScreenPresenter() = default;
    ~ScreenPresenter();
    ScreenPresenter(const ScreenPresenter&) = delete;
    ScreenPresenter& operator=(const ScreenPresenter&) = delete;

    // The path for this window: PLAYER_PRESENT=renderer or surface decides;
    // otherwise the renderer only where it is accelerated by hardware.
    static PresentPath choosePath(SDL_Window* window);

    // false when the renderer or its texture cannot be had.
    bool open(SDL_Window* window, int width, int height, PresentPath path);
    void close();
    bool isOpen() const { return m_pWindow != nullptr; }
    PresentPath getPath() const { return m_path; }

    // Puts the frame, of the size given to open, on the window.
    void present(const CImage32& frame);

private:
    void presentRenderer(const uint32_t* pixels);
    void presentSurface(const CImage32& frame);

    SDL_Window* m_pWindow = nullptr;
    PresentPath m_path = PresentPath::Surface;
    int m_width = 0;
    int m_height = 0;
    SDL_Renderer* m_pRenderer = nullptr;
    SDL_Texture* m_pTexture = nullptr;
    // The surface last written, to clear the bars of a new one only once.
    SDL_Surface* m_pSurface = nullptr;
    int m_surfaceWidth = 0;
    int m_surfaceHeight = 0;
    // Where the zoom draws when the surface cannot take our pixels directly.
    std::vector<uint32_t> m_scaled;
    CImage32External m_target;
};
