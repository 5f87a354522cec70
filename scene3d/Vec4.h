// Four floats: a plane (normal x, y, z and offset w, holding the points p
// with normal . p = w), or a projected vertex (screen x, screen y, 1/z, and
// in the fourth word a 32-bit integer clip flag, 1 = outside).
#pragma once

#include "core/Point3D.h"

#include <cmath>
#include <cstdint>
#include <cstring>

struct Vec4 {
    void clear() { x = y = z = w = 0.0f; }
    void set(float xValue, float yValue, float zValue, float wValue)
    {
        x = xValue;
        y = yValue;
        z = zValue;
        w = wValue;
    }

    // The plane through three points, its normal (p1 - p0) x (p2 - p0) made
    // unit length; a degenerate triangle's length counts as 0.001.
    void setPlane(const Point3D& p0, const Point3D& p1, const Point3D& p2)
    {
        const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
        const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
        float nx = ay * bz - az * by;
        float ny = az * bx - ax * bz;
        float nz = ax * by - ay * bx;
        float len = static_cast<float>(std::sqrt(static_cast<double>(nx * nx + ny * ny + nz * nz)));
        if (len < 0.001f)
            len = 0.001f;
        nx /= len;
        ny /= len;
        nz /= len;
        set(nx, ny, nz, nx * p0.x + ny * p0.y + nz * p0.z);
    }

    // The clip flag of a projected vertex shares its word with w.
    int32_t getClipFlag() const
    {
        int32_t flag;
        std::memcpy(&flag, &w, sizeof flag);
        return flag;
    }
    void setClipFlag(int32_t flag) { std::memcpy(&w, &flag, sizeof flag); }

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;
};
