// The player shell: start, main loop, frame, events.
#include "player/PlayerShell.h"

#include "core/Clock.h"
#include "core/FileTools.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "core/StringC.h"
#include "player/FramePacer.h"
#include "player/LoadingSignals.h"
#include "script/ScriptEngine.h"

#include <SDL.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

const char* const WINDOW_TITLE = "Loading : 'Amber Current' - Party Version";

namespace {

// False for an empty path and for any path stat cannot read, so a missing path counts as no
// folder.
bool isFolder(const std::string& path)
{
    struct stat info {};
    return !path.empty() && stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

}  // namespace

PlayerShell::PlayerShell(const DisplaySettings& settings)
    : m_settings(settings)
{
}

PlayerShell::~PlayerShell()
{
    deleteScript();
    // The handler is cleared first, so destroying the window below cannot call onWindowDestroyed
    // on a shell being torn down.
    m_window.setDestroyHandler(nullptr);
    m_display.release();
    m_window.destroy();
}

int PlayerShell::run(const char* commandLine)
{
    // A failed start that has already posted a quit, as onWindowDestroyed does, still enters the
    // loop, which stops at once and returns the quit's exit code; any other failure returns 1.
    if (!start(commandLine) && !isQuitPosted()) {
        deleteScript();
        return 1;
    }
    while (loopOnce()) {
    }
    deleteScript();
    m_display.release();
    return quitExitCode();
}

bool PlayerShell::start(const char* commandLine)
{
    m_desktopBitsPerPixel = getDesktopBitDepth();
    if (!m_window.create(WINDOW_TITLE, m_settings.width, m_settings.height, m_settings.fullScreen)) {
        // A window refused for want of a display has said so already.
        if (!isQuitPosted())
            std::fprintf(stderr, "no window: %s\n", SDL_GetError());
        return false;
    }
    // The handler is set before the display is created, so a display failure that destroys the
    // window also releases the display and posts a quit with code 0.
    m_window.setDestroyHandler([this] { onWindowDestroyed(); });
    if (!m_display.create(&m_window, m_settings.width, m_settings.height, m_settings.bitsPerPixel,
                          m_desktopBitsPerPixel, m_settings.fullScreen))
        return false;
    SDL_ShowCursor(SDL_DISABLE);

    // Scaled, the script draws into a RENDER_WIDTH x RENDER_HEIGHT picture of its own that
    // frameDraw zooms onto the back buffer; unscaled, it draws straight into the back buffer
    // through m_externalRender.
    if (m_settings.scaled) {
        m_ownRender.create(RENDER_WIDTH, RENDER_HEIGHT);
        m_pRenderBuffer = &m_ownRender;
    } else {
        // Pointed at the back buffer in every frame.
        m_pRenderBuffer = &m_externalRender;
    }

    // With no script path found the shell still starts, and frameDraw shows black frames.
    StringC path = findScriptPath(commandLine);
    if (!path.isNull())
        loadScript(path.getName());
    return true;
}

void PlayerShell::onWindowDestroyed()
{
    m_display.release();
    postQuit(0);
}

bool PlayerShell::loopOnce()
{
    // Each call does one thing: leave, close, handle one event, wait while inactive, or draw one
    // frame, so a frame is drawn only when no event is pending.
    if (isQuitPosted())
        return false;
    if (m_window.takeClose()) {
        m_window.destroy();
        // The loop ends once destroying the window has posted the quit through onWindowDestroyed.
        return !isQuitPosted();
    }
    SDL_Event event;
    if (SDL_PollEvent(&event)) {
        handleEvent(event);
        return true;
    }
    if (!m_active) {
        // Minimised: nothing to draw; wait for an event rather than spin.
        SDL_WaitEventTimeout(nullptr, 10);
        return true;
    }
    // The start is taken before drawing, so drawing time counts as part of the frame the pacer
    // limits.
    int64_t frameStart = FramePacer::nowNanos();
    frameStep();
    FramePacer::waitForNextFrame(frameStart);
    return true;
}

bool PlayerShell::loadScript(const char* path)
{
    if (!path || !*path)
        return false;
    // The old script is deleted first, so a load that fails below leaves no script and black
    // frames.
    deleteScript();
    // The guard lives until this method returns, so it covers the whole load.
    LoadingSignals signalsEndTheLoad;

    // A folder in place of the script, or a script in a folder that is not
    // there, plays nothing: the script of that name in the current folder is
    // another show.
    if (isFolder(Paths::resolve(path))) {
        showWarning("Varnoth:", std::string("Can't load File: ") + path + " is a folder, not a script");
        return false;
    }
    StringC remembered;
    bool haveRemembered = FileTools::getCurrentDirectory(remembered);
    StringC dir;
    StringC name;
    StringC(path).splitPath(dir, name);
    bool changed = false;
    if (!dir.isNull() && dir.getName()[0] != '\0') {
        if (!isFolder(Paths::resolve(dir.getName()))) {
            showWarning("Varnoth:", std::string("Can't load File: ") + path + ": the folder " + dir.getName()
                                        + " does not exist");
            return false;
        }
        // The script is loaded from inside its own folder, so its relative file names resolve
        // there; the earlier folder is put back before start.
        changed = FileTools::setCurrentDirectory(dir);
        if (!changed)
            return false;
    }

    m_pScriptEngine = new ScriptEngine();
    m_pScriptEngine->setWindow(m_window.getSdlWindow());
    m_pScriptEngine->load(name.isNull() ? "" : name.getName());

    // When the current folder could not be read beforehand, the process stays in the script's
    // folder.
    if (changed && haveRemembered)
        FileTools::setCurrentDirectory(remembered);
    m_pScriptEngine->start();
    return true;
}

void PlayerShell::deleteScript()
{
    delete m_pScriptEngine;
    m_pScriptEngine = nullptr;
}

void PlayerShell::frameStep()
{
    m_frameTimes.beginFrame();
    uint32_t* pixels = m_display.lock();
    // Without a back buffer the frame is skipped after a restore attempt; endFrame is not reached,
    // so the frame is not counted in the timings.
    if (!pixels) {
        m_display.restore();
        return;
    }
    if (m_settings.scaled) {
        m_screenImage.setPixelData(m_display.getWidth(), m_display.getHeight(), pixels);
    } else {
        // The render picture starts RENDER_OFFSET_PIXELS into the back buffer, so the script draws
        // in place and the scale pass has nothing to do.
        m_externalRender.setPixelData(RENDER_WIDTH, RENDER_HEIGHT, pixels + RENDER_OFFSET_PIXELS);
    }

    ++m_frameCount;
    uint32_t tick = Clock::tickCountMs();
    // Once more than 1000 ms have passed since the last count, the frames counted since then
    // become the fps shown: 26 frames in that span show 26.
    if (tick - m_lastCountTick > 1000) {
        m_fps = static_cast<float>(m_frameCount);
        m_lastCountTick = tick;
        m_frameCount = 0;
    }

    frameDraw();

    m_display.unlock();
    m_display.present();
    m_frameTimes.endFrame();
}

void PlayerShell::frameDraw()
{
    CImage32* render = m_pRenderBuffer;
    if (!render || !render->hasPixels())
        return;
    if (m_pScriptEngine)
        m_pScriptEngine->render(render);
    else
        render->fill(0);

    // The text goes onto the back buffer at display coordinates fpsX, fpsY, with the script's time
    // after the fps.
    if (m_showFps && m_pScriptEngine)
        drawFps(m_pScriptEngine->getTime());

    // Black borders, so that the bilinear scaling fades out at the edges.
    render->clearFirstLine();
    render->clearLastLine();
    render->clearFirstColumn();
    m_frameTimes.endPhase(FrameTimes::Render);

    // The render picture is zoomed by 1.24 across and 1.30 down about the centre of the configured
    // display size.
    if (m_settings.scaled && m_screenImage.hasPixels()) {
        render->blitZoom(&m_screenImage, static_cast<float>(m_settings.width) * 0.5f,
                         static_cast<float>(m_settings.height) * 0.5f, 1.24f, 1.30f, 0, nullptr, 1.0f, 1);
    }
    m_frameTimes.endPhase(FrameTimes::Scale);

    // Past SHOW_END_MS of script time a close is posted, which the next loopOnce turns into
    // destroying the window.
    if (m_pScriptEngine && m_pScriptEngine->getTime() > SHOW_END_MS)
        m_window.postClose();
}

void PlayerShell::drawFps(int time)
{
    char text[64];
    std::snprintf(text, sizeof text, "fps: %d %d", static_cast<int>(m_fps), time);
    m_display.drawText(text, m_settings.fpsX, m_settings.fpsY);
}

void PlayerShell::handleEvent(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        m_window.postClose();
        break;
    case SDL_WINDOWEVENT:
        // Window events that belong to another window are ignored.
        if (event.window.windowID != m_window.getId())
            break;
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            m_window.postClose();
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_HIDDEN:
            m_active = false;
            break;
        default:
            // Shown, restored, focus gained or lost...: drawn unless minimised.
            m_active = m_window.exists()
                && (SDL_GetWindowFlags(m_window.getSdlWindow()) & SDL_WINDOW_MINIMIZED) == 0;
            break;
        }
        break;
    case SDL_KEYDOWN:
        switch (keyAction(event.key.keysym.sym)) {
        case KeyAction::Close: m_window.postClose(); break;
        case KeyAction::ToggleFps: toggleFps(); break;
        case KeyAction::ToggleFullScreen: m_display.toggleFullScreen(); break;
        case KeyAction::None: break;
        }
        break;
    case SDL_DROPBEGIN:
        m_drops.begin();
        break;
    case SDL_DROPFILE:
        // The receiver owns the dropped name and frees it with SDL_free, whether or not
        // m_drops.take lets it load.
        if (event.drop.file) {
            if (m_drops.take())
                onDropFile(event.drop.file);
            SDL_free(event.drop.file);
        }
        break;
    case SDL_DROPTEXT:
        SDL_free(event.drop.file);
        break;
    case SDL_DROPCOMPLETE:
        m_drops.complete();
        break;
    default:
        break;
    }
}

void PlayerShell::onDropFile(const char* name)
{
    if (!name || !*name)
        return;
    // Only names that isScriptFileName accepts are loaded; anything else gets an information
    // message and the current show goes on.
    if (isScriptFileName(name))
        loadScript(name);
    else
        showInformation("Varnoth:", std::string("Can't load File: ") + name);
}
