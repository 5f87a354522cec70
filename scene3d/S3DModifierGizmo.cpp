// The gizmo shared by the deformers: its tracks, its record and the two
// forms of the matrix that takes an object's vertices into its frame.
#include "scene3d/S3DModifierGizmo.h"

#include "animation/TrackManager.h"
#include "scene3d/S3DModifierRecord.h"

using namespace ModifierRecord;

namespace {

// Ids 1, 50 and 201 form the deformer record's top level. Ids 100-105 and 200-205 sit inside chunk
// 1, so they may share numbers with parameter ids, which sit inside chunk 50.
enum : uint16_t {
    CHUNK_GIZMO = 1,
    CHUNK_PARAMS = 50,
    CHUNK_TRACKS = 201,
    // Inside the gizmo record.
    CHUNK_VALUES = 100,
    CHUNK_OBJECT_MATRIX = 101,
    CHUNK_CENTER = 102,
    CHUNK_POSITION = 103,
    CHUNK_SCALE = 104,
    CHUNK_ROTATION = 105,
    CHUNK_GIZMO_TRACKS = 200,
    CHUNK_CENTER_TRACK = 202,
    CHUNK_POSITION_TRACK = 203,
    CHUNK_SCALE_TRACK = 204,
    CHUNK_ROTATION_TRACK = 205,
};

}  // namespace

// The four gizmo track holders are owned here; each deformer frees its own parameter tracks.
S3DModifierGizmo::~S3DModifierGizmo()
{
    delete m_pCenterTrack;
    delete m_pPositionTrack;
    delete m_pScaleTrack;
    delete m_pRotationTrack;
}

void S3DModifierGizmo::updateGizmo(float time)
{
    evaluate(m_pCenterTrack, time, m_center);
    evaluate(m_pPositionTrack, time, m_position);
    evaluate(m_pScaleTrack, time, m_scale);
    // A rotation holder without a track resets the rotation to a default quaternion, while a
    // missing holder keeps the loaded rotation; the point tracks behave the same way through
    // evaluate.
    if (m_pRotationTrack) {
        TrackRotation* pTrack = m_pRotationTrack->getTrack();
        m_rotation = pTrack ? pTrack->getValue(time) : Quaternion();
    }
}

void S3DModifierGizmo::computeInverseGizmo()
{
    // A zero scale component has no reciprocal; such a gizmo is marked
    // degenerate (its deformer then leaves points alone) and the axis is
    // left unscaled so that the matrices stay finite.
    m_bDegenerate = m_scale.x == 0.0f || m_scale.y == 0.0f || m_scale.z == 0.0f;
    // E.g. a scale of (2, 0, 1) marks the gizmo degenerate and gives the factors 0.5, 1 and 1.
    const float sx = m_scale.x != 0.0f ? 1.0f / m_scale.x : 1.0f;
    const float sy = m_scale.y != 0.0f ? 1.0f / m_scale.y : 1.0f;
    const float sz = m_scale.z != 0.0f ? 1.0f / m_scale.z : 1.0f;
    Matrix srt;
    m_rotation.getMatrix(srt);
    srt.scale(sx, sy, sz);
    srt.translate(-m_center.x, -m_center.y, -m_center.z);
    m_inverseGizmo.setTranslation(-m_position.x, -m_position.y, -m_position.z);
    m_inverseGizmo.multiplyBy(srt);
}

void S3DModifierGizmo::prepareGizmo()
{
    computeInverseGizmo();
    // The local path applies the pivot, then the object matrix, then the inverse gizmo; objectBox
    // also adds the pivot before the object matrix, so the box agrees with this frame.
    if (!m_bWorldSpace) {
        m_objectToGizmo.setTranslation(m_pivot.x, m_pivot.y, m_pivot.z);
        m_objectToGizmo.multiplyBy(m_objectMatrix);
        m_objectToGizmo.multiplyBy(m_inverseGizmo);
        return;
    }
    // Camera-space vertices go back to world space and into the frame of
    // the element's node, built as a node transform builds its matrix.
    Matrix node;
    // The node matrix is built from the transposed rotation and the scale itself.
    // computeInverseGizmo still runs first on this path, for the degenerate flag.
    m_rotation.getMatrixTransposed(node);
    node.scale(m_scale.x, m_scale.y, m_scale.z);
    node.translate(m_position.x, m_position.y, m_position.z);
    Matrix fromNode;
    // The view's inverse takes camera-space points back to world space, and the node's inverse
    // then takes them into the element's frame.
    node.getInverse(fromNode);
    m_nodeMatrix.getInverse(m_objectToGizmo);
    m_objectToGizmo.multiplyBy(fromNode);
}

void S3DModifierGizmo::invertObjectToGizmo()
{
    // Deformers that fold extra turns into object-to-gizmo call this after those turns.
    m_objectToGizmo.getInverse(m_gizmoToObject);
}

void S3DModifierGizmo::objectBox(Point3D& bmin, Point3D& bmax) const
{
    bmin = m_objectMatrix.transformPoint(
        Point3D(m_bboxMin.x + m_pivot.x, m_bboxMin.y + m_pivot.y, m_bboxMin.z + m_pivot.z));
    bmax = m_objectMatrix.transformPoint(
        Point3D(m_bboxMax.x + m_pivot.x, m_bboxMax.y + m_pivot.y, m_bboxMax.z + m_pivot.z));
}

void S3DModifierGizmo::saveGizmo(ChunkFileWriterManager* pManager)
{
    // Values and tracks each get their own nested chunk, matching the two branches of loadGizmo.
    writeChunk(pManager, CHUNK_VALUES, [&](ChunkFileWriter&) {
        writeChunk(pManager, CHUNK_OBJECT_MATRIX, [&](ChunkFileWriter& c) { c.writeMatrix(m_objectMatrix); });
        writePoint(pManager, CHUNK_CENTER, m_center);
        writePoint(pManager, CHUNK_POSITION, m_position);
        writePoint(pManager, CHUNK_SCALE, m_scale);
        writeChunk(pManager, CHUNK_ROTATION, [&](ChunkFileWriter& c) { c.writeQuaternion(m_rotation); });
    });
    writeChunk(pManager, CHUNK_GIZMO_TRACKS, [&](ChunkFileWriter&) {
        savePoint3DTrack(pManager, CHUNK_CENTER_TRACK, m_pCenterTrack);
        savePoint3DTrack(pManager, CHUNK_POSITION_TRACK, m_pPositionTrack);
        savePoint3DTrack(pManager, CHUNK_SCALE_TRACK, m_pScaleTrack);
        // An absent holder writes nothing, so loading the record creates only the holders the
        // saved gizmo had.
        if (m_pRotationTrack)
            writeChunk(pManager, CHUNK_ROTATION_TRACK, [&](ChunkFileWriter&) { m_pRotationTrack->save(pManager); });
    });
}

void S3DModifierGizmo::loadGizmo(ChunkFileReader& chunk)
{
    // Children other than 100 and 200 are skipped, as are unknown ids inside them.
    forEachChild(chunk, [this](ChunkFileReader& part) {
        if (part.getId() == CHUNK_VALUES) {
            forEachChild(part, [this](ChunkFileReader& value) {
                switch (value.getId()) {
                case CHUNK_OBJECT_MATRIX:
                    value.readMatrix(m_objectMatrix);
                    break;
                case CHUNK_CENTER:
                    value.readPoint3D(m_center);
                    break;
                case CHUNK_POSITION:
                    value.readPoint3D(m_position);
                    break;
                case CHUNK_SCALE:
                    value.readPoint3D(m_scale);
                    break;
                case CHUNK_ROTATION:
                    value.readQuaternion(m_rotation);
                    break;
                default:
                    break;
                }
            });
        } else if (part.getId() == CHUNK_GIZMO_TRACKS) {
            forEachChild(part, [this](ChunkFileReader& track) {
                switch (track.getId()) {
                case CHUNK_CENTER_TRACK:
                    loadPoint3DTrack(m_pCenterTrack, track);
                    break;
                case CHUNK_POSITION_TRACK:
                    loadPoint3DTrack(m_pPositionTrack, track);
                    break;
                case CHUNK_SCALE_TRACK:
                    loadPoint3DTrack(m_pScaleTrack, track);
                    break;
                case CHUNK_ROTATION_TRACK:
                    // Any rotation holder held before is replaced, as the load helpers do for the
                    // other tracks.
                    delete m_pRotationTrack;
                    m_pRotationTrack = new TrackManagerRotation;
                    m_pRotationTrack->load(track);
                    break;
                default:
                    break;
                }
            });
        }
    });
}

void S3DModifierGizmo::saveRecord(ChunkFileWriterManager* pManager)
{
    // The parameters and tracks go through the deformer's overrides, each wrapped in its own
    // chunk.
    writeChunk(pManager, CHUNK_GIZMO, [&](ChunkFileWriter&) { saveGizmo(pManager); });
    writeChunk(pManager, CHUNK_PARAMS, [&](ChunkFileWriter&) { saveParams(pManager); });
    writeChunk(pManager, CHUNK_TRACKS, [&](ChunkFileWriter&) { saveTracks(pManager); });
}

void S3DModifierGizmo::loadRecord(ChunkFileReader& reader)
{
    // Any order is accepted, and a missing chunk leaves the current values in place.
    forEachChild(reader, [this](ChunkFileReader& chunk) {
        switch (chunk.getId()) {
        case CHUNK_GIZMO:
            loadGizmo(chunk);
            break;
        case CHUNK_PARAMS:
            loadParams(chunk);
            break;
        case CHUNK_TRACKS:
            loadTracks(chunk);
            break;
        default:
            break;
        }
    });
}

void S3DModifierGizmo::saveFloatTrack(ChunkFileWriterManager* pManager, uint16_t id, TrackManagerFloat* pHolder)
{
    // A missing holder writes no chunk at all.
    if (pHolder)
        writeChunk(pManager, id, [&](ChunkFileWriter&) { pHolder->save(pManager); });
}

void S3DModifierGizmo::savePoint3DTrack(ChunkFileWriterManager* pManager, uint16_t id, TrackManagerPoint3D* pHolder)
{
    if (pHolder)
        writeChunk(pManager, id, [&](ChunkFileWriter&) { pHolder->save(pManager); });
}

void S3DModifierGizmo::loadFloatTrack(TrackManagerFloat*& pSlot, ChunkFileReader& chunk)
{
    // The previous holder is freed, so when an id is loaded twice only the last one is kept.
    delete pSlot;
    pSlot = new TrackManagerFloat;
    pSlot->load(chunk);
}

void S3DModifierGizmo::loadPoint3DTrack(TrackManagerPoint3D*& pSlot, ChunkFileReader& chunk)
{
    delete pSlot;
    pSlot = new TrackManagerPoint3D;
    pSlot->load(chunk);
}

void S3DModifierGizmo::evaluate(TrackManagerFloat* pHolder, float time, float& value)
{
    // A parameter without animation keeps its loaded constant across updates, because its holder
    // is absent.
    if (!pHolder)
        return;
    TrackFloat* pTrack = pHolder->getTrack();
    value = pTrack ? pTrack->getValue(time) : 0.0f;
}

void S3DModifierGizmo::evaluate(TrackManagerPoint3D* pHolder, float time, Point3D& value)
{
    if (!pHolder)
        return;
    TrackPoint3D* pTrack = pHolder->getTrack();
    // A holder without a track gives a default-constructed point, for the scale track as well.
    value = pTrack ? pTrack->getValue(time) : Point3D();
}
