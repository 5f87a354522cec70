// The display: a back buffer of our own in memory (32-bit pixels, pitch
// width x 4 bytes) that the shell locks, draws into and unlocks, and that
// present puts on the window (ScreenPresenter: an accelerated renderer, or
// the window's surface where there is none). Full screen keeps the desktop's
// mode and scales the picture keeping its aspect ratio; windowed shows it 1:1
// in the window.
#pragma once

#include "player/ScreenPresenter.h"

#include "image2d/CImage32.h"

#include <cstdint>
#include <memory>

class PlayerWindow;

class DirectDrawDisplay {
public:
    DirectDrawDisplay() = default;
    ~DirectDrawDisplay();
    DirectDrawDisplay(const DirectDrawDisplay&) = delete;
    DirectDrawDisplay& operator=(const DirectDrawDisplay&) = delete;

    // Sets the display up for the window; on a failure the error has been
    // shown, the window destroyed, and false is returned.
    bool create(PlayerWindow* window, int width, int height, int bitsPerPixel, int desktopBitsPerPixel,
                bool fullScreen);
    // Frees the surfaces and gives the screen back to the desktop.
    void release();

    // The back buffer's pixels, width x height with a pitch of width; null
    // when there is no back buffer (the caller then restores and skips).
    uint32_t* lock();
    void unlock();
    void present();
    // White text on black at (x, y) of the back buffer.
    void drawText(const char* text, int x, int y);
    void toggleFullScreen();
    // Re-creates surfaces that were lost; silent.
    void restore();
    void directDrawError(const char* text);

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    bool isFullScreen() const { return m_fullScreen; }
    int getColorMode() const { return m_colorMode; }
    bool hasBackBuffer() const { return m_backBuffer != nullptr; }
    // How frames reach the window; chosen at the first set-up and kept.
    PresentPath getPresentPath() const { return m_presenter.getPath(); }

    // 15 or 16 from a 16-bit format's green mask; 0 for any other mask.
    static int colorModeFromGreenMask(uint32_t greenMask);

private:
    bool initFullScreen();
    bool initWindowed();
    bool createPrimarySurface();
    bool createBufferSurface();
    void releaseSurfaces();
    // true when the video shows on a screen, else the no-display error.
    bool checkScreen();
    bool readColorMode();

    bool m_created = false;  // from create to release
    bool m_pathChosen = false;
    PresentPath m_path = PresentPath::Surface;
    ScreenPresenter m_presenter;
    // With zeroed guard rows, which the zoom of the presenter reads past the last row.
    std::unique_ptr<CImage32Buffered> m_backBuffer;
    bool m_locked = false;
    PlayerWindow* m_pWindow = nullptr;
    int m_width = 0;
    int m_height = 0;
    int m_bitsPerPixel = 0;
    int m_desktopBitsPerPixel = 0;
    int m_colorMode = 0;
    bool m_fullScreen = false;
};
