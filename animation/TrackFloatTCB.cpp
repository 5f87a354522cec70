// Float and Point3D TCB tracks: tangents in prepare, eased Hermite in getValue.
#include "animation/TrackFloatTCB.h"

#include "animation/TrackTCBTangents.h"

using TrackSupport::Spot;

void TrackFloatTCB::setKey(int index, const TrackKeyFloatTCB& key)
{
    if (!canSetKey(index))
        return;
    m_pKey[index] = key;
    m_pKey[index].tangentOut = 0.0f;
    m_pKey[index].tangentIn = 0.0f;
}

void TrackFloatTCB::prepare()
{
    if (!hasKeys())
        return;
    // prepareTCBComponent gets accessors rather than fields, so the same tangent computation
    // serves a float key and each coordinate of a Point3D key.
    TrackSupport::prepareTCBComponent(
        m_pKey, m_nbKey, [this](int k) { return m_pKey[k].value; },
        [](TrackKeyFloatTCB& key) -> float& { return key.tangentOut; },
        [](TrackKeyFloatTCB& key) -> float& { return key.tangentIn; });
}

float TrackFloatTCB::getValue(float t)
{
    float value;
    int i;
    float u;
    // The segment search puts t after key i's time and at or before key
    // i+1's, so the interval is positive.
    if (!findSegment(t, false, false, value, i, u))
        return value;
    const TrackKeyFloatTCB& k0 = m_pKey[i];
    const TrackKeyFloatTCB& k1 = m_pKey[i + 1];
    // Easing reshapes u using the start key's easeFrom and the end key's easeTo. The Hermite blend
    // then uses the start key's out tangent and the end key's in tangent.
    const float s = TrackSupport::ease(u, k0.easeFrom, k1.easeTo);
    return TrackSupport::hermite(s, k0.value, k0.tangentOut, k1.value, k1.tangentIn);
}

void TrackPoint3DTCB::setKey(int index, const TrackKeyPoint3DTCB& key)
{
    if (!canSetKey(index))
        return;
    m_pKey[index] = key;
    m_pKey[index].tangentOut = Point3D();
    m_pKey[index].tangentIn = Point3D();
}

void TrackPoint3DTCB::prepare()
{
    if (!hasKeys())
        return;
    // The three coordinates are prepared independently, each through a pointer to its Point3D
    // member.
    for (float Point3D::* c : {&Point3D::x, &Point3D::y, &Point3D::z}) {
        TrackSupport::prepareTCBComponent(
            m_pKey, m_nbKey, [this, c](int k) { return m_pKey[k].value.*c; },
            [c](TrackKeyPoint3DTCB& key) -> float& { return key.tangentOut.*c; },
            [c](TrackKeyPoint3DTCB& key) -> float& { return key.tangentIn.*c; });
    }
}

Point3D TrackPoint3DTCB::getValue(float t)
{
    Point3D value;
    int i;
    float u;
    if (!findSegment(t, false, false, value, i, u))
        return value;
    const TrackKeyPoint3DTCB& k0 = m_pKey[i];
    const TrackKeyPoint3DTCB& k1 = m_pKey[i + 1];
    const float s = TrackSupport::ease(u, k0.easeFrom, k1.easeTo);
    // Every coordinate is blended with the same eased parameter, so the three stay in step along
    // the segment.
    auto component = [&](float Point3D::* c) {
        return TrackSupport::hermite(s, k0.value.*c, k0.tangentOut.*c, k1.value.*c, k1.tangentIn.*c);
    };
    return Point3D(component(&Point3D::x), component(&Point3D::y), component(&Point3D::z));
}
