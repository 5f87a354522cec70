// Helpers shared by the track classes and the file records of their keys.
#include "animation/Track.h"

#include "core/Messages.h"

#include <cmath>
#include <cstdint>
#include <limits>

namespace TrackSupport {

// Every track message carries the caption "Track", including the key checks of TrackKeyed and the
// zero-interval warning.
void warn(const char* text) { showWarning("Track", text); }

namespace {

// NaN maps to 0. The limits are compared as doubles, which hold both int32 bounds exactly, so 3e9
// gives 2147483647 and -3e9 gives -2147483648.
int32_t toIntClamped(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

// Truncates toward zero: 12.9 becomes 12 and -2.7 becomes -2.
int32_t timeToInt(float time) { return toIntClamped(std::trunc(static_cast<double>(time))); }

// Unlike timeToInt, this rounds down: -2.7 becomes -3 and 2.7 becomes 2.
int32_t floorToInt(float value) { return toIntClamped(std::floor(static_cast<double>(value))); }

// Over span a the output rises as a parabola, in the middle it is a line of slope 2h, and over
// span b it settles as a parabola. h = 1 / (2 - a - b) makes the curve end at 1. With a = b = 0.5,
// h = 1, so u = 0.25 gives 0.125 and u = 0.5 gives 0.5.
float ease(float u, float a, float b)
{
    const float sum = a + b;
    // Eases that sum above 1 are scaled to sum to 1 so their spans do not overlap. For example, a
    // = 0.8 and b = 0.6 (sum 1.4) become about 0.571 and 0.429. sum keeps the unscaled total.
    if (sum > 1.0f) {
        a = a / sum;
        b = b / sum;
    }
    // With no ease at either end, u is returned unchanged.
    if (sum == 0.0f)
        return u;
    const float h = 1.0f / (2.0f - a - b);
    if (u < a)
        return h * u * u / a;
    if (u < 1.0f - b)
        return h * (2.0f * u - a);
    // Here u >= 1 - b; with no ease-to that is only u = 1, where the curve
    // ends at 1 (the formula would divide 0 by 0).
    if (b == 0.0f)
        return 1.0f;
    return 1.0f - h * (1.0f - u) * (1.0f - u) / b;
}

// The four weights give v0 at u = 0 and v1 at u = 1. The tangents only bend the curve in between,
// and their weights vanish at both ends.
float hermite(float u, float v0, float tangent0, float v1, float tangent1)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    return (2.0f * u3 - 3.0f * u2 + 1.0f) * v0 + (u3 - 2.0f * u2 + u) * tangent0 + (3.0f * u2 - 2.0f * u3) * v1 +
           (u3 - u2) * tangent1;
}

// findSegment divides by this length, so a zero length is replaced by a tiny value after a warning
// rather than producing infinity or NaN.
float checkedInterval(float length)
{
    if (length == 0.0f) {
        warn("interval equal to 0");
        return 0.0000001f;
    }
    return length;
}

}  // namespace TrackSupport

namespace {

// Times are stored as int32, so a key time loses its fraction in a file: writeTime writes 12.7 as
// 12, and it reads back as 12.0.
float readTime(ChunkFileReader& reader) { return static_cast<float>(reader.readInt()); }
void writeTime(ChunkFileWriter& writer, float time) { writer.writeInt(TrackSupport::timeToInt(time)); }

void readPoint(ChunkFileReader& reader, Point3D& point)
{
    point.x = reader.readFloat();
    point.y = reader.readFloat();
    point.z = reader.readFloat();
}

void writePoint(ChunkFileWriter& writer, const Point3D& point)
{
    writer.writeFloat(point.x);
    writer.writeFloat(point.y);
    writer.writeFloat(point.z);
}

// The angle comes first in the files.
void readAngleAxis(ChunkFileReader& reader, AxisAngle& axisAngle)
{
    axisAngle.angle = reader.readFloat();
    axisAngle.x = reader.readFloat();
    axisAngle.y = reader.readFloat();
    axisAngle.z = reader.readFloat();
}

void writeAngleAxis(ChunkFileWriter& writer, const AxisAngle& axisAngle)
{
    writer.writeFloat(axisAngle.angle);
    writer.writeFloat(axisAngle.x);
    writer.writeFloat(axisAngle.y);
    writer.writeFloat(axisAngle.z);
}

// The TCB parameters in file order.
template <class Key>
void readParameters(ChunkFileReader& reader, Key& key)
{
    key.bias = reader.readFloat();
    key.continuity = reader.readFloat();
    key.tension = reader.readFloat();
    key.easeFrom = reader.readFloat();
    key.easeTo = reader.readFloat();
}

template <class Key>
void writeParameters(ChunkFileWriter& writer, const Key& key)
{
    writer.writeFloat(key.bias);
    writer.writeFloat(key.continuity);
    writer.writeFloat(key.tension);
    writer.writeFloat(key.easeFrom);
    writer.writeFloat(key.easeTo);
}

}  // namespace

// Each readTrackRecord overload reads fields in the order its writeTrackRecord writes them.
// TrackKeyed::load checks for room for n records of Key::FILE_BYTES, so any change to a layout
// must change that size too.
void readTrackRecord(ChunkFileReader& reader, TrackKeyFloat& key)
{
    key.time = readTime(reader);
    key.value = reader.readFloat();
}

void readTrackRecord(ChunkFileReader& reader, TrackKeyFloatTCB& key)
{
    key.time = readTime(reader);
    key.value = reader.readFloat();
    readParameters(reader, key);
}

void readTrackRecord(ChunkFileReader& reader, TrackKeyFloatBezier& key)
{
    key.time = readTime(reader);
    key.value = reader.readFloat();
    key.inSlope = reader.readFloat();
    key.inLength = reader.readFloat();
    key.inType = reader.readShort();
    key.outSlope = reader.readFloat();
    key.outLength = reader.readFloat();
    key.outType = reader.readShort();
}

void readTrackRecord(ChunkFileReader& reader, TrackKeyPoint3D& key)
{
    key.time = readTime(reader);
    readPoint(reader, key.value);
}

void readTrackRecord(ChunkFileReader& reader, TrackKeyPoint3DTCB& key)
{
    key.time = readTime(reader);
    readPoint(reader, key.value);
    readParameters(reader, key);
}

void readTrackRecord(ChunkFileReader& reader, TrackKeyRotation& key)
{
    key.time = readTime(reader);
    readAngleAxis(reader, key.axisAngle);
}

void readTrackRecord(ChunkFileReader& reader, TrackKeyRotationTCB& key)
{
    key.time = readTime(reader);
    readAngleAxis(reader, key.axisAngle);
    readParameters(reader, key);
}

// The writers mirror the readers field for field. The time passes through timeToInt, so NaN is
// written as 0 and times beyond int32 are written at its limits.
void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyFloat& key)
{
    writeTime(writer, key.time);
    writer.writeFloat(key.value);
}

void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyFloatTCB& key)
{
    writeTime(writer, key.time);
    writer.writeFloat(key.value);
    writeParameters(writer, key);
}

void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyFloatBezier& key)
{
    writeTime(writer, key.time);
    writer.writeFloat(key.value);
    writer.writeFloat(key.inSlope);
    writer.writeFloat(key.inLength);
    writer.writeShort(key.inType);
    writer.writeFloat(key.outSlope);
    writer.writeFloat(key.outLength);
    writer.writeShort(key.outType);
}

void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyPoint3D& key)
{
    writeTime(writer, key.time);
    writePoint(writer, key.value);
}

void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyPoint3DTCB& key)
{
    writeTime(writer, key.time);
    writePoint(writer, key.value);
    writeParameters(writer, key);
}

void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyRotation& key)
{
    writeTime(writer, key.time);
    writeAngleAxis(writer, key.axisAngle);
}

void writeTrackRecord(ChunkFileWriter& writer, const TrackKeyRotationTCB& key)
{
    writeTime(writer, key.time);
    writeAngleAxis(writer, key.axisAngle);
    writeParameters(writer, key);
}
