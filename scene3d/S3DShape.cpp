// The shape record's body, the common frame steps of the point shapes and
// their line and sprite lists.
#include "scene3d/S3DShape.h"

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Matrix.h"
#include "core/Messages.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DMaterial.h"

#include <string>

namespace {

enum : uint16_t {
    CHUNK_BODY = 1,
    CHUNK_PARAMS = 10,
    BODY_NODE = 1,
    BODY_MATERIAL = 2,
    BODY_MESH = 501,
    MESH_POINTS = 502,
    MESH_WEIGHTS = 503,
    MESH_VALUES = 504,
    BODY_VALUE2100 = 2100,
};

}  // namespace

S3DShape::~S3DShape()
{
    freeWorking();
    delete[] m_pPoint;
    delete[] m_pPointValue;
    delete[] m_pPointWeight;
}

void S3DShape::freeWorking()
{
    if (m_bOwnsSource)
        delete[] m_pSource;
    m_pSource = nullptr;
    m_bOwnsSource = false;
    delete[] m_pDeformed;
    delete[] m_pCameraPoint;
    delete[] m_pScreen;
    delete[] m_pLighting;
    delete[] m_pSoftSelection;
    delete[] m_pLine;
    delete[] m_pSprite;
    m_pDeformed = m_pCameraPoint = nullptr;
    m_pScreen = nullptr;
    m_pLighting = m_pSoftSelection = nullptr;
    m_pLine = nullptr;
    m_pSprite = nullptr;
    m_nbWorking = m_nbLine = m_nbSprite = 0;
}

void S3DShape::warning(const char* text) const
{
    const char* name = m_element.m_name.getName();
    const std::string caption = std::string("S3DShape warning: ") + (name ? name : "");
    showWarning(caption.c_str(), text);
}

S3DSubMaterial* S3DShape::getFirstSubMaterial() const
{
    return m_pMaterial ? m_pMaterial->getSubMaterial(0) : nullptr;
}

void S3DShape::update(float time, S3DCamera* camera)
{
    (void)camera;
    m_element.m_node.update(time);
}

void S3DShape::draw(CImage32* screen)
{
    // The lists go to the draw manager, which reads the records as they
    // stand after prepare.
    (void)screen;
}

bool S3DShape::beginPrepare(S3DCamera* camera)
{
    if (!camera || !m_bRender)
        return false;
    m_bVisible = (m_pMaterial && m_pMaterial->m_nbSubMaterial > 0) ? 1 : 0;
    return m_bVisible != 0;
}

void S3DShape::transformAndProject(S3DCamera* camera)
{
    if (m_nbWorking <= 0)
        return;
    camera->transformPoints(m_pCameraPoint, m_pDeformed, m_nbWorking, m_element.m_node.getStoredMatrix());
    camera->projectPoints(m_pScreen, m_pCameraPoint, m_nbWorking);
}

void S3DShape::allocateWorking(int count)
{
    freeWorking();
    if (count <= 0)
        return;
    m_nbWorking = count;
    m_pDeformed = new Point3D[size_t(count)];
    m_pCameraPoint = new Point3D[size_t(count)];
    m_pScreen = new Vec4[size_t(count)];
    m_pLighting = new float[size_t(count)]();
}

void S3DShape::buildLineList()
{
    if (m_nbWorking < 2)
        return;
    m_nbLine = m_nbWorking - 1;
    m_pLine = new S3DShapeLineRecord[size_t(m_nbLine)];
    S3DSubMaterial* sub = getFirstSubMaterial();
    for (int i = 0; i < m_nbLine; ++i) {
        m_pLine[i].pSubMaterial = sub;
        pointLine(i, i, i + 1);
    }
}

void S3DShape::pointLine(int line, int a, int b)
{
    S3DShapeLineRecord& r = m_pLine[line];
    r.pScreen[0] = &m_pScreen[a];
    r.pScreen[1] = &m_pScreen[b];
    r.pCamera[0] = &m_pCameraPoint[a];
    r.pCamera[1] = &m_pCameraPoint[b];
    r.pLight[0] = &m_pLighting[a];
    r.pLight[1] = &m_pLighting[b];
}

void S3DShape::buildSpriteList(const float* factors, int factorStride)
{
    if (m_nbWorking <= 0)
        return;
    m_nbSprite = m_nbWorking;
    m_pSprite = new S3DShapeSpriteRecord[size_t(m_nbSprite)];
    S3DSubMaterial* sub = getFirstSubMaterial();
    for (int i = 0; i < m_nbSprite; ++i) {
        S3DShapeSpriteRecord& r = m_pSprite[i];
        r.pFactor = factors ? reinterpret_cast<const float*>(reinterpret_cast<const char*>(factors) +
                                                             size_t(i) * size_t(factorStride))
                            : nullptr;
        r.pSubMaterial = sub;
        r.pScreen = &m_pScreen[i];
        r.pCamera = &m_pCameraPoint[i];
        r.pLight = &m_pLighting[i];
    }
}

void S3DShape::load(ChunkFileReader& record)
{
    ChunkFileReader child;
    while (record.getNextChunk(child)) {
        if (child.getId() == CHUNK_BODY)
            loadBody(child);
        else if (child.getId() == CHUNK_PARAMS && hasParams())
            loadParams(child);
    }
}

void S3DShape::loadBody(ChunkFileReader& body)
{
    ChunkFileReader chunk;
    while (body.getNextChunk(chunk)) {
        switch (chunk.getId()) {
        case BODY_NODE:
            m_element.loadNode(chunk);
            break;
        case BODY_MATERIAL:
            m_materialId = chunk.readShort();
            break;
        case BODY_MESH:
            loadMesh(chunk);
            break;
        case BODY_VALUE2100:
            m_value2100 = chunk.readInt();
            break;
        default:
            // Modifiers, channels, lights and channel references are read
            // by their own classes.
            break;
        }
    }
}

void S3DShape::loadMesh(ChunkFileReader& mesh)
{
    ChunkFileReader chunk;
    while (mesh.getNextChunk(chunk)) {
        switch (chunk.getId()) {
        case MESH_POINTS: {
            const uint16_t count = chunk.readShort();
            // Only as many points as the chunk holds: a damaged count must
            // not make a large allocation.
            if (!chunk.canRead(count, 12))
                break;
            delete[] m_pPoint;
            delete[] m_pPointValue;
            delete[] m_pPointWeight;
            m_pPointValue = nullptr;
            m_pPointWeight = nullptr;
            m_pPoint = count ? new Point3D[count] : nullptr;
            m_nbPoint = count;
            for (int i = 0; i < count; ++i)
                chunk.readPoint3D(m_pPoint[i]);
            computeBoundingBox();
            break;
        }
        case MESH_WEIGHTS:
            if (m_nbPoint > 0 && chunk.canRead(size_t(m_nbPoint), 4)) {
                delete[] m_pPointWeight;
                m_pPointWeight = new float[size_t(m_nbPoint)];
                for (int i = 0; i < m_nbPoint; ++i)
                    m_pPointWeight[i] = chunk.readFloat();
            }
            break;
        case MESH_VALUES:
            if (m_nbPoint > 0 && chunk.canRead(size_t(m_nbPoint), 2)) {
                delete[] m_pPointValue;
                m_pPointValue = new uint16_t[size_t(m_nbPoint)];
                for (int i = 0; i < m_nbPoint; ++i)
                    m_pPointValue[i] = chunk.readShort();
            }
            break;
        default:
            break;
        }
    }
}

void S3DShape::computeBoundingBox()
{
    if (m_nbPoint <= 0)
        return;
    m_bboxMin = m_bboxMax = m_pPoint[0];
    for (int i = 1; i < m_nbPoint; ++i) {
        const Point3D& p = m_pPoint[i];
        if (p.x < m_bboxMin.x) m_bboxMin.x = p.x;
        if (p.y < m_bboxMin.y) m_bboxMin.y = p.y;
        if (p.z < m_bboxMin.z) m_bboxMin.z = p.z;
        if (p.x > m_bboxMax.x) m_bboxMax.x = p.x;
        if (p.y > m_bboxMax.y) m_bboxMax.y = p.y;
        if (p.z > m_bboxMax.z) m_bboxMax.z = p.z;
    }
}

void S3DShape::save(ChunkFileWriterManager* pManager) const
{
    ChunkFileWriter body(pManager);
    body.beginChunk(CHUNK_BODY);
    {
        ChunkFileWriter node(pManager);
        node.beginChunk(BODY_NODE);
        m_element.saveNode(pManager);
        node.endChunk();
    }
    {
        ChunkFileWriter material(pManager);
        material.beginChunk(BODY_MATERIAL);
        material.writeShort(m_materialId);
        material.endChunk();
    }
    {
        ChunkFileWriter mesh(pManager);
        mesh.beginChunk(BODY_MESH);
        ChunkFileWriter points(pManager);
        points.beginChunk(MESH_POINTS);
        points.writeShort(uint16_t(m_nbPoint));
        for (int i = 0; i < m_nbPoint; ++i)
            points.writePoint3D(m_pPoint[i]);
        points.endChunk();
        if (m_pPointWeight) {
            ChunkFileWriter weights(pManager);
            weights.beginChunk(MESH_WEIGHTS);
            for (int i = 0; i < m_nbPoint; ++i)
                weights.writeFloat(m_pPointWeight[i]);
            weights.endChunk();
        }
        if (m_pPointValue) {
            ChunkFileWriter values(pManager);
            values.beginChunk(MESH_VALUES);
            for (int i = 0; i < m_nbPoint; ++i)
                values.writeShort(m_pPointValue[i]);
            values.endChunk();
        }
        mesh.endChunk();
    }
    {
        ChunkFileWriter value(pManager);
        value.beginChunk(BODY_VALUE2100);
        value.writeInt(m_value2100);
        value.endChunk();
    }
    body.endChunk();
    if (hasParams()) {
        ChunkFileWriter params(pManager);
        params.beginChunk(CHUNK_PARAMS);
        saveParams(pManager);
        params.endChunk();
    }
}

void S3DShape::saveParams(ChunkFileWriterManager* pManager) const
{
    (void)pManager;
}

void S3DShape::loadParams(ChunkFileReader& chunk)
{
    (void)chunk;
}
