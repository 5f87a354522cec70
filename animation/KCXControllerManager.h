// The holder of one animation controller and its file ("kcx"): chunk 1 holds
// chunks 2, each an int32 type and the controller's own chunks.
#pragma once

#include "animation/KCXController.h"

#include <cstdint>

class KCXControllerManager {
public:
    KCXControllerManager() = default;
    ~KCXControllerManager();
    KCXControllerManager(const KCXControllerManager&) = delete;
    KCXControllerManager& operator=(const KCXControllerManager&) = delete;

    // Deletes the held controller, then creates an empty one of the type
    // (KCXController::TYPE_...); an unknown type warns and leaves none.
    void createController(int32_t type);
    // Reads a raw or compressed file; the last chunk 2 wins. A file that is
    // not a controller file warns and leaves the held controller as it was.
    void load(const char* fileName);
    void load(const StringC& fileName) { load(fileName.getName()); }
    // An uncompressed file; with no controller, an empty chunk 1.
    // True when the file was written.
    bool save(const char* fileName);
    bool save(const StringC& fileName) { return save(fileName.getName()); }

    KCXController* getController() const { return m_pController; }

private:
    void warning(const char* text) const;

    KCXController* m_pController = nullptr;
};
