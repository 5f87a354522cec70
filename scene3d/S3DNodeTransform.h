// The local transform every scene element and 2D sprite carries: pivot,
// rotation, position and scale, their optional tracks, and the 4x4 matrix
// built from them on demand. The node record (name, parent name, transform)
// is read and written here too.
#pragma once

#include "core/Matrix.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;
class TrackManagerPoint3D;
class TrackManagerRotation;
struct S3DElement;

class S3DNodeTransform {
public:
    // Matrix modes: the full builder (scale, rotation, translation) or the
    // translation alone, which is what a node gets unless its record says 1.
    static constexpr int32_t MODE_TRANSLATION = 0;
    static constexpr int32_t MODE_FULL = 1;

    // Defaults, with the identity matrix already valid for them.
    S3DNodeTransform();
    ~S3DNodeTransform();
    S3DNodeTransform(const S3DNodeTransform&) = delete;
    S3DNodeTransform& operator=(const S3DNodeTransform&) = delete;

    // 1 selects the full builder; any other value the translation-only one,
    // stored as 0.
    void setMatrixMode(int32_t mode);
    int32_t getMatrixMode() const { return m_matrixMode; }

    void setPosition(float x, float y, float z);
    void setScale(float x, float y, float z);
    void setRotation(const Quaternion& rotation);
    // The matrix does not depend on the pivot, so this leaves it valid.
    void setPivot(float x, float y, float z);

    const Point3D& getPivot() const { return m_pivot; }
    const Quaternion& getRotation() const { return m_rotation; }
    const Point3D& getPosition() const { return m_position; }
    const Point3D& getScale() const { return m_scale; }

    // Takes the held tracks' values at t (scene frames). A holder without a
    // track gives (0, 0, 0), or the identity rotation; an absent holder
    // leaves the value as it is.
    void update(float t);
    // Rebuilds the matrix now, changed or not.
    void invalidate();
    // Rebuilds when something changed, then hands out a copy.
    Matrix getMatrix();
    bool isDirty() const { return m_bDirty; }

    // The matrix as stored, without a rebuild. After the scene's hierarchy
    // pass it holds the world matrix, which the scene writes with setMatrix;
    // neither marks anything changed.
    const Matrix& getStoredMatrix() const { return m_matrix; }
    void setMatrix(const Matrix& matrix) { m_matrix.set(matrix); }
    // The rotation alone (no scale, no translation), for normals.
    const Matrix& getRotationMatrix() const { return m_rotationMatrix; }
    void setRotationMatrix(const Matrix& matrix) { m_rotationMatrix.set(matrix); }

    // The holders, owned; a setter replaces and deletes the one held.
    TrackManagerPoint3D* getPositionTrack() const { return m_pPositionTrack; }
    TrackManagerPoint3D* getScaleTrack() const { return m_pScaleTrack; }
    TrackManagerRotation* getRotationTrack() const { return m_pRotationTrack; }
    void setPositionTrack(TrackManagerPoint3D* pTrack);
    void setScaleTrack(TrackManagerPoint3D* pTrack);
    void setRotationTrack(TrackManagerRotation* pTrack);

    // The children of the transform chunk: 100 (values) and 200 (tracks).
    void save(ChunkFileWriterManager* pManager) const;
    void load(ChunkFileReader& chunk);

    // The node record of an element: chunks 1 (name), 2 (parent name) and
    // 3 (transform), written into the chunk the caller has open; loadNode
    // walks the children of the record's chunk and skips other ids.
    static void saveNode(const S3DElement& element, ChunkFileWriterManager* pManager);
    static void loadNode(S3DElement& element, ChunkFileReader& chunk);

private:
    void buildFull();
    void buildTranslation();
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
    int32_t m_matrixMode = MODE_TRANSLATION;
    void (S3DNodeTransform::*m_pBuilder)() = &S3DNodeTransform::buildTranslation;
    bool m_bDirty = false;
};
