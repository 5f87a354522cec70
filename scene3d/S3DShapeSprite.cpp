// The sprite shape: node values to zoom, angle and screen position, and the
// blit that draws it.
#include "scene3d/S3DShapeSprite.h"

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Quaternion.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DMaterial.h"

namespace {

enum : uint16_t {
    PARAM_PIVOT_X = 11,
    PARAM_PIVOT_Y = 12,
    PARAM_ZOOM_X_SOURCE = 13,
    PARAM_ZOOM_Y_SOURCE = 14,
    PARAM_ANGLE_SOURCE = 15,
};

}  // namespace

void S3DShapeSprite::update(float time, S3DCamera* camera)
{
    S3DNodeTransform& node = m_element.m_node;
    node.update(time);
    if (!camera)
        return;
    camera->prepare();
    const Point3D& scale = node.getScale();
    // Source values outside 0 to 2 leave the zoom and angle from the last frame that set them,
    // since the default cases assign nothing.
    switch (m_zoomXSource) {
    case 0: m_zoomX = scale.x; break;
    case 1: m_zoomX = scale.y; break;
    case 2: m_zoomX = scale.z; break;
    default: break;
    }
    switch (m_zoomYSource) {
    case 0:
    case 1: m_zoomY = scale.y; break;
    case 2: m_zoomY = scale.z; break;
    default: break;
    }
    Point3D euler;
    // The node's rotation is turned into Euler angles here, and the angle source then chooses one
    // of the three components.
    node.getRotation().getEuler(euler);
    switch (m_angleSource) {
    case 0: m_angle = euler.x; break;
    case 1: m_angle = euler.y; break;
    case 2: m_angle = euler.z; break;
    default: break;
    }
    // The projected screen position is stored for draw, which blits at this point around the
    // pivot.
    camera->projectPoint(node.getPosition(), m_screenX, m_screenY);
}

void S3DShapeSprite::prepare(S3DCamera* camera)
{
    if (!camera || !m_bRender)
        return;
    // Without a camera, or when rendering is off, the visibility keeps its previous value.
    // Otherwise the sprite shows only when its material has at least one sub-material.
    m_bVisible = (m_pMaterial && m_pMaterial->m_nbSubMaterial > 0) ? 1 : 0;
}

void S3DShapeSprite::draw(S3DDrawRoutines& drawManager, CImage32* screen)
{
    (void)drawManager;
    S3DSubMaterial* sub = getFirstSubMaterial();
    if (!screen || !sub)
        return;
    const S3DMaterialPoly& poly = sub->m_poly;
    CImage32* image = poly.m_map.m_texture.getImage();
    // With no texture image nothing is drawn.
    if (!image)
        return;
    // Only an angle of exactly 0 takes the zoom blit; any other angle, however small, takes the
    // rotation blit.
    if (m_angle == 0.0f)
        image->blitZoomPivot(screen, m_pivotX, m_pivotY, m_screenX, m_screenY, m_zoomX, m_zoomY, poly.m_blend,
                             nullptr, poly.m_opacity, poly.m_bBilinear);
    else
        image->blitRotationPivot(screen, m_angle, m_pivotX, m_pivotY, m_screenX, m_screenY, m_zoomX, m_zoomY,
                                 poly.m_blend, nullptr, poly.m_opacity, poly.m_bBilinear);
}

void S3DShapeSprite::loadParams(ChunkFileReader& chunk)
{
    ChunkFileReader value;
    // Sub-chunks are matched by id, so their order in the file does not matter. An unknown id is
    // skipped, and a value that is absent keeps its default.
    while (chunk.getNextChunk(value)) {
        switch (value.getId()) {
        case PARAM_PIVOT_X: m_pivotX = value.readFloat(); break;
        case PARAM_PIVOT_Y: m_pivotY = value.readFloat(); break;
        case PARAM_ZOOM_X_SOURCE: m_zoomXSource = value.readInt(); break;
        case PARAM_ZOOM_Y_SOURCE: m_zoomYSource = value.readInt(); break;
        case PARAM_ANGLE_SOURCE: m_angleSource = value.readInt(); break;
        default: break;
        }
    }
}

void S3DShapeSprite::saveParams(ChunkFileWriterManager* pManager) const
{
    auto writeFloat = [pManager](uint16_t id, float v) {
        ChunkFileWriter w(pManager);
        w.beginChunk(id);
        w.writeFloat(v);
        w.endChunk();
    };
    auto writeInt = [pManager](uint16_t id, int32_t v) {
        ChunkFileWriter w(pManager);
        w.beginChunk(id);
        w.writeInt(v);
        w.endChunk();
    };
    // Each value is written as its own chunk, with the same ids that loadParams reads back.
    writeFloat(PARAM_PIVOT_X, m_pivotX);
    writeFloat(PARAM_PIVOT_Y, m_pivotY);
    writeInt(PARAM_ZOOM_X_SOURCE, m_zoomXSource);
    writeInt(PARAM_ZOOM_Y_SOURCE, m_zoomYSource);
    writeInt(PARAM_ANGLE_SOURCE, m_angleSource);
}
