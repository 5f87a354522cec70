/*
 * Implements the affine row-vector transforms declared in Matrix.h. Each set builder clears the
 * matrix and writes only its linear part, row 3 and m[3][3]. Each incremental form builds such a
 * factor in a local Matrix and combines it through multiply. multiply and getInverse write into a
 * local result and copy it out only at the end, so out may alias an operand. Both fall back to the
 * identity when an entry in columns 0 to 2 is not finite. setCameraAlong composes a translation by
 * the negated eye with setRotation, and the two transform functions apply the result to points and
 * to directions.
 */
#include "core/Matrix.h"

#include <cmath>

namespace {

// The maths library of the shows works in double and stores floats.
float sinF(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float cosF(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float sqrtF(float a) { return static_cast<float>(std::sqrt(static_cast<double>(a))); }

// Zeroes all sixteen entries; callers then write only the non-zero ones, which keeps column 3 at
// 0, 0, 0, 1 once m[3][3] is set.
void clearTo(Matrix& out)
{
    for (auto& row : out.m)
        for (float& v : row)
            v = 0.0f;
}

}  // namespace

// Every Matrix, including the local results below, starts as the identity.
Matrix::Matrix() { setIdentity(); }

void Matrix::set(const Matrix& other)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = other.m[r][c];
}

void Matrix::setIdentity()
{
    clearTo(*this);
    m[0][0] = m[1][1] = m[2][2] = m[3][3] = 1.0f;
}

// Only the upper 3x3 and row 3 are computed: the linear parts multiply, and row 3 is this
// translation carried through other's linear part plus other's translation. Example: T(1, 2, 3) .
// S(2, 2, 2) gives row 3 = (2, 4, 6), so a point is moved, then scaled.
void Matrix::multiply(Matrix& out, const Matrix& other) const
{
    // Building into a local keeps both inputs unchanged while out is written, which is what lets
    // out be this or other.
    Matrix result;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            result.m[r][c] = m[r][0] * other.m[0][c] + m[r][1] * other.m[1][c] + m[r][2] * other.m[2][c];
    for (int c = 0; c < 3; ++c)
        result.m[3][c] = m[3][0] * other.m[0][c] + m[3][1] * other.m[1][c] + m[3][2] * other.m[2][c] + other.m[3][c];
    result.m[0][3] = 0.0f;
    result.m[1][3] = 0.0f;
    result.m[2][3] = 0.0f;
    result.m[3][3] = 1.0f;
    // A flattened node (det 0) or one so thin that the quotients overflow has
    // no inverse; the identity keeps everything it feeds finite.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Any inf or NaN in the computed part, for example from entries near the float limit,
            // leaves out as the identity instead of a partial product.
            if (!std::isfinite(result.m[r][c])) {
                out.setIdentity();
                return;
            }
        }
    }
    out.set(result);
}

void Matrix::multiplyBy(const Matrix& other)
{
    Matrix result;
    multiply(result, other);
    set(result);
}

void Matrix::getInverse(Matrix& out) const
{
    // The determinant of the 3x3 linear part only, since row 3 does not affect invertibility. A
    // scale of (2, 0, 1) gives det 0, so every quotient below is inf or NaN (0/0), and the finite
    // check returns the identity.
    const float det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1])
                    - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0])
                    + m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    // Example: the inverse of a translation by (5, 0, 0) with an identity linear part is the
    // identity with row 3 = (-5, 0, 0).
    Matrix result;
    // The adjugate (transposed cofactors) over the determinant.
    result.m[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    result.m[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    result.m[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    result.m[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    result.m[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    result.m[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    result.m[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    result.m[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    result.m[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    // Undo the translation in the inverted frame: -(t . L^-1).
    for (int c = 0; c < 3; ++c)
        result.m[3][c] = -(m[3][0] * result.m[0][c] + m[3][1] * result.m[1][c] + m[3][2] * result.m[2][c]);
    result.m[0][3] = 0.0f;
    result.m[1][3] = 0.0f;
    result.m[2][3] = 0.0f;
    result.m[3][3] = 1.0f;
    // A flattened node (det 0) or one so thin that the quotients overflow has
    // no inverse; the identity keeps everything it feeds finite.
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!std::isfinite(result.m[r][c])) {
                out.setIdentity();
                return;
            }
        }
    }
    out.set(result);
}

void Matrix::setTranslation(float x, float y, float z)
{
    // Starting from the identity discards any earlier rotation or scale.
    setIdentity();
    m[3][0] = x;
    m[3][1] = y;
    m[3][2] = z;
}

void Matrix::translate(float x, float y, float z)
{
    // Appended as this . T, so the move applies after whatever this already does.
    Matrix t;
    t.setTranslation(x, y, z);
    multiplyBy(t);
}

void Matrix::setScale(float sx, float sy, float sz)
{
    clearTo(*this);
    m[0][0] = sx;
    m[1][1] = sy;
    m[2][2] = sz;
    m[3][3] = 1.0f;
}

void Matrix::scale(float sx, float sy, float sz)
{
    Matrix s;
    s.setScale(sx, sy, sz);
    // S multiplies from the left, so the scale acts on a point before the existing transform;
    // multiply builds into a local first, so writing into *this while reading it is allowed.
    s.multiply(*this, *this);
}

void Matrix::setRotationX(float angle)
{
    // With row vectors, a quarter turn maps (0, 1, 0) to (0, 0, 1): y feeds z through m[1][2] = s.
    const float c = cosF(angle);
    const float s = sinF(angle);
    clearTo(*this);
    m[0][0] = 1.0f;
    m[1][1] = c;
    m[1][2] = s;
    m[2][1] = -s;
    m[2][2] = c;
    m[3][3] = 1.0f;
}

void Matrix::setRotationY(float angle)
{
    // A quarter turn maps (1, 0, 0) to (0, 0, -1) through m[0][2] = -s.
    const float c = cosF(angle);
    const float s = sinF(angle);
    clearTo(*this);
    m[0][0] = c;
    m[0][2] = -s;
    m[1][1] = 1.0f;
    m[2][0] = s;
    m[2][2] = c;
    m[3][3] = 1.0f;
}

void Matrix::setRotationZ(float angle)
{
    // A quarter turn maps (1, 0, 0) to (0, 1, 0) through m[0][1] = s.
    const float c = cosF(angle);
    const float s = sinF(angle);
    clearTo(*this);
    m[0][0] = c;
    m[0][1] = s;
    m[1][0] = -s;
    m[1][1] = c;
    m[2][2] = 1.0f;
    m[3][3] = 1.0f;
}

void Matrix::rotateX(float angle)
{
    Matrix r;
    r.setRotationX(angle);
    multiplyBy(r);
}

void Matrix::rotateY(float angle)
{
    Matrix r;
    r.setRotationY(angle);
    multiplyBy(r);
}

void Matrix::rotateZ(float angle)
{
    Matrix r;
    r.setRotationZ(angle);
    multiplyBy(r);
}

void Matrix::setRotation(float a, float b, float c)
{
    // Each rotate call right-multiplies, so the order Y, X, Z here is the order in which a point
    // is turned.
    setIdentity();
    rotateY(b);
    rotateX(a);
    rotateZ(c);
}

void Matrix::setCamera(float ex, float ey, float ez, float tx, float ty, float tz, float roll)
{
    // The line of sight runs from the eye to the target. An eye equal to its target gives a zero
    // vector, which the length floor below handles.
    setCameraAlong(ex, ey, ez, tx - ex, ty - ey, tz - ez, roll);
}

void Matrix::setCameraAlong(float ex, float ey, float ez, float dx, float dy, float dz, float roll)
{
    // The floor avoids a division by zero. A zero line of sight yields n = (0, 0, 0), pitch
    // asin(0) = 0 and yaw -atan2(0, 0) = 0.
    float len = sqrtF(dx * dx + dy * dy + dz * dz);
    if (len < 0.001f)
        len = 0.001f;
    const float nx = dx / len;
    const float ny = dy / len;
    const float nz = dz / len;

    float pitch;
    float yaw;
    if (nz == 1.0f || nz == -1.0f) {
        // The shows' cameras treat a line of sight exactly along Z this way;
        // the lights keep the same look.
        pitch = 1.5707964f;
        yaw = 0.0f;
    } else {
        // Rounding can carry n.y just past 1 when d lies along Y.
        const double sinPitch = ny > 1.0f ? 1.0 : (ny < -1.0f ? -1.0 : static_cast<double>(ny));
        // Example: eye (0, 0, 0), target (1, 0, 1): n = (0.707, 0, 0.707), pitch = asin(0) = 0,
        // yaw = -atan2(0.707, 0.707) = -pi/4.
        pitch = static_cast<float>(std::asin(sinPitch));
        yaw = -static_cast<float>(std::atan2(static_cast<double>(nx), static_cast<double>(nz)));
    }

    // The eye moves to the origin first, and the rotation then acts on the eye-relative point
    // because multiplyBy appends it. Roll is negated before it becomes the Z turn.
    setTranslation(-ex, -ey, -ez);
    Matrix rotation;
    rotation.setRotation(pitch, yaw, -roll);
    multiplyBy(rotation);
}

Point3D Matrix::transformPoint(const Point3D& p) const
{
    // Row vector times matrix: each output coordinate is a column dotted with (x, y, z), plus that
    // column's entry in row 3.
    return Point3D(p.x * m[0][0] + p.y * m[1][0] + p.z * m[2][0] + m[3][0],
                   p.x * m[0][1] + p.y * m[1][1] + p.z * m[2][1] + m[3][1],
                   p.x * m[0][2] + p.y * m[1][2] + p.z * m[2][2] + m[3][2]);
}

Point3D Matrix::transformVector(const Point3D& v) const
{
    // Row 3 is left out, so directions are not moved by the translation.
    return Point3D(v.x * m[0][0] + v.y * m[1][0] + v.z * m[2][0],
                   v.x * m[0][1] + v.y * m[1][1] + v.z * m[2][1],
                   v.x * m[0][2] + v.y * m[1][2] + v.z * m[2][2]);
}
