// The key records of the nine track classes, in memory order, and their
// records in the chunk files. New keys come out of value-initialisation with
// the defaults createKey promises (Bezier lengths 0.001, identity tangents).
#pragma once

#include "core/AxisAngle.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"

#include <cstddef>
#include <cstdint>

class ChunkFileReader;
class ChunkFileWriter;

// Linear and Hermite float tracks; also the (time, value) view of every float track.
struct TrackKeyFloat {
    static constexpr size_t FILE_BYTES = 8;
    float time = 0.0f;
    float value = 0.0f;
};

struct TrackKeyFloatTCB {
    static constexpr size_t FILE_BYTES = 28;
    float time = 0.0f;
    float value = 0.0f;
    float bias = 0.0f;
    float continuity = 0.0f;
    float tension = 0.0f;
    float easeFrom = 0.0f;
    float easeTo = 0.0f;
    float tangentOut = 0.0f;
    float tangentIn = 0.0f;
};

// Tangent types of the Bezier keys.
enum : uint16_t {
    BEZIER_SMOOTH = 0,
    BEZIER_LINEAR = 1,
    BEZIER_STEP = 2,
    BEZIER_FAST = 3,
    BEZIER_SLOW = 4,
    BEZIER_CUSTOM = 5,
};

struct TrackKeyFloatBezier {
    static constexpr size_t FILE_BYTES = 28;
    float time = 0.0f;
    float value = 0.0f;
    uint16_t inType = BEZIER_SMOOTH;
    uint16_t outType = BEZIER_SMOOTH;
    float inSlope = 0.0f;
    float inLength = 0.001f;
    float outSlope = 0.0f;
    float outLength = 0.001f;
};

// Linear and Hermite Point3D tracks; also the (time, x, y, z) view.
struct TrackKeyPoint3D {
    static constexpr size_t FILE_BYTES = 16;
    float time = 0.0f;
    Point3D value;
};

struct TrackKeyPoint3DTCB {
    static constexpr size_t FILE_BYTES = 36;
    float time = 0.0f;
    Point3D value;
    float bias = 0.0f;
    float continuity = 0.0f;
    float tension = 0.0f;
    float easeFrom = 0.0f;
    float easeTo = 0.0f;
    Point3D tangentOut;
    Point3D tangentIn;
};

struct TrackKeyRotation {
    static constexpr size_t FILE_BYTES = 20;
    float time = 0.0f;
    AxisAngle axisAngle;
    Quaternion quaternion;
};

struct TrackKeyRotationTCB {
    static constexpr size_t FILE_BYTES = 40;
    float time = 0.0f;
    AxisAngle axisAngle;
    Quaternion quaternion;
    float bias = 0.0f;
    float continuity = 0.0f;
    float tension = 0.0f;
    float easeFrom = 0.0f;
    float easeTo = 0.0f;
    Quaternion tangentA;
    Quaternion tangentB;
    int32_t turns = 0;
};

// File records: the time as an int32 (truncated toward zero), then the
// stored fields; tangents, quaternions and turns are derived, never stored.
void readTrackRecord(ChunkFileReader& reader, TrackKeyFloat& key);
void readTrackRecord(ChunkFileReader& reader, TrackKeyFloatTCB& key);
void readTrackRecord(ChunkFileReader& reader, TrackKeyFloatBezier& key);
void readTrackRecord(ChunkFileReader& reader, TrackKeyPoint3D& key);
void readTrackRecord(ChunkFileReader& reader, TrackKeyPoint3DTCB& key);
void readTrackRecord(ChunkFileReader& reader, TrackKeyRotation& key);
void readTrackRecord(ChunkFileReader& reader, TrackKeyRotationTCB& key);

void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyFloat& key);
void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyFloatTCB& key);
void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyFloatBezier& key);
void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyPoint3D& key);
void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyPoint3DTCB& key);
void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyRotation& key);
void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyRotationTCB& key);
