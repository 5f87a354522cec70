// The target camera of a 3D scene: an eye and a target node, field of view
// and roll (each optionally animated), near and far distances and the view
// size. It takes vertices and normals into camera space (x right, y up,
// z forward) and projects them to the screen (y down).
#pragma once

#include "core/Matrix.h"
#include "core/Point3D.h"
#include "scene3d/S3DElement.h"
#include "scene3d/S3DFrustum.h"
#include "scene3d/Vec4.h"

class ChunkFileReader;
class TrackManagerFloat;

// The camera's own header is the eye's; the target has a header of its own.
class S3DCamera : public S3DElement {
public:
    static constexpr float DEFAULT_FOV = 1.5707964f;
    static constexpr float DEFAULT_NEAR = 10.0f;
    static constexpr float DEFAULT_FAR = 100000.0f;

    // A 90 degree camera at the origin looking down -z at a 512 x 256 view;
    // its projection is rebuilt at the first prepare.
    S3DCamera();
    ~S3DCamera() override;

    void setProjection(float fov, float width, float height, float nearDistance, float farDistance);
    // The same with the present fov, near and far.
    void setViewSize(int width, int height);
    // Distances below 1.0 are taken as 1.0.
    void setNear(float nearDistance);
    void setFar(float farDistance);
    // A different value marks the projection for rebuilding at prepare.
    void setFov(float fov);
    void setRoll(float roll) { m_roll = roll; }

    float getFov() const { return m_fov; }
    float getRoll() const { return m_roll; }
    float getNear() const { return m_near; }
    float getFar() const { return m_far; }
    bool isProjectionDirty() const { return m_bProjectionDirty; }

    // The fov and roll tracks at t (scene frames), then both nodes.
    void update(float t);
    // Projection constants when the fov changed, then the view from the
    // eye's and the target's positions.
    void prepare();

    // Row 3 of the eye's and the target's node matrices: after the scene's
    // hierarchy pass, their world positions.
    Point3D getEyePosition();
    Point3D getTargetPosition();
    // The view matrix (world to camera) and its rotation alone.
    void lookAt(const Point3D& eye, const Point3D& target);

    // out[i] = in[i] . object . view, and for normals without translation
    // through object rotation . view rotation. out may be in.
    void transformPoints(Point3D* pOut, const Point3D* pIn, int count, const Matrix& object) const;
    void transformNormals(Point3D* pOut, const Point3D* pIn, int count, const Matrix& objectRotation) const;
    // Camera-space points to screen x, screen y, 1/z and the clip flag: 1
    // for a point nearer than near, off the screen's inner area (x outside
    // [1, width - 2], y outside [1, height - 2]), or whose values are not
    // finite numbers. Every point is projected, even behind the eye.
    void projectPoints(Vec4* pOut, const Point3D* pIn, int count) const;
    // The screen position of one world point; a point in the eye's plane
    // lands on the centre.
    void projectPoint(const Point3D& point, float& screenX, float& screenY) const;

    // The camera record: 1 eye node, 2 target node, 100 values, 200 tracks.
    // The view size returns to 512 x 256 until the scene sets its own.
    void load(ChunkFileReader& chunk);

    S3DElement& getTarget() { return m_target; }
    const S3DElement& getTarget() const { return m_target; }
    const Matrix& getViewMatrix() const { return m_viewMatrix; }
    const Matrix& getViewRotation() const { return m_viewRotation; }
    const S3DFrustum& getFrustum() const { return m_frustum; }
    float getScaleX() const { return m_scaleX; }
    float getScaleY() const { return m_scaleY; }
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }
    float getCenterX() const { return m_centerX; }
    float getCenterY() const { return m_centerY; }

    // The holders, owned; a setter replaces and deletes the one held.
    TrackManagerFloat* getFovTrack() const { return m_pFovTrack; }
    TrackManagerFloat* getRollTrack() const { return m_pRollTrack; }
    void setFovTrack(TrackManagerFloat* pTrack);
    void setRollTrack(TrackManagerFloat* pTrack);

private:
    void computeScale();
    void loadValues(ChunkFileReader& chunk, float& fov, float& roll, float& nearDistance, float& farDistance);
    void loadTracks(ChunkFileReader& chunk);

    S3DElement m_target;
    Matrix m_viewMatrix;
    Matrix m_viewRotation;
    float m_roll = 0.0f;
    float m_fov = DEFAULT_FOV;
    bool m_bProjectionDirty = true;
    float m_near = DEFAULT_NEAR;
    float m_far = DEFAULT_FAR;
    TrackManagerFloat* m_pFovTrack = nullptr;
    TrackManagerFloat* m_pRollTrack = nullptr;
    S3DFrustum m_frustum;
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;
    float m_width = 512.0f;
    float m_height = 256.0f;
    float m_centerX = 256.0f;
    float m_centerY = 128.0f;
};
