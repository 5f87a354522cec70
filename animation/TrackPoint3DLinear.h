// The linear and Hermite Point3D tracks (types 1 and 2): (time, x, y, z)
// keys, each component interpolated as the float tracks do.
#pragma once

#include "animation/Track.h"

class TrackPoint3DPlain : public TrackKeyed<TrackPoint3D, TrackKeyPoint3D> {
public:
    void prepare() override {}
    void setKey(int index, float time, float x, float y, float z) override;
    TrackKeyPoint3D getKey(int index) const override;

protected:
    using TrackKeyed::TrackKeyed;
};

class TrackPoint3DLinear : public TrackPoint3DPlain {
public:
    TrackPoint3DLinear() : TrackPoint3DPlain(TYPE_LINEAR) {}
    Point3D getValue(float t) override;
};

class TrackPoint3DHermite : public TrackPoint3DPlain {
public:
    TrackPoint3DHermite() : TrackPoint3DPlain(TYPE_HERMITE) {}
    Point3D getValue(float t) override;
};
