// Linear and Hermite float tracks: segment search and the two blends.
#include "animation/TrackFloatLinear.h"

using TrackSupport::Spot;

void TrackFloatPlain::setKey(int index, float time, float value)
{
    // An index the track rejects changes nothing.
    if (!canSetKey(index))
        return;
    m_pKey[index].time = time;
    m_pKey[index].value = value;
}

TrackKeyFloat TrackFloatPlain::getKey(int index) const
{
    if (!canGetKey(index))
        return TrackKeyFloat();
    return m_pKey[index];
}

float TrackFloatLinear::getValue(float t)
{
    float value;
    int i;
    float u;
    if (!findSegment(t, true, true, value, i, u))
        return value;
    // A straight blend between the segment's two key values, weighted by u.
    return (1.0f - u) * m_pKey[i].value + u * m_pKey[i + 1].value;
}

float TrackFloatHermite::getValue(float t)
{
    float value;
    int i;
    float u;
    if (!findSegment(t, true, true, value, i, u))
        return value;
    const int last = m_nbKey - 1;
    // Indices are clamped to the key range, so at the ends the missing neighbour repeats the end
    // key; on the first segment, for example, tangent0 is (v1 - v0) / 2.
    auto v = [&](int k) { return m_pKey[k < 0 ? 0 : (k > last ? last : k)].value; };
    const float tangent0 = (v(i + 1) - v(i - 1)) / 2.0f;
    const float tangent1 = (v(i + 2) - v(i)) / 2.0f;
    return TrackSupport::hermite(u, v(i), tangent0, v(i + 1), tangent1);
}
