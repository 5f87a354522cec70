// The node transform's chunks and the node record.
#include "scene3d/S3DNodeTransform.h"

#include "animation/TrackManager.h"
#include "core/AxisAngle.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "scene3d/S3DElement.h"
#include "scene3d/S3DTrackSlots.h"

namespace {

// Chunk ids of the transform and the node record.
constexpr uint16_t CHUNK_NAME = 1;
// Ids 1 to 3 belong to the node record. Ids 100 and 200 are children of chunk 3. Ids 101 to 105
// nest under 100, and 201 to 203 nest under 200. Because each reader only sees its own parent's
// children, the ranges never meet in one switch.
constexpr uint16_t CHUNK_PARENT_NAME = 2;
constexpr uint16_t CHUNK_TRANSFORM = 3;
constexpr uint16_t CHUNK_VALUES = 100;
constexpr uint16_t CHUNK_MODE = 101;
constexpr uint16_t CHUNK_PIVOT = 102;
constexpr uint16_t CHUNK_POSITION = 103;
constexpr uint16_t CHUNK_SCALE = 104;
constexpr uint16_t CHUNK_ROTATION = 105;
constexpr uint16_t CHUNK_TRACKS = 200;
constexpr uint16_t CHUNK_POSITION_TRACK = 201;
constexpr uint16_t CHUNK_SCALE_TRACK = 202;
constexpr uint16_t CHUNK_ROTATION_TRACK = 203;

}  // namespace

// Writes two sibling chunks into the chunk the caller has open: 100 with the values, then 200 with
// the tracks. A null holder writes no chunk, so on load that holder keeps whatever it held before.
void S3DNodeTransform::save(ChunkFileWriterManager* pManager) const
{
    ChunkFileWriter chunk(pManager);
    chunk.beginChunk(CHUNK_VALUES);
    {
        // This second writer on the same manager begins its chunks while chunk 100 is still open,
        // which nests 101 to 105 under it. Chunk 100 must be ended only after them.
        ChunkFileWriter value(pManager);
        value.beginChunk(CHUNK_MODE);
        // setMatrixMode stores only 0 or 1, so the byte never loses range.
        value.writeByte(static_cast<uint8_t>(m_matrixMode));
        value.endChunk();
        value.beginChunk(CHUNK_PIVOT);
        value.writePoint3D(m_pivot);
        value.endChunk();
        value.beginChunk(CHUNK_POSITION);
        value.writePoint3D(m_position);
        value.endChunk();
        value.beginChunk(CHUNK_SCALE);
        value.writePoint3D(m_scale);
        value.endChunk();
        // The files keep rotations as an angle and an axis, the angle first.
        AxisAngle axisAngle;
        m_rotation.getAxisAngle(axisAngle);
        value.beginChunk(CHUNK_ROTATION);
        // loadValues reads these four floats back in this same order and rebuilds the quaternion
        // with setAngleAxis.
        value.writeFloat(axisAngle.angle);
        value.writeFloat(axisAngle.x);
        value.writeFloat(axisAngle.y);
        value.writeFloat(axisAngle.z);
        value.endChunk();
    }
    chunk.endChunk();

    chunk.beginChunk(CHUNK_TRACKS);
    {
        ChunkFileWriter track(pManager);
        if (m_pPositionTrack) {
            track.beginChunk(CHUNK_POSITION_TRACK);
            // The holder writes its own chunks through the manager, so they land inside the track
            // chunk opened just above.
            m_pPositionTrack->save(pManager);
            track.endChunk();
        }
        if (m_pScaleTrack) {
            track.beginChunk(CHUNK_SCALE_TRACK);
            m_pScaleTrack->save(pManager);
            track.endChunk();
        }
        if (m_pRotationTrack) {
            track.beginChunk(CHUNK_ROTATION_TRACK);
            m_pRotationTrack->save(pManager);
            track.endChunk();
        }
    }
    chunk.endChunk();
}

// Children may come in any order, and unknown ids are skipped. A missing 100 or 200 leaves the
// defaults, or the values already set, untouched.
void S3DNodeTransform::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_VALUES:
            loadValues(child);
            break;
        case CHUNK_TRACKS:
            loadTracks(child);
            break;
        default:
            break;
        }
    }
}

void S3DNodeTransform::loadValues(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_MODE:
            // Any byte other than 1 selects translation mode. For example, a damaged 2 plays as 0.
            setMatrixMode(child.readByte());
            break;
        case CHUNK_PIVOT: {
            Point3D p;
            child.readPoint3D(p);
            // Unlike the other setters, setPivot does not mark the matrix dirty. The position,
            // scale and rotation setters do, so the next getMatrix rebuilds from the loaded
            // values.
            setPivot(p.x, p.y, p.z);
            break;
        }
        case CHUNK_POSITION: {
            Point3D p;
            child.readPoint3D(p);
            setPosition(p.x, p.y, p.z);
            break;
        }
        case CHUNK_SCALE: {
            Point3D p;
            child.readPoint3D(p);
            setScale(p.x, p.y, p.z);
            break;
        }
        case CHUNK_ROTATION: {
            const float angle = child.readFloat();
            const float ax = child.readFloat();
            const float ay = child.readFloat();
            const float az = child.readFloat();
            Quaternion q;
            q.setAngleAxis(angle, ax, ay, az);
            setRotation(q);
            break;
        }
        default:
            break;
        }
    }
}

void S3DNodeTransform::loadTracks(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_POSITION_TRACK:
            // loadHolder is handed the owned pointer slot itself, and the transform's destructor
            // later deletes whatever it holds.
            S3DTrackSlots::loadHolder(m_pPositionTrack, child);
            break;
        case CHUNK_SCALE_TRACK:
            S3DTrackSlots::loadHolder(m_pScaleTrack, child);
            break;
        case CHUNK_ROTATION_TRACK:
            S3DTrackSlots::loadHolder(m_pRotationTrack, child);
            break;
        default:
            break;
        }
    }
}

void S3DNodeTransform::saveNode(const S3DElement& element, ChunkFileWriterManager* pManager)
{
    // save runs while chunk 3 is open, so chunks 100 and 200 nest under it. That is exactly where
    // loadNode hands them to load.
    ChunkFileWriter chunk(pManager);
    chunk.beginChunk(CHUNK_NAME);
    chunk.writeString(element.m_name);
    chunk.endChunk();
    chunk.beginChunk(CHUNK_PARENT_NAME);
    chunk.writeString(element.m_parentName);
    chunk.endChunk();
    chunk.beginChunk(CHUNK_TRANSFORM);
    element.m_node.save(pManager);
    chunk.endChunk();
}

// Only the names are read here, and no parent pointer is set. A record without chunk 1 or 2 keeps
// the element's current strings.
void S3DNodeTransform::loadNode(S3DElement& element, ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_NAME:
            child.readString(element.m_name);
            break;
        case CHUNK_PARENT_NAME:
            child.readString(element.m_parentName);
            break;
        case CHUNK_TRANSFORM:
            element.m_node.load(child);
            break;
        default:
            break;
        }
    }
}
