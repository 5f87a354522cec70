// The SDL window of the player.
#include "player/PlayerWindow.h"

#include "core/Messages.h"
#include "player/PlayerVideo.h"
#include "player/ShellRules.h"

#include <SDL.h>

PlayerWindow::~PlayerWindow()
{
    // The handler belongs to an owner that may already be gone.
    m_onDestroy = nullptr;
    destroy();
}

bool PlayerWindow::create(const char* title, int width, int height, bool fullScreen)
{
    if (m_pWindow)
        return true;
    if (!PlayerVideo::open())
        return false;
    if (!PlayerVideo::shows()) {
        // A window nobody sees: the show would play unseen.
        showError("PlayerWindow", NO_DISPLAY_MESSAGE);
        return false;
    }
    Uint32 flags = SDL_WINDOW_BORDERLESS;
    int x = 100;
    int y = 100;
    if (fullScreen) {
        // At (0, 0) with the screen's size: even where nothing manages the
        // windows (a bare X server), the window then covers the screen.
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        x = 0;
        y = 0;
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) == 0 && mode.w > 0 && mode.h > 0) {
            width = mode.w;
            height = mode.h;
        }
    }
    m_pWindow = SDL_CreateWindow(title, x, y, width, height, flags);
    if (!m_pWindow)
        return false;
    m_id = SDL_GetWindowID(m_pWindow);
    SDL_EventState(SDL_DROPFILE, SDL_ENABLE);
    return true;
}

void PlayerWindow::destroy()
{
    if (!m_pWindow)
        return;
    std::function<void()> handler = std::move(m_onDestroy);
    m_onDestroy = nullptr;
    if (handler)
        handler();
    SDL_DestroyWindow(m_pWindow);
    m_pWindow = nullptr;
    m_pScreenOwner = nullptr;
    m_id = 0;
}

bool PlayerWindow::claimScreen(const void* owner)
{
    if (m_pScreenOwner && m_pScreenOwner != owner)
        return false;
    m_pScreenOwner = owner;
    return true;
}

void PlayerWindow::releaseScreen(const void* owner)
{
    if (m_pScreenOwner == owner)
        m_pScreenOwner = nullptr;
}

bool PlayerWindow::takeClose()
{
    bool posted = m_closePosted;
    m_closePosted = false;
    return posted;
}

int getDesktopBitDepth()
{
    if (!PlayerVideo::open())
        return 0;
    int bits = 0;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        int bytes = SDL_BYTESPERPIXEL(mode.format);
        bits = bytes == 2 ? 16 : bytes * 8;
    }
    return bits;
}
