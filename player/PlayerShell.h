// The program around the script engine: window, display, render image, the
// script being played, the main loop with its pacing, the per-frame drawing
// onto the screen, the keys, dropped files and the end of the show.
#pragma once

#include "image2d/CImage32.h"
#include "player/DirectDrawDisplay.h"
#include "player/FrameTimes.h"
#include "player/PlayerWindow.h"
#include "player/ShellRules.h"

#include <cstdint>

class ScriptEngine;
union SDL_Event;

// What differs between the two programs; fixed when each is built.
struct DisplaySettings {
    int width;
    int height;
    int bitsPerPixel;
    bool fullScreen;
    // true: an own 512x256 render image scaled onto the screen in every frame;
    // false: the render image is rows 64 to 319 of the back buffer itself.
    bool scaled;
    int fpsX;
    int fpsY;
};

constexpr DisplaySettings DISPLAY_640{640, 480, 32, true, true, 10, 30};
constexpr DisplaySettings DISPLAY_512{512, 384, 32, true, false, 10, 70};

constexpr int RENDER_WIDTH = 512;
constexpr int RENDER_HEIGHT = 256;
// Where the unscaled build's render image starts in the back buffer: 64 rows.
constexpr int RENDER_OFFSET_PIXELS = 64 * 512;
// The show closes itself at the first frame whose clock is past this.
constexpr int SHOW_END_MS = 285000;

extern const char* const WINDOW_TITLE;

class PlayerShell {
public:
    explicit PlayerShell(const DisplaySettings& settings);
    ~PlayerShell();
    PlayerShell(const PlayerShell&) = delete;
    PlayerShell& operator=(const PlayerShell&) = delete;

    // The whole program: start, main loop, end. Returns the quit's exit code.
    int run(const char* commandLine);

    // Window, display, render image, then the script named by the command
    // line (or found in the current folder). false when the window or the
    // display could not be made.
    bool start(const char* commandLine);
    // Takes every pending event, draws a frame when active and waits for the
    // next; false once the quit has come.
    bool loopOnce();

    bool loadScript(const char* path);
    void deleteScript();
    void frameStep();
    void frameDraw();
    void drawFps(int time);
    void toggleFps() { m_showFps = !m_showFps; }

    void handleEvent(const SDL_Event& event);
    // One dropped file (the first of its drop).
    void onDropFile(const char* name);

    ScriptEngine* getScriptEngine() const { return m_pScriptEngine; }
    CImage32* getRenderBuffer() const { return m_pRenderBuffer; }
    DirectDrawDisplay& getDisplay() { return m_display; }
    PlayerWindow& getWindow() { return m_window; }
    bool isActive() const { return m_active; }
    bool isShowingFps() const { return m_showFps; }
    float getFps() const { return m_fps; }

private:
    void onWindowDestroyed();

    const DisplaySettings m_settings;
    ScriptEngine* m_pScriptEngine = nullptr;
    CImage32Buffered m_ownRender;
    CImage32External m_externalRender;
    CImage32* m_pRenderBuffer = nullptr;
    CImage32External m_screenImage;
    DirectDrawDisplay m_display;
    PlayerWindow m_window;
    bool m_active = false;
    bool m_showFps = false;
    int m_desktopBitsPerPixel = 0;
    uint32_t m_frameCount = 0;
    uint32_t m_lastCountTick = 0;
    float m_fps = 0.0f;
    DropFilter m_drops;
    FrameTimes m_frameTimes;
};
