// A rotation as a quaternion x, y, z, w (w the scalar part); files store it
// w first. The Euler conversions follow the scene's conventions and are not
// inverse to each other: see getEuler.
#pragma once

#include "core/AxisAngle.h"
#include "core/Matrix.h"
#include "core/Point3D.h"

class Quaternion {
public:
    Quaternion() = default;  // the identity rotation
    Quaternion(float xValue, float yValue, float zValue, float wValue) : x(xValue), y(yValue), z(zValue), w(wValue) {}

    void set(const Quaternion& other);

    // (axis . sin(angle/2), cos(angle/2)); the axis is taken as given, not normalised.
    void setAngleAxis(float angle, float ax, float ay, float az);
    void setAxisAngle(float ax, float ay, float az, float angle);
    void fromAxisAngle(const AxisAngle& axisAngle);
    // Unit axis and angle 2.acos(w); a vector part too short for an axis
    // gives axis (1, 0, 0) and angle 0.
    void getAxisAngle(AxisAngle& out) const;

    void makePositive();  // the same rotation with w >= 0

    // out := this (x) other, the Hamilton product. out may be this or other.
    void multiply(Quaternion& out, const Quaternion& other) const;
    void scale(Quaternion& out, float s) const;
    // The exponential of the vector part, in place.
    void exp();

    // The rotation matrix in the form of Matrix::setRotationX and its sisters,
    // and its transpose (the form of the node transforms).
    void getMatrix(Matrix& out) const;
    void getMatrixTransposed(Matrix& out) const;
    // From the 3x3 part of a rotation matrix read in the transposed form:
    // getMatrixTransposed of the result gives the matrix back.
    void setMatrix(const Matrix& matrix);

    // From this (t = 0) to other (t = 1), without sign correction or
    // normalisation. Opposite quaternions (other = -this) turn about an axis
    // at right angles to this one's, so the result stays a rotation of this
    // length. out may be this or other.
    void slerp(Quaternion& out, const Quaternion& other, float t) const;
    // this := interpolation from a to b along the shorter arc.
    void slerpShortest(const Quaternion& a, const Quaternion& b, float t);

    // this := setMatrix of Matrix::setRotation(a, b, c), so that
    // getMatrixTransposed = Ry(b) . Rx(a) . Rz(c).
    void setEuler(float a, float b, float c);
    // Angles with getMatrix = Rx(out.x) . Ry(out.y) . Rz(out.z). This is not the
    // inverse of setEuler; the effect controllers rely on the pair as it is.
    void getEuler(Point3D& out) const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 1.0f;
};
