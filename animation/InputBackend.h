// The platform's mouse as the input devices see it: a relative mouse that is
// created, given a data format and a cooperative level, acquired and polled
// for its movements and buttons (the DirectInput model), and the pointer
// position and button state relative to a window (the cursor model).
//
// The player uses the SDL backend; tests install a scripted one.
#pragma once

#include <cstdint>
#include <memory>

// Answers of the relative mouse, in the terms the devices act on.
enum class InputResult {
    Ok,
    InputLost,       // acquisition was lost; acquiring again may bring it back
    NotAcquired,     // the device is not acquired
    NotImplemented,  // the cooperative level asked for is not supported
    Failed,          // any other failure (another program has the device, ...)
};

// One poll of the relative mouse: the movements since the previous poll and
// eight buttons, each pressed when its high bit is set. Button 0 is the
// left, 1 the right, 2 the middle, 3 and 4 the side buttons.
struct InputMouseState {
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;  // the wheel
    uint8_t buttons[8] = {};
};

// A relative mouse created by a backend; destroying it releases it.
class InputMouseBackend {
public:
    virtual ~InputMouseBackend() = default;

    virtual void getCapabilities(int& nbButton, int& nbAxis) = 0;
    // The eight-button state of InputMouseState with relative axes.
    virtual bool setDataFormat() = 0;
    virtual InputResult setCooperativeLevel(void* window, bool exclusive, bool foreground) = 0;
    virtual InputResult acquire() = 0;
    virtual void unacquire() = 0;
    virtual InputResult getState(InputMouseState& state) = 0;
};

class InputBackend {
public:
    virtual ~InputBackend() = default;

    // Whether the platform's input can be used at all.
    virtual bool open() = 0;
    // The system mouse; null when there is none.
    virtual std::unique_ptr<InputMouseBackend> createMouse() = 0;

    // The window's outer rectangle, top-left corner, in screen coordinates.
    virtual bool getWindowRect(void* window, int32_t& left, int32_t& top) = 0;
    // The pointer in screen coordinates.
    virtual bool getCursorPos(int32_t& x, int32_t& y) = 0;
    // Button 0 is the left, 1 the right.
    virtual bool isButtonDown(int button) = 0;

    // The backend devices use unless they are given one: the SDL backend,
    // or the one installed last.
    static InputBackend& current();
    // Installs a backend and returns the one it replaces (null: the SDL
    // backend was in use); null restores the SDL backend.
    static InputBackend* install(InputBackend* backend);
};
