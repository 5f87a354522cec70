// The input backend of the player: SDL's relative mouse and global pointer
// state. The window handles the devices are given are SDL_Window pointers.
// This is the only file of the folder that sees SDL.
#include "animation/InputBackend.h"

#include <SDL.h>

namespace {

// A notch of the wheel moves the third axis by 120, as the mice of the
// machines the shows were made on reported it.
const int32_t WHEEL_STEP = 120;

int32_t wrapAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

class SdlMouse : public InputMouseBackend {
public:
    SdlMouse() { SDL_AddEventWatch(&SdlMouse::watch, this); }

    ~SdlMouse() override
    {
        unacquire();
        SDL_DelEventWatch(&SdlMouse::watch, this);
    }

    void getCapabilities(int& nbButton, int& nbAxis) override
    {
        // Left, right, middle and the two side buttons; x, y and the wheel.
        nbButton = 5;
        nbAxis = 3;
    }

    bool setDataFormat() override { return true; }

    InputResult setCooperativeLevel(void* window, bool exclusive, bool foreground) override
    {
        // SDL hands mouse movements only to the window with the focus, which
        // is what a foreground level asks for; a background level is granted
        // with the same behaviour.
        (void)foreground;
        m_window = static_cast<SDL_Window*>(window);
        m_exclusive = exclusive;
        return InputResult::Ok;
    }

    InputResult acquire() override
    {
        if (m_acquired)
            return InputResult::Ok;
        // Relative mode hides and holds the pointer, as an exclusive mouse
        // does. Where the video driver has no relative mode the movements
        // still arrive, only the pointer stays free.
        if (m_exclusive && SDL_SetRelativeMouseMode(SDL_TRUE) == 0)
            m_relativeMode = true;
        // Movements made before acquisition do not count.
        SDL_GetRelativeMouseState(nullptr, nullptr);
        m_wheel = 0;
        m_acquired = true;
        return InputResult::Ok;
    }

    void unacquire() override
    {
        if (m_relativeMode)
            SDL_SetRelativeMouseMode(SDL_FALSE);
        m_relativeMode = false;
        m_acquired = false;
    }

    InputResult getState(InputMouseState& state) override
    {
        if (!m_acquired)
            return InputResult::NotAcquired;
        int dx = 0;
        int dy = 0;
        const Uint32 mask = SDL_GetRelativeMouseState(&dx, &dy);
        state.x = dx;
        state.y = dy;
        state.z = m_wheel;
        m_wheel = 0;
        // SDL numbers the buttons left, middle, right, x1, x2; the devices
        // expect left, right, middle.
        static const int order[5] = { SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE, SDL_BUTTON_X1,
            SDL_BUTTON_X2 };
        for (int i = 0; i < 8; ++i)
            state.buttons[i] = (i < 5 && (mask & SDL_BUTTON(order[i]))) ? 0x80 : 0;
        return InputResult::Ok;
    }

private:
    // SDL reports the wheel only as events; they are summed until the next poll.
    static int SDLCALL watch(void* userdata, SDL_Event* event)
    {
        SdlMouse* self = static_cast<SdlMouse*>(userdata);
        if (event->type != SDL_MOUSEWHEEL || !self->m_acquired)
            return 0;
        if (self->m_window && event->wheel.windowID != SDL_GetWindowID(self->m_window))
            return 0;
        int32_t notches = event->wheel.y;
        if (event->wheel.direction == SDL_MOUSEWHEEL_FLIPPED)
            notches = -notches;
        // Clamped so that the product below stays in range.
        notches = notches > 1000 ? 1000 : (notches < -1000 ? -1000 : notches);
        self->m_wheel = wrapAdd(self->m_wheel, notches * WHEEL_STEP);
        return 0;
    }

    SDL_Window* m_window = nullptr;
    bool m_exclusive = true;
    bool m_acquired = false;
    bool m_relativeMode = false;
    int32_t m_wheel = 0;
};

class SdlInputBackend : public InputBackend {
public:
    bool open() override { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

    std::unique_ptr<InputMouseBackend> createMouse() override { return std::make_unique<SdlMouse>(); }

    bool getWindowRect(void* window, int32_t& left, int32_t& top) override
    {
        if (!window)
            return false;
        SDL_Window* sdlWindow = static_cast<SDL_Window*>(window);
        int x = 0;
        int y = 0;
        SDL_GetWindowPosition(sdlWindow, &x, &y);
        // The rectangle includes the frame, where the system draws one.
        int borderTop = 0;
        int borderLeft = 0;
        if (SDL_GetWindowBordersSize(sdlWindow, &borderTop, &borderLeft, nullptr, nullptr) != 0) {
            borderTop = 0;
            borderLeft = 0;
        }
        left = x - borderLeft;
        top = y - borderTop;
        return true;
    }

    bool getCursorPos(int32_t& x, int32_t& y) override
    {
        int px = 0;
        int py = 0;
        SDL_GetGlobalMouseState(&px, &py);
        x = px;
        y = py;
        return true;
    }

    bool isButtonDown(int button) override
    {
        const Uint32 mask = SDL_GetGlobalMouseState(nullptr, nullptr);
        if (button == 0)
            return (mask & SDL_BUTTON_LMASK) != 0;
        if (button == 1)
            return (mask & SDL_BUTTON_RMASK) != 0;
        return false;
    }
};

InputBackend* g_installed = nullptr;

}  // namespace

InputBackend& InputBackend::current()
{
    static SdlInputBackend sdl;
    return g_installed ? *g_installed : sdl;
}

InputBackend* InputBackend::install(InputBackend* backend)
{
    InputBackend* previous = g_installed;
    g_installed = backend;
    return previous;
}
