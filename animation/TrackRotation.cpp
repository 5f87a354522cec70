// Rotation tracks: shorter-arc slerp of absolute keys, and squad over relative
// keys with whole turns.
#include "animation/TrackRotation.h"

#include "animation/TrackTCBTangents.h"

#include <cmath>

using TrackSupport::Spot;

namespace {

constexpr float PI = 3.14159265f;

TrackKeyRotation zeroKey()
{
    TrackKeyRotation key;
    key.quaternion = Quaternion(0.0f, 0.0f, 0.0f, 0.0f);
    return key;
}

// A negative angle turns the other way about the opposite axis.
void makeAnglePositive(AxisAngle& axisAngle)
{
    if (axisAngle.angle < 0.0f) {
        axisAngle.x = -axisAngle.x;
        axisAngle.y = -axisAngle.y;
        axisAngle.z = -axisAngle.z;
        axisAngle.angle = -axisAngle.angle;
    }
}

Quaternion rotation(float angle, const AxisAngle& axis)
{
    Quaternion q;
    q.setAngleAxis(angle, axis.x, axis.y, axis.z);
    return q;
}

Quaternion product(const Quaternion& a, const Quaternion& b)
{
    Quaternion out;
    a.multiply(out, b);
    return out;
}

Quaternion slerp(const Quaternion& a, const Quaternion& b, float t)
{
    Quaternion out;
    a.slerp(out, b, t);
    return out;
}

// The squad blend of a segment: the curve between the two ends bent towards
// the curve between their tangents, most in the middle.
Quaternion squad(const Quaternion& q0, const Quaternion& q1, const Quaternion& a0, const Quaternion& b1, float u)
{
    return slerp(slerp(q0, q1, u), slerp(a0, b1, u), 2.0f * u * (1.0f - u));
}

}  // namespace

void TrackRotationLinear::prepare()
{
    if (!hasKeys()) {
        TrackSupport::warn("prepare: no key");
        return;
    }
    for (int k = 0; k < m_nbKey; ++k) {
        TrackKeyRotation& key = m_pKey[k];
        makeAnglePositive(key.axisAngle);
        key.quaternion = rotation(key.axisAngle.angle, key.axisAngle);
    }
}

Quaternion TrackRotationLinear::getValue(float t)
{
    if (!hasKeys()) {
        TrackSupport::warn("getValue: no key");
        return Quaternion();
    }
    int i;
    switch (locate(t, true, i)) {
    case Spot::First:
        return m_pKey[0].quaternion;
    case Spot::Last:
        return m_pKey[m_nbKey - 1].quaternion;
    case Spot::Inside:
        break;
    }
    const TrackKeyRotation& k0 = m_pKey[i];
    const TrackKeyRotation& k1 = m_pKey[i + 1];
    const float u = (t - k0.time) / TrackSupport::checkedInterval(k1.time - k0.time);
    Quaternion out;
    out.slerpShortest(k0.quaternion, k1.quaternion, u);
    return out;
}

void TrackRotationLinear::setKey(int index, const TrackKeyRotation& key)
{
    if (canSetKey(index))
        m_pKey[index] = key;
}

TrackKeyRotation TrackRotationLinear::getKey(int index) const
{
    if (!canGetKey(index))
        return zeroKey();
    return m_pKey[index];
}

float TrackRotationTCB::reducedAngle(const TrackKeyRotationTCB& key)
{
    return key.axisAngle.angle - static_cast<float>(key.turns) * TURN;
}

void TrackRotationTCB::setKey(int index, const TrackKeyRotationTCB& key)
{
    if (canSetKey(index))
        m_pKey[index] = key;
}

TrackKeyRotation TrackRotationTCB::getKey(int) const { return zeroKey(); }

void TrackRotationTCB::prepare()
{
    m_bSingleTurn = true;
    if (!hasKeys())
        return;
    const int n = m_nbKey;

    for (int k = 0; k < n; ++k) {
        TrackKeyRotationTCB& key = m_pKey[k];
        makeAnglePositive(key.axisAngle);
        key.turns = TrackSupport::floorToInt(key.axisAngle.angle / TURN);
        key.quaternion = rotation(reducedAngle(key), key.axisAngle);
    }

    // Each key turns on from where the previous one ended.
    for (int k = 1; k < n; ++k)
        m_pKey[k - 1].quaternion.multiply(m_pKey[k].quaternion, m_pKey[k].quaternion);

    for (int k = 1; k < n; ++k) {
        if (m_pKey[k].turns != 0 || reducedAngle(m_pKey[k]) > 6.265732f)
            m_bSingleTurn = false;
    }

    if (n < 2)
        return;

    // Logarithm of a key's relative rotation: half its angle about its axis,
    // brought into (-pi/2, pi/2); a key of whole turns counts as a half turn.
    auto logOf = [this](int k) {
        const TrackKeyRotationTCB& key = m_pKey[k];
        float h;
        if (key.turns != 0) {
            h = PI / 2.0f;
        } else {
            h = reducedAngle(key) / 2.0f;
            if (h >= PI / 2.0f)
                h = h - PI;
        }
        return Point3D(h * key.axisAngle.x, h * key.axisAngle.y, h * key.axisAngle.z);
    };

    for (int k = 0; k < n; ++k) {
        TrackKeyRotationTCB& key = m_pKey[k];
        const bool hasBefore = k > 0;
        const bool hasAfter = k < n - 1;
        Point3D gMinus = hasBefore ? logOf(k) : logOf(k + 1);
        Point3D gPlus = hasAfter ? logOf(k + 1) : gMinus;

        float aIn = 1.0f;
        float aOut = 1.0f;
        if (hasBefore && hasAfter)
            TrackSupport::intervalWeights(key.time - m_pKey[k - 1].time, m_pKey[k + 1].time - key.time,
                                          key.continuity, aIn, aOut);

        const float b = key.bias;
        const float c = key.continuity;
        const float t = key.tension;
        const float plusA = aOut * (1.0f - b) * (1.0f - t) * (1.0f - c) / 2.0f - 1.0f;
        const float minusA = aOut * (1.0f + b) * (1.0f - t) * (1.0f + c) / 2.0f;
        const float plusB = -aIn * (1.0f - b) * (1.0f - t) * (1.0f + c) / 2.0f;
        const float minusB = 1.0f - aIn * (1.0f + b) * (1.0f - t) * (1.0f - c) / 2.0f;
        auto tangent = [&](float weightPlus, float weightMinus) {
            Quaternion l(0.5f * (weightPlus * gPlus.x + weightMinus * gMinus.x),
                         0.5f * (weightPlus * gPlus.y + weightMinus * gMinus.y),
                         0.5f * (weightPlus * gPlus.z + weightMinus * gMinus.z), 0.0f);
            l.exp();
            return product(key.quaternion, l);
        };
        key.tangentA = tangent(plusA, minusA);
        key.tangentB = tangent(plusB, minusB);
    }
}

Quaternion TrackRotationTCB::getValue(float t)
{
    if (!hasKeys())
        return Quaternion();
    int i;
    switch (locate(t, false, i)) {
    case Spot::First:
        return m_pKey[0].quaternion;
    case Spot::Last:
        return m_pKey[m_nbKey - 1].quaternion;
    case Spot::Inside:
        break;
    }
    // The segment search puts t after key i's time and at or before key
    // i+1's, so the interval is positive.
    const TrackKeyRotationTCB& k0 = m_pKey[i];
    const TrackKeyRotationTCB& k1 = m_pKey[i + 1];
    const float u = TrackSupport::ease((t - k0.time) / (k1.time - k0.time), k0.easeFrom, k1.easeTo);

    if (m_bSingleTurn)
        return squad(k0.quaternion, k1.quaternion, k0.tangentA, k1.tangentB, u);

    // The segment's whole angle, turns included, about the second key's axis.
    const AxisAngle& axis = k1.axisAngle;
    const float whole = TURN * static_cast<float>(k1.turns) + reducedAngle(k1);
    if (k1.turns <= 0) {
        const Quaternion p = product(k0.quaternion, rotation(whole * u, axis));
        const Quaternion s = slerp(k0.tangentA, k1.tangentB, u);
        return slerp(p, s, 2.0f * u * (1.0f - u));
    }

    // Several turns: a blended half turn out of the first key, a steady spin
    // through the rest but the last half turn, a blended half turn into the
    // second key.
    const float c = PI / whole;
    const float e = 1.0f - c;
    if (u < c) {
        const float x = u / c;
        const Quaternion half = product(k0.quaternion, rotation(PI, axis));
        const Quaternion p = slerp(k0.quaternion, half, x);
        const Quaternion s = slerp(k0.tangentA, half, x);
        return slerp(p, s, 2.0f * x * (1.0f - x));
    }
    if (u <= e) {
        // Exactly one turn leaves no steady part (c = e): the spin is then
        // at its start, the half turn.
        const float fraction = e - c > 0.0f ? (u - c) / (e - c) : 0.0f;
        return product(k0.quaternion, rotation(std::fmod(PI + fraction * (whole - TURN), TURN), axis));
    }
    const float x = (u - e) / c;
    Quaternion start = product(k0.quaternion, rotation(e * whole, axis));
    if (k1.turns % 2 != 0)
        start = Quaternion(-start.x, -start.y, -start.z, -start.w);
    const Quaternion p = slerp(start, k1.quaternion, x);
    const Quaternion s = slerp(start, k1.tangentB, x);
    return slerp(p, s, 2.0f * x * (1.0f - x));
}
