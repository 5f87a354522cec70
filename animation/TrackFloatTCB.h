// The tension-continuity-bias tracks of floats and of Point3D (type 3):
// per-key tangents derived in prepare, an eased Hermite blend per segment.
// Their keys are set by the loaders or the full setKey; the simple setKey is
// ignored and getKey answers a zero key.
#pragma once

#include "animation/Track.h"

class TrackFloatTCB : public TrackKeyed<TrackFloat, TrackKeyFloatTCB> {
public:
    TrackFloatTCB() : TrackKeyed(TYPE_TCB) {}

    void prepare() override;
    // Without keys: 0.
    float getValue(float t) override;
    void setKey(int, float, float) override {}
    // The whole record; both tangents are cleared until the next prepare.
    void setKey(int index, const TrackKeyFloatTCB& key);
    TrackKeyFloat getKey(int) const override { return TrackKeyFloat(); }
};

class TrackPoint3DTCB : public TrackKeyed<TrackPoint3D, TrackKeyPoint3DTCB> {
public:
    TrackPoint3DTCB() : TrackKeyed(TYPE_TCB) {}

    void prepare() override;
    // Without keys: the zero vector.
    Point3D getValue(float t) override;
    void setKey(int, float, float, float, float) override {}
    void setKey(int index, const TrackKeyPoint3DTCB& key);
    TrackKeyPoint3D getKey(int) const override { return TrackKeyPoint3D(); }
};
