// An affine 4x4 transform for row vectors: p' = p . M, rows 0 to 2 the linear
// part, row 3 the translation. A product A . B applies A first, then B. The
// operations build only matrices whose fourth column is 0, 0, 0, 1 and never
// read that column of their operands.
#pragma once

#include "core/Point3D.h"

class Matrix {
public:
    Matrix();  // identity

    void set(const Matrix& other);
    void setIdentity();

    // out := this . other. out may be this or other.
    void multiply(Matrix& out, const Matrix& other) const;
    // this := this . other (other may be this).
    void multiplyBy(const Matrix& other);
    // out := the inverse affine transform. A linear part that cannot be
    // inverted (a scale of 0 on an axis) gives the identity, so that nothing
    // downstream meets a NaN. out may be this.
    void getInverse(Matrix& out) const;

    void setTranslation(float x, float y, float z);
    void translate(float x, float y, float z);  // this := this . T
    void setScale(float sx, float sy, float sz);
    void scale(float sx, float sy, float sz);   // this := S . this (scale first)

    void setRotationX(float angle);
    void setRotationY(float angle);
    void setRotationZ(float angle);
    void rotateX(float angle);  // this := this . Rx
    void rotateY(float angle);
    void rotateZ(float angle);
    // Ry(b) . Rx(a) . Rz(c): a point turns about Y first, then X, then Z.
    void setRotation(float a, float b, float c);
    // The view transform of an eye at (ex, ey, ez) looking at (tx, ty, tz),
    // turned by roll about the line of sight.
    void setCamera(float ex, float ey, float ez, float tx, float ty, float tz, float roll);
    // The same from the eye and its line of sight (dx, dy, dz), for callers
    // that adjust the line of sight first.
    void setCameraAlong(float ex, float ey, float ez, float dx, float dy, float dz, float roll);

    // p . M with the translation, and without it (for directions).
    Point3D transformPoint(const Point3D& p) const;
    Point3D transformVector(const Point3D& v) const;

    float m[4][4];
};
