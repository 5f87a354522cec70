// One loaded script with everything it creates: music, layer dimensions,
// resources, render data, effects, mixes, descriptors, the controller manager
// and one layer manager per SCREEN_LAYER. It renders a frame at its clock.
#pragma once

#include "core/StringC.h"
#include "script/RenderData.h"
#include "script/ScriptArray.h"
#include "script/ScriptControllerManager.h"
#include "script/ScriptEffect.h"
#include "script/ScriptEffectDesc.h"
#include "script/ScriptLayerManager.h"
#include "script/ScriptMix.h"
#include "script/ScriptMixDesc.h"
#include "script/ScriptRessource.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CImage32;
class ScriptScanner;
class SoundManager;

// The lists are filled only by load, in a fixed order where each section may look up the ones
// before it; render then runs the layer managers at one clock time.
class ScriptEngine {
public:
    ScriptEngine();
    ~ScriptEngine();
    // Copying is deleted: the engine owns the sound manager through a unique_ptr and owns its
    // arrays, and the objects in them hold pointers to one another.
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // The shell's window, used only to create the input device.
    void setWindow(void* window) { m_window = window; }

    // A null path or a file that can't be opened is reported and nothing is read; otherwise each
    // reader runs once and the file is closed at the end.
    void load(const char* path);
    // With music, the stream is positioned at getMusicOffset() before play. The start tick is
    // recorded either way, but getTime uses it only when there is neither music nor an override.
    void start();
    // The override comes first, then the music time, then milliseconds since start(). Example:
    // start at tick 10000 and a tick of 12500 now give 2500.
    int getTime() const;
    // Does nothing until LAYER_MANAGER has created managers. The last manager's destination is
    // replaced by image each frame, so it draws to the output while the earlier ones fill their
    // screen layers. All managers get the same t, read once. The cursor is drawn last, on top.
    void render(CImage32* image);

    void warning(const char* text) const;
    void warning(const StringC& text) const;

    // Tests drive the clock: when set, getTime() returns what it gives.
    void setClockOverride(std::function<int()> clock) { m_clockOverride = std::move(clock); }

    // Lookups by name, used while the script loads. "NULL" finds nothing silently.
    ScriptLayerDim* findLayerDim(StringC name);
    // These go through the shared lookup: "NULL", a null name or an empty list return null
    // silently; any other missing name is reported.
    ScriptRessourceController* findController(StringC name);
    ScriptRessource2D* findRessource2D(StringC name);
    ScriptRessource3D* findRessource3D(StringC name);
    ScriptRessourceSkyBox* findRessourceSkyBox(StringC name);
    RenderDataScreenLayer* findScreenLayer(StringC name);
    RenderData3DDesc* find3DDesc(StringC name);
    // 2D descs are searched first, so a 2D desc hides a 3D desc of the same name. Unlike the
    // shared lookup, this reports a missing name even when both lists are empty.
    RenderDataDesc* find2DOr3DDesc(StringC name);
    // IMAGE data are searched before screen layers; the result is the buffer of whichever is
    // found.
    CImage32* findImageBuffer(StringC name);
    ScriptMix* findMix(StringC name);
    ScriptMixDesc* findMixDesc(StringC name);
    ScriptEffect* findEffect(StringC name);
    ScriptEffectDesc* findEffectDesc(StringC name);
    // Tried in the order screen layers, special layers, IMAGE data, 2D, 3D, then skybox descs; the
    // first match wins.
    RenderData* findRenderData(StringC name);

    int getNbLayerDim() const { return m_layerDims.size(); }
    int getNbScreenLayer() const { return m_screenLayers.size(); }
    int getNbLayerManager() const { return m_layerManagers.size(); }
    // i must lie in 0..getNbLayerManager()-1; a manager shares its index with its screen layer.
    ScriptLayerManager* getLayerManager(int i) { return &m_layerManagers[i]; }
    RenderDataScreenLayer* getScreenLayer(int i) { return &m_screenLayers[i]; }
    const ScriptControllerManager& getControllerManager() const { return m_controllerManager; }

    // Reaching one of these in a section is reported, and that whole section then creates nothing.
    // MAX_NB_LAYER_OPERATION counts the LAYER_MANAGER lines of all layers together.
    static constexpr int MAX_NB_LAYER_DIM = 1000;
    static constexpr int MAX_NB_CONTROLLER = 2000;
    static constexpr int MAX_NB_IMAGE = 2000;
    static constexpr int MAX_NB_RES2D = 1000;
    static constexpr int MAX_NB_RES3D = 1000;
    static constexpr int MAX_NB_SKYBOX = 1000;
    static constexpr int MAX_NB_SCREEN_LAYER = 2000;
    static constexpr int MAX_NB_2D_DESC = 2000;
    static constexpr int MAX_NB_3D_DESC = 2000;
    static constexpr int MAX_NB_SKYBOX_DESC = 2000;
    static constexpr int MAX_NB_SPE_LAYER = 2000;
    static constexpr int MAX_NB_LAYER_DEP = 2000;
    static constexpr int MAX_NB_MIX = 2000;
    static constexpr int MAX_NB_EFFECT = 2000;
    static constexpr int MAX_NB_MIX_DESC = 2000;
    static constexpr int MAX_NB_EFFECT_DESC = 2000;
    static constexpr int MAX_NB_LAYER_OPERATION = 5000;
    // The pixels all screen layers together may hold (256 MB): the largest
    // picture there is, or 512 layers of the output's size.
    static constexpr size_t MAX_SCREEN_LAYER_PIXELS = size_t(1) << 26;
    // The pixels all pictures the show loads may hold together (256 MB), the
    // same again: IMAGE pictures, textures, 2D scene images and video frames.
    static constexpr size_t MAX_PICTURE_PIXELS = size_t(1) << 26;

    int getMusicOffset() const { return m_musicOffset; }
    SoundManager* getSoundManager() const { return m_pSoundManager.get(); }
    int getNbController() const { return m_controllers.size(); }
    int getNbImage() const { return m_images.size(); }
    int getNbRessource2D() const { return m_ressources2D.size(); }
    int getNbRessource3D() const { return m_ressources3D.size(); }
    int getNbSkyBox() const { return m_skyBoxes.size(); }
    int getNbImageData() const { return m_imageData.size(); }
    int getNb2DDesc() const { return m_2DDescs.size(); }
    int getNb3DDesc() const { return m_3DDescs.size(); }
    int getNbSkyBoxDesc() const { return m_skyBoxDescs.size(); }
    int getNbMix() const { return m_mixes.size(); }
    int getNbEffect() const { return m_effects.size(); }
    int getNbMixDesc() const { return m_mixDescs.size(); }
    int getNbEffectDesc() const { return m_effectDescs.size(); }
    int getNbSpecialLayer() const { return m_speLayers.size(); }
    // Entries can be null: a line of unknown kind, or a descriptor whose effect or mix was not
    // found, leaves its slot empty.
    ScriptMix* getMix(int i) { return m_mixes[i].get(); }
    ScriptEffect* getEffect(int i) { return m_effects[i].get(); }
    ScriptMixDesc* getMixDesc(int i) { return m_mixDescs[i].get(); }
    ScriptEffectDesc* getEffectDesc(int i) { return m_effectDescs[i].get(); }

private:
    // Section readers, in the order load calls them.
    void readMusic(ScriptScanner& scanner);
    // Reads no script text but needs m_window and the sound manager, so it runs after readMusic,
    // and setWindow must come before load.
    void loadAnimationControllers();
    void readLayerDimensions(ScriptScanner& scanner);
    void readControllers(ScriptScanner& scanner);
    void readImages(ScriptScanner& scanner);
    void readRessources2D(ScriptScanner& scanner);
    void readRessources3D(ScriptScanner& scanner);
    void readSkyBoxes(ScriptScanner& scanner);
    void createImageData();
    void readScreenLayers(ScriptScanner& scanner);
    void read2DDescs(ScriptScanner& scanner);
    void read3DDescs(ScriptScanner& scanner);
    void readSkyBoxDescs(ScriptScanner& scanner);
    void readSpecialLayers(ScriptScanner& scanner);
    void readLayerDependencies(ScriptScanner& scanner);
    void readMixes(ScriptScanner& scanner);
    void readEffects(ScriptScanner& scanner);
    void readMixDescs(ScriptScanner& scanner);
    void readEffectDescs(ScriptScanner& scanner);
    void readLayerManagers(ScriptScanner& scanner);

    // Stores a section's key lines; false when there is nothing to create
    // (no lines, or the limit reached, which is reported).
    bool readSectionLines(ScriptScanner& scanner, const char* name, const char* key, int limit,
                          std::vector<std::string>& lines);
    // Each returns null on a line it can't use, except createOperation, which falls back to a
    // clear operation.
    std::unique_ptr<ScriptEffect> createEffect(const std::string& line);
    std::unique_ptr<ScriptEffectDesc> createEffectDesc(const std::string& line);
    std::unique_ptr<ScriptMixDesc> createMixDesc(const std::string& line);
    std::unique_ptr<ScriptLayerOperation> createOperation(const std::string& line);

    void* m_window = nullptr;
    int m_musicOffset = 0;
    // Created only by a MUSIC file: line other than NULL; while it is null, getTime uses the tick
    // clock.
    std::unique_ptr<SoundManager> m_pSoundManager;
    uint32_t m_startTick = 0;
    ScriptArray<ScriptLayerDim> m_layerDims;
    ScriptControllerManager m_controllerManager;
    ScriptArray<ScriptRessourceController> m_controllers;
    ScriptArray<ScriptRessourceImage> m_images;
    ScriptArray<ScriptRessource2D> m_ressources2D;
    ScriptArray<ScriptRessource3D> m_ressources3D;
    ScriptArray<ScriptRessourceSkyBox> m_skyBoxes;
    ScriptArray<RenderDataScreenLayer> m_screenLayers;
    ScriptArray<RenderData2DDesc> m_2DDescs;
    ScriptArray<RenderData3DDesc> m_3DDescs;
    ScriptArray<RenderDataSkyBoxDesc> m_skyBoxDescs;
    // Allocated with the SPE_LAYER line count but never filled; the pointer lookup skips the empty
    // entries.
    ScriptPointerArray<RenderData> m_speLayers;
    ScriptArray<RenderDataImage> m_imageData;
    ScriptPointerArray<ScriptMix> m_mixes;
    ScriptPointerArray<ScriptMixDesc> m_mixDescs;
    ScriptPointerArray<ScriptEffect> m_effects;
    ScriptPointerArray<ScriptEffectDesc> m_effectDescs;
    // One per screen layer, at the same index, created only when LAYER_MANAGER has lines and
    // screen layers exist.
    ScriptArray<ScriptLayerManager> m_layerManagers;

    std::function<int()> m_clockOverride;
};
