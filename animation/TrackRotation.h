// The rotation tracks. TrackRotationLinear (type 1) keeps absolute
// orientations and interpolates along the shorter arc. TrackRotationTCB
// (type 3) keeps each key's rotation relative to the previous key, counts
// whole turns, and blends with squad tangents; a key of several turns really
// turns that far.
#pragma once

#include "animation/Track.h"

class TrackRotationLinear : public TrackKeyed<TrackRotation, TrackKeyRotation> {
public:
    TrackRotationLinear() : TrackKeyed(TYPE_LINEAR) {}

    // A negative angle becomes a positive one about the opposite axis; the
    // key quaternion is built from the axis as stored (not normalised).
    void prepare() override;
    // Without keys: the identity, with a warning.
    Quaternion getValue(float t) override;
    void setKey(int index, const TrackKeyRotation& key) override;
    TrackKeyRotation getKey(int index) const override;
};

class TrackRotationTCB : public TrackKeyed<TrackRotation, TrackKeyRotationTCB> {
public:
    // One full turn, as the key angles count it.
    static constexpr float TURN = 6.2831855f;

    TrackRotationTCB() : TrackKeyed(TYPE_TCB) {}

    // Turns and reduced angles, absolute quaternions, the single-turn flag
    // and the tangents. The stored angle keeps its whole turns, so preparing
    // again or saving loses nothing.
    void prepare() override;
    // Without keys: the identity.
    Quaternion getValue(float t) override;
    void setKey(int, const TrackKeyRotation&) override {}
    // The whole record; the derived fields wait for prepare.
    void setKey(int index, const TrackKeyRotationTCB& key);
    TrackKeyRotation getKey(int) const override;

    // False once some key after the first turns a full circle or more.
    bool isSingleTurn() const { return m_bSingleTurn; }
    // The key's angle less its whole turns, in [0, TURN) for a prepared key.
    static float reducedAngle(const TrackKeyRotationTCB& key);

private:
    bool m_bSingleTurn = true;
};
