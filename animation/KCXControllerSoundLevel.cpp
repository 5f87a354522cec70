#include "animation/KCXControllerSoundLevel.h"

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/SoundManager.h"

float KCXControllerSoundLevel::getValue(float t)
{
    if (!m_pSoundManager)
        return -1.0f;
    // The flag stays set: the level is read afresh on every call.
    if (m_dirty)
        m_value = m_pSoundManager->getVU();
    // A recording of the level is what a user turning it on asks for; the
    // settings and the file are those of the input controller.
    if (m_recording)
        record(t, m_value);
    return m_value;
}

void KCXControllerSoundLevel::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        if (child.getId() == 1000)
            loadRecord(child);
    }
}

void KCXControllerSoundLevel::save(ChunkFileWriterManager* pManager)
{
    saveRecord(pManager);
    ChunkFileWriter chunk(pManager);
    chunk.beginChunk(10);
    chunk.endChunk();
}
