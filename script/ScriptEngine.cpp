// Loading a script in its fixed order, the clock, and one frame.
#include "script/ScriptEngine.h"

#include "core/Clock.h"
#include "core/Messages.h"
#include "core/SoundManager.h"
#include "image2d/CImage32.h"
#include "image2d/PixelBudget.h"
#include "script/ScriptScanner.h"

#include <cstdio>
#include <string>
#include <vector>

ScriptEngine::ScriptEngine() = default;

ScriptEngine::~ScriptEngine()
{
    // Freed in the order the engine has always used; nothing is used while freeing.
    m_pSoundManager.reset();
    m_layerDims.release();
    m_controllers.release();
    m_images.release();
    m_ressources2D.release();
    m_ressources3D.release();
    m_skyBoxes.release();
    m_screenLayers.release();
    m_speLayers.release();
    m_imageData.release();
    m_2DDescs.release();
    m_3DDescs.release();
    m_skyBoxDescs.release();
    m_mixDescs.release();
    m_mixes.release();
    m_effectDescs.release();
    m_effects.release();
    m_layerManagers.release();
}

void ScriptEngine::warning(const char* text) const
{
    showWarning("ScriptEngine :", text);
}

void ScriptEngine::warning(const StringC& text) const
{
    warning(text.getName() ? text.getName() : "");
}

void ScriptEngine::load(const char* path)
{
    std::FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (!file) {
        warning((std::string("Can't open file : ") + (path ? path : "")).c_str());
        return;
    }
    // The sections stand in the file in this order; each search goes forward
    // from where the previous section stopped.
    ScriptScanner scanner(file);
    // A short script can name one large picture many times over: as IMAGE
    // lines, textures of its 3D scenes' materials, images of its 2D scenes
    // or video frames, each decoded into a copy of its own. Together they
    // draw on one budget.
    PixelBudget pictures(MAX_PICTURE_PIXELS);
    PixelBudget::Use usePictures(pictures);
    readMusic(scanner);
    loadAnimationControllers();
    readLayerDimensions(scanner);
    readControllers(scanner);
    readImages(scanner);
    readRessources2D(scanner);
    readRessources3D(scanner);
    readSkyBoxes(scanner);
    createImageData();
    readScreenLayers(scanner);
    read2DDescs(scanner);
    read3DDescs(scanner);
    readSkyBoxDescs(scanner);
    readSpecialLayers(scanner);
    readLayerDependencies(scanner);
    readMixes(scanner);
    readEffects(scanner);
    readMixDescs(scanner);
    readEffectDescs(scanner);
    readLayerManagers(scanner);
    std::fclose(file);
}

void ScriptEngine::start()
{
    if (m_pSoundManager) {
        // A stream starts at the script's offset; a module always at its start.
        m_pSoundManager->setTime(m_musicOffset);
        m_pSoundManager->play();
    }
    m_startTick = Clock::tickCountMs();
}

int ScriptEngine::getTime() const
{
    if (m_clockOverride)
        return m_clockOverride();
    if (m_pSoundManager)
        return m_pSoundManager->getTime();
    // The tick count wraps; the difference in unsigned arithmetic stays right.
    return static_cast<int>(Clock::tickCountMs() - m_startTick);
}

void ScriptEngine::render(CImage32* image)
{
    if (m_layerManagers.size() == 0)
        return;
    m_controllerManager.invalidate();
    m_layerManagers[m_layerManagers.size() - 1].setDestination(image);
    int t = getTime();
    for (ScriptLayerManager& manager : m_layerManagers)
        manager.render(t);
    if (m_controllerManager.hasInputDevice() && image)
        m_controllerManager.drawCursor(image);
}

// --- lookups ---

namespace {

template <class T>
T* findIn(ScriptArray<T>& list, const StringC& name)
{
    for (T& item : list)
        if (item.getName() == name)
            return &item;
    return nullptr;
}

template <class T>
T* findIn(ScriptPointerArray<T>& list, const StringC& name)
{
    for (auto& item : list)
        if (item && item->getName() == name)
            return item.get();
    return nullptr;
}

bool isNullName(const StringC& name)
{
    return name.isNull() || name == "NULL";
}

}  // namespace

// Most lookups: "NULL" and an empty list are silent, a name that isn't there
// is reported with the lookup's text.
template <class List>
auto lookup(const ScriptEngine& engine, List& list, const StringC& name, const char* text)
    -> decltype(findIn(list, name))
{
    if (isNullName(name) || list.size() == 0)
        return nullptr;
    if (auto* found = findIn(list, name))
        return found;
    engine.warning(StringC(text) + name);
    return nullptr;
}

// clang-format off
ScriptLayerDim* ScriptEngine::findLayerDim(StringC name) { return lookup(*this, m_layerDims, name, "Can't find layerDim: "); }
ScriptRessourceController* ScriptEngine::findController(StringC name) { return lookup(*this, m_controllers, name, "Can't find controller: "); }
ScriptRessource2D* ScriptEngine::findRessource2D(StringC name) { return lookup(*this, m_ressources2D, name, "Can't find ressource2D: "); }
ScriptRessource3D* ScriptEngine::findRessource3D(StringC name) { return lookup(*this, m_ressources3D, name, "Can't find ressource3D: "); }
ScriptRessourceSkyBox* ScriptEngine::findRessourceSkyBox(StringC name) { return lookup(*this, m_skyBoxes, name, "Can't find ressourceSkyBox: "); }
RenderDataScreenLayer* ScriptEngine::findScreenLayer(StringC name) { return lookup(*this, m_screenLayers, name, "Can't find SCREEN_LAYER: "); }
RenderData3DDesc* ScriptEngine::find3DDesc(StringC name) { return lookup(*this, m_3DDescs, name, "Can't find 3D_DESC: "); }
ScriptMix* ScriptEngine::findMix(StringC name) { return lookup(*this, m_mixes, name, "Can't find Mix: "); }
ScriptMixDesc* ScriptEngine::findMixDesc(StringC name) { return lookup(*this, m_mixDescs, name, "Can't find MixDesc: "); }
ScriptEffect* ScriptEngine::findEffect(StringC name) { return lookup(*this, m_effects, name, "Can't find Effect: "); }
ScriptEffectDesc* ScriptEngine::findEffectDesc(StringC name) { return lookup(*this, m_effectDescs, name, "Can't find EffectDesc: "); }
// clang-format on

RenderDataDesc* ScriptEngine::find2DOr3DDesc(StringC name)
{
    if (isNullName(name))
        return nullptr;
    if (RenderDataDesc* found = findIn(m_2DDescs, name))
        return found;
    if (RenderDataDesc* found = findIn(m_3DDescs, name))
        return found;
    warning(StringC("Can't find 2D_DESC/3D_DESC: ") + name);
    return nullptr;
}

CImage32* ScriptEngine::findImageBuffer(StringC name)
{
    if (isNullName(name))
        return nullptr;
    if (RenderDataImage* found = findIn(m_imageData, name))
        return found->getBuffer();
    if (RenderDataScreenLayer* found = findIn(m_screenLayers, name))
        return found->getBuffer();
    warning(StringC("Can't find IMAGE/SCREEN_LAYER Ptr: ") + name);
    return nullptr;
}

RenderData* ScriptEngine::findRenderData(StringC name)
{
    if (isNullName(name))
        return nullptr;
    if (RenderData* found = findIn(m_screenLayers, name))
        return found;
    if (RenderData* found = findIn(m_speLayers, name))
        return found;
    if (RenderData* found = findIn(m_imageData, name))
        return found;
    if (RenderData* found = findIn(m_2DDescs, name))
        return found;
    if (RenderData* found = findIn(m_3DDescs, name))
        return found;
    if (RenderData* found = findIn(m_skyBoxDescs, name))
        return found;
    warning(StringC("Can't find SCREEN_LAYER/SPE_LAYER/IMAGE/2D_DESC/3D_DESC/SKYBOX_DESC: ") + name);
    return nullptr;
}
