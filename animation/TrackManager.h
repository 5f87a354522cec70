// The track holders: every animated parameter is one of these, or null. A
// holder owns at most one track of its value kind, chosen by the type byte
// of its record; the owner of the parameter evaluates the held track and
// uses its own default when there is none.
#pragma once

#include "animation/Track.h"

#include <cstdint>

class MemoryReader;

class TrackManagerFloat {
public:
    TrackManagerFloat() = default;
    ~TrackManagerFloat();
    TrackManagerFloat(const TrackManagerFloat&) = delete;
    TrackManagerFloat& operator=(const TrackManagerFloat&) = delete;

    // Replaces the held track by an empty one: 1 linear, 2 Hermite, 3 TCB,
    // 4 Bezier; any other type warns and leaves the holder empty.
    void createTrack(int type);
    // The memory form of the 2D scene file: u8 type, u16 key count, keys.
    void createTrackFromMemory(MemoryReader& reader);
    // chunk 1 { u8 type; the track's chunk }.
    void save(ChunkFileWriterManager* pManager);
    // Each child chunk 1 of chunk: a type byte and the track's chunks.
    void load(ChunkFileReader& chunk);

    TrackFloat* getTrack() const { return m_pTrack; }

private:
    TrackFloat* m_pTrack = nullptr;
};

class TrackManagerPoint3D {
public:
    TrackManagerPoint3D() = default;
    ~TrackManagerPoint3D();
    TrackManagerPoint3D(const TrackManagerPoint3D&) = delete;
    TrackManagerPoint3D& operator=(const TrackManagerPoint3D&) = delete;

    void save(ChunkFileWriterManager* pManager);
    // Types 1 linear, 2 Hermite, 3 TCB.
    void load(ChunkFileReader& chunk);

    TrackPoint3D* getTrack() const { return m_pTrack; }
    // Takes ownership of track (null empties the holder).
    void setTrack(TrackPoint3D* pTrack);

private:
    TrackPoint3D* m_pTrack = nullptr;
};

class TrackManagerRotation {
public:
    TrackManagerRotation() = default;
    ~TrackManagerRotation();
    TrackManagerRotation(const TrackManagerRotation&) = delete;
    TrackManagerRotation& operator=(const TrackManagerRotation&) = delete;

    void save(ChunkFileWriterManager* pManager);
    // Types 1 linear and 3 TCB; there is no Hermite rotation.
    void load(ChunkFileReader& chunk);

    TrackRotation* getTrack() const { return m_pTrack; }
    void setTrack(TrackRotation* pTrack);

private:
    TrackRotation* m_pTrack = nullptr;
};
