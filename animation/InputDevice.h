// The mouse seen as a set of buttons and axes with an accumulated position.
// The input controllers read the position and the first three buttons; the
// device is updated once per frame before they are evaluated.
#pragma once

#include <cstdint>
#include <memory>

class InputDevice {
public:
    InputDevice() = default;
    virtual ~InputDevice();
    InputDevice(const InputDevice&) = delete;
    InputDevice& operator=(const InputDevice&) = delete;

    virtual void update() = 0;

    // 1 pressed, 0 released; 0 for a button the device does not have.
    int32_t getButton(int i) const;
    // The movement of the last update along axis i; 0 for a missing axis.
    int32_t getAxis(int i) const;
    void getPosition(int32_t& x, int32_t& y, int32_t& z) const;
    int32_t getNbButton() const { return m_nbButton; }
    int32_t getNbAxis() const { return m_nbAxis; }

    // n <= 0 is ignored; otherwise the array is made anew, all 0 until the
    // next update. When the memory is not there the count becomes 0.
    void setNbButton(int32_t n);
    void setNbAxis(int32_t n);

protected:
    int32_t m_nbButton = 0;
    std::unique_ptr<int32_t[]> m_pButton;
    int32_t m_nbAxis = 0;
    std::unique_ptr<int32_t[]> m_pAxis;
    int32_t m_x = 0;
    int32_t m_y = 0;
    int32_t m_z = 0;
};

// No window: no device. cursorKind true gives the pointer relative to the
// window, false the relative system mouse, initialised at once. Both use the
// current input backend.
std::unique_ptr<InputDevice> createInputDevice(void* window, bool cursorKind);

// Positions add up as on the machines the shows were made on, where a sum
// past the 32-bit range wraps instead of being undefined.
inline int32_t wrappingAdd(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

inline int32_t wrappingSubtract(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}
