// The tension-continuity-bias tangents of the float and Point3D TCB tracks,
// for one component: Value(k) reads key k's value of that component, Out and
// In give the key's tangents of that component to write.
#pragma once

#include "animation/Track.h"

#include <cmath>

namespace TrackSupport {

// Weights of the in and out tangents of an inner key, from its two
// intervals, each then opened up by the key's continuity.
inline void intervalWeights(float before, float after, float continuity, float& aIn, float& aOut)
{
    const float sum = nonZero(before + after);
    aIn = 2.0f * before / sum;
    aOut = 2.0f * after / sum;
    const float c = std::fabs(continuity);
    aIn = aIn + c - aIn * c;
    aOut = aOut + c - aOut * c;
}

template <class Key, class Value, class Out, class In>
void prepareTCBComponent(Key* keys, int n, Value value, Out out, In in)
{
    if (n < 2)
        return;
    if (n == 2) {
        const float d = value(1) - value(0);
        out(keys[0]) = (1.0f - keys[0].tension) * d;
        in(keys[1]) = (1.0f - keys[1].tension) * d;
        return;
    }
    for (int k = 1; k <= n - 2; ++k) {
        Key& key = keys[k];
        const float dMinus = value(k) - value(k - 1);
        const float dPlus = value(k + 1) - value(k);
        float aIn;
        float aOut;
        intervalWeights(key.time - keys[k - 1].time, keys[k + 1].time - key.time, key.continuity, aIn, aOut);
        const float b = key.bias;
        const float c = key.continuity;
        const float t = key.tension;
        in(key) = aIn * ((1.0f - t) * (1.0f - c) * (1.0f + b) / 2.0f * dMinus +
                         (1.0f - t) * (1.0f + c) * (1.0f - b) / 2.0f * dPlus);
        out(key) = aOut * ((1.0f - t) * (1.0f + c) * (1.0f + b) / 2.0f * dMinus +
                           (1.0f - t) * (1.0f - c) * (1.0f - b) / 2.0f * dPlus);
    }
    // The end keys: the slope of the chord, bent towards the neighbour beyond.
    out(keys[0]) = (1.0f - keys[0].tension) *
                   (1.5f * (value(1) - value(0)) -
                    (value(2) - value(0)) * (keys[1].time - keys[0].time) / (2.0f * nonZero(keys[2].time - keys[0].time)));
    const int l = n - 1;
    in(keys[l]) = (1.0f - keys[l].tension) *
                  (1.5f * (value(l) - value(l - 1)) -
                   (value(l) - value(l - 2)) * (keys[l].time - keys[l - 1].time) /
                       (2.0f * nonZero(keys[l].time - keys[l - 2].time)));
}

}  // namespace TrackSupport
