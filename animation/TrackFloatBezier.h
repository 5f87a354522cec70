// The Bezier float track (type 4): each key has an in and an out tangent
// with a type, a slope in value units per time unit and a handle length.
// prepare sets the slopes the types call for; custom handles (type 5) keep
// theirs and make the segment a curve in the (time, value) plane.
//
// Slopes point away from the key: a straight line rising by d over D has out
// slope d/D at its first key and in slope -d/D at its second.
#pragma once

#include "animation/Track.h"

class TrackFloatBezier : public TrackKeyed<TrackFloat, TrackKeyFloatBezier> {
public:
    TrackFloatBezier() : TrackKeyed(TYPE_BEZIER) {}

    void prepare() override;
    // Without keys: 0. A custom handle with a negative length is stored
    // back as 0.3333 when its segment is first evaluated.
    float getValue(float t) override;
    // Time and value only; the tangents stay as they are.
    void setKey(int index, float time, float value) override;
    void setKey(int index, float time, float value, uint16_t inType, uint16_t outType, float inSlope,
                float inLength, float outSlope, float outLength);
    TrackKeyFloat getKey(int index) const override;

    // The real roots of c0 + c1.s + c2.s^2 + c3.s^3 = 0 for c3 != 0, by
    // Cardano's formulas in double; returns how many (1 to 3).
    static int solveCubic(double c0, double c1, double c2, double c3, double roots[3]);

private:
    // A time difference by which the slopes divide; 0 counts as 1.
    float gap(int from, int to) const;
    void linearOut(int k);
    void linearIn(int k);
    void smooth(int k);
    float customSegment(int i, float u);
};
