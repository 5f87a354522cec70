// The camera of a 2D sprite scene: it only places sprites, whose size does
// not depend on their distance. Its field of view is in degrees, and it
// turns a line of sight near the vertical axis away from it, unlike the 3D
// camera.
#pragma once

#include "core/Matrix.h"
#include "core/Point3D.h"
#include "scene3d/S3DElement.h"

class CImage32;
class MemoryReader;
class TrackManagerFloat;

// The camera's own header is the eye's; the target has a header of its own.
class S2DCamera : public S3DElement {
public:
    static constexpr float DEFAULT_FOV = 90.0f;

    // Eye and target at the origin, 90 degrees on a 512 x 256 view, with the
    // scale and centre of those values.
    S2DCamera();
    ~S2DCamera() override;

    // The fov track (degrees), then the roll track (radians), in the file's
    // memory form; each makes a holder.
    void load(MemoryReader& reader);

    // Recompute the centre and scale when the value changes.
    void setViewSize(float width, float height);
    void setFov(float fov);
    void setRoll(float roll) { m_roll = roll; }

    // Both nodes, then the fov and roll tracks at t (scene frames).
    void update(float t);
    // View size from the target image, then the view matrix.
    void prepare(const CImage32& image);
    // Screen position of a point; a point level with the eye lands on the centre.
    void project(const Point3D& point, float& screenX, float& screenY) const;

    S3DElement& getTarget() { return m_target; }
    const Matrix& getViewMatrix() const { return m_viewMatrix; }
    float getFov() const { return m_fov; }
    float getRoll() const { return m_roll; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    float getCenterX() const { return m_centerX; }
    float getCenterY() const { return m_centerY; }
    TrackManagerFloat* getFovTrack() const { return m_pFovTrack; }
    TrackManagerFloat* getRollTrack() const { return m_pRollTrack; }

private:
    void computeProjection();

    S3DElement m_target;
    Matrix m_viewMatrix;
    float m_roll = 0.0f;
    float m_fov = DEFAULT_FOV;
    float m_width = 512.0f;
    float m_height = 256.0f;
    TrackManagerFloat* m_pFovTrack = nullptr;
    TrackManagerFloat* m_pRollTrack = nullptr;
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
};
