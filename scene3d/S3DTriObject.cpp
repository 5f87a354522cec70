// The tri-object: its record, its lifetime, its channels by name and its two
// draw passes.
#include "scene3d/S3DTriObject.h"

#include "core/ChunkFileReader.h"
#include "core/Messages.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DModifier.h"

#include <string>

namespace {

// Chunk ids read by load, loadMesh and loadFaces; the plane ids run on from CHUNK_PLANE_0 one by
// one, which the case labels in load rely on.
enum : uint16_t {
    CHUNK_NODE = 1,
    CHUNK_MATERIAL = 2,
    CHUNK_MESH = 501,
    CHUNK_VERTICES = 502,
    CHUNK_SOFT_SELECTION = 503,
    CHUNK_VERTEX_504 = 504,
    CHUNK_TEX_VERTICES = 505,
    CHUNK_FACES = 1000,
    CHUNK_FACE_VERTICES = 1001,
    CHUNK_FACE_TEX = 1002,
    CHUNK_FACE_MATERIAL = 1003,
    CHUNK_FACE_SMOOTHING = 1004,
    CHUNK_CHANNEL_REFS = 2070,
    CHUNK_VALUE_2100 = 2100,
    CHUNK_SHADING_MODE = 2101,
    CHUNK_LINE_MODE = 2102,
    CHUNK_BORDER_EDGES = 2103,
    CHUNK_SPRITE_MODE = 2104,
    CHUNK_SORT_TRANSPARENT = 2105,
    CHUNK_PLANE_0 = 2200,
};

}  // namespace

// Frees every array the object owns, including those that linking and the draw lists allocate;
// delete[] on a null pointer does nothing, so an object that was never loaded or linked is freed
// the same way.
S3DTriObject::~S3DTriObject()
{
    delete[] m_pVertexSource;
    delete[] m_pVertex;
    delete[] m_pVertexCamera;
    delete[] m_pVertexScreen;
    delete[] m_pNormal;
    delete[] m_pNormalCamera;
    delete[] m_pVertexFaceCount;
    delete[] m_pVertexFaceReciprocal;
    delete[] m_pVertexFaceStart;
    delete[] m_pVertexFaceIndex;
    delete[] m_pVertex504;
    delete[] m_pFace;
    delete[] m_pFaceNormal;
    delete[] m_pFaceNormalCamera;
    delete[] m_pShading;
    delete[] m_pEdge;
    delete[] m_pTexVertex;
    delete[] m_pOpaqueBatch;
    delete[] m_pTransparentBatch;
}

// The title carries the object's name, or "NULL" when it has none; the text goes as the message
// body.
void S3DTriObject::warning(const char* text) const
{
    const char* name = m_name.getName() ? m_name.getName() : "NULL";
    showWarning(("S3DTriObject warning: " + std::string(name)).c_str(), text);
}

// Reads the record's chunks in file order. Unknown ids go to loadModifierChunk with the bounding
// box as it stands at that moment. A modifier chunk before the mesh chunk sees the default box of
// ±100; one after it sees the box of the loaded vertices. Face indices are checked only once every
// chunk has been read, so faces and vertices may come in either order.
void S3DTriObject::load(ChunkFileReader& record)
{
    ChunkFileReader chunk;
    while (record.getNextChunk(chunk)) {
        const uint16_t id = chunk.getId();
        switch (id) {
        case CHUNK_NODE:
            loadNode(chunk);
            break;
        case CHUNK_MATERIAL:
            m_materialId = chunk.readShort();
            break;
        case CHUNK_MESH:
            loadMesh(chunk);
            break;
        case CHUNK_FACES:
            loadFaces(chunk);
            break;
        case CHUNK_CHANNEL_REFS:
            loadChannelRefs(chunk);
            break;
        case CHUNK_VALUE_2100:
            m_value2100 = chunk.readInt();
            break;
        case CHUNK_SHADING_MODE:
            m_shadingMode = chunk.readInt();
            break;
        case CHUNK_LINE_MODE:
            m_lineMode = chunk.readInt();
            break;
        case CHUNK_BORDER_EDGES:
            m_bBorderEdges = chunk.readInt();
            break;
        case CHUNK_SPRITE_MODE:
            m_spriteMode = chunk.readInt();
            break;
        case CHUNK_SORT_TRANSPARENT:
            m_bSortTransparent = chunk.readInt();
            break;
        // Ids 2200, 2201 and 2202 fill m_plane[0], [1] and [2].
        case CHUNK_PLANE_0:
        case CHUNK_PLANE_0 + 1:
        case CHUNK_PLANE_0 + 2:
            m_plane[id - CHUNK_PLANE_0].load(chunk);
            break;
        default:
            loadModifierChunk(chunk, m_bboxMin, m_bboxMax, m_node.getPivot());
            break;
        }
    }
    checkFaceIndices();
}

void S3DTriObject::loadMesh(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_VERTICES: {
            // A count of up to 65535 replaces every per-vertex stage. The box is reset to the
            // inverted range ±BOX_START so that the first point sets both corners. With zero
            // vertices all stages stay null and the box stays inverted.
            const uint16_t count = child.readShort();
            delete[] m_pVertexSource;
            delete[] m_pVertex;
            delete[] m_pVertexCamera;
            delete[] m_pVertexScreen;
            delete[] m_pNormalCamera;
            delete[] m_pVertex504;
            m_pVertexSource = m_pVertex = m_pVertexCamera = m_pNormalCamera = m_pVertex504 = nullptr;
            m_pVertexScreen = nullptr;
            m_nbVertex = count;
            m_bboxMin = Point3D(BOX_START, BOX_START, BOX_START);
            m_bboxMax = Point3D(-BOX_START, -BOX_START, -BOX_START);
            if (count == 0)
                break;
            // Every stage of the vertices exists from here on: a morph that
            // names this object binds m_pVertex before the object is linked,
            // and nothing is reallocated after linking.
            m_pVertexSource = new Point3D[count];
            m_pVertex = new Point3D[count];
            m_pVertexCamera = new Point3D[count];
            m_pVertexScreen = new Vec4[count];
            m_pNormalCamera = new Point3D[count];
            for (int i = 0; i < count; ++i) {
                Point3D& p = m_pVertexSource[i];
                child.readPoint3D(p);
                // The deformed stage starts as a copy of the loaded one, so m_pVertex holds usable
                // points before any frame runs.
                m_pVertex[i] = p;
                // Example: points (1,2,3) and (-1,5,0) give min (-1,2,0) and max (1,5,3).
                m_bboxMin = Point3D(std::min(m_bboxMin.x, p.x), std::min(m_bboxMin.y, p.y), std::min(m_bboxMin.z, p.z));
                m_bboxMax = Point3D(std::max(m_bboxMax.x, p.x), std::max(m_bboxMax.y, p.y), std::max(m_bboxMax.z, p.z));
            }
            break;
        }
        // Reads one float per vertex, so it needs the vertex chunk read first; before one, the
        // chunk is ignored.
        case CHUNK_SOFT_SELECTION:
            if (m_nbVertex > 0) {
                m_softSelection.create("softSelection", m_nbVertex);
                for (int i = 0; i < m_nbVertex; ++i)
                    m_softSelection.m_pValues[i] = child.readFloat();
            }
            break;
        // Read only after the vertices, like the soft selection; a later vertex chunk frees this
        // array again.
        case CHUNK_VERTEX_504:
            if (m_nbVertex > 0) {
                delete[] m_pVertex504;
                m_pVertex504 = new Point3D[size_t(m_nbVertex)];
                for (int i = 0; i < m_nbVertex; ++i)
                    child.readPoint3D(m_pVertex504[i]);
            }
            break;
        case CHUNK_TEX_VERTICES: {
            const uint16_t count = child.readShort();
            delete[] m_pTexVertex;
            // Zero texture vertices leave the pointer null, and checkFaceIndices then leaves face
            // texture indices as read.
            m_pTexVertex = count ? new S3DTexVertex[count] : nullptr;
            m_nbTexVertex = count;
            for (int i = 0; i < count; ++i) {
                m_pTexVertex[i].u = child.readFloat();
                m_pTexVertex[i].v = child.readFloat();
            }
            break;
        }
        default:
            break;
        }
    }
}

void S3DTriObject::loadFaces(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        const uint16_t id = child.getId();
        // Chunk 1001 replaces the face array and the face count. Chunks 1002 to 1004 fill fields
        // of those faces, so any read before 1001 loop over zero faces, and a later 1001 drops
        // what they set.
        if (id == CHUNK_FACE_VERTICES) {
            const uint16_t count = child.readShort();
            delete[] m_pFace;
            m_pFace = count ? new S3DFace[count] : nullptr;
            m_nbFace = count;
            for (int i = 0; i < count; ++i)
                for (uint16_t& v : m_pFace[i].v)
                    v = child.readShort();
            continue;
        }
        // The rest describe the faces chunk 1001 made.
        for (int i = 0; i < m_nbFace; ++i) {
            S3DFace& face = m_pFace[i];
            if (id == CHUNK_FACE_TEX)
                for (uint16_t& t : face.t)
                    t = child.readShort();
            else if (id == CHUNK_FACE_MATERIAL)
                face.materialId = child.readShort();
            else if (id == CHUNK_FACE_SMOOTHING)
                face.smoothing = child.readShort();
        }
    }
}

bool S3DTriObject::hasVertices(const S3DFace& face) const
{
    // The indices are unsigned, so only the upper bound needs checking; with no vertices every
    // face fails.
    return face.v[0] < m_nbVertex && face.v[1] < m_nbVertex && face.v[2] < m_nbVertex;
}

void S3DTriObject::checkFaceIndices()
{
    // A face naming a vertex the mesh does not have keeps its place, so the
    // faces after it keep their numbers (shading pairs, the first face a
    // plane record takes), but it gets no sub-material, no neighbour and no
    // shading record, and no step reads a vertex through it. A texture-vertex
    // index beyond the texture vertices is read as the first one.
    bool badVertex = false;
    bool badTexture = false;
    // Each warning is given at most once per load, however many faces fail.
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        if (!hasVertices(face))
            badVertex = true;
        for (uint16_t& t : face.t)
            if (t >= m_nbTexVertex && m_nbTexVertex > 0) {
                t = 0;
                badTexture = true;
            }
    }
    if (badVertex)
        warning("face vertex index out of range: face not drawn");
    if (badTexture)
        warning("face texture vertex index out of range");
}

// Ids 2071, 2072 and 2073 fill the vertex-opacity, line and sprite references; any other id is
// skipped.
void S3DTriObject::loadChannelRefs(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 2071:
            m_vertexOpacityRef.load(child);
            break;
        case 2072:
            m_lineRef.load(child);
            break;
        case 2073:
            m_spriteRef.load(child);
            break;
        default:
            break;
        }
    }
}

void S3DTriObject::update(float time)
{
    m_node.update(time);
    updateModifiers(time);
}

bool S3DTriObject::isVisible() const
{
    // This needs a bound material with at least one sub-material; prepare copies the result into
    // m_bVisible each frame.
    return m_pMaterial && m_pMaterial->m_nbSubMaterial > 0;
}

S3DVertexChannel* S3DTriObject::findChannel(StringC name)
{
    // "lightning" is the name under which m_lighting is found, so a reference must use that
    // spelling to reach the lighting values.
    return findNamedChannel(
        name, {{"lightning", &m_lighting}, {"softSelection", &m_softSelection}, {"opacityMap", &m_opacityMap}});
}

void S3DTriObject::drawPass1(S3DDrawRoutines& drawManager)
{
    // m_bVisible is as the last prepare left it; a batch without a draw routine is skipped.
    if (!m_bRender || !m_bVisible)
        return;
    for (int i = 0; i < m_nbOpaqueBatch; ++i) {
        const S3DDrawBatch& batch = m_pOpaqueBatch[i];
        if (batch.draw)
            batch.draw(drawManager, batch.ppRecords, batch.count);
    }
}

void S3DTriObject::drawPass2(S3DDrawRoutines& drawManager)
{
    // With m_bSortTransparent set, this pass draws nothing for the object: no transparent batches,
    // lines or sprites.
    if (!m_bRender || !m_bVisible || m_bSortTransparent)
        return;
    for (int i = 0; i < m_nbTransparentBatch; ++i) {
        const S3DDrawBatch& batch = m_pTransparentBatch[i];
        if (batch.draw)
            batch.draw(drawManager, batch.ppRecords, batch.count);
    }
    // Lines come after the transparent faces, and sprites after the lines.
    if (m_lineList.count > 0 && m_lineList.draw)
        m_lineList.draw(drawManager, m_lineList.ppRecords, m_lineList.count);
    if (m_spriteList.count > 0 && m_spriteList.draw)
        m_spriteList.draw(drawManager, m_spriteList.ppRecords, m_spriteList.count);
}
