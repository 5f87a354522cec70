// Skinning: the record, the bind matrices and the per-vertex blend.
#include "scene3d/S3DModifierSkin.h"

#include "core/Messages.h"
#include "scene3d/S3DModifierRecord.h"

#include <algorithm>

using namespace ModifierRecord;

namespace {

// Chunk 50 wraps the whole record. Chunks 70, 100 and 200 are its children, written in that order
// by saveParams.
enum : uint16_t {
    CHUNK_PARAMS = 50,
    CHUNK_MESH_MATRIX = 70,
    CHUNK_BONES = 100,
    CHUNK_VERTICES = 200,
};

// The smallest bone record: an empty name and a matrix of 12 floats.
constexpr size_t BONE_RECORD_MIN = 1 + 12 * 4;
// The smallest vertex record: its weight count alone; and one weight.
constexpr size_t VERTEX_RECORD_MIN = 2;
// One weight record is a float weight followed by a u16 bone index, which makes 6 bytes.
constexpr size_t WEIGHT_RECORD = 4 + 2;

void warn(const char* message)
{
    showWarning(message, "S3DModifierSkin warning:");
}

}  // namespace

S3DSkinVertex::~S3DSkinVertex()
{
    delete[] m_pWeight;
    delete[] m_pBoneIndex;
}

S3DModifierSkin::~S3DModifierSkin()
{
    delete[] m_pVertex;
    delete[] m_pBone;
}

// saveParams writes straight through pManager while chunk 50 is open, so its child chunks land
// inside chunk 50.
void S3DModifierSkin::save(ChunkFileWriterManager* pManager)
{
    writeChunk(pManager, CHUNK_PARAMS, [&](ChunkFileWriter&) { saveParams(pManager); });
}

// The bind matrices are derived from whatever mesh and bone matrices the record supplied. If the
// file has no chunk 50, they are derived from the values already held. Only after this step can
// prepare produce correct skin matrices.
void S3DModifierSkin::load(ChunkFileReader& reader)
{
    forEachChild(reader, [this](ChunkFileReader& chunk) {
        if (chunk.getId() == CHUNK_PARAMS)
            loadParams(chunk);
    });
    computeBindMatrices();
}

void S3DModifierSkin::saveParams(ChunkFileWriterManager* pManager)
{
    writeChunk(pManager, CHUNK_MESH_MATRIX, [&](ChunkFileWriter& c) { c.writeMatrix(m_meshInitialMatrix); });
    writeChunk(pManager, CHUNK_BONES, [&](ChunkFileWriter&) { saveBoneList(pManager); });
    writeChunk(pManager, CHUNK_VERTICES, [&](ChunkFileWriter&) { saveVertexList(pManager); });
}

void S3DModifierSkin::loadParams(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_MESH_MATRIX:
            child.readMatrix(m_meshInitialMatrix);
            break;
        case CHUNK_BONES:
            loadBoneList(child);
            break;
        case CHUNK_VERTICES:
            loadVertexList(child);
            break;
        default:
            break;
        }
    });
}

// The list has no inner chunks: a u16 count, then for each bone its name string and its matrix.
// loadBoneList reads it back in the same order.
void S3DModifierSkin::saveBoneList(ChunkFileWriterManager* pManager)
{
    pManager->writeShort(m_nbBone);
    for (int i = 0; i < m_nbBone; ++i) {
        pManager->writeString(m_pBone[i].m_name);
        pManager->writeMatrix(m_pBone[i].m_initialMatrix);
    }
}

void S3DModifierSkin::loadBoneList(ChunkFileReader& chunk)
{
    // The old bones, together with any links made by setBoneMatrix, are freed before reading. A
    // load that stops early leaves no bones, and the caller must link the bones again.
    delete[] m_pBone;
    m_pBone = nullptr;
    // The count is a u16, so 0 is the only count that can fail this test.
    m_nbBone = chunk.readShort();
    if (m_nbBone == 0) {
        warn("loadBoneList: m_nbBone <= 0");
        return;
    }
    // No more bones than the chunk can hold records for; a count beyond them
    // is damage, which canRead marks on the file.
    if (!chunk.canRead(m_nbBone, BONE_RECORD_MIN))
        m_nbBone = static_cast<uint16_t>(chunk.remaining() / BONE_RECORD_MIN);
    // With BONE_RECORD_MIN of 49 bytes, for example, 100 remaining bytes allow 2 bones; fewer than
    // 49 bytes allow none.
    if (m_nbBone == 0)
        return;
    m_pBone = new S3DSkinBone[m_nbBone];
    for (int i = 0; i < m_nbBone; ++i) {
        chunk.readString(m_pBone[i].m_name);
        chunk.readMatrix(m_pBone[i].m_initialMatrix);
    }
}

void S3DModifierSkin::saveVertexList(ChunkFileWriterManager* pManager)
{
    pManager->writeInt(m_nbVertex);
    for (int i = 0; i < m_nbVertex; ++i) {
        const S3DSkinVertex& v = m_pVertex[i];
        pManager->writeShort(v.m_nbWeight);
        for (int k = 0; k < v.m_nbWeight; ++k) {
            pManager->writeFloat(v.m_pWeight[k]);
            pManager->writeShort(v.m_pBoneIndex[k]);
        }
    }
}

void S3DModifierSkin::loadVertexList(ChunkFileReader& chunk)
{
    delete[] m_pVertex;
    m_pVertex = nullptr;
    // The vertex count is signed, so both zero and negative counts end here with no vertices.
    m_nbVertex = chunk.readInt();
    if (m_nbVertex <= 0) {
        m_nbVertex = 0;
        warn("loadVertexList: m_nbBone <= 0");
        return;
    }
    // A count the chunk cannot hold is damage (canRead marks it), cut to the
    // records it can.
    if (!chunk.canRead(static_cast<size_t>(m_nbVertex), VERTEX_RECORD_MIN))
        m_nbVertex = static_cast<int32_t>(chunk.remaining() / VERTEX_RECORD_MIN);
    if (m_nbVertex == 0)
        return;
    m_pVertex = new S3DSkinVertex[static_cast<size_t>(m_nbVertex)];
    for (int i = 0; i < m_nbVertex; ++i) {
        S3DSkinVertex& v = m_pVertex[i];
        // Each vertex's weight count is checked on its own against the bytes still left. For
        // example, 20 bytes remaining allows 20 / 6 = 3 weights.
        const uint16_t count = chunk.readShort();
        v.m_nbWeight = count;
        if (!chunk.canRead(count, WEIGHT_RECORD))
            v.m_nbWeight = static_cast<uint16_t>(chunk.remaining() / WEIGHT_RECORD);
        // A vertex with no weights keeps null arrays, and deformPoint leaves it at rest.
        if (v.m_nbWeight == 0)
            continue;
        v.m_pWeight = new float[v.m_nbWeight];
        v.m_pBoneIndex = new uint16_t[v.m_nbWeight];
        for (int k = 0; k < v.m_nbWeight; ++k) {
            v.m_pWeight[k] = chunk.readFloat();
            v.m_pBoneIndex[k] = chunk.readShort();
        }
    }
}

// The inverse of the mesh's initial matrix is kept for prepare. Each bone's bind matrix combines
// the mesh's initial matrix with the inverse of the bone's initial matrix. It is fixed per load
// and reused every frame.
void S3DModifierSkin::computeBindMatrices()
{
    m_meshInitialMatrix.getInverse(m_inverseMeshMatrix);
    for (int i = 0; i < m_nbBone; ++i) {
        Matrix inverseBone;
        m_pBone[i].m_initialMatrix.getInverse(inverseBone);
        m_meshInitialMatrix.multiply(m_pBone[i].m_bindMatrix, inverseBone);
    }
}

// Only the pointer is stored, and prepare reads through it each frame. The pointed-to matrix must
// therefore outlive the skin, or be relinked. Valid indices run from 0 to m_nbBone - 1.
void S3DModifierSkin::setBoneMatrix(int index, const Matrix* pMatrix)
{
    if (m_nbBone == 0 || !m_pBone) {
        warn("setBoneMatrix: no bone");
        return;
    }
    if (index < 0 || index >= m_nbBone) {
        warn("setBoneMatrix: not so much bone");
        return;
    }
    m_pBone[index].m_pMatrix = pMatrix;
}

// Both failures return an empty name, so a caller matching bones by name gets "" for a bad index
// or for a skin that has no bones.
StringC S3DModifierSkin::getBoneName(int index) const
{
    if (m_nbBone == 0 || !m_pBone) {
        warn("getBoneName: no bone");
        return StringC("");
    }
    if (index < 0 || index >= m_nbBone) {
        warn("getBoneMatrix: not so much bone");
        return StringC("");
    }
    return m_pBone[index].m_name;
}

// Skin matrix = bind matrix combined with the bone's present matrix, then with the inverse mesh
// matrix. This has to run after linking and after load, and once each frame before deformPoint.
void S3DModifierSkin::prepare()
{
    for (int i = 0; i < m_nbBone; ++i) {
        S3DSkinBone& bone = m_pBone[i];
        // A bone that found no object at linking keeps its vertices at rest.
        if (!bone.m_pMatrix) {
            bone.m_skinMatrix.setIdentity();
            continue;
        }
        bone.m_bindMatrix.multiply(bone.m_skinMatrix, *bone.m_pMatrix);
        bone.m_skinMatrix.multiplyBy(m_inverseMeshMatrix);
    }
}

Point3D& S3DModifierSkin::deformPoint(Point3D& out, float x, float y, float z, int vertexIndex)
{
    const Point3D p(x, y, z);
    // An object with more vertices than the skin has records, or a weight
    // naming a bone the skin does not have: those stay at rest.
    if (vertexIndex < 0 || vertexIndex >= m_nbVertex || !m_pVertex) {
        out = p;
        return out;
    }
    const S3DSkinVertex& v = m_pVertex[vertexIndex];
    auto skinned = [&](int k) {
        // A bone index at or above m_nbBone contributes the rest position p instead of reading
        // past the bone array.
        const uint16_t bone = v.m_pBoneIndex[k];
        return bone < m_nbBone ? m_pBone[bone].m_skinMatrix.transformPoint(p) : p;
    };
    if (v.m_nbWeight == 0) {
        out = p;
    } else if (v.m_nbWeight == 1) {
        // A single weight moves the vertex from rest towards its skinned position. For example,
        // p.x = 0, s.x = 10 and w = 0.5 give 5.
        const float w = v.m_pWeight[0];
        const Point3D s = skinned(0);
        out = Point3D(p.x + w * (s.x - p.x), p.y + w * (s.y - p.y), p.z + w * (s.z - p.z));
    } else {
        // Two or more weights give a plain weighted sum with no rest term, and the weights are not
        // normalised. For example, two weights of 0.4, each skinning to (10, 0, 0), give (8, 0,
        // 0).
        Point3D sum(0.0f, 0.0f, 0.0f);
        for (int k = 0; k < v.m_nbWeight; ++k) {
            const float w = v.m_pWeight[k];
            const Point3D s = skinned(k);
            sum = Point3D(sum.x + w * s.x, sum.y + w * s.y, sum.z + w * s.z);
        }
        out = sum;
    }
    return out;
}
