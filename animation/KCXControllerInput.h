// An axis or a button of the input device: the mouse position x, y, z (the
// wheel), or button 0, 1 or 2 as 0 or 1. Records what it answers when
// recording is on.
#pragma once

#include "animation/KCXControllerRecordable.h"

class InputDevice;

class KCXControllerInput : public KCXControllerRecordable {
public:
    // What the controller reads.
    enum Selector : uint16_t { X = 0, Y = 1, Z = 2, BUTTON_0 = 3, BUTTON_1 = 4, BUTTON_2 = 5 };

    KCXControllerInput() : KCXControllerRecordable(TYPE_INPUT) {}

    void load(ChunkFileReader& chunk) override;
    void save(ChunkFileWriterManager* pManager) override;
    // -1 without a device or for an unknown selector.
    float getValue(float t) override;

    // Not owned; the device is updated once per frame by its owner.
    void setInputDevice(InputDevice* pDevice) { m_pDevice = pDevice; }
    InputDevice* getInputDevice() const { return m_pDevice; }
    uint16_t getSelector() const { return m_selector; }
    void setSelector(uint16_t selector) { m_selector = selector; }

private:
    void loadSelector(ChunkFileReader& chunk);

    InputDevice* m_pDevice = nullptr;
    uint16_t m_selector = X;
    float m_x = 0.0f;
    float m_y = 0.0f;
    float m_z = 0.0f;
    float m_button0 = 0.0f;
    float m_button1 = 0.0f;
    float m_button2 = 0.0f;
};
