// The base of the deformers that work in the frame of a gizmo: its animated
// centre, position, scale and rotation, the matrices that take a vertex into
// that frame and back, and the gizmo record.
#pragma once
#include "core/Matrix.h"
#include "core/Quaternion.h"
#include "scene3d/S3DModifier.h"

class TrackManagerFloat;
class TrackManagerPoint3D;
class TrackManagerRotation;

class S3DModifierGizmo : public S3DModifier {
public:
    S3DModifierGizmo() = default;
    ~S3DModifierGizmo() override;

    void deformArray(Point3D*, const Point3D*, int) override {}
    // The record of chunk 1 gizmo, 50 parameters and 201 tracks, which
    // every deformer but the spherify one writes and reads.
    void save(ChunkFileWriterManager* pManager) override { saveRecord(pManager); }
    void load(ChunkFileReader& reader) override { loadRecord(reader); }

    virtual void saveParams(ChunkFileWriterManager* pManager) = 0;
    virtual void saveTracks(ChunkFileWriterManager* pManager) = 0;
    virtual void loadParams(ChunkFileReader& chunk) = 0;
    virtual void loadTracks(ChunkFileReader& chunk) = 0;

    // The four gizmo tracks only.
    void updateGizmo(float time);
    // T(-position) . S(1/scale) . R . T(-centre), the local form.
    void computeInverseGizmo();
    // Object-to-gizmo from the pivot, the object matrix and the inverse
    // gizmo, or, for a world-space modifier, from the camera's view and the
    // element's node transform. Every deformer's prepare starts here.
    void prepareGizmo();
    // Chunk 1 of a deformer's record.
    void saveGizmo(ChunkFileWriterManager* pManager);
    void loadGizmo(ChunkFileReader& chunk);

    // A gizmo with a zero scale component has no frame: the deformers leave
    // every point where it is rather than divide by zero.
    bool isDegenerate() const { return m_bDegenerate; }

    TrackManagerPoint3D* m_pCenterTrack = nullptr;
    TrackManagerPoint3D* m_pPositionTrack = nullptr;
    TrackManagerPoint3D* m_pScaleTrack = nullptr;
    TrackManagerRotation* m_pRotationTrack = nullptr;
    Matrix m_objectMatrix;
    Point3D m_center;
    Point3D m_position;
    Point3D m_scale{1.0f, 1.0f, 1.0f};
    Quaternion m_rotation;
    Matrix m_inverseGizmo;
    Matrix m_objectToGizmo;
    Matrix m_gizmoToObject;
    uint8_t m_bWorldSpace = 0;
    // For a world-space modifier: the current camera's view matrix.
    Matrix m_nodeMatrix;

protected:
    // The frame every deformer shares: into the gizmo, the formula, back.
    Point3D toGizmo(float x, float y, float z) const { return m_objectToGizmo.transformPoint(Point3D(x, y, z)); }
    Point3D& fromGizmo(Point3D& out, const Point3D& g) const
    {
        out = m_gizmoToObject.transformPoint(g);
        return out;
    }
    static Point3D& unchanged(Point3D& out, float x, float y, float z)
    {
        out = Point3D(x, y, z);
        return out;
    }
    // gizmo-to-object := the inverse of object-to-gizmo.
    void invertObjectToGizmo();
    // The owner's box in the object-matrix frame.
    void objectBox(Point3D& bmin, Point3D& bmax) const;
    // Chunk 1 gizmo, 50 parameters, 201 tracks, in any order.
    void saveRecord(ChunkFileWriterManager* pManager);
    void loadRecord(ChunkFileReader& reader);

    // Helpers of the parameter and track chunks.
    static void saveFloatTrack(ChunkFileWriterManager* pManager, uint16_t id, TrackManagerFloat* pHolder);
    static void savePoint3DTrack(ChunkFileWriterManager* pManager, uint16_t id, TrackManagerPoint3D* pHolder);
    // A new holder in slot, loaded from chunk, replacing any held before.
    static void loadFloatTrack(TrackManagerFloat*& pSlot, ChunkFileReader& chunk);
    static void loadPoint3DTrack(TrackManagerPoint3D*& pSlot, ChunkFileReader& chunk);
    // The track's value at time, 0 for a holder without a track; a missing
    // holder leaves value alone.
    static void evaluate(TrackManagerFloat* pHolder, float time, float& value);
    static void evaluate(TrackManagerPoint3D* pHolder, float time, Point3D& value);

    bool m_bDegenerate = false;
};
