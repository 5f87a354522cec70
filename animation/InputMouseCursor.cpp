// The cursor mouse: pointer position measured against the window rectangle.
#include "animation/InputMouseCursor.h"

InputMouseCursor::InputMouseCursor(void* window, InputBackend& backend)
    : m_window(window), m_backend(backend)
{
    // The cursor has no wheel, so m_z is set to 0 on every update.
    setNbButton(2);
    setNbAxis(2);
}

void InputMouseCursor::update()
{
    const int32_t previousX = m_x;
    const int32_t previousY = m_y;

    int32_t left = 0;
    int32_t top = 0;
    int32_t cursorX = 0;
    int32_t cursorY = 0;
    // The answers are ignored; a failing call leaves the zeros, so the position falls back to
    // screen coordinates.
    m_backend.getWindowRect(m_window, left, top);
    m_backend.getCursorPos(cursorX, cursorY);
    m_x = wrappingSubtract(cursorX, left);
    m_y = wrappingSubtract(cursorY, top);
    m_z = 0;

    if (m_pAxis && m_nbAxis >= 2) {
        // Example: window left 100 and cursor 150 give x 50; a later cursor at 160 gives axis 10.
        // The first update measures from 0.
        m_pAxis[0] = wrappingSubtract(m_x, previousX);
        m_pAxis[1] = wrappingSubtract(m_y, previousY);
    }
    if (m_pButton && m_nbButton >= 2) {
        m_pButton[0] = m_backend.isButtonDown(0) ? 1 : 0;
        m_pButton[1] = m_backend.isButtonDown(1) ? 1 : 0;
    }
}
