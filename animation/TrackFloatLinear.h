// The linear and Hermite float tracks (types 1 and 2): (time, value) keys,
// nothing to prepare.
#pragma once

#include "animation/Track.h"

// What the two share: the keys and the simple setKey and getKey.
class TrackFloatPlain : public TrackKeyed<TrackFloat, TrackKeyFloat> {
public:
    void prepare() override {}
    void setKey(int index, float time, float value) override;
    TrackKeyFloat getKey(int index) const override;

protected:
    using TrackKeyed::TrackKeyed;
};

class TrackFloatLinear : public TrackFloatPlain {
public:
    TrackFloatLinear() : TrackFloatPlain(TYPE_LINEAR) {}
    float getValue(float t) override;
};

// Catmull-Rom on the key index: the tangent at key k is half the difference
// of its neighbours' values, whatever the lengths of the intervals.
class TrackFloatHermite : public TrackFloatPlain {
public:
    TrackFloatHermite() : TrackFloatPlain(TYPE_HERMITE) {}
    float getValue(float t) override;
};
