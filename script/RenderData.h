// What a write operation draws into a layer, and the SCREEN_LAYER buffers.
#pragma once

#include <cstddef>

#include "script/ScriptObject.h"

#include <memory>

class CImage32;
class CImage32Buffered;
class KECXController;
class S2DScene;
class ScriptRessource2D;
class S3DScene;
class ScriptRessource3D;
class ViewPort;

class RenderData : public ScriptObject {
public:
    ~RenderData() override;

    virtual void render(CImage32* destination) = 0;
    virtual void setController(KECXController* controller) { (void)controller; }

    KECXController* getController() const { return m_pController; }
    void setLayerDim(const ScriptLayerDim& dim)
    {
        m_layerDim.m_width = dim.m_width;
        m_layerDim.m_height = dim.m_height;
    }
    const ScriptLayerDim& getLayerDim() const { return m_layerDim; }

    int m_time = 0;
    int m_localTime = 0;

protected:
    // "SCREEN_LAYER " + name + " :" and the like.
    void warning(const char* kind, const char* text) const;

    KECXController* m_pController = nullptr;
    ScriptLayerDim m_layerDim;
};

class RenderDataScreenLayer : public RenderData {
public:
    RenderDataScreenLayer();
    ~RenderDataScreenLayer() override;

    void render(CImage32* destination) override;
    CImage32* getBuffer() const;
    // Takes the buffer's pixels from pixelsLeft, the budget all the script's
    // screen layers share; a layer beyond it is one of bad dimensions.
    void createBuffer(size_t& pixelsLeft);

private:
    std::unique_ptr<CImage32Buffered> m_pBuffer;
};

class ScriptRessourceImage;

class RenderDataImage : public RenderData {
public:
    void render(CImage32* destination) override;
    CImage32* getBuffer() const { return m_pBuffer; }
    // Shares the resource's picture; the resource keeps owning it.
    void setImage(const ScriptRessourceImage& resource);

private:
    CImage32* m_pBuffer = nullptr;
};

class RenderDataDesc : public RenderData {
public:
    // The scene frame at 30 per second from the start of the write operation
    // plus the offset, looped over the scene's frame count; negative before
    // the scene's start.
    static float sceneFrame(int offset, int localTime, float frameCount);

    virtual void setDependency(const StringC& parameter, RenderDataScreenLayer* screenLayer)
    {
        (void)parameter;
        (void)screenLayer;
    }
};

// A 2D scene drawn at its scene frame through the camera the line names.
class RenderData2DDesc : public RenderDataDesc {
public:
    void render(CImage32* destination) override;
    // Shares the resource's scene; the resource keeps owning it.
    void setScene(const ScriptRessource2D& resource);
    S2DScene* getScene() const { return m_pScene; }
    int m_offset = 0;
    int m_camera = 0;

private:
    S2DScene* m_pScene = nullptr;
};

// A 3D scene drawn through the layer's own view port. The scene is shared
// with every other 3D_DESC on the same resource: each render sets its own
// view port, camera and frame before drawing.
class RenderData3DDesc : public RenderDataDesc {
public:
    RenderData3DDesc();
    ~RenderData3DDesc() override;

    // Clears the z-buffer, draws into the destination, and runs the scene's
    // frame at the time of the write operation plus the offset.
    void render(CImage32* destination) override;
    // Scene controllers only (type 2); the scene becomes their target.
    void setController(KECXController* controller) override;
    // Takes the resource's scene; a scene without depth test makes the view
    // port drop its z-buffer.
    void setScene(const ScriptRessource3D& resource);
    // A view port of the layer size.
    void createViewPort();

    S3DScene* getScene() const { return m_pScene; }
    ViewPort* getViewPort() const { return m_pViewPort.get(); }

    int m_offset = 0;
    int m_camera = 0;

private:
    S3DScene* m_pScene = nullptr;
    std::unique_ptr<ViewPort> m_pViewPort;
};

class RenderDataSkyBoxDesc : public RenderData {
public:
    void render(CImage32*) override {}
    int m_value = 0;
};
