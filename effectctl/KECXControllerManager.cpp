/*
 * Builds the one effect controller a kecx file describes. load checks the root chunk id, then each
 * controller chunk makes a fresh controller of the type named by its first int and lets that
 * controller read the rest of the chunk. createController is the only place the held controller
 * changes, and it frees the old one first.
 */
#include "effectctl/KECXControllerManager.h"

#include "core/ChunkFileReader.h"
#include "core/Messages.h"
#include "effectctl/KECXControllerEffectColor.h"
#include "effectctl/KECXControllerEffectDemoSpe01.h"
#include "effectctl/KECXControllerK3X.h"
#include "effectctl/KECXControllerMixBlit.h"

#include <string>

namespace {
const char* const CAPTION = "KECXControllerManager";
enum : uint16_t { CHUNK_ROOT = 10, CHUNK_CONTROLLER = 12 };
}  // namespace

KECXControllerManager::~KECXControllerManager()
{
    delete m_pController;
}

void KECXControllerManager::createController(int type)
{
    // Cleared before the switch so that an unknown type leaves null rather than a freed pointer.
    delete m_pController;
    m_pController = nullptr;
    switch (type) {
    case KECXController::TYPE_EFFECT_COLOR:
        m_pController = new KECXControllerEffectColor;
        break;
    case KECXController::TYPE_K3X:
        m_pController = new KECXControllerK3X;
        break;
    case KECXController::TYPE_MIX_BLIT:
        m_pController = new KECXControllerMixBlit;
        break;
    case KECXController::TYPE_EFFECT_DEMOSPE01:
        m_pController = new KECXControllerEffectDemoSpe01;
        break;
    default:
        showWarning(CAPTION, "unknow controller type: " + std::to_string(type));
        break;
    }
}

void KECXControllerManager::load(const StringC& fileName)
{
    load(fileName.getName());
}

void KECXControllerManager::load(const char* fileName)
{
    ChunkFileReaderManager file(fileName);
    // A file that cannot be read has already been reported by the reader.
    if (!file.hasData())
        return;
    ChunkFileReader root(&file);
    if (root.getId() != CHUNK_ROOT) {
        showWarning(CAPTION, "not a kecx file");
        return;
    }
    ChunkFileReader chunk;
    while (root.getNextChunk(chunk)) {
        // Other chunk ids under the root are skipped without a warning.
        if (chunk.getId() != CHUNK_CONTROLLER)
            continue;
        createController(chunk.readInt());
        // This is null after an unknown type, so that chunk's contents are not read.
        if (m_pController)
            m_pController->load(chunk);
    }
    // What was read is kept; the damage is said once.
    file.reportDamage(CAPTION);
}
