// Skinning: the object's local vertices follow the present matrices of
// other scene objects (the bones), each vertex with its own weights.
#pragma once
#include "core/Matrix.h"
#include "core/StringC.h"
#include "scene3d/S3DModifier.h"

struct S3DSkinBone {
    StringC m_name;
    // The bone's world matrix at bind time.
    Matrix m_initialMatrix;
    // The bone object's matrix, bound at linking.
    const Matrix* m_pMatrix = nullptr;
    Matrix m_bindMatrix;
    Matrix m_skinMatrix;
};

struct S3DSkinVertex {
    S3DSkinVertex() = default;
    ~S3DSkinVertex();
    S3DSkinVertex(const S3DSkinVertex&) = delete;
    S3DSkinVertex& operator=(const S3DSkinVertex&) = delete;
    uint16_t m_nbWeight = 0;
    float* m_pWeight = nullptr;
    uint16_t* m_pBoneIndex = nullptr;
};

class S3DModifierSkin : public S3DModifier {
public:
    S3DModifierSkin() { m_type = TYPE_SKIN; }
    ~S3DModifierSkin() override;

    // Chunk 50 {70 mesh initial matrix, 100 bone list, 200 vertex list}.
    void save(ChunkFileWriterManager* pManager) override;
    // Reads the record, then the bind matrices.
    void load(ChunkFileReader& reader) override;
    void update(float) override {}
    // One skinning matrix per bone.
    void prepare() override;
    void deformArray(Point3D*, const Point3D*, int) override {}
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    virtual void saveParams(ChunkFileWriterManager* pManager);
    virtual void loadParams(ChunkFileReader& chunk);
    virtual void saveBoneList(ChunkFileWriterManager* pManager);
    virtual void loadBoneList(ChunkFileReader& chunk);
    virtual void saveVertexList(ChunkFileWriterManager* pManager);
    virtual void loadVertexList(ChunkFileReader& chunk);

    // Linking: bone index follows *pMatrix (the bone object's node matrix).
    void setBoneMatrix(int index, const Matrix* pMatrix);
    StringC getBoneName(int index) const;
    void setMeshMatrix(const Matrix* pMatrix) { m_pMeshMatrix = pMatrix; }
    int getNbBone() const { return m_nbBone; }
    int getNbVertex() const { return m_nbVertex; }

    Matrix m_meshInitialMatrix;
    const Matrix* m_pMeshMatrix = nullptr;
    Matrix m_inverseMeshMatrix;
    int32_t m_nbVertex = 0;
    S3DSkinVertex* m_pVertex = nullptr;
    uint16_t m_nbBone = 0;
    S3DSkinBone* m_pBone = nullptr;

private:
    void computeBindMatrices();
};
