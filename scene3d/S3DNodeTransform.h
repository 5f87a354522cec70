// The local transform every scene element and 2D sprite carries: pivot,
// rotation, position and scale, their optional tracks, and the 4x4 matrix
// built from them on demand. The node record (name, parent name, transform)
// is read and written here too.
//
// The transform itself is defined in this header, so that the 2D sprite
// scene (image2d) uses it without linking the 3D scene library, which links
// image2d; only the record's reading and writing live in the .cpp.
#pragma once

#include "animation/TrackManager.h"
#include "core/Matrix.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;
struct S3DElement;

class S3DNodeTransform {
public:
    // Matrix modes: the full builder (scale, rotation, translation) or the
    // translation alone, which is what a node gets unless its record says 1.
    static constexpr int32_t MODE_TRANSLATION = 0;
    static constexpr int32_t MODE_FULL = 1;

    // Defaults, with the identity matrix already valid for them.
    S3DNodeTransform() = default;
    ~S3DNodeTransform()
    {
        delete m_pPositionTrack;
        delete m_pScaleTrack;
        delete m_pRotationTrack;
    }
    S3DNodeTransform(const S3DNodeTransform&) = delete;
    S3DNodeTransform& operator=(const S3DNodeTransform&) = delete;

    // 1 selects the full builder; any other value the translation-only one,
    // stored as 0.
    void setMatrixMode(int32_t mode)
    {
        if (mode == MODE_FULL) {
            m_matrixMode = MODE_FULL;
            m_pBuilder = &S3DNodeTransform::buildFull;
        } else {
            m_matrixMode = MODE_TRANSLATION;
            m_pBuilder = &S3DNodeTransform::buildTranslation;
        }
        m_bDirty = true;
    }
    int32_t getMatrixMode() const { return m_matrixMode; }

    void setPosition(float x, float y, float z)
    {
        m_position = Point3D(x, y, z);
        m_bDirty = true;
    }
    void setScale(float x, float y, float z)
    {
        m_scale = Point3D(x, y, z);
        m_bDirty = true;
    }
    void setRotation(const Quaternion& rotation)
    {
        m_rotation = rotation;
        m_bDirty = true;
    }
    // The matrix does not depend on the pivot, so this leaves it valid.
    void setPivot(float x, float y, float z) { m_pivot = Point3D(x, y, z); }

    const Point3D& getPivot() const { return m_pivot; }
    const Quaternion& getRotation() const { return m_rotation; }
    const Point3D& getPosition() const { return m_position; }
    const Point3D& getScale() const { return m_scale; }

    // Takes the held tracks' values at t (scene frames). A holder without a
    // track gives (0, 0, 0), or the identity rotation; an absent holder
    // leaves the value as it is.
    void update(float t)
    {
        if (m_pPositionTrack) {
            TrackPoint3D* pTrack = m_pPositionTrack->getTrack();
            const Point3D p = pTrack ? pTrack->getValue(t) : Point3D();
            setPosition(p.x, p.y, p.z);
        }
        if (m_pScaleTrack) {
            // A holder whose track failed to load scales the node to nothing,
            // as the authoring tool's files have always played.
            TrackPoint3D* pTrack = m_pScaleTrack->getTrack();
            const Point3D s = pTrack ? pTrack->getValue(t) : Point3D();
            setScale(s.x, s.y, s.z);
        }
        if (m_pRotationTrack) {
            TrackRotation* pTrack = m_pRotationTrack->getTrack();
            setRotation(pTrack ? pTrack->getValue(t) : Quaternion());
        }
    }
    // Rebuilds the matrix now, changed or not. The rotation matrix starts
    // again from the node's own rotation too: the scene composes the parents'
    // into it after the build, and last frame's composed result must not be
    // turned once more.
    void invalidate()
    {
        (this->*m_pBuilder)();
        m_rotationMatrix.set(m_ownRotation);
        m_bDirty = false;
    }
    // Rebuilds when something changed, then hands out a copy.
    Matrix getMatrix()
    {
        if (m_bDirty)
            invalidate();
        return m_matrix;
    }
    bool isDirty() const { return m_bDirty; }

    // The matrix as stored, without a rebuild. After the scene's hierarchy
    // pass it holds the world matrix, which the scene writes with setMatrix;
    // neither marks anything changed.
    const Matrix& getStoredMatrix() const { return m_matrix; }
    void setMatrix(const Matrix& matrix) { m_matrix.set(matrix); }
    // The rotation alone (no scale, no translation), for normals; after the
    // hierarchy pass it holds the parents' rotations as well.
    const Matrix& getRotationMatrix() const { return m_rotationMatrix; }
    void setRotationMatrix(const Matrix& matrix) { m_rotationMatrix.set(matrix); }

    // The holders, owned; a setter replaces and deletes the one held.
    TrackManagerPoint3D* getPositionTrack() const { return m_pPositionTrack; }
    TrackManagerPoint3D* getScaleTrack() const { return m_pScaleTrack; }
    TrackManagerRotation* getRotationTrack() const { return m_pRotationTrack; }
    void setPositionTrack(TrackManagerPoint3D* pTrack) { replace(m_pPositionTrack, pTrack); }
    void setScaleTrack(TrackManagerPoint3D* pTrack) { replace(m_pScaleTrack, pTrack); }
    void setRotationTrack(TrackManagerRotation* pTrack) { replace(m_pRotationTrack, pTrack); }

    // The children of the transform chunk: 100 (values) and 200 (tracks).
    void save(ChunkFileWriterManager* pManager) const;
    void load(ChunkFileReader& chunk);

    // The node record of an element: chunks 1 (name), 2 (parent name) and
    // 3 (transform), written into the chunk the caller has open; loadNode
    // walks the children of the record's chunk and skips other ids.
    static void saveNode(const S3DElement& element, ChunkFileWriterManager* pManager);
    static void loadNode(S3DElement& element, ChunkFileReader& chunk);

private:
    template <class Holder>
    static void replace(Holder*& pHeld, Holder* pNew)
    {
        if (pNew != pHeld)
            delete pHeld;
        pHeld = pNew;
    }

    void buildFull()
    {
        // Row vectors: p . S . R + position, so the scale applies to the rows
        // of the rotation block.
        m_rotation.getMatrixTransposed(m_ownRotation);
        m_matrix.set(m_ownRotation);
        const float scale[3] = {m_scale.x, m_scale.y, m_scale.z};
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                m_matrix.m[r][c] *= scale[r];
        m_matrix.m[3][0] = m_position.x;
        m_matrix.m[3][1] = m_position.y;
        m_matrix.m[3][2] = m_position.z;
        m_matrix.m[3][3] = 1.0f;
    }
    // Rotation and scale take no part; the own rotation stays as the last
    // full build left it.
    void buildTranslation() { m_matrix.setTranslation(m_position.x, m_position.y, m_position.z); }

    void loadValues(ChunkFileReader& chunk);
    void loadTracks(ChunkFileReader& chunk);

    Point3D m_pivot;
    Quaternion m_rotation;
    Point3D m_position;
    Point3D m_scale{1.0f, 1.0f, 1.0f};
    TrackManagerPoint3D* m_pPositionTrack = nullptr;
    TrackManagerPoint3D* m_pScaleTrack = nullptr;
    TrackManagerRotation* m_pRotationTrack = nullptr;
    Matrix m_matrix;
    Matrix m_rotationMatrix;
    // The rotation of the last full build (identity before any), kept apart
    // from m_rotationMatrix, which the scene overwrites with the world one.
    Matrix m_ownRotation;
    int32_t m_matrixMode = MODE_TRANSLATION;
    void (S3DNodeTransform::*m_pBuilder)() = &S3DNodeTransform::buildTranslation;
    bool m_bDirty = false;
};
