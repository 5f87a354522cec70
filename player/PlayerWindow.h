// The player's one window on SDL: created full screen or at (100, 100),
// borderless, accepting dropped files. Destroying it tells the shell, which
// releases the display and ends the main loop.
#pragma once

#include <cstdint>
#include <functional>

struct SDL_Window;

class PlayerWindow {
public:
    PlayerWindow() = default;
    ~PlayerWindow();
    PlayerWindow(const PlayerWindow&) = delete;
    PlayerWindow& operator=(const PlayerWindow&) = delete;

    // false when SDL's video or the window cannot be had. On a driver that
    // shows nothing and was not asked for, the no-display error has been
    // shown (it ends the program with exit code 1).
    bool create(const char* title, int width, int height, bool fullScreen);

    SDL_Window* getSdlWindow() const { return m_pWindow; }
    bool exists() const { return m_pWindow != nullptr; }
    uint32_t getId() const { return m_id; }

    // Called once, when the window goes.
    void setDestroyHandler(std::function<void()> handler) { m_onDestroy = std::move(handler); }
    void destroy();

    // The one display that presents on the window: false when another holds it.
    bool claimScreen(const void* owner);
    void releaseScreen(const void* owner);

    // A close asked for during a frame; the main loop acts on it next.
    void postClose() { m_closePosted = true; }
    bool takeClose();

private:
    SDL_Window* m_pWindow = nullptr;
    uint32_t m_id = 0;
    bool m_closePosted = false;
    const void* m_pScreenOwner = nullptr;
    std::function<void()> m_onDestroy;
};

// Bits per pixel of the desktop, as the platform counts them (15- and 16-bit
// formats both give 16); 0 when unknown.
int getDesktopBitDepth();
