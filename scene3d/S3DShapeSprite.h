// One 2D image drawn at the projected position of the shape's node, zoomed
// by the node's scale and turned by one of its Euler angles.
#pragma once

#include "scene3d/S3DShape.h"

class S3DShapeSprite : public S3DShape {
public:
    S3DShapeSprite() : S3DShape(3) {}

    // Node tracks, then (with a camera) the camera's matrices, the zoom and
    // angle from the node, and the node's screen position. Without a camera
    // the sprite keeps the values of the last frame that had one.
    void update(float time, S3DCamera* camera) override;
    void prepare(S3DCamera* camera) override;
    // Builds no lists and links nothing.
    void setup(S3DDrawRoutines& drawManager) override { (void)drawManager; }
    // With angle 0 the zoom blitter, otherwise the rotation blitter; the
    // image and the blend come from the first sub-material's polygon map.
    void draw(S3DDrawRoutines& drawManager, CImage32* screen) override;

    // Which node value drives the zoom and the angle: 0, 1, 2 for x, y, z.
    int32_t m_zoomXSource = 0;
    int32_t m_zoomYSource = 1;
    int32_t m_angleSource = 2;
    float m_pivotX = 0.5f;
    float m_pivotY = 0.5f;
    float m_screenX = 0.0f;
    float m_screenY = 0.0f;
    float m_zoomX = 1.0f;
    float m_zoomY = 1.0f;
    float m_angle = 0.0f;

protected:
    void saveParams(ChunkFileWriterManager* pManager) const override;
    void loadParams(ChunkFileReader& chunk) override;
    bool hasParams() const override { return true; }
};
