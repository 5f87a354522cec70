// Loads a "kecx" file and owns the one effect controller it holds.
//
// File: a chunk file (raw or compressed) whose root chunk 10 holds chunks 12,
// each an int32 type id followed by the controller's own chunks; each chunk 12
// replaces the controller held so far, so the last one wins.
#pragma once

#include "core/StringC.h"

class KECXController;

class KECXControllerManager {
public:
    KECXControllerManager() = default;
    ~KECXControllerManager();
    KECXControllerManager(const KECXControllerManager&) = delete;
    KECXControllerManager& operator=(const KECXControllerManager&) = delete;

    // Deletes the held controller, then makes an empty one of the type; an
    // unknown type warns and leaves the manager empty.
    void createController(int type);
    void load(const StringC& fileName);
    void load(const char* fileName);

    KECXController* getController() const { return m_pController; }

private:
    KECXController* m_pController = nullptr;
};
