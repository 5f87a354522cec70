/*
 * Owns one KCXControllerManager holder for each "kcx" file of a folder, plus an input device made
 * on demand. load fills the holders, names each loaded controller after its file title, and then
 * prepares the input and sound-level controllers. bind resolves an effect controller's external
 * names through find, and invalidate marks every controller dirty and polls the device each frame.
 * A holder's controller may be null where its file failed to load, so every loop skips it. The
 * destructor releases the holders before the device they use.
 */
#include "script/ScriptControllerManager.h"

#include "animation/InputDevice.h"
#include "animation/KCXControllerInput.h"
#include "animation/KCXControllerManager.h"
#include "animation/KCXControllerSoundLevel.h"
#include "core/FileTools.h"
#include "core/Messages.h"
#include "core/Paths.h"
#include "effectctl/KECXController.h"
#include "image2d/CImage32.h"

#include <cstdint>
#include <string>

namespace {
const char* const CAPTION = "ScriptControllerManager: ";
const char* const KCX_EXTENSION = "kcx";
}  // namespace

ScriptControllerManager::ScriptControllerManager() = default;

ScriptControllerManager::~ScriptControllerManager()
{
    // The controllers go first: the input controllers may write their
    // recordings as they go, and they hold the device.
    m_pControllers.reset();
    m_nbController = 0;
    m_pInputDevice.reset();
}

void ScriptControllerManager::warning(const char* text) const
{
    showWarning(CAPTION, text ? text : "");
}

void ScriptControllerManager::warning(const StringC& text) const
{
    warning(text.getName());
}

void ScriptControllerManager::load(const StringC& folder)
{
    const int nb = FileTools::countFile(folder, KCX_EXTENSION);
    // When there are no files, or the count fails, the count stays 0 and the holder array stays
    // empty, so every loop and getController see no controllers.
    if (nb <= 0)
        return;
    m_nbController = nb;
    m_pControllers = std::make_unique<KCXControllerManager[]>(static_cast<size_t>(nb));
    for (int i = 0; i < nb; ++i) {
        const StringC path = FileTools::getFile(folder, KCX_EXTENSION, i);
        m_pControllers[i].load(path);
        if (KCXController* controller = m_pControllers[i].getController()) {
            StringC title = path;
            // The controller's name is its file title, which find and bind match regardless of
            // letter case.
            title.toFileTitle();
            controller->setName(title);
        }
    }
    // Runs only after all files have loaded, so every input controller gets the one device that
    // getInputDevice creates on its first call.
    prepare();
}

void ScriptControllerManager::prepare()
{
    for (int i = 0; i < m_nbController; ++i) {
        KCXController* controller = m_pControllers[i].getController();
        if (!controller)
            continue;
        if (controller->getType() == KCXController::TYPE_INPUT) {
            auto* input = static_cast<KCXControllerInput*>(controller);
            // The first input controller found creates the device here.
            input->setInputDevice(getInputDevice());
            input->prepareRecord();
        } else if (controller->getType() == KCXController::TYPE_SOUND_LEVEL) {
            auto* level = static_cast<KCXControllerSoundLevel*>(controller);
            level->setSoundManager(m_pSoundManager);
            level->prepareRecord();
        }
    }
}

KCXController* ScriptControllerManager::getController(int i) const
{
    if (i < 0 || i >= m_nbController)
        return nullptr;
    return m_pControllers[i].getController();
}

KCXController* ScriptControllerManager::find(const StringC& name) const
{
    // A name without text matches nothing. When several controllers share a name, the first one in
    // holder order wins.
    if (!name.getName())
        return nullptr;
    for (int i = 0; i < m_nbController; ++i) {
        KCXController* controller = m_pControllers[i].getController();
        if (controller && controller->getName().getName() &&
            Paths::equalNoCase(controller->getName().getName(), name.getName()))
            return controller;
    }
    return nullptr;
}

void ScriptControllerManager::bind(KECXController* controller)
{
    if (!controller)
        return;
    for (int i = 0; i < controller->getNbExternal(); ++i) {
        const StringC name = controller->getExternalName(i);
        // Unresolved names other than "time1" and "time2" produce a warning; those two are left
        // unbound without one.
        if (KCXController* found = find(name))
            controller->setExternal(i, found);
        else if (!(name == "time1") && !(name == "time2"))
            warning(StringC("cant find KCX controller: ") + name);
    }
    // Expressions are prepared only after every external has been either set or skipped.
    controller->prepareExpressions();
}

void ScriptControllerManager::invalidate()
{
    for (int i = 0; i < m_nbController; ++i)
        if (KCXController* controller = m_pControllers[i].getController())
            controller->setDirty(true);
    // Polls only a device that already exists; this never creates one.
    if (m_pInputDevice)
        m_pInputDevice->update();
}

InputDevice* ScriptControllerManager::getInputDevice()
{
    if (!m_pInputDevice)
        m_pInputDevice = createInputDevice(m_window, false);
    return m_pInputDevice.get();
}

void ScriptControllerManager::drawCursor(CImage32* image) const
{
    if (!m_pInputDevice || !image)
        return;
    int32_t x = 0;
    int32_t y = 0;
    int32_t z = 0;
    m_pInputDevice->getPosition(x, y, z);
    drawInputMarker(image, x, y);
}

void drawInputMarker(CImage32* image, int x, int y)
{
    if (!image)
        return;
    // The device position is unbounded; dots off the image are skipped, in
    // 64 bits so that a position near the ends of the range cannot overflow.
    for (int dy = -15; dy <= 15; dy += 15)
        for (int dx = -15; dx <= 15; dx += 15)
            for (int py = -1; py <= 1; ++py)
                for (int px = -1; px <= 1; ++px) {
                    // Example: at x = 2, the left column's dots span cx -14 to -12 and are all
                    // skipped, while the centre column draws at cx 1 to 3.
                    const int64_t cx = int64_t(x) + dx + px;
                    const int64_t cy = int64_t(y) + dy + py;
                    if (cx >= 0 && cy >= 0 && cx < image->getWidth() && cy < image->getHeight())
                        image->setPixel(int(cx), int(cy), 0xFFFFFF);
                }
}
