/*
 * Holds at most one controller and moves it to and from a controller file. The file is a root
 * chunk 1 whose children 2 each start with a type code. load makes a controller of that type and
 * hands it the rest of the chunk, and save writes one chunk 2 for the held controller. Creating a
 * controller deletes the held one first, so after a file with several chunks 2 only the last one
 * remains.
 */
#include "animation/KCXControllerManager.h"

#include "animation/KCXControllerInput.h"
#include "animation/KCXControllerKeyFramer.h"
#include "animation/KCXControllerNoise.h"
#include "animation/KCXControllerSoundLevel.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Messages.h"

#include <string>

namespace {
const char* const CAPTION = "KCXControllerManager";
}  // namespace

KCXControllerManager::~KCXControllerManager()
{
    delete m_pController;
}

void KCXControllerManager::warning(const char* text) const
{
    showWarning(CAPTION, text);
}

void KCXControllerManager::createController(int32_t type)
{
    delete m_pController;
    // The pointer is cleared before the switch, so an unknown type leaves the manager with no
    // controller.
    m_pController = nullptr;
    switch (type) {
    case KCXController::TYPE_INPUT:
        m_pController = new KCXControllerInput;
        break;
    case KCXController::TYPE_SOUND_LEVEL:
        m_pController = new KCXControllerSoundLevel;
        break;
    case KCXController::TYPE_KEY_FRAMER:
        m_pController = new KCXControllerKeyFramer;
        break;
    case KCXController::TYPE_NOISE:
        m_pController = new KCXControllerNoise;
        break;
    default:
        warning(("unknow controller type: " + std::to_string(type)).c_str());
        break;
    }
}

void KCXControllerManager::load(const char* fileName)
{
    ChunkFileReaderManager file(fileName);
    ChunkFileReader root(&file);
    if (root.getId() != 1) {
        warning("not a kcx file");
        return;
    }
    ChunkFileReader child;
    // A file without any chunk 2 keeps the controller held before loading.
    while (root.getNextChunk(child)) {
        if (child.getId() != 2)
            continue;
        // The type is read before the controller is made, so its load starts just after it, as
        // KCXController::load expects.
        const int32_t type = child.readInt();
        createController(type);
        if (m_pController)
            m_pController->load(child);
    }
    // What was read is kept; the damage is said once.
    file.reportDamage(CAPTION);
}

bool KCXControllerManager::save(const char* fileName)
{
    ChunkFileWriterManager file(fileName, 0);
    {
        ChunkFileWriter root(&file);
        root.beginChunk(1);
        // Without a controller, the file holds only an empty root chunk 1.
        if (m_pController) {
            ChunkFileWriter chunk(&file);
            chunk.beginChunk(2);
            chunk.writeInt(m_pController->getType());
            m_pController->save(&file);
            chunk.endChunk();
        }
        root.endChunk();
    }
    return file.finish();
}
