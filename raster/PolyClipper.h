// The polygon clippers: a face or line in camera space is cut against the
// camera's view (Sutherland-Hodgman, one plane at a time), projected to the
// screen and handed back with the vertex count, 0 when nothing is left to
// draw. One clipper per vertex size (x, y, z and 0 to 3 attributes); the
// user-plane clipper adds a plane of the caller's and records where it cut.
//
// Precision, the same on every machine: every distance, crossing and
// projection is computed in single precision, operation by operation.
#pragma once

#include "scene3d/Vec4.h"

class S3DCamera;

template <int FLOATS>
class PolyClipper {
public:
    static_assert(FLOATS >= 3 && FLOATS <= 6);
    // Each buffer holds 20 vertices: a triangle never grows past 9 under six
    // planes, and the input is limited to what a vertex store holds.
    static constexpr int MAX_BUFFER = 20;
    static constexpr int MAX_INPUT = 10;
    // The most vertices a clip hands back: the callers' vertex stores hold 10.
    static constexpr int MAX_OUTPUT = 10;

    PolyClipper() = default;
    PolyClipper(const PolyClipper&) = delete;
    PolyClipper& operator=(const PolyClipper&) = delete;

    // Keeps the camera and its frustum planes (read at every clip) and copies
    // its projection values (read as they are now).
    void setCamera(const S3DCamera* pCamera);

    // Clips and projects count vertices of FLOATS floats in place; returns the
    // number now in the array (x, y, 1/z, attributes), or 0.
    int clipProject(float* vertices, int count);

    int clipProject3(float* vertices, int count)
        requires(FLOATS == 3)
    {
        return clipProject(vertices, count);
    }
    int clipProject4(float* vertices, int count)
        requires(FLOATS == 4)
    {
        return clipProject(vertices, count);
    }
    int clipProject5(float* vertices, int count)
        requires(FLOATS == 5)
    {
        return clipProject(vertices, count);
    }
    int clipProject6(float* vertices, int count)
        requires(FLOATS == 6)
    {
        return clipProject(vertices, count);
    }

    const S3DCamera* m_pCamera = nullptr;
    // Left, right, bottom, top, near, far; null until a camera is bound.
    const Vec4* m_pPlane[6] = {};
    float m_width = 0.0f;
    float m_height = 0.0f;
    float m_centerX = 0.0f;
    float m_centerY = 0.0f;
    float m_scaleX = 0.0f;
    float m_scaleY = 0.0f;

protected:
    // A buffered vertex: its floats, then its distance to the plane.
    static constexpr int STRIDE = FLOATS + 1;
    enum { LEFT, RIGHT, BOTTOM, TOP, NEAR, FAR };

    // One Sutherland-Hodgman step from in (n vertices) to out; returns the
    // count written, or -1 when it would not fit. weights: the user-plane
    // step's record of its cuts, or null. snapNear: the plane is the near
    // plane, and its crossings are put exactly on it.
    static int clipPlane(const Vec4& plane, float* in, int n, float* out, float* weights, bool snapNear);
    // Projects n buffered vertices into the caller's array; 0 when one is
    // nearer than the near plane or lands off the screen.
    int project(const float* buffer, int n, float* vertices) const;
    // Copies the input and runs the given planes; the result ends in the
    // buffer returned, its count in n (0 when nothing is left).
    const float* clipAll(const float* vertices, int count, const Vec4* const* planes, int nbPlane,
                         const Vec4* userPlane, float* weights, int& n);

    float m_buffer[2][MAX_BUFFER * STRIDE] = {};
};

using PolyClipper3 = PolyClipper<3>;
using PolyClipper4 = PolyClipper<4>;
using PolyClipper5 = PolyClipper<5>;
using PolyClipper6 = PolyClipper<6>;

// The 4-float clipper with a sixth plane set by the caller (the soft-selection
// display): afterwards m_weight holds, per returned vertex, where the user
// plane cut (see clipProjectUser).
class PolyClipperUserPlane : public PolyClipper<4> {
public:
    // Clips against left, right, bottom, top, near and then the user plane.
    // Each edge the user plane cuts sets the weight at its own number to 1.0,
    // then the weight of the crossing point it appended to its t; the closing
    // edge writes only its crossing's t. Every other weight is 0.
    int clipProjectUser(float* vertices, int count);

    float m_weight[MAX_BUFFER] = {};
    // (nx, ny, nz, d); all zero clips nothing (every distance is 0: inside).
    Vec4 m_plane;
};
