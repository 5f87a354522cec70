// The scene-wide transparent lists: gathered once when the scene is linked
// from the objects that sort their transparent parts with the whole scene,
// then every frame given depth keys, sorted far to near, and drawn.
#include "scene3d/S3DScene.h"

#include "scene3d/S3DTriObject.h"

// Two passes over the tri-objects that sort their transparent parts with the scene. The first
// counts their faces, lines and sprites so that each scene list is allocated once at its exact
// size, and the second fills those lists in the same order. If no object takes part, nothing is
// allocated and the draw manager is never touched.
void S3DScene::buildSortList()
{
    int nbFace = 0;
    int nbLine = 0;
    int nbSprite = 0;
    bool any = false;
    for (int i = 0; i < m_nbTriObject; ++i) {
        const S3DTriObject& object = m_pTriObject[i];
        if (!object.m_bSortTransparent)
            continue;
        any = true;
        for (int b = 0; b < object.m_nbTransparentBatch; ++b)
            nbFace += object.m_pTransparentBatch[b].count;
        nbLine += object.m_lineList.count;
        nbSprite += object.m_spriteList.count;
    }
    if (!any)
        return;
    S3DDrawRoutines& drawManager = *m_pDrawManager;

    // A zero count leaves the array null; the fill loop below then writes nothing into it.
    m_faceList.ppRecords = nbFace ? new S3DFaceDrawRecord*[size_t(nbFace)] : nullptr;
    m_edgeList.ppRecords = nbLine ? new S3DLineDrawRecord*[size_t(nbLine)] : nullptr;
    m_pointList.ppRecords = nbSprite ? new S3DSpriteDrawRecord*[size_t(nbSprite)] : nullptr;
    for (int i = 0; i < m_nbTriObject; ++i) {
        S3DTriObject& object = m_pTriObject[i];
        if (!object.m_bSortTransparent)
            continue;
        for (int b = 0; b < object.m_nbTransparentBatch; ++b) {
            S3DDrawBatch& batch = object.m_pTransparentBatch[b];
            for (int r = 0; r < batch.count; ++r) {
                S3DFaceDrawRecord& record = batch.pRecords[r];
                // Drawn one by one among other batches' faces, each record
                // carries what its batch was chosen for.
                record.drawFace = batch.pRecords[0].drawFace;
                record.drawType = batch.pRecords[0].drawType;
                // Face records are referenced where they live inside their batch, while lines and
                // sprites reuse the object's own record pointers, so every record stays owned by
                // its object.
                m_faceList.ppRecords[m_faceList.count++] = &record;
            }
        }
        for (int r = 0; r < object.m_lineList.count; ++r)
            m_edgeList.ppRecords[m_edgeList.count++] = object.m_lineList.ppRecords[r];
        for (int r = 0; r < object.m_spriteList.count; ++r)
            m_pointList.ppRecords[m_pointList.count++] = object.m_spriteList.ppRecords[r];
    }
    m_faceList.draw = drawManager.getDrawFaceListFunction(m_faceList.ppRecords, m_faceList.count);
    m_edgeList.draw = drawManager.getDrawLineFunction(m_edgeList.ppRecords, m_edgeList.count);
    m_pointList.draw = drawManager.getDrawVertexSpriteFunction(m_pointList.ppRecords, m_pointList.count);

    // The mixed list is built only when at least two kinds have records. For example, 5 faces and
    // 3 lines give withRecords 2 and 8 entries, each pointing at its record's depthKey, so one
    // sort orders all kinds together; with a single kind, drawSortedList sorts that list directly.
    const int withRecords = (nbFace > 0) + (nbLine > 0) + (nbSprite > 0);
    if (withRecords >= 2) {
        const int count = nbFace + nbLine + nbSprite;
        m_pMixed = new S3DSortEntry[size_t(count)];
        m_ppMixed = new S3DSortEntry*[size_t(count)];
        // Entries are appended at m_nbMixed, so they fill in the order faces, lines, sprites, and
        // m_ppMixed starts out as the identity order over m_pMixed.
        auto add = [this](void* record, int kind, const float* key) {
            S3DSortEntry& entry = m_pMixed[m_nbMixed];
            entry.pRecord = record;
            entry.kind = kind;
            entry.pKey = key;
            m_ppMixed[m_nbMixed] = &entry;
            ++m_nbMixed;
        };
        for (int r = 0; r < m_faceList.count; ++r)
            add(m_faceList.ppRecords[r], SORT_KIND_FACE, &m_faceList.ppRecords[r]->depthKey);
        for (int r = 0; r < m_edgeList.count; ++r)
            add(m_edgeList.ppRecords[r], SORT_KIND_LINE, &m_edgeList.ppRecords[r]->depthKey);
        for (int r = 0; r < m_pointList.count; ++r)
            add(m_pointList.ppRecords[r], SORT_KIND_SPRITE, &m_pointList.ppRecords[r]->depthKey);
        m_drawMixed = drawManager.getDrawSortedListFunction();
    }
    // The sort stack takes two ints per element of the longest list that may be sorted. For
    // example, 8 mixed entries need 16 ints; in the mixed case m_nbMixed already covers every
    // single list.
    int longest = m_nbMixed;
    for (int count : {nbFace, nbSprite, nbLine})
        longest = count > longest ? count : longest;
    if (longest > 0)
        m_pSortStack = new int[size_t(longest) * 2];
}

// Runs each frame after the camera-space points exist, and before drawSortedList, which sorts on
// these keys. A face's key is the mean camera z of its three corners (0.33333334f is the float
// nearest 1/3). A sprite's key is its own z. A line's key is its midpoint z minus 10: ends at z 20
// and 40 give 30 - 10 = 20, so the line sorts as nearer than a face at the same depth and is drawn
// after it.
void S3DScene::computeDepthKeys()
{
    for (int r = 0; r < m_faceList.count; ++r) {
        S3DFaceDrawRecord& record = *m_faceList.ppRecords[r];
        record.depthKey = (record.pCamera[0]->z + record.pCamera[1]->z + record.pCamera[2]->z) * 0.33333334f;
    }
    for (int r = 0; r < m_pointList.count; ++r) {
        S3DSpriteDrawRecord& record = *m_pointList.ppRecords[r];
        record.depthKey = record.pCamera->z;
    }
    for (int r = 0; r < m_edgeList.count; ++r) {
        S3DLineDrawRecord& record = *m_edgeList.ppRecords[r];
        record.depthKey = (record.pCamera[0]->z + record.pCamera[1]->z) * 0.5f - 10.0f;
    }
}

// Exactly one list is drawn: the mixed one if it was built, else the first non-empty list of
// faces, sprites, lines. Sorting is by descending key, so the largest key is drawn first, and a
// list of one is drawn without sorting.
void S3DScene::drawSortedList()
{
    S3DDrawRoutines& drawManager = *m_pDrawManager;
    // Mixed entries read the keys through pointers into the records, so the values written by
    // computeDepthKeys are seen without any copying.
    if (m_nbMixed > 0) {
        if (m_nbMixed > 1)
            sortDescending(m_ppMixed, 0, m_nbMixed - 1, [](const S3DSortEntry* e) { return *e->pKey; }, m_pSortStack);
        m_drawMixed(drawManager, m_ppMixed, m_nbMixed);
    } else if (m_faceList.count > 0) {
        if (m_faceList.count > 1)
            sortDescending(m_faceList.ppRecords, 0, m_faceList.count - 1,
                           [](const S3DFaceDrawRecord* r) { return r->depthKey; }, m_pSortStack);
        m_faceList.draw(drawManager, m_faceList.ppRecords, m_faceList.count);
    } else if (m_pointList.count > 0) {
        if (m_pointList.count > 1)
            sortDescending(m_pointList.ppRecords, 0, m_pointList.count - 1,
                           [](const S3DSpriteDrawRecord* r) { return r->depthKey; }, m_pSortStack);
        m_pointList.draw(drawManager, m_pointList.ppRecords, m_pointList.count);
    } else if (m_edgeList.count > 0) {
        // Lines are the only sorted parts: their objects leave them to the
        // scene, so without this those objects would show no edges at all.
        if (m_edgeList.count > 1)
            sortDescending(m_edgeList.ppRecords, 0, m_edgeList.count - 1,
                           [](const S3DLineDrawRecord* r) { return r->depthKey; }, m_pSortStack);
        m_edgeList.draw(drawManager, m_edgeList.ppRecords, m_edgeList.count);
    }
}
