// The display on SDL: our own back buffer and the presenter that shows it.
#include "player/DirectDrawDisplay.h"

#include "core/Messages.h"
#include "player/BitmapFont.h"
#include "player/PlayerVideo.h"
#include "player/PlayerWindow.h"
#include "player/ShellRules.h"

#include <SDL.h>

namespace {

// Larger than any display the player asks for; keeps the back buffer's size sane.
constexpr int MAX_DISPLAY_SIDE = 16384;

}  // namespace

// Calls release, which does nothing unless create got past opening the video, so a display that
// never started or was already released is left alone.
DirectDrawDisplay::~DirectDrawDisplay()
{
    release();
}

// Every setting is stored before any check, so a later toggleFullScreen or restore works from
// these values even when this call fails. The video is opened only on the first call, and
// m_created then keeps later calls from opening it again. Each failure goes through
// directDrawError, which has shown the message and destroyed the window before false comes back.
bool DirectDrawDisplay::create(PlayerWindow* window, int width, int height, int bitsPerPixel,
                               int desktopBitsPerPixel, bool fullScreen)
{
    m_pWindow = window;
    m_width = width;
    m_height = height;
    m_bitsPerPixel = bitsPerPixel;
    m_desktopBitsPerPixel = desktopBitsPerPixel;
    m_fullScreen = fullScreen;
    if (!m_created) {
        if (!PlayerVideo::open()) {
            directDrawError("DirectDrawCreateEx FAILED");
            return false;
        }
        m_created = true;
    }
    if (!checkScreen())
        return false;
    return m_fullScreen ? initFullScreen() : initWindowed();
}

// When the video does not show, the surfaces are dropped first, so no back buffer is left to draw
// into, and then the no-display error destroys the window.
bool DirectDrawDisplay::checkScreen()
{
    if (PlayerVideo::shows())
        return true;
    // On a driver that shows nothing and that nobody asked for, the show
    // would play where nobody sees it.
    releaseSurfaces();
    directDrawError(NO_DISPLAY_MESSAGE);
    return false;
}

bool DirectDrawDisplay::initFullScreen()
{
    SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
    // FULLSCREEN_DESKTOP keeps the desktop's resolution, so no display mode is switched; the size
    // and depth checks below fail where a mode switch would.
    if (!window || SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        directDrawError("SetCooperativeLevel FAILED");
        return false;
    }
    // The screen keeps the desktop's mode; the display's own size is the
    // renderer's logical size. Only 32-bit pixels are drawn.
    if (m_bitsPerPixel != 32 || m_width <= 0 || m_height <= 0 || m_width > MAX_DISPLAY_SIDE
        || m_height > MAX_DISPLAY_SIDE) {
        directDrawError("SetDisplayMode FAILED");
        return false;
    }
    // The presenter has to be open before the back buffer is made, because createBufferSurface
    // refuses without it.
    if (!createPrimarySurface()) {
        directDrawError("Create PrimarySurface FAILED");
        return false;
    }
    if (!createBufferSurface()) {
        directDrawError("Create BufferSurface");
        return false;
    }
    // Here the colour mode is always 32, the only depth the check above lets through.
    m_colorMode = m_bitsPerPixel;
    return true;
}

bool DirectDrawDisplay::initWindowed()
{
    SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
    if (!window || SDL_SetWindowFullscreen(window, 0) != 0) {
        directDrawError("SetCooperativeLevel FAILED");
        return false;
    }
    if (!createPrimarySurface()) {
        directDrawError("Create PrimarySurface FAILED");
        return false;
    }
    if (!createBufferSurface()) {
        directDrawError("Create BufferSurface");
        return false;
    }
    // The renderer keeps the picture inside the window; nothing to clip.
    m_colorMode = m_desktopBitsPerPixel;
    // A 16-bit desktop is narrowed to 15 or 16 from the window's pixel format; any other desktop
    // depth is kept as reported.
    if (m_colorMode == 16)
        return readColorMode();
    return true;
}

bool DirectDrawDisplay::createPrimarySurface()
{
    SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
    // A window has one primary surface, whichever way it is presented.
    if (!window || !m_pWindow->claimScreen(this))
        return false;
    // The present path is chosen on the first call that gets this far and is kept across toggles
    // and restores, so full screen and windowed present the same way.
    if (!m_pathChosen) {
        m_path = ScreenPresenter::choosePath(window);
        m_pathChosen = true;
    }
    // When the presenter cannot open, the screen claimed above is given back, so a later attempt
    // can claim it again.
    if (!m_presenter.open(window, m_width, m_height, m_path)) {
        m_pWindow->releaseScreen(this);
        return false;
    }
    return true;
}

bool DirectDrawDisplay::createBufferSurface()
{
    // Fails without an open presenter or with a side outside 1..MAX_DISPLAY_SIDE; a buffer whose
    // pixels could not be allocated is dropped, so hasBackBuffer stays false.
    if (!m_presenter.isOpen() || m_width <= 0 || m_height <= 0 || m_width > MAX_DISPLAY_SIDE
        || m_height > MAX_DISPLAY_SIDE)
        return false;
    m_backBuffer = std::make_unique<CImage32Buffered>(m_width, m_height);
    if (!m_backBuffer->hasPixels()) {
        m_backBuffer.reset();
        return false;
    }
    // A new buffer starts unlocked, so an unlock left over from the old one counts as an error.
    m_locked = false;
    return true;
}

bool DirectDrawDisplay::readColorMode()
{
    SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
    Uint32 format = window ? SDL_GetWindowPixelFormat(window) : static_cast<Uint32>(SDL_PIXELFORMAT_UNKNOWN);
    int bpp = 0;
    Uint32 red = 0, green = 0, blue = 0, alpha = 0;
    // Fails on an unknown format or one SDL cannot split into masks; only the green mask is used
    // afterwards.
    if (format == SDL_PIXELFORMAT_UNKNOWN || !SDL_PixelFormatEnumToMasks(format, &bpp, &red, &green, &blue, &alpha)) {
        directDrawError("Bad pixel format");
        return false;
    }
    int mode = colorModeFromGreenMask(green);
    if (mode == 0) {
        directDrawError("Color mode not supported");
        return false;
    }
    m_colorMode = mode;
    return true;
}

int DirectDrawDisplay::colorModeFromGreenMask(uint32_t greenMask)
{
    // Shifting out the five blue bits leaves the green field: the 565 mask 0x07E0 gives 63, so 16;
    // the 555 mask 0x03E0 gives 31, so 15; a 32-bit mask such as 0xFF00 gives 2040, so 0.
    switch (greenMask >> 5) {
    case 31: return 15;
    case 63: return 16;
    default: return 0;
    }
}

void DirectDrawDisplay::releaseSurfaces()
{
    // The screen is given back only when the presenter was open, pairing with the claim in
    // createPrimarySurface; the back buffer and lock state are cleared either way.
    if (m_presenter.isOpen()) {
        m_presenter.close();
        if (m_pWindow)
            m_pWindow->releaseScreen(this);
    }
    m_backBuffer.reset();
    m_locked = false;
}

void DirectDrawDisplay::release()
{
    // Returns at once after an earlier release, so the destructor may follow an explicit release.
    if (!m_created)
        return;
    releaseSurfaces();
    SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
    if (window)
        SDL_SetWindowFullscreen(window, 0);
    // The video itself stays up to the program's end.
    m_created = false;
}

uint32_t* DirectDrawDisplay::lock()
{
    if (!m_backBuffer)
        return nullptr;
    // Only the flag that unlock checks is set; the caller writes straight into the back buffer's
    // pixels.
    m_locked = true;
    return m_backBuffer->getPixels();
}

void DirectDrawDisplay::unlock()
{
    // An unlock without a matching lock, or after the back buffer was lost, is reported and so
    // destroys the window.
    if (!m_locked || !m_backBuffer) {
        directDrawError("unlock");
        return;
    }
    m_locked = false;
}

void DirectDrawDisplay::present()
{
    if (!m_backBuffer)
        return;
    m_presenter.present(*m_backBuffer);
}

void DirectDrawDisplay::drawText(const char* text, int x, int y)
{
    if (!m_backBuffer)
        return;
    // The pitch passed is m_width, the back buffer's row length in pixels.
    BitmapFont::drawText(m_backBuffer->getPixels(), m_width, m_height, m_width, text, x, y, 0xFFFFFFu, 0u);
}

void DirectDrawDisplay::toggleFullScreen()
{
    // When the video no longer shows, checkScreen has already reported and destroyed the window,
    // so nothing is toggled.
    if (m_created && !checkScreen())
        return;
    // Full screen is left and the surfaces freed before the flag flips, so the init below builds
    // fresh ones for the new mode.
    if (m_created) {
        SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
        if (window)
            SDL_SetWindowFullscreen(window, 0);
        releaseSurfaces();
    }
    if (m_fullScreen) {
        m_fullScreen = false;
        SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
        if (window) {
            // Windowed shows the picture 1:1, so the window is sized to the display's width and
            // height at a fixed position.
            SDL_SetWindowSize(window, m_width, m_height);
            SDL_SetWindowPosition(window, 100, 100);
            SDL_ShowWindow(window);
        }
        initWindowed();
    } else {
        m_fullScreen = true;
        SDL_Window* window = m_pWindow ? m_pWindow->getSdlWindow() : nullptr;
        SDL_DisplayMode mode;
        // The window covers the first display's desktop; when that mode cannot be read the window
        // keeps its size and initFullScreen still runs.
        if (window && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            SDL_SetWindowPosition(window, 0, 0);
            SDL_SetWindowSize(window, mode.w, mode.h);
        }
        initFullScreen();
    }
}

void DirectDrawDisplay::restore()
{
    // Nothing is restored before create or after the window is gone.
    if (!m_created || !m_pWindow || !m_pWindow->exists())
        return;
    if ((!m_presenter.isOpen() || !m_backBuffer) && !checkScreen())
        return;
    // The presenter comes first because createBufferSurface needs it open; a back buffer that
    // still exists is kept.
    if (!m_presenter.isOpen() && !createPrimarySurface())
        return;
    if (!m_backBuffer)
        createBufferSurface();
}

void DirectDrawDisplay::directDrawError(const char* text)
{
    // The window is destroyed after the message, so every caller only has to return false.
    showError("directDrawError", text);
    if (m_pWindow)
        m_pWindow->destroy();
}
