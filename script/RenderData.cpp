#include "script/RenderData.h"

#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "image2d/CImage32.h"
#include "image2d/S2DScene.h"
#include "script/ScriptRessource.h"
#include "scene3d/S3DScene.h"
#include "scene3d/ViewPort.h"

#include <cmath>
#include <cstdint>
#include <string>

RenderData::~RenderData() = default;

void RenderData::warning(const char* kind, const char* text) const
{
    std::string caption = std::string(kind) + " " + (m_name.getName() ? m_name.getName() : "") + " :";
    showWarning(caption.c_str(), text);
}

RenderDataScreenLayer::RenderDataScreenLayer() = default;
RenderDataScreenLayer::~RenderDataScreenLayer() = default;

CImage32* RenderDataScreenLayer::getBuffer() const
{
    return m_pBuffer.get();
}

void RenderDataScreenLayer::createBuffer(size_t& pixelsLeft)
{
    // A negative side is left to the image to refuse, as it always was.
    const int width = m_layerDim.m_width;
    const int height = m_layerDim.m_height;
    const size_t pixels = width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
    if (width != 0 && height != 0 && pixels <= pixelsLeft) {
        m_pBuffer.reset();
        m_pBuffer = std::make_unique<CImage32Buffered>(width, height);
        pixelsLeft -= pixels;
    } else {
        warning("SCREEN_LAYER", "bad dimensions for creating buffer");
    }
}

void RenderDataScreenLayer::render(CImage32* destination)
{
    if (!m_pBuffer) {
        warning("SCREEN_LAYER", "m_pBuffer NULL");
        return;
    }
    m_pBuffer->blit(destination);
}

void RenderDataImage::render(CImage32* destination)
{
    if (!m_pBuffer) {
        warning("IMAGE", "render using m_pBuffer NULL");
        return;
    }
    m_pBuffer->blit(destination);
}

void RenderDataImage::setImage(const ScriptRessourceImage& resource)
{
    m_pBuffer = resource.getImage();
}

void RenderData3DDesc::setController(KECXController* controller)
{
    if (!controller)
        return;
    if (controller->m_type != KECXController::TYPE_K3X) {
        std::string text = "can t set pController with id: " + std::to_string(controller->m_type) + " to RenderData3DDesc";
        warning("3D_DESC", text.c_str());
        return;
    }
    controller->setTarget(m_pScene);
    m_pController = controller;
}

void RenderData2DDesc::setScene(const ScriptRessource2D& resource)
{
    m_pScene = resource.getScene();
}

void RenderData2DDesc::render(CImage32* destination)
{
    if (!m_pScene)
        return;
    m_pScene->setCamera(m_camera);
    m_pScene->update(sceneFrame(m_offset, m_localTime, static_cast<float>(m_pScene->getNbFrames())));
    m_pScene->draw(destination);
}

RenderData3DDesc::RenderData3DDesc() = default;
RenderData3DDesc::~RenderData3DDesc() = default;

void RenderData3DDesc::setScene(const ScriptRessource3D& resource)
{
    m_pScene = resource.getScene();
    if (m_pScene && m_pViewPort)
        m_pViewPort->setZBufferEnabled(m_pScene->isZBufferNeeded() != 0);
}

void RenderData3DDesc::createViewPort()
{
    m_pViewPort = std::make_unique<ViewPort>();
    m_pViewPort->setScreen(m_layerDim.m_width, m_layerDim.m_height);
}

void RenderData3DDesc::render(CImage32* destination)
{
    // Without a view port (no layer dimension) or a scene (no resource)
    // there is nothing to draw with.
    if (!m_pViewPort || !m_pScene || !destination)
        return;
    m_pViewPort->clearZBuffer();
    m_pViewPort->setScreen(destination);
    m_pScene->setViewPort(m_pViewPort.get());
    const float frame = sceneFrame(m_offset, m_localTime, static_cast<float>(m_pScene->getNbFrames()));
    m_pScene->setCamera(m_camera);
    m_pScene->update(frame);
    // The scene controller writes its values between update and prepare.
    if (m_pController)
        m_pController->update();
    m_pScene->prepare();
    m_pScene->render();
}

float RenderDataDesc::sceneFrame(int offset, int localTime, float frameCount)
{
    const double frames = static_cast<double>(static_cast<int64_t>(offset) + localTime) * 0.001 * 30.0;
    // A scene without frames (or with a count that is no number) stays on its first.
    if (!(frameCount > 0.0f) || !std::isfinite(frameCount))
        return 0.0f;
    // fmod keeps the sign of the time: a write that starts before the scene
    // does (a negative offset) gives a negative frame, at which the tracks
    // hold their first keys and the scene waits.
    float result = static_cast<float>(std::fmod(frames, static_cast<double>(frameCount)));
    // A frame a hair below the count can round to the count itself.
    if (!(result < frameCount))
        result = 0.0f;
    return result;
}
