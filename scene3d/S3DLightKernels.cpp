// The lighting kernels: every loop is one body over a light value, a mode
// and a clamp.
#include "scene3d/S3DLightKernels.h"

#include <cmath>

namespace {

// The floor that clampLit and the headlight give an unlit vertex, so those values never reach 0.
constexpr float LOWEST_LIGHT = 0.001f;
// Distances and lengths are floored to this before dividing by them.
constexpr float SHORTEST = 0.001f;

// Linear falloff between near n and far f: 1 below n, 0 from f on. The test
// against f comes first, so with n >= f the light is full up to f and the
// slope is never used.
class Attenuation {
public:
    // m_r is the reciprocal of the span, or 0 when far is not above near. With near 100 and far
    // 300, m_r is 1/200 and a distance of 200 gives 1 - 100/200 = 0.5.
    Attenuation(float nearAtt, float farAtt)
        : m_near(nearAtt), m_far(farAtt), m_r(farAtt > nearAtt ? 1.0f / (farAtt - nearAtt) : 0.0f)
    {
    }
    float far() const { return m_far; }
    float at(float d) const
    {
        if (d >= m_far)
            return 0.0f;
        if (d < m_near)
            return 1.0f;
        return 1.0f - (d - m_near) * m_r;
    }

private:
    float m_near;
    float m_far;
    float m_r;
};

float dot(const Point3D& a, const Point3D& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Point3D minus(const Point3D& a, const Point3D& b) { return Point3D(a.x - b.x, a.y - b.y, a.z - b.z); }

Point3D divided(const Point3D& v, float d) { return Point3D(v.x / d, v.y / d, v.z / d); }

// A vertex exactly at the light gives d = 0; the floor turns the division into 0/0.001, a zero
// vector, rather than NaN.
float floored(float d) { return d < SHORTEST ? SHORTEST : d; }

// [0.001, 1]; a NaN counts as unlit.
float clampLit(float v)
{
    // For example 1.7 becomes 1, while -0.2 and 0.0005 both become 0.001.
    if (!(v >= LOWEST_LIGHT))
        return LOWEST_LIGHT;
    return v > 1.0f ? 1.0f : v;
}

// No floor: the omni and spot set kernels without normals store 0 for a vertex beyond far, where
// Set would store 0.001.
float clampTop(float v) { return v > 1.0f ? 1.0f : v; }

enum class Mode { Set, SetNoLowerBound, Add };

// mode is fixed at compile time, so each kernel is one plain loop with its store picked out; value
// gives vertex i's contribution from this light.
template <Mode mode, class Value>
void run(float* pOut, int count, Value value)
{
    for (int i = 0; i < count; ++i) {
        const float v = value(i);
        // Add clamps the sum: 0.7 + 0.6 stores 1, and a sum of 0 becomes 0.001, even where a first
        // light without normals had stored 0.
        if constexpr (mode == Mode::Set)
            pOut[i] = clampLit(v);
        else if constexpr (mode == Mode::SetNoLowerBound)
            pOut[i] = clampTop(v);
        else
            pOut[i] = clampLit(pOut[i] + v);
    }
}

// k (the normal term, or 1 without normals) times distance and intensity.
template <Mode mode>
void omni(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light, float nearAtt,
          float farAtt, float intensity)
{
    const Attenuation att(nearAtt, farAtt);
    run<mode>(pOut, count, [&](int i) {
        const Point3D v = minus(pPos[i], light);
        const float d = v.length();
        if (d >= att.far())
            return 0.0f;
        float k = 1.0f;
        if (pNormal) {
            // From the light to the vertex: a face turned to the light has a
            // positive product with its normal.
            k = dot(pNormal[i], divided(v, floored(d)));
            // A negative product becomes 0, so a face turned the other way gets nothing from this
            // light.
            if (k < 0.0f)
                k = 0.0f;
        }
        return k * att.at(d) * intensity;
    });
}

template <Mode mode>
void spot(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light, Point3D target,
          float nearAtt, float farAtt, float intensity, float hotspot, float falloff)
{
    const Attenuation att(nearAtt, farAtt);
    const Point3D direction = minus(target, light);
    // The axis is normalised once per call. When target and light coincide it is the zero vector,
    // so c is 0 for every vertex and the angle is about 1.571, which the defaults (hotspot 1.2,
    // falloff 1.6) fade to about 0.07.
    const Point3D axis = divided(direction, floored(direction.length()));
    const float width = falloff - hotspot;
    run<mode>(pOut, count, [&](int i) {
        const Point3D v = minus(pPos[i], light);
        const float d = v.length();
        if (d >= att.far())
            return 0.0f;
        // The normalised direction from the light to the vertex, shared by the normal test and the
        // cone angle.
        const Point3D u = divided(v, floored(d));
        float k = 1.0f;
        if (pNormal) {
            k = dot(pNormal[i], u);
            // Unlike omni, a negative product returns at once and skips the cone.
            if (k < 0.0f)
                return 0.0f;
        }
        k = k * att.at(d);
        // Rounding can carry the product of two unit vectors past 1.
        float c = dot(axis, u);
        if (c > 1.0f)
            c = 1.0f;
        else if (c < -1.0f)
            c = -1.0f;
        const float angle = static_cast<float>(std::acos(static_cast<double>(c)));
        // Outside the outer cone nothing; with hotspot 1.2 and falloff 1.6, an angle of 1.4 falls
        // in the fade and scales k by 1 - 0.2/0.4 = 0.5.
        if (angle >= falloff)
            return 0.0f;
        // Past the test above the cone has a width: hotspot <= angle < falloff.
        if (angle >= hotspot)
            k = k * (1.0f - (angle - hotspot) / width);
        return k * intensity;
    });
}

template <Mode mode>
void plane(float* pOut, const Point3D* pPos, int count, const Matrix& m, float nearAtt, float farAtt,
           float intensity)
{
    const Attenuation att(nearAtt, farAtt);
    // Only the third column and the offset m[3][2] are read: the depth is the z output of the
    // matrix.
    const float m02 = m.m[0][2];
    const float m12 = m.m[1][2];
    const float m22 = m.m[2][2];
    const float m32 = m.m[3][2];
    run<mode>(pOut, count, [&](int i) {
        // Depth in the light's frame; negative behind the light.
        const float z = pPos[i].x * m02 + pPos[i].y * m12 + pPos[i].z * m22 + m32;
        // A vertex behind the light has a negative z, below any positive near, so it gets the full
        // value; with near 100 and far 300, z = 200 gives 0.5.
        return att.at(z) * intensity;
    });
}

}  // namespace

// The set kernel with normals uses Mode::Set, so unlit vertices store 0.001.
void lightOmniSet(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light,
                  float nearAtt, float farAtt, float intensity)
{
    omni<Mode::Set>(pOut, pPos, pNormal, count, light, nearAtt, farAtt, intensity);
}

void lightOmniAdd(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light,
                  float nearAtt, float farAtt, float intensity)
{
    omni<Mode::Add>(pOut, pPos, pNormal, count, light, nearAtt, farAtt, intensity);
}

// Without normals the omni set kernel has no floor: a vertex at or beyond far stores 0.
void lightOmniSetNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, float nearAtt, float farAtt,
                          float intensity)
{
    omni<Mode::SetNoLowerBound>(pOut, pPos, nullptr, count, light, nearAtt, farAtt, intensity);
}

// The add kernels keep the floor, with or without normals.
void lightOmniAddNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, float nearAtt, float farAtt,
                          float intensity)
{
    omni<Mode::Add>(pOut, pPos, nullptr, count, light, nearAtt, farAtt, intensity);
}

void lightSpotSet(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light, Point3D target,
                  float nearAtt, float farAtt, float intensity, float hotspot, float falloff)
{
    spot<Mode::Set>(pOut, pPos, pNormal, count, light, target, nearAtt, farAtt, intensity, hotspot, falloff);
}

void lightSpotAdd(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light, Point3D target,
                  float nearAtt, float farAtt, float intensity, float hotspot, float falloff)
{
    spot<Mode::Add>(pOut, pPos, pNormal, count, light, target, nearAtt, farAtt, intensity, hotspot, falloff);
}

void lightSpotSetNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, Point3D target, float nearAtt,
                          float farAtt, float intensity, float hotspot, float falloff)
{
    spot<Mode::SetNoLowerBound>(pOut, pPos, nullptr, count, light, target, nearAtt, farAtt, intensity, hotspot,
                                falloff);
}

void lightSpotAddNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, Point3D target, float nearAtt,
                          float farAtt, float intensity, float hotspot, float falloff)
{
    spot<Mode::Add>(pOut, pPos, nullptr, count, light, target, nearAtt, farAtt, intensity, hotspot, falloff);
}

// The normals argument is accepted only to match the other kernels and is not passed on.
void lightPlaneSet(float* pOut, const Point3D* pPos, const Point3D* /*pNormal*/, int count, Matrix lightMatrix,
                   float nearAtt, float farAtt, float intensity)
{
    plane<Mode::Set>(pOut, pPos, count, lightMatrix, nearAtt, farAtt, intensity);
}

void lightPlaneAdd(float* pOut, const Point3D* pPos, const Point3D* /*pNormal*/, int count, Matrix lightMatrix,
                   float nearAtt, float farAtt, float intensity)
{
    plane<Mode::Add>(pOut, pPos, count, lightMatrix, nearAtt, farAtt, intensity);
}

// Unlike the omni and spot set kernels without normals, this one uses Mode::Set, so its values are
// floored at 0.001 too.
void lightPlaneSetNoNormal(float* pOut, const Point3D* pPos, int count, Matrix lightMatrix, float nearAtt,
                           float farAtt, float intensity)
{
    plane<Mode::Set>(pOut, pPos, count, lightMatrix, nearAtt, farAtt, intensity);
}

void lightPlaneAddNoNormal(float* pOut, const Point3D* pPos, int count, Matrix lightMatrix, float nearAtt,
                           float farAtt, float intensity)
{
    plane<Mode::Add>(pOut, pPos, count, lightMatrix, nearAtt, farAtt, intensity);
}

// The camera is at the origin, so each position is also the direction from it to the vertex; the
// value is the normal term alone, at intensity 1 and with no distance limit.
void lightHeadlight(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count)
{
    for (int i = 0; i < count; ++i) {
        const float v = dot(pNormal[i], divided(pPos[i], floored(pPos[i].length())));
        // No upper bound: unit normals keep it at 1 or below.
        pOut[i] = v >= LOWEST_LIGHT ? v : LOWEST_LIGHT;
    }
}

void lightDistanceFade(float* pOut, const Point3D* pPos, int count)
{
    for (int i = 0; i < count; ++i) {
        const float d = pPos[i].length();
        if (d >= 400.0f)
            pOut[i] = 0.0f;
        else if (d < 200.0f)
            pOut[i] = 1.0f;
        else
            pOut[i] = static_cast<float>(1.0 - static_cast<double>(d - 200.0f) * 0.005);
    }
}
