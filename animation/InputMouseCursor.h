// The pointer position relative to a window, with two buttons and two axes.
#pragma once

#include "animation/InputBackend.h"
#include "animation/InputDevice.h"

class InputMouseCursor : public InputDevice {
public:
    InputMouseCursor(void* window, InputBackend& backend);

    // Position from the window's top-left corner, movement since the last
    // update, left and right buttons.
    void update() override;

private:
    void* m_window;
    InputBackend& m_backend;
};
