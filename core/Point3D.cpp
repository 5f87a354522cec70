/*
 * Scales a point in place and returns its Euclidean length, computed in double precision.
 */
#include "core/Point3D.h"

#include <cmath>

Point3D& Point3D::operator*=(float s)
{
    x *= s;
    y *= s;
    z *= s;
    return *this;
}

float Point3D::length() const
{
    const float squared = x * x + y * y + z * z;
    return static_cast<float>(std::sqrt(static_cast<double>(squared)));
}
