// Bezier float track: slopes by tangent type, the cubic in time, custom handles
// solved for the curve parameter.
#include "animation/TrackFloatBezier.h"

#include <cmath>
#include <initializer_list>
#include <numbers>

using TrackSupport::Spot;

using TrackSupport::nonZero;

namespace {

double cubeRoot(double v) { return std::cbrt(v); }

// The largest root in [0, 1], or -1 when none lies there.
double largestInUnit(const double* roots, int count)
{
    double best = -1.0;
    for (int r = 0; r < count; ++r) {
        if (roots[r] >= 0.0 && roots[r] <= 1.0 && roots[r] > best)
            best = roots[r];
    }
    return best;
}

bool isOneOf(uint16_t type, std::initializer_list<uint16_t> types)
{
    for (uint16_t t : types) {
        if (type == t)
            return true;
    }
    return false;
}

}  // namespace

void TrackFloatBezier::setKey(int index, float time, float value)
{
    // An index the track rejects changes nothing; otherwise only time and value change, so the
    // tangent types, slopes and lengths already in the record stay as they were.
    if (!canSetKey(index))
        return;
    m_pKey[index].time = time;
    m_pKey[index].value = value;
}

void TrackFloatBezier::setKey(int index, float time, float value, uint16_t inType, uint16_t outType, float inSlope,
                              float inLength, float outSlope, float outLength)
{
    if (!canSetKey(index))
        return;
    TrackKeyFloatBezier& key = m_pKey[index];
    key.time = time;
    key.value = value;
    key.inType = inType;
    key.outType = outType;
    key.inSlope = inSlope;
    key.inLength = inLength;
    key.outSlope = outSlope;
    key.outLength = outLength;
}

TrackKeyFloat TrackFloatBezier::getKey(int index) const
{
    // An index the track rejects yields a zero (time, value) key.
    if (!canGetKey(index))
        return TrackKeyFloat();
    return TrackKeyFloat{m_pKey[index].time, m_pKey[index].value};
}

float TrackFloatBezier::gap(int from, int to) const
{
    const float d = m_pKey[to].time - m_pKey[from].time;
    return d == 0.0f ? 1.0f : d;
}

// Out slope of key k from the parabola through keys k, k+1, k+2.
void TrackFloatBezier::linearOut(int k)
{
    TrackKeyFloatBezier& key = m_pKey[k];
    const int n = m_nbKey;
    if (n == 1) {
        key.outSlope = 0.0f;
        key.inSlope = 0.0f;
        return;
    }
    // The last key has no key after it, so its out slope is zeroed and its in slope is left alone.
    if (k + 1 >= n) {
        key.outSlope = 0.0f;
        return;
    }
    const float v0 = key.value;
    const float v1 = m_pKey[k + 1].value;
    // With only one key ahead there is no parabola, so the out slope is the plain chord slope.
    if (k + 1 == n - 1) {
        key.outSlope = (v1 - v0) / gap(k, k + 1);
    } else {
        const float v2 = m_pKey[k + 2].value;
        const float a = m_pKey[k + 1].time - key.time;
        const float b = m_pKey[k + 2].time - m_pKey[k + 1].time;
        // Worked: times 0, 1, 2 with values 0, 1, 4 (the parabola t squared) give a = b = 1 and e
        // = 0.5, so the out slope is 1.5 - 1.5 = 0, the derivative at t = 0.
        const float e = a / nonZero(a + b);
        key.outSlope = (v1 - v0) * (1.0f + e) / nonZero(a) - (v2 - v1) * e / nonZero(b);
    }
    // The first key's in slope has no segment behind it, so it is zeroed here.
    if (k == 0)
        key.inSlope = 0.0f;
}

// In slope of key k: minus the derivative of the parabola through keys
// k-2, k-1, k.
void TrackFloatBezier::linearIn(int k)
{
    TrackKeyFloatBezier& key = m_pKey[k];
    const int n = m_nbKey;
    // Without a key behind, there is nothing to fit, so both slopes go flat.
    if (n == 1 || k < 1) {
        key.inSlope = 0.0f;
        key.outSlope = 0.0f;
        return;
    }
    if (k == 1) {
        // Key 1 has a single key behind it, so it takes the negated chord slope toward key 0.
        key.inSlope = (m_pKey[0].value - key.value) / gap(0, 1);
    } else {
        const float vA = m_pKey[k - 2].value;
        const float vB = m_pKey[k - 1].value;
        const float a = m_pKey[k - 1].time - m_pKey[k - 2].time;
        const float b = key.time - m_pKey[k - 1].time;
        // Worked: times 0, 1, 2 with values 0, 1, 4 give a = b = 1 and d = 0.5, so the in slope is
        // -(-0.5 + 4.5) = -4, the negated derivative 4 at t = 2.
        const float d = a / nonZero(a + b);
        key.inSlope = -((vB - vA) * (d - 1.0f) / nonZero(a) + (key.value - vB) * (2.0f - d) / nonZero(b));
    }
    // On the last key the out slope has no segment after it, so it is zeroed.
    if (k == n - 1)
        key.outSlope = 0.0f;
}

void TrackFloatBezier::smooth(int k)
{
    TrackKeyFloatBezier& key = m_pKey[k];
    const int n = m_nbKey;
    const uint16_t in = key.inType;
    const uint16_t out = key.outType;
    // A key counts as inner only when it has neighbours on both sides at distinct times, so p and
    // q below are nonzero.
    const bool inner = k > 0 && k < n - 1 && key.time - m_pKey[k - 1].time != 0.0f &&
                       m_pKey[k + 1].time - key.time != 0.0f;
    if (inner) {
        if (in == BEZIER_SMOOTH && out == BEZIER_SMOOTH) {
            // The chord slopes on both sides, each weighted by the other side's length.
            const float p = key.time - m_pKey[k - 1].time;
            const float q = m_pKey[k + 1].time - key.time;
            const float pq = nonZero(p + q);
            // Worked: with p = 1, q = 3 and values 0, 2, 5, the chords are 2 and 1, so s = 2 * 3 /
            // 4 + 1 * 1 / 4 = 1.75.
            const float s = ((key.value - m_pKey[k - 1].value) / p) * q / pq +
                            ((m_pKey[k + 1].value - key.value) / q) * p / pq;
            key.outSlope = s;
            key.inSlope = -s;
        } else if (out == BEZIER_SMOOTH) {
            // Only the out side is smooth. It mirrors the in slope so the tangent passes straight
            // through the key, except after a step, where it goes flat.
            if (isOneOf(in, {BEZIER_LINEAR, BEZIER_FAST, BEZIER_SLOW, BEZIER_CUSTOM}))
                key.outSlope = -key.inSlope;
            else if (in == BEZIER_STEP)
                key.outSlope = 0.0f;
        } else {
            // smooth runs only when some side is smooth, so here the in side is. It mirrors the
            // out slope in the same way.
            if (isOneOf(out, {BEZIER_LINEAR, BEZIER_FAST, BEZIER_SLOW, BEZIER_CUSTOM}))
                key.inSlope = -key.outSlope;
            else if (out == BEZIER_STEP)
                key.inSlope = 0.0f;
        }
        return;
    }
    // Covers end keys and keys sharing a time with a neighbour. A smooth out side on the first key
    // takes the parabola slope; anywhere else it goes flat.
    if (out == BEZIER_SMOOTH) {
        if (k == 0)
            linearOut(0);
        else
            key.outSlope = 0.0f;
    }
    // Likewise, a smooth in side on the last key takes the parabola slope, and anywhere else it
    // goes flat.
    if (in == BEZIER_SMOOTH) {
        if (k == n - 1)
            linearIn(n - 1);
        else
            key.inSlope = 0.0f;
    }
}

void TrackFloatBezier::prepare()
{
    if (!hasKeys())
        return;
    const int n = m_nbKey;
    // Each key is handled in this order: in side, then out side, then smoothing. The order matters
    // because smooth mirrors a slope this same pass has just set on the key.
    for (int k = 0; k < n; ++k) {
        TrackKeyFloatBezier& key = m_pKey[k];
        // The first key's in slope and the last key's out slope are never
        // used; the types that look at the missing neighbour leave them.
        switch (key.inType) {
        case BEZIER_LINEAR:
            if (k > 0) {
                // Two linear sides facing each other share the chord; otherwise the in slope comes
                // from the parabola through the two keys behind.
                if (m_pKey[k - 1].outType != BEZIER_LINEAR)
                    linearIn(k);
                else
                    key.inSlope = (m_pKey[k - 1].value - key.value) / gap(k - 1, k);
            }
            break;
        case BEZIER_STEP:
        case BEZIER_SLOW:
            // The tangents go flat; for a step, getValue ignores the slopes anyway.
            key.inSlope = 0.0f;
            break;
        case BEZIER_FAST:
            if (k > 0)
                key.inSlope = 2.0f * (m_pKey[k - 1].value - key.value) / gap(k - 1, k);
            break;
        default:
            break;
        }
        switch (key.outType) {
        case BEZIER_LINEAR:
            if (k < n - 1) {
                // This mirrors the in side: the chord when the next key's in side is also linear,
                // else the parabola ahead.
                if (m_pKey[k + 1].inType == BEZIER_LINEAR)
                    key.outSlope = (m_pKey[k + 1].value - key.value) / gap(k, k + 1);
                else
                    linearOut(k);
            }
            break;
        case BEZIER_STEP:
        case BEZIER_SLOW:
            key.outSlope = 0.0f;
            break;
        case BEZIER_FAST:
            if (k < n - 1)
                key.outSlope = 2.0f * (m_pKey[k + 1].value - key.value) / gap(k, k + 1);
            break;
        default:
            break;
        }
        if (key.inType == BEZIER_SMOOTH || key.outType == BEZIER_SMOOTH)
            smooth(k);
    }
}

float TrackFloatBezier::getValue(float t)
{
    float value;
    int i;
    float u;
    // The segment search puts t after key i's time and at or before key
    // i+1's, so D is positive.
    if (!findSegment(t, false, false, value, i, u))
        return value;
    const TrackKeyFloatBezier& k0 = m_pKey[i];
    const TrackKeyFloatBezier& k1 = m_pKey[i + 1];
    const float d = k1.time - k0.time;

    // A step holds the first key's value over the whole segment and switches only at u = 1.
    if (k0.outType == BEZIER_STEP || k1.inType == BEZIER_STEP)
        return u < 1.0f ? k0.value : k1.value;
    // Either custom side turns the segment into a curve whose time is not linear in u.
    if (k0.outType == BEZIER_CUSTOM || k1.inType == BEZIER_CUSTOM)
        return customSegment(i, u);

    const float p0 = k0.value;
    const float p1 = k0.value + k0.outSlope * d / 3.0f;
    const float p2 = k1.value + k1.inSlope * d / 3.0f;
    const float p3 = k1.value;
    const float w = 1.0f - u;
    return w * w * w * p0 + 3.0f * u * w * w * p1 + 3.0f * u * u * w * p2 + u * u * u * p3;
}

float TrackFloatBezier::customSegment(int i, float u)
{
    // These are non-const references because handle may rewrite a negative length in the stored
    // key.
    TrackKeyFloatBezier& k0 = m_pKey[i];
    TrackKeyFloatBezier& k1 = m_pKey[i + 1];
    const float d = k1.time - k0.time;

    // A negative handle length is a request for the default third.
    auto handle = [](float& length) {
        if (length < 0.0f) {
            length = 0.3333f;
            return 0.33333334f;
        }
        return length;
    };

    float x1;
    float y1;
    // Each handle is a point in the (time, value) plane. A custom one reaches l * D along time
    // with the key's slope, a linear one a third of the way along the chord, and any other a third
    // of D with the key's slope.
    if (k0.outType == BEZIER_CUSTOM) {
        const float l = handle(k0.outLength);
        x1 = k0.time + l * d;
        y1 = k0.value + l * d * k0.outSlope;
    } else if (k0.outType == BEZIER_LINEAR) {
        x1 = k0.time + d / 3.0f;
        y1 = k0.value + (k1.value - k0.value) / 3.0f;
    } else {
        x1 = k0.time + d / 3.0f;
        y1 = k0.value + k0.outSlope * d / 3.0f;
    }
    float x2;
    float y2;
    if (k1.inType == BEZIER_CUSTOM) {
        const float l = handle(k1.inLength);
        x2 = k1.time - l * d;
        y2 = k1.value + l * d * k1.inSlope;
    } else if (k1.inType == BEZIER_LINEAR) {
        x2 = k1.time - d / 3.0f;
        y2 = k1.value - (k1.value - k0.value) / 3.0f;
    } else {
        x2 = k1.time - d / 3.0f;
        y2 = k1.value + k1.inSlope * d / 3.0f;
    }
    const double x0 = k0.time;
    const double x3 = k1.time;
    // target is the time being evaluated; the time curve below is inverted to find the curve
    // parameter that reaches it.
    const double target = k0.time + u * d;

    // The curve parameter s whose time is the target.
    const double c0 = x0;
    // These are the power-basis coefficients of the Bezier time curve x(s), built from the four
    // control times.
    const double c1 = 3.0 * (x1 - x0);
    const double c2 = 3.0 * (x0 - 2.0 * x1 + x2);
    const double c3 = x3 - x0 + 3.0 * x1 - 3.0 * x2;
    double s;
    // Handles at exactly a third on both sides make c2 and c3 both zero, so time is linear in s
    // and s equals u.
    if (c3 == 0.0 && c2 == 0.0) {
        s = u;
    } else if (target == x0) {
        s = 0.0;
    } else if (target == x3) {
        s = 1.0;
    } else if (c3 == 0.0) {
        // Handles that together reach two thirds of the segment, unequally:
        // the time curve is a parabola. Its root in [0, 1] (the larger of
        // two), or u when it has none there.
        const double a = c2;
        const double b = c1;
        const double c = c0 - target;
        const double disc = b * b - 4.0 * a * c;
        s = u;
        if (disc >= 0.0) {
            const double root = std::sqrt(disc);
            const double roots[2] = {(-b + root) / (2.0 * a), (-b - root) / (2.0 * a)};
            const double best = largestInUnit(roots, 2);
            if (best >= 0.0)
                s = best;
        }
    } else {
        double roots[3];
        const int count = solveCubic(c0 - target, c1, c2, c3, roots);
        // A single real root is used as it stands; of several, the largest in [0, 1] is chosen.
        s = count == 1 ? roots[0] : largestInUnit(roots, count);
    }

    const double w = 1.0 - s;
    // The value curve uses the same parameter s, with the key values and the handle values as
    // control points.
    const double value = w * w * w * k0.value + 3.0 * s * w * w * y1 + 3.0 * s * s * w * y2 + s * s * s * k1.value;
    return static_cast<float>(value);
}

int TrackFloatBezier::solveCubic(double c0, double c1, double c2, double c3, double roots[3])
{
    // Dividing by c3 gives a monic cubic. Substituting s = t - a2 / 3 then removes the square
    // term, leaving t^3 + 3 p3 t + 2 q2 = 0.
    const double a2 = c2 / c3;
    const double a1 = c1 / c3;
    const double a0 = c0 / c3;
    const double p3 = (a1 - a2 * a2 / 3.0) / 3.0;
    const double q2 = (2.0 * a2 * a2 * a2 / 27.0 - a1 * a2 / 3.0 + a0) / 2.0;
    const double disc = p3 * p3 * p3 + q2 * q2;
    int count;
    // A near-zero discriminant means repeated roots: a triple root when q2 is also near zero, else
    // a single root 2r and a double root -r, with r the cube root of -q2.
    if (std::fabs(disc) < 1e-9) {
        if (std::fabs(q2) < 1e-9) {
            roots[0] = 0.0;
            count = 1;
        } else {
            const double r = cubeRoot(-q2);
            roots[0] = 2.0 * r;
            roots[1] = -r;
            count = 2;
        }
    } else if (disc < 0.0) {
        // Three real roots; here p3 < 0, and rounding may carry the cosine
        // just outside [-1, 1].
        double cosine = -q2 / std::sqrt(-p3 * p3 * p3);
        cosine = cosine > 1.0 ? 1.0 : (cosine < -1.0 ? -1.0 : cosine);
        const double phi = std::acos(cosine) / 3.0;
        const double m = 2.0 * std::sqrt(-p3);
        const double third = std::numbers::pi / 3.0;
        // Worked: s^3 - s = 0 gives p3 = -1/3, q2 = 0, cosine 0, phi = pi / 6 and m = 2 / sqrt(3),
        // so the roots come out as 1, 0 and -1.
        roots[0] = m * std::cos(phi);
        roots[1] = -m * std::cos(phi + third);
        roots[2] = -m * std::cos(phi - third);
        count = 3;
    } else {
        const double root = std::sqrt(disc);
        // One real root by Cardano's formula: for s^3 - 1 = 0, q2 = -0.5 and disc = 0.25, so the
        // root is cbrt(1) - cbrt(0) = 1.
        roots[0] = cubeRoot(root - q2) - cubeRoot(root + q2);
        count = 1;
    }
    // This undoes the substitution, returning the roots in terms of s.
    for (int r = 0; r < count; ++r)
        roots[r] -= a2 / 3.0;
    return count;
}
