// The script's animation controllers (the "kcx" files of its folder
// "data\kcx\", each named after its file) and the input device they read.
// Effect controllers reach them by name; each frame marks them stale so that
// each is computed at most once per frame, and polls the device.
#pragma once

#include "core/StringC.h"

#include <memory>

class CImage32;
class InputDevice;
class KCXController;
class KCXControllerManager;
class KECXController;
class SoundManager;

class ScriptControllerManager {
public:
    ScriptControllerManager();
    ~ScriptControllerManager();
    ScriptControllerManager(const ScriptControllerManager&) = delete;
    ScriptControllerManager& operator=(const ScriptControllerManager&) = delete;

    // Given by the engine before load: the window creates the input device,
    // the sound manager (null without music) feeds the sound-level controllers.
    void setWindow(void* window) { m_window = window; }
    void setSoundManager(SoundManager* pSoundManager) { m_pSoundManager = pSoundManager; }

    // Loads every "kcx" file of the folder (once, while the script loads).
    void load(const StringC& folder);
    // The controller of that name, letter case ignored; null when none.
    KCXController* find(const StringC& name) const;
    // Connects an effect controller's external names to the controllers of
    // those names, then prepares its expressions.
    void bind(KECXController* controller);

    // Once per frame, before any layer is drawn: every controller becomes stale
    // and the input device is polled.
    void invalidate();

    // Created on first call; null without a window.
    InputDevice* getInputDevice();
    bool hasInputDevice() const { return m_pInputDevice != nullptr; }
    // The input-position marker: nine white 3x3 dots around the device's position.
    void drawCursor(CImage32* image) const;

    int getNbController() const { return m_nbController; }
    // The controller of holder i; null when its file did not load or i is out of range.
    KCXController* getController(int i) const;

    void warning(const char* text) const;
    void warning(const StringC& text) const;

private:
    void prepare();

    int m_nbController = 0;
    std::unique_ptr<KCXControllerManager[]> m_pControllers;
    void* m_window = nullptr;
    std::unique_ptr<InputDevice> m_pInputDevice;
    SoundManager* m_pSoundManager = nullptr;
};

// Nine 3x3 white dots centred on (x + dx, y + dy), dx and dy in -15, 0, +15.
void drawInputMarker(CImage32* image, int x, int y);
