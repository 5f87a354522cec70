// Button and axis arrays of the input devices, and their creation.
#include "animation/InputDevice.h"

#include "animation/InputMouseCursor.h"
#include "animation/InputMouseDirectInput.h"

#include <new>

InputDevice::~InputDevice() = default;

// An index out of range, or a device whose array could not be allocated, reads as released.
int32_t InputDevice::getButton(int i) const
{
    if (i < 0 || i >= m_nbButton || !m_pButton)
        return 0;
    return m_pButton[i];
}

int32_t InputDevice::getAxis(int i) const
{
    if (i < 0 || i >= m_nbAxis || !m_pAxis)
        return 0;
    return m_pAxis[i];
}

void InputDevice::getPosition(int32_t& x, int32_t& y, int32_t& z) const
{
    x = m_x;
    y = m_y;
    z = m_z;
}

void InputDevice::setNbButton(int32_t n)
{
    if (n <= 0)
        return;
    // The empty parentheses zero the new array, and reset releases the old one even when the
    // allocation fails. Example: setNbButton(5) after two buttons gives five zeros, and a failed
    // allocation gives a null array and count 0.
    m_pButton.reset(new (std::nothrow) int32_t[static_cast<size_t>(n)]());
    m_nbButton = m_pButton ? n : 0;
}

void InputDevice::setNbAxis(int32_t n)
{
    if (n <= 0)
        return;
    m_pAxis.reset(new (std::nothrow) int32_t[static_cast<size_t>(n)]());
    m_nbAxis = m_pAxis ? n : 0;
}

std::unique_ptr<InputDevice> createInputDevice(void* window, bool cursorKind)
{
    if (!window)
        return nullptr;
    // The device keeps the backend current at this call, so a backend installed later does not
    // reach devices already created.
    if (cursorKind)
        return std::make_unique<InputMouseCursor>(window, InputBackend::current());
    return std::make_unique<InputMouseDirectInput>(window, InputBackend::current());
}
