// Linear and Hermite Point3D tracks: the float blends, per component.
#include "animation/TrackPoint3DLinear.h"

using TrackSupport::Spot;

void TrackPoint3DPlain::setKey(int index, float time, float x, float y, float z)
{
    if (!canSetKey(index))
        return;
    m_pKey[index].time = time;
    m_pKey[index].value = Point3D(x, y, z);
}

TrackKeyPoint3D TrackPoint3DPlain::getKey(int index) const
{
    if (!canGetKey(index))
        return TrackKeyPoint3D();
    return m_pKey[index];
}

Point3D TrackPoint3DLinear::getValue(float t)
{
    Point3D value;
    int i;
    float u;
    if (!findSegment(t, true, true, value, i, u))
        return value;
    const Point3D& a = m_pKey[i].value;
    const Point3D& b = m_pKey[i + 1].value;
    // Each component blends as (1-u)·a + u·b: with u = 0.25, a.x = 0 and b.x = 8, x is 2.
    return Point3D((1.0f - u) * a.x + u * b.x, (1.0f - u) * a.y + u * b.y, (1.0f - u) * a.z + u * b.z);
}

Point3D TrackPoint3DHermite::getValue(float t)
{
    Point3D value;
    int i;
    float u;
    if (!findSegment(t, true, true, value, i, u))
        return value;
    const int last = m_nbKey - 1;
    // Indices are clamped to [0, last], so the neighbour before the first key or after the last is
    // that end key repeated.
    auto v = [&](int k) -> const Point3D& { return m_pKey[k < 0 ? 0 : (k > last ? last : k)].value; };
    // The pointer to member c lets one body serve x, y and z in turn.
    auto component = [&](float Point3D::* c) {
        // Each tangent is half the difference of a key's two neighbours; at i = 0, v(-1) is key 0,
        // giving (v(1) - v(0)) / 2.
        const float tangent0 = (v(i + 1).*c - v(i - 1).*c) / 2.0f;
        const float tangent1 = (v(i + 2).*c - v(i).*c) / 2.0f;
        return TrackSupport::hermite(u, v(i).*c, tangent0, v(i + 1).*c, tangent1);
    };
    return Point3D(component(&Point3D::x), component(&Point3D::y), component(&Point3D::z));
}
