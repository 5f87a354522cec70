// The system mouse as a relative device: the position is the sum of every
// movement since creation, not bounded by any window. Button and axis counts
// come from the device; the wheel is the third axis.
#pragma once

#include "animation/InputBackend.h"
#include "animation/InputDevice.h"

#include <memory>

class InputMouseDirectInput : public InputDevice {
public:
    // Initialises at once; a device whose initialisation failed stays
    // without buttons or axes, or is never acquired, and reads as idle.
    InputMouseDirectInput(void* window, InputBackend& backend);
    ~InputMouseDirectInput() override;

    void update() override;

    // Re-acquisitions within one update while the device answers that the
    // input was lost; a device that keeps answering so must not hang a frame.
    static constexpr int MAX_REACQUIRE = 16;

private:
    void initialise();

    InputBackend* m_pInput = nullptr;
    std::unique_ptr<InputMouseBackend> m_pDevice;
    void* m_window;
    bool m_exclusive = true;
    bool m_foreground = true;
    [[maybe_unused]] bool m_immediate = true;  // kept with the other two; nothing reads it
    InputBackend& m_backend;
};
