// The planes of a camera's view, in camera space (x right, y up, z forward),
// and the view values the polygon clippers read with them.
#pragma once

#include "scene3d/Vec4.h"

class S3DFrustum {
public:
    // Stores the view size, then the near and far planes and the side planes.
    void set(float fov, float width, float height, float nearDistance, float farDistance);
    // Focal lengths from the field of view (radians), then the side planes.
    void setFov(float fov);
    // Distances below 1.0 are taken as 1.0.
    void setNear(float nearDistance);
    void setFar(float farDistance);

    // Left, right, bottom, top: a point inside the view gives normal . p >= 0
    // for each; they lie 0.0001 rad inside the screen's edges.
    Vec4 m_left;
    Vec4 m_right;
    Vec4 m_bottom;
    Vec4 m_top;
    Vec4 m_nearPlane;  // (0, 0, 1, near)
    Vec4 m_farPlane;   // (0, 0, -1, far)
    float m_near = 10.0f;
    float m_far = 100000.0f;
    float m_fov = 1.5707964f;
    float m_focalX = 0.0f;
    float m_focalY = 0.0f;
    float m_width = 512.0f;
    float m_height = 256.0f;
};
