// The animated parameters of scene objects: a holder slot is null or owns a
// holder, and a holder without a track gives zero.
#pragma once

#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "core/Point3D.h"

namespace S3DTrackSlots {

// A record's track chunk makes a new holder in its slot, replacing any.
template <class Holder>
void loadHolder(Holder*& pSlot, ChunkFileReader& chunk)
{
    delete pSlot;
    pSlot = new Holder;
    pSlot->load(chunk);
}

inline float valueAt(const TrackManagerFloat& holder, float time)
{
    return holder.getTrack() ? holder.getTrack()->getValue(time) : 0.0f;
}

inline Point3D valueAt(const TrackManagerPoint3D& holder, float time)
{
    return holder.getTrack() ? holder.getTrack()->getValue(time) : Point3D();
}

}  // namespace S3DTrackSlots
