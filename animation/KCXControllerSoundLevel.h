// The current level of the playing music, 0 to 1. Unlike the other kinds it
// reads the level on every call, stale or not.
#pragma once

#include "animation/KCXControllerRecordable.h"

class SoundManager;

class KCXControllerSoundLevel : public KCXControllerRecordable {
public:
    KCXControllerSoundLevel() : KCXControllerRecordable(TYPE_SOUND_LEVEL) {}

    void load(ChunkFileReader& chunk) override;
    void save(ChunkFileWriterManager* pManager) override;
    // -1 without music. Records what it answers when recording is on.
    float getValue(float t) override;

    // Not owned.
    void setSoundManager(SoundManager* pSoundManager) { m_pSoundManager = pSoundManager; }
    SoundManager* getSoundManager() const { return m_pSoundManager; }

private:
    SoundManager* m_pSoundManager = nullptr;
    float m_value = 1.0f;
};
