// The relative system mouse: initialisation, polling and re-acquisition.
#include "animation/InputMouseDirectInput.h"

#include <iterator>

InputMouseDirectInput::InputMouseDirectInput(void* window, InputBackend& backend)
    : m_window(window), m_backend(backend)
{
    initialise();
}

InputMouseDirectInput::~InputMouseDirectInput()
{
    if (m_pDevice) {
        m_pDevice->unacquire();
        m_pDevice.reset();
    }
    m_pInput = nullptr;
}

void InputMouseDirectInput::initialise()
{
    if (!m_backend.open())
        return;
    m_pInput = &m_backend;

    m_pDevice = m_pInput->createMouse();
    if (!m_pDevice)
        return;

    int nbButton = 0;
    int nbAxis = 0;
    m_pDevice->getCapabilities(nbButton, nbAxis);
    setNbButton(nbButton);
    setNbAxis(nbAxis);

    if (!m_pDevice->setDataFormat())
        return;

    const InputResult level = m_pDevice->setCooperativeLevel(m_window, m_exclusive, m_foreground);
    // Some systems cannot grant an exclusive background level and say so;
    // that answer is taken as it is. Either way a device without its level is
    // not acquired here: the first update tries, as after a lost device.
    if (level != InputResult::Ok)
        return;
    m_pDevice->acquire();
}

void InputMouseDirectInput::update()
{
    if (!m_pDevice)
        return;

    InputMouseState state;
    if (m_pDevice->getState(state) != InputResult::Ok) {
        // This frame keeps the buttons, movements and position it had.
        InputResult answer = m_pDevice->acquire();
        for (int attempt = 1; answer == InputResult::InputLost && attempt < MAX_REACQUIRE; ++attempt)
            answer = m_pDevice->acquire();
        return;
    }

    // The state holds eight buttons; a device reporting more reads the rest
    // as released.
    const int32_t stateButtons = static_cast<int32_t>(std::size(state.buttons));
    for (int32_t i = 0; i < m_nbButton; ++i)
        m_pButton[i] = i < stateButtons ? (state.buttons[i] >> 7) : 0;

    if (m_nbAxis > 1) {
        m_pAxis[0] = state.x;
        m_pAxis[1] = state.y;
        m_x = wrappingAdd(m_x, state.x);
        m_y = wrappingAdd(m_y, state.y);
    }
    if (m_nbAxis > 2) {
        m_pAxis[2] = state.z;
        m_z = wrappingAdd(m_z, state.z);
    }
}
