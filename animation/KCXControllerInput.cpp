/*
 * Reads the mouse through an input device for the effect expressions, and stores which value it
 * reads in the controller file. getValue takes a fresh sample of position and buttons only while
 * the controller is stale, picks the selected value, and records it when recording is on. load
 * hands chunk 1000 to loadRecord and reads the selector from chunk 11 inside chunk 10; save writes
 * the record first, then that same nesting.
 */
#include "animation/KCXControllerInput.h"

#include "animation/InputDevice.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"

float KCXControllerInput::getValue(float t)
{
    if (!m_pDevice)
        return -1.0f;
    // The time is not used for the sample; a later call in the same frame answers from these
    // cached fields, and t only reaches record.
    if (m_dirty) {
        m_dirty = 0;
        int32_t x = 0, y = 0, z = 0;
        m_pDevice->getPosition(x, y, z);
        m_x = static_cast<float>(x);
        m_y = static_cast<float>(y);
        m_z = static_cast<float>(z);
        // A button the device lacks reads 0, so with the two-button cursor device BUTTON_2 is
        // always 0.
        m_button0 = static_cast<float>(m_pDevice->getButton(0));
        m_button1 = static_cast<float>(m_pDevice->getButton(1));
        m_button2 = static_cast<float>(m_pDevice->getButton(2));
    }
    float value;
    switch (m_selector) {
    case X:
        value = m_x;
        break;
    case Y:
        value = m_y;
        break;
    case Z:
        value = m_z;
        break;
    case BUTTON_0:
        value = m_button0;
        break;
    case BUTTON_1:
        value = m_button1;
        break;
    case BUTTON_2:
        value = m_button2;
        break;
    default:
        value = -1.0f;
        break;
    }
    if (m_recording)
        record(t, value);
    return value;
}

void KCXControllerInput::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        if (child.getId() == 1000)
            loadRecord(child);
        else if (child.getId() == 10)
            loadSelector(child);
    }
}

void KCXControllerInput::loadSelector(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        // When chunk 10 holds several chunks 11, the last one sets the selector. Any value is
        // stored, and an unknown one later reads as -1.
        if (child.getId() == 11)
            m_selector = child.readShort();
    }
}

void KCXControllerInput::save(ChunkFileWriterManager* pManager)
{
    saveRecord(pManager);
    ChunkFileWriter settings(pManager);
    settings.beginChunk(10);
    {
        ChunkFileWriter chunk(pManager);
        chunk.beginChunk(11);
        chunk.writeShort(m_selector);
        chunk.endChunk();
    }
    settings.endChunk();
}
