// The tri-object's preparation when the scene is linked: modifier references,
// material, neighbours, normals, shading records, channels and their
// references, then the draw lists. Everything a frame writes is sized here or
// at load, and never again.
#include "scene3d/S3DTriObject.h"

#include "scene3d/S3DMaterial.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The two vertices of edge `slot` of a face: v0-v1, v1-v2, v0-v2.
void edgeVertices(const S3DFace& face, int slot, uint16_t& a, uint16_t& b)
{
    static constexpr int FIRST[3] = {0, 1, 0};
    static constexpr int SECOND[3] = {1, 2, 2};
    a = face.v[FIRST[slot]];
    b = face.v[SECOND[slot]];
}

uint32_t edgeKey(uint16_t a, uint16_t b)
{
    return a < b ? (uint32_t(a) << 16) | b : (uint32_t(b) << 16) | a;
}

// The length floored at 0.001, so a degenerate triangle gives a zero normal
// rather than a NaN.
Point3D unitOrZero(float x, float y, float z)
{
    float len = float(std::sqrt(double(x * x + y * y + z * z)));
    if (len < 0.001f)
        len = 0.001f;
    return Point3D(x / len, y / len, z / len);
}

}  // namespace

Point3D S3DTriObject::faceNormal(const Point3D* vertices, const S3DFace& face)
{
    const Point3D& p0 = vertices[face.v[0]];
    const Point3D& p1 = vertices[face.v[1]];
    const Point3D& p2 = vertices[face.v[2]];
    const float ax = p1.x - p0.x, ay = p1.y - p0.y, az = p1.z - p0.z;
    const float bx = p2.x - p0.x, by = p2.y - p0.y, bz = p2.z - p0.z;
    return unitOrZero(ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
}

int S3DTriObject::edgeSlot(const S3DFace& face, uint16_t a, uint16_t b)
{
    const uint32_t key = edgeKey(a, b);
    for (int slot = 0; slot < 3; ++slot) {
        uint16_t p, q;
        edgeVertices(face, slot, p, q);
        if (edgeKey(p, q) == key)
            return slot;
    }
    return -1;
}

void S3DTriObject::registerDrawItems(S3DDrawRoutines& drawManager)
{
    resolveStack();
    prepareMaterial();
    if (m_pMaterial && m_pMaterial->m_nbSubMaterial > 0)
        prepareGeometry();
    if (m_nbVertex > 0)
        prepareChannels();
    resolveChannelRefs();
    if (m_pMaterial)
        buildDrawLists(drawManager);
}

void S3DTriObject::prepareMaterial()
{
    if (!m_pMaterial) {
        warning("prepareMaterial: m_pMaterial NULL");
        return;
    }
    const uint32_t nbSub = m_pMaterial->m_nbSubMaterial;
    // Each held sub-material once: the indices that share one are linked
    // with it.
    for (uint32_t k = 0; k < m_pMaterial->getNbHeld(); ++k) {
        S3DSubMaterial& sub = *m_pMaterial->getHeld(k);
        sub.m_poly.m_pVertexOpacity = &m_vertexOpacityRef;
        sub.m_poly.m_pSoftSelectionView = &m_plane[0];
        sub.m_line.m_channel = &m_lineRef;
        sub.m_sprite.m_channel = &m_spriteRef;
    }
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        // Without a sub-material a face is passed over by every draw list.
        if (nbSub == 0 || !hasVertices(face))
            face.pSubMaterial = nullptr;
        else
            face.pSubMaterial = m_pMaterial->getSubMaterial(int(face.materialId % nbSub));
    }
}

void S3DTriObject::takeSubMaterial(const S3DSubMaterial* shared, uint32_t index, S3DSubMaterial* own)
{
    if (!m_pMaterial || m_pMaterial->m_nbSubMaterial == 0)
        return;
    const uint32_t nbSub = m_pMaterial->m_nbSubMaterial;
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        if (face.pSubMaterial == shared && face.materialId % nbSub == index)
            face.pSubMaterial = own;
    }
}

void S3DTriObject::prepareGeometry()
{
    findNeighbours();
    computeNormals();
    m_lighting.create("lightning", m_nbVertex);
    buildShadingRecords();
}

void S3DTriObject::findNeighbours()
{
    // Every face's edges sorted by (edge, face, slot): the first face after
    // face i that shares an edge is then found by one search instead of a
    // walk over all later faces.
    struct EdgeUse {
        uint32_t key;
        int face;
        int slot;
        bool operator<(const EdgeUse& o) const
        {
            if (key != o.key)
                return key < o.key;
            if (face != o.face)
                return face < o.face;
            return slot < o.slot;
        }
    };
    std::vector<EdgeUse> uses;
    uses.reserve(size_t(m_nbFace) * 3);
    // A face that is never drawn neighbours nothing: its edges are not
    // looked for, and the faces around it see border edges there.
    for (int i = 0; i < m_nbFace; ++i) {
        if (!hasVertices(m_pFace[i]))
            continue;
        for (int slot = 0; slot < 3; ++slot) {
            uint16_t a, b;
            edgeVertices(m_pFace[i], slot, a, b);
            uses.push_back({edgeKey(a, b), i, slot});
        }
    }
    std::sort(uses.begin(), uses.end());
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        if (!hasVertices(face))
            continue;
        for (int slot = 0; slot < 3; ++slot) {
            if (face.pNeighbour[slot])
                continue;
            uint16_t a, b;
            edgeVertices(face, slot, a, b);
            const uint32_t key = edgeKey(a, b);
            auto found = std::upper_bound(uses.begin(), uses.end(), EdgeUse{key, i, 3});
            if (found == uses.end() || found->key != key)
                continue;
            // The first use of that edge by the later face is its slot for it.
            S3DFace& other = m_pFace[found->face];
            face.pNeighbour[slot] = &other;
            other.pNeighbour[found->slot] = &face;
        }
    }
}

void S3DTriObject::computeNormals()
{
    delete[] m_pFaceNormal;
    delete[] m_pFaceNormalCamera;
    delete[] m_pNormal;
    delete[] m_pVertexFaceCount;
    delete[] m_pVertexFaceReciprocal;
    delete[] m_pVertexFaceStart;
    delete[] m_pVertexFaceIndex;
    m_pFaceNormal = m_nbFace ? new Point3D[size_t(m_nbFace)] : nullptr;
    m_pFaceNormalCamera = m_nbFace ? new Point3D[size_t(m_nbFace)] : nullptr;
    for (int i = 0; i < m_nbFace; ++i) {
        const S3DFace& face = m_pFace[i];
        m_pFaceNormal[i] = hasVertices(face) ? faceNormal(m_pVertexSource, face) : Point3D(0.0f, 0.0f, 0.0f);
        m_pFaceNormalCamera[i] = Point3D(0.0f, 0.0f, 0.0f);
    }

    const size_t nbVertex = size_t(m_nbVertex);
    m_pNormal = nbVertex ? new Point3D[nbVertex] : nullptr;
    m_pVertexFaceCount = nbVertex ? new uint32_t[nbVertex]() : nullptr;
    m_pVertexFaceReciprocal = nbVertex ? new float[nbVertex]() : nullptr;
    m_pVertexFaceStart = nbVertex ? new uint32_t[nbVertex]() : nullptr;
    m_pVertexFaceIndex = m_nbFace ? new uint16_t[size_t(m_nbFace) * 3] : nullptr;
    // Only the faces that are drawn count towards a vertex's normal.
    for (int i = 0; i < m_nbFace; ++i)
        if (hasVertices(m_pFace[i]))
            for (uint16_t v : m_pFace[i].v)
                ++m_pVertexFaceCount[v];
    uint32_t start = 0;
    for (size_t v = 0; v < nbVertex; ++v) {
        m_pVertexFaceStart[v] = start;
        start += m_pVertexFaceCount[v];
    }
    std::vector<uint32_t> filled(nbVertex, 0);
    for (int i = 0; i < m_nbFace; ++i)
        if (hasVertices(m_pFace[i]))
            for (uint16_t v : m_pFace[i].v)
                m_pVertexFaceIndex[m_pVertexFaceStart[v] + filled[v]++] = uint16_t(i);
    for (size_t v = 0; v < nbVertex; ++v) {
        const uint32_t count = m_pVertexFaceCount[v];
        // A vertex no face uses keeps a zero normal and a zero reciprocal:
        // it is never drawn, and its values stay finite.
        if (count == 0) {
            m_pNormal[v] = Point3D(0.0f, 0.0f, 0.0f);
            continue;
        }
        float x = 0.0f, y = 0.0f, z = 0.0f;
        for (uint32_t k = 0; k < count; ++k) {
            const Point3D& n = m_pFaceNormal[m_pVertexFaceIndex[m_pVertexFaceStart[v] + k]];
            x += n.x;
            y += n.y;
            z += n.z;
        }
        const float reciprocal = 1.0f / float(count);
        m_pVertexFaceReciprocal[v] = reciprocal;
        m_pNormal[v] = unitOrZero(x * reciprocal, y * reciprocal, z * reciprocal);
    }
}

void S3DTriObject::buildShadingRecords()
{
    // Which face owns a record, decided first, so the records are allocated
    // to their exact count; owner[i] is the face whose record face i uses,
    // -1 for a face that is never drawn (it has no record).
    std::vector<int> owner(size_t(m_nbFace), -1);
    int nbRecord = 0;
    if (m_shadingMode == 1) {
        // Pairs keep their places around a face that is never drawn; the
        // other face of its pair gets a record of its own.
        for (int i = 0; i < m_nbFace; ++i) {
            if (!hasVertices(m_pFace[i]))
                continue;
            if (i > 0 && (i & 1) && owner[size_t(i - 1)] >= 0)
                owner[size_t(i)] = owner[size_t(i - 1)];
            else {
                owner[size_t(i)] = i;
                ++nbRecord;
            }
        }
    } else if (m_shadingMode == 2 || m_shadingMode == 3) {
        // The spread runs on an explicit stack: a smooth patch of many
        // thousand faces would otherwise nest as deep as it is long.
        std::vector<int> pending;
        for (int i = 0; i < m_nbFace; ++i) {
            if (owner[size_t(i)] >= 0 || !hasVertices(m_pFace[i]))
                continue;
            owner[size_t(i)] = i;
            ++nbRecord;
            pending.push_back(i);
            while (!pending.empty()) {
                const int from = pending.back();
                pending.pop_back();
                const S3DFace& face = m_pFace[from];
                if (m_shadingMode == 3 && face.smoothing <= 16)
                    continue;
                // Pushed in reverse so that edge 0 is followed first.
                for (int slot = 2; slot >= 0; --slot) {
                    const S3DFace* next = face.pNeighbour[slot];
                    if (!next)
                        continue;
                    const int n = int(next - m_pFace);
                    if (owner[size_t(n)] >= 0 || next->smoothing == 0 || next->smoothing != face.smoothing)
                        continue;
                    owner[size_t(n)] = i;
                    pending.push_back(n);
                }
            }
        }
    } else {
        for (int i = 0; i < m_nbFace; ++i)
            if (hasVertices(m_pFace[i])) {
                owner[size_t(i)] = i;
                ++nbRecord;
            }
    }
    delete[] m_pShading;
    m_pShading = nbRecord ? new S3DShadingRecord[size_t(nbRecord)] : nullptr;
    m_nbShading = nbRecord;
    std::vector<int> recordOf(size_t(m_nbFace), -1);
    int next = 0;
    for (int i = 0; i < m_nbFace; ++i) {
        const int o = owner[size_t(i)];
        if (o < 0) {
            m_pFace[i].pShading = nullptr;
            continue;
        }
        if (o == i) {
            recordOf[size_t(i)] = next;
            S3DShadingRecord& record = m_pShading[next++];
            for (int k = 0; k < 3; ++k)
                record.pLight[k] = &m_lighting.m_pValues[m_pFace[i].v[k]];
        }
        m_pFace[i].pShading = &m_pShading[recordOf[size_t(o)]];
    }
}

void S3DTriObject::prepareChannels()
{
    if (m_pMaterial && m_pMaterial->m_nbSubMaterial > 0) {
        const S3DMaterialMap& map = m_pMaterial->m_pSubMaterial[0].m_opacityMap;
        if (!map.m_name.isNull() && !(map.m_name == "NULL")) {
            if (m_nbTexVertex > 0)
                m_opacityMap.create("opacityMap", m_nbVertex);
            else
                warning("vertexChannelOpacityMap needs mapping UV");
        }
    }
    S3DModifierHolder::prepareChannels(m_pVertexSource, m_nbVertex);
}

void S3DTriObject::resolveChannelRefs()
{
    resolveModifierChannelRefs();
    m_vertexOpacityRef.m_pValues = findVertexChannel(m_vertexOpacityRef.m_name);
    m_lineRef.m_pValues = findVertexChannel(m_lineRef.m_name);
    m_spriteRef.m_pValues = findVertexChannel(m_spriteRef.m_name);
}
