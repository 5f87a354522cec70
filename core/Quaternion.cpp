#include "core/Quaternion.h"

#include <cmath>

namespace {

// The maths library of the shows works in double and stores floats.
float sinF(float a) { return static_cast<float>(std::sin(static_cast<double>(a))); }
float cosF(float a) { return static_cast<float>(std::cos(static_cast<double>(a))); }
float sqrtF(float a) { return static_cast<float>(std::sqrt(static_cast<double>(a))); }
float atan2F(float a, float b) { return static_cast<float>(std::atan2(static_cast<double>(a), static_cast<double>(b))); }

// acos and asin of a value that rounding may have carried just outside [-1, 1].
float clampUnit(float v) { return v > 1.0f ? 1.0f : (v < -1.0f ? -1.0f : v); }
float acosF(float a) { return static_cast<float>(std::acos(static_cast<double>(clampUnit(a)))); }
float asinF(float a) { return static_cast<float>(std::asin(static_cast<double>(clampUnit(a)))); }

float dot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

}  // namespace

void Quaternion::set(const Quaternion& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    w = other.w;
}

void Quaternion::setAngleAxis(float angle, float ax, float ay, float az)
{
    const float half = angle / 2.0f;
    const float s = sinF(half);
    x = ax * s;
    y = ay * s;
    z = az * s;
    w = cosF(half);
}

void Quaternion::setAxisAngle(float ax, float ay, float az, float angle) { setAngleAxis(angle, ax, ay, az); }

void Quaternion::fromAxisAngle(const AxisAngle& axisAngle)
{
    setAngleAxis(axisAngle.angle, axisAngle.x, axisAngle.y, axisAngle.z);
}

void Quaternion::getAxisAngle(AxisAngle& out) const
{
    const float squared = x * x + y * y + z * z;
    if (squared < 0.0001f) {
        out.x = 1.0f;
        out.y = 0.0f;
        out.z = 0.0f;
        out.angle = 0.0f;
        return;
    }
    const float len = sqrtF(squared);
    out.x = x / len;
    out.y = y / len;
    out.z = z / len;
    out.angle = 2.0f * acosF(w);
}

void Quaternion::makePositive()
{
    if (w < 0.0f) {
        x = -x;
        y = -y;
        z = -z;
        w = -w;
    }
}

void Quaternion::multiply(Quaternion& out, const Quaternion& other) const
{
    const Quaternion& a = *this;
    const Quaternion& b = other;
    const Quaternion result(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                            a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                            a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                            a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
    out.set(result);
}

void Quaternion::scale(Quaternion& out, float s) const
{
    out.set(Quaternion(x * s, y * s, z * s, w * s));
}

void Quaternion::exp()
{
    const float theta = sqrtF(x * x + y * y + z * z);
    const float s = sinF(theta);
    w = cosF(theta);
    if (std::fabs(s) >= 0.001f) {
        const float k = s / theta;
        x *= k;
        y *= k;
        z *= k;
    }
}

void Quaternion::getMatrix(Matrix& out) const
{
    const float x2 = x * 2.0f;
    const float y2 = y * 2.0f;
    const float z2 = z * 2.0f;
    out.setIdentity();
    out.m[0][0] = 1.0f - y * y2 - z * z2;
    out.m[0][1] = x * y2 + w * z2;
    out.m[0][2] = x * z2 - w * y2;
    out.m[1][0] = x * y2 - w * z2;
    out.m[1][1] = 1.0f - x * x2 - z * z2;
    out.m[1][2] = y * z2 + w * x2;
    out.m[2][0] = x * z2 + w * y2;
    out.m[2][1] = y * z2 - w * x2;
    out.m[2][2] = 1.0f - x * x2 - y * y2;
}

void Quaternion::getMatrixTransposed(Matrix& out) const
{
    const float x2 = x * 2.0f;
    const float y2 = y * 2.0f;
    const float z2 = z * 2.0f;
    out.setIdentity();
    out.m[0][0] = 1.0f - y * y2 - z * z2;
    out.m[1][0] = x * y2 + w * z2;
    out.m[2][0] = x * z2 - w * y2;
    out.m[0][1] = x * y2 - w * z2;
    out.m[1][1] = 1.0f - x * x2 - z * z2;
    out.m[2][1] = y * z2 + w * x2;
    out.m[0][2] = x * z2 + w * y2;
    out.m[1][2] = y * z2 - w * x2;
    out.m[2][2] = 1.0f - x * x2 - y * y2;
}

void Quaternion::setMatrix(const Matrix& matrix)
{
    const auto& m = matrix.m;
    const float trace = m[0][0] + m[1][1] + m[2][2];
    if (trace > 0.0f) {
        float s = sqrtF(trace + 1.0f);
        w = s / 2.0f;
        s = 0.5f / s;
        x = (m[2][1] - m[1][2]) * s;
        y = (m[0][2] - m[2][0]) * s;
        z = (m[1][0] - m[0][1]) * s;
        return;
    }

    // Start from the largest diagonal entry, where the square root is best conditioned.
    static const int next[3] = {1, 2, 0};
    int i = 0;
    if (m[1][1] > m[0][0])
        i = 1;
    if (m[2][2] > m[i][i])
        i = 2;
    const int j = next[i];
    const int k = next[j];
    float q[3];
    // With trace <= 0 and m[i][i] the largest diagonal entry this is at least 1.
    float s = sqrtF(m[i][i] - (m[j][j] + m[k][k]) + 1.0f);
    q[i] = s / 2.0f;
    if (s != 0.0f)
        s = 0.5f / s;
    w = (m[k][j] - m[j][k]) * s;
    q[j] = (m[j][i] + m[i][j]) * s;
    q[k] = (m[k][i] + m[i][k]) * s;
    x = q[0];
    y = q[1];
    z = q[2];
}

void Quaternion::slerp(Quaternion& out, const Quaternion& other, float t) const
{
    const float d = dot(*this, other);
    float k0;
    float k1;
    if (1.0f - d < 0.000001f) {
        k0 = 1.0f - t;
        k1 = t;
    } else if (1.0f + d < 0.000001f) {
        // Opposite quaternions: every great circle through them is as short as
        // the next, and the weights below would cancel to (0, 0, 0, 0), which
        // is no rotation at all. Take the circle through this turned half
        // round an axis at right angles to its own: this (x) (sin(t.pi) u,
        // cos(t.pi)) runs from this at t = 0 to -this at t = 1, at this length.
        const float ax = std::fabs(x);
        const float ay = std::fabs(y);
        const float az = std::fabs(z);
        // u = e x v, e the unit axis v leans on least, so u is never 0 unless v is.
        float ux;
        float uy;
        float uz;
        if (ax <= ay && ax <= az) {
            ux = 0.0f;
            uy = -z;
            uz = y;
        } else if (ay <= az) {
            ux = z;
            uy = 0.0f;
            uz = -x;
        } else {
            ux = -y;
            uy = x;
            uz = 0.0f;
        }
        const float length = sqrtF(ux * ux + uy * uy + uz * uz);
        if (length > 0.0f) {
            ux /= length;
            uy /= length;
            uz /= length;
        } else {
            ux = 1.0f;  // no vector part: any axis is at right angles to it
        }
        const double angle = static_cast<double>(t) * 3.14159265358979323846;
        const float s = static_cast<float>(std::sin(angle));
        const Quaternion turn(s * ux, s * uy, s * uz, static_cast<float>(std::cos(angle)));
        Quaternion result;
        multiply(result, turn);
        out.set(result);
        return;
    } else {
        const float theta = acosF(d);
        float s = sinF(theta);
        if (s == 0.0f)
            s = 0.0001f;
        k0 = sinF(theta - t * theta) / s;
        k1 = sinF(t * theta) / s;
    }
    out.set(Quaternion(k0 * x + k1 * other.x, k0 * y + k1 * other.y, k0 * z + k1 * other.z, k0 * w + k1 * other.w));
}

void Quaternion::slerpShortest(const Quaternion& a, const Quaternion& b, float t)
{
    const float d = dot(a, b);
    const float absD = std::fabs(d);
    float k0;
    float k1;
    if (1.0f - absD < 0.000001f) {
        k0 = 1.0f - t;
        k1 = t;
    } else {
        // |d| < 1 here, so the angle lies in (0, pi/2] and its sine is not 0.
        const float theta = acosF(absD);
        const float s = sinF(theta);
        k0 = sinF(theta - t * theta) / s;
        k1 = sinF(t * theta) / s;
    }
    if (d < 0.0f)
        k1 = -k1;
    set(Quaternion(k0 * a.x + k1 * b.x, k0 * a.y + k1 * b.y, k0 * a.z + k1 * b.z, k0 * a.w + k1 * b.w));
}

void Quaternion::setEuler(float a, float b, float c)
{
    Matrix rotation;
    rotation.setRotation(a, b, c);
    setMatrix(rotation);
}

void Quaternion::getEuler(Point3D& out) const
{
    Matrix matrix;
    getMatrix(matrix);
    const auto& m = matrix.m;
    const float a = clampUnit(m[0][2]);
    float c = sqrtF(1.0f - a * a);
    if (m[0][0] < 0.0f && m[2][2] < 0.0f)
        c = -c;
    if (std::fabs(c) > 0.001f) {
        out.x = atan2F(m[1][2] / c, m[2][2] / c);
        out.y = -atan2F(a, c);
        out.z = atan2F(m[0][1] / c, m[0][0] / c);
    } else {
        out.x = atan2F(-m[2][1], m[1][1]);
        out.y = -asinF(a);
        out.z = 0.0f;
    }
}
