// A tri-object's draw lists, built once when the scene is linked: a face
// batch per opaque and per transparent sub-material, the edges that become
// lines, the vertices that carry sprites, and the draw type and routines each
// list is drawn with.
#include "scene3d/S3DTriObject.h"

#include "scene3d/S3DMaterial.h"

#include <vector>

namespace {

// The routine and draw type of a batch, from its sub-material.
void chooseDrawType(S3DDrawRoutines& drawManager, S3DSubMaterial& sub, S3DFaceDrawRecord& first)
{
    // Vertex opacity wins over the soft-selection view, and both win over the poly mode; only the
    // shade, alpha-shade and flat types get a per-face routine from the manager, and every other
    // type gets the empty one.
    S3DMaterialPoly& poly = sub.m_poly;
    if (poly.m_pVertexOpacity && poly.m_pVertexOpacity->m_bEnabled) {
        first.drawType = DRAW_TYPE_SHADE_ALPHA;
        first.drawFace = drawManager.getDrawFaceShade();
    } else if (poly.m_pSoftSelectionView && poly.m_pSoftSelectionView->m_bEnabled) {
        first.drawType = DRAW_TYPE_SOFT_SELECTION;
        first.drawFace = &S3DDrawRoutines::drawFaceNone;
    } else {
        // Modes 1 to 3 and 101 to 103 are grouped; any unlisted mode, for example 0 or 150, falls
        // through to plain shading.
        switch (poly.m_mode) {
        case 1:
        case 2:
        case 3:
            first.drawType = DRAW_TYPE_TEX_SHADE;
            first.drawFace = &S3DDrawRoutines::drawFaceNone;
            break;
        case 100:
            first.drawType = DRAW_TYPE_FLAT;
            first.drawFace = drawManager.getDrawFaceFlat();
            break;
        case 101:
        case 102:
        case 103:
            first.drawType = DRAW_TYPE_TEX_COLOR;
            first.drawFace = &S3DDrawRoutines::drawFaceNone;
            break;
        case 200:
            first.drawType = DRAW_TYPE_TEX_AFFINE;
            first.drawFace = &S3DDrawRoutines::drawFaceNone;
            break;
        case 201:
            first.drawType = DRAW_TYPE_TEX_PERSP;
            first.drawFace = &S3DDrawRoutines::drawFaceNone;
            break;
        default:
            first.drawType = DRAW_TYPE_SHADE;
            first.drawFace = drawManager.getDrawFaceShade();
            break;
        }
    }
    // The textured shaded fillers subtract the shade from the texel when the
    // palette runs the other way.
    if ((poly.m_mode == 1 || poly.m_mode == 101) && poly.m_map.m_combine == 0) {
        poly.m_bInvertPalette = 1;
        poly.m_bDirty = 1;
    }
}

}  // namespace

void S3DTriObject::buildDrawLists(S3DDrawRoutines& drawManager)
{
    // Without a material nothing is rebuilt, so any lists from an earlier build are left as they
    // were.
    if (!m_pMaterial)
        return;
    buildOpaqueBatches(drawManager);
    buildTransparentBatches(drawManager);
    buildLineList(drawManager);
    buildVertexSpriteList(drawManager);
}

void S3DTriObject::buildOpaqueBatches(S3DDrawRoutines& drawManager)
{
    // The old batches are freed first; each batch's destructor frees its own record arrays.
    delete[] m_pOpaqueBatch;
    m_pOpaqueBatch = nullptr;
    m_nbOpaqueBatch = m_pMaterial->countOpaque();
    if (m_nbOpaqueBatch <= 0)
        return;
    m_pOpaqueBatch = new S3DDrawBatch[size_t(m_nbOpaqueBatch)];
    int b = 0;
    // Batches follow the order of the held sub-materials, and the bound on b keeps writes inside
    // the array even if the material counts fewer opaque entries than isOpaque finds.
    for (uint32_t k = 0; k < m_pMaterial->getNbHeld() && b < m_nbOpaqueBatch; ++k)
        if (m_pMaterial->getHeld(k)->m_poly.isOpaque())
            buildFaceBatch(drawManager, m_pOpaqueBatch[b++], m_pMaterial->getHeld(k));
}

void S3DTriObject::buildTransparentBatches(S3DDrawRoutines& drawManager)
{
    delete[] m_pTransparentBatch;
    m_pTransparentBatch = nullptr;
    m_nbTransparentBatch = m_pMaterial->countTransparent();
    if (m_nbTransparentBatch <= 0)
        return;
    m_pTransparentBatch = new S3DDrawBatch[size_t(m_nbTransparentBatch)];
    int b = 0;
    // The same walk as the opaque one, over the sub-materials that report themselves transparent.
    for (uint32_t k = 0; k < m_pMaterial->getNbHeld() && b < m_nbTransparentBatch; ++k)
        if (m_pMaterial->getHeld(k)->m_poly.isTransparent())
            buildFaceBatch(drawManager, m_pTransparentBatch[b++], m_pMaterial->getHeld(k));
}

void S3DTriObject::buildFaceBatch(S3DDrawRoutines& drawManager, S3DDrawBatch& batch, S3DSubMaterial* subMaterial)
{
    int count = 0;
    // A face that names a vertex the mesh lacks has no sub-material, so it
    // is in no batch and no list below.
    for (int i = 0; i < m_nbFace; ++i)
        if (m_pFace[i].pSubMaterial == subMaterial)
            ++count;
    // A sub-material used by no face leaves its batch at count 0 with a null routine.
    if (count == 0)
        return;
    batch.count = count;
    batch.pRecords = new S3DFaceDrawRecord[size_t(count)];
    // ppRecords points at each record in the same order, since the list routines take an array of
    // record pointers.
    batch.ppRecords = new S3DFaceDrawRecord*[size_t(count)];
    // The sub-material points at this object's reference: it was linked
    // just now.
    const float* opacity = m_vertexOpacityRef.m_pValues;
    int r = 0;
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        if (face.pSubMaterial != subMaterial)
            continue;
        S3DFaceDrawRecord& record = batch.pRecords[r];
        batch.ppRecords[r++] = &record;
        record.pFace = &face;
        record.pSubMaterial = subMaterial;
        for (int k = 0; k < 3; ++k) {
            const uint16_t v = face.v[k];
            // Every corner points into the per-frame arrays at its vertex index, so these records
            // stay valid only while those arrays are not reallocated.
            record.pScreen[k] = &m_pVertexScreen[v];
            record.pCamera[k] = &m_pVertexCamera[v];
            record.pNormal[k] = &m_pNormalCamera[v];
            record.pLight[k] = m_lighting.m_pValues ? &m_lighting.m_pValues[v] : nullptr;
            if (opacity)
                record.pOpacity[k] = &opacity[v];
            if (m_nbTexVertex > 0)
                record.pTexVertex[k] = &m_pTexVertex[face.t[k]];
        }
        record.pFront = &face.bFront;
    }
    // Only the first record gets the draw type and the per-face routine; the manager chooses the
    // batch routine from it, so every face in the batch is drawn the same way.
    chooseDrawType(drawManager, *subMaterial, batch.pRecords[0]);
    batch.draw = drawManager.getDrawFaceFunction(batch.pRecords[0]);
}

void S3DTriObject::buildLineList(S3DDrawRoutines& drawManager)
{
    // With no line sub-materials, the edges and the line list from any earlier build are kept.
    if (m_pMaterial->countLine() == 0)
        return;
    delete[] m_pEdge;
    // Three edges per face is the upper bound, because each face slot makes at most one edge.
    m_pEdge = m_nbFace ? new S3DEdge[size_t(m_nbFace) * 3] : nullptr;
    m_nbEdge = 0;
    // Slot k joins corners FIRST[k] and SECOND[k], giving edges 0-1, 1-2 and 0-2, the slot order
    // that S3DFace uses.
    static constexpr int FIRST[3] = {0, 1, 0};
    static constexpr int SECOND[3] = {1, 2, 2};
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        if (!face.pSubMaterial || !face.pSubMaterial->m_line.m_bLine)
            continue;
        for (int slot = 0; slot < 3; ++slot) {
            const uint16_t a = face.v[FIRST[slot]];
            const uint16_t b = face.v[SECOND[slot]];
            S3DFace* other = face.pNeighbour[slot];
            if (m_lineMode == 1 && face.pEdge[slot])
                continue;
            int otherSlot = -1;
            if (!other) {
                // An edge with no neighbour becomes a line only when border edges are on.
                if (!m_bBorderEdges)
                    continue;
            } else {
                // In mode 1, an edge between two faces of the same nonzero smoothing group is
                // hidden; group 0 never hides an edge.
                if (m_lineMode == 1 && face.smoothing != 0 && face.smoothing == other->smoothing)
                    continue;
                // The neighbour's slot for the same two vertices; if it has none, or that slot
                // already holds an edge, this edge is skipped.
                otherSlot = edgeSlot(*other, a, b);
                if (otherSlot < 0 || other->pEdge[otherSlot])
                    continue;
            }
            S3DEdge& edge = m_pEdge[m_nbEdge++];
            edge.v0 = a;
            edge.v1 = b;
            edge.bShared = other ? 1 : 0;
            edge.pFace = &face;
            edge.pFace2 = other;
            edge.pSubMaterial = face.pSubMaterial;
            // Both faces point at the one edge, so the neighbour's own pass skips it: with border
            // edges on, the two triangles of a quad give 5 lines, not 6.
            face.pEdge[slot] = &edge;
            if (other)
                other->pEdge[otherSlot] = &edge;
        }
    }

    S3DLineList& list = m_lineList;
    delete[] list.pRecords;
    delete[] list.ppRecords;
    list.pRecords = m_nbEdge ? new S3DLineDrawRecord[size_t(m_nbEdge)] : nullptr;
    list.ppRecords = m_nbEdge ? new S3DLineDrawRecord*[size_t(m_nbEdge)] : nullptr;
    list.count = m_nbEdge;
    const float* channel = m_lineRef.m_pValues;
    for (int e = 0; e < m_nbEdge; ++e) {
        S3DEdge& edge = m_pEdge[e];
        S3DLineDrawRecord& record = list.pRecords[e];
        list.ppRecords[e] = &record;
        record.pEdge = &edge;
        record.pSubMaterial = edge.pSubMaterial;
        const uint16_t ends[2] = {edge.v0, edge.v1};
        for (int k = 0; k < 2; ++k) {
            record.pScreen[k] = &m_pVertexScreen[ends[k]];
            record.pCamera[k] = &m_pVertexCamera[ends[k]];
            record.pLight[k] = m_lighting.m_pValues ? &m_lighting.m_pValues[ends[k]] : nullptr;
            if (channel)
                record.pChannel[k] = &channel[ends[k]];
        }
        // Every line starts visible with the empty per-line routine, and the list routine is
        // chosen only after all the records exist.
        record.bVisible = 1;
        record.drawLine = &S3DDrawRoutines::drawLineNone;
    }
    list.draw = drawManager.getDrawLineFunction(list.ppRecords, list.count);
}

void S3DTriObject::buildVertexSpriteList(S3DDrawRoutines& drawManager)
{
    if (m_pMaterial->countSprite() == 0)
        return;
    struct Taken {
        S3DFace* face;
        uint16_t vertex;
    };
    std::vector<Taken> taken;
    // One flag per vertex, so each vertex gets at most one sprite, taken from the first sprite
    // face in face order that reaches it.
    std::vector<char> used(size_t(m_nbVertex), 0);
    for (int i = 0; i < m_nbFace; ++i) {
        S3DFace& face = m_pFace[i];
        if (!face.pSubMaterial || !face.pSubMaterial->m_sprite.m_bSprite)
            continue;
        for (int corner = 0; corner < 3; ++corner) {
            const uint16_t v = face.v[corner];
            if (used[v])
                continue;
            // The edge that starts at corner k is edge k.
            const S3DFace* other = face.pNeighbour[corner];
            // In mode 1 a corner whose edge lies inside a smoothing group is passed over without
            // marking the vertex, so a later face may still take it.
            if (m_spriteMode == 1 && other && face.smoothing != 0 && face.smoothing == other->smoothing)
                continue;
            used[v] = 1;
            taken.push_back({&face, v});
        }
    }
    S3DSpriteList& list = m_spriteList;
    delete[] list.pRecords;
    delete[] list.ppRecords;
    const size_t count = taken.size();
    // When no vertex is taken, both arrays are null and the count is 0.
    list.pRecords = count ? new S3DSpriteDrawRecord[count] : nullptr;
    list.ppRecords = count ? new S3DSpriteDrawRecord*[count] : nullptr;
    list.count = int(count);
    const float* channel = m_spriteRef.m_pValues;
    for (size_t k = 0; k < count; ++k) {
        S3DSpriteDrawRecord& record = list.pRecords[k];
        list.ppRecords[k] = &record;
        const uint16_t v = taken[k].vertex;
        // The record keeps the face that claimed the vertex, along with that face's sub-material.
        record.pFace = taken[k].face;
        record.pSubMaterial = taken[k].face->pSubMaterial;
        record.pScreen = &m_pVertexScreen[v];
        record.pCamera = &m_pVertexCamera[v];
        record.pLight = m_lighting.m_pValues ? &m_lighting.m_pValues[v] : nullptr;
        if (channel)
            record.pChannel = &channel[v];
        record.bVisible = 1;
        record.drawSprite = &S3DDrawRoutines::drawSpriteNone;
    }
    list.draw = drawManager.getDrawVertexSpriteFunction(list.ppRecords, list.count);
}
