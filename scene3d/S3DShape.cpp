// The shape record's body, the common frame steps of the point shapes and
// their line and sprite lists.
#include "scene3d/S3DShape.h"

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Matrix.h"
#include "core/Messages.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"

#include <string>
#include <utility>

namespace {

// Ids are only unique within their level. CHUNK_* are children of the shape record, BODY_* of the
// body, MESH_* of the mesh chunk and REF_* of the channel references, so CHUNK_BODY and BODY_NODE
// can both be 1.
enum : uint16_t {
    CHUNK_BODY = 1,
    CHUNK_PARAMS = 10,
    BODY_NODE = 1,
    BODY_MATERIAL = 2,
    BODY_MESH = 501,
    MESH_POINTS = 502,
    MESH_WEIGHTS = 503,
    MESH_VALUES = 504,
    BODY_CHANNEL_REFS = 2070,
    REF_LINE = 2071,
    REF_SPRITE = 2072,
    BODY_VALUE2100 = 2100,
};

// Frees both arrays and resets count and draw, so draw() skips the list and a rebuild starts from
// nothing. For shape lists, ppRecords points into pRecords.
template <class List>
void clearList(List& list)
{
    delete[] list.pRecords;
    delete[] list.ppRecords;
    list.pRecords = nullptr;
    list.ppRecords = nullptr;
    list.count = 0;
    list.draw = nullptr;
}

}  // namespace

// freeWorking releases the per-frame arrays and both lists first; the loaded point data is freed
// afterwards.
S3DShape::~S3DShape()
{
    freeWorking();
    delete[] m_pPoint;
    delete[] m_pPointValue;
    delete[] m_pPointWeight;
}

void S3DShape::freeWorking()
{
    // The source is freed only when the shape owns it. The flag is then reset, so a later call
    // never frees a borrowed array.
    if (m_bOwnsSource)
        delete[] m_pSource;
    m_pSource = nullptr;
    m_bOwnsSource = false;
    delete[] m_pDeformed;
    delete[] m_pCameraPoint;
    delete[] m_pScreen;
    m_pDeformed = m_pCameraPoint = nullptr;
    m_pScreen = nullptr;
    m_lighting.free();
    m_softSelection.free();
    m_nbWorking = 0;
    clearList(m_lineList);
    clearList(m_spriteList);
}

void S3DShape::warning(const char* text) const
{
    const char* name = m_element.m_name.getName();
    // A shape without a name gets a caption that is just the prefix.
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
    updateModifiers(time);
}

void S3DShape::draw(S3DDrawRoutines& drawManager, CImage32* screen)
{
    // No visibility test: a shape that is not visible built no lists.
    (void)screen;
    // A list left empty, or one given no draw function, is skipped.
    if (m_lineList.count > 0 && m_lineList.draw)
        m_lineList.draw(drawManager, m_lineList.ppRecords, m_lineList.count);
    if (m_spriteList.count > 0 && m_spriteList.draw)
        m_spriteList.draw(drawManager, m_spriteList.ppRecords, m_spriteList.count);
}

S3DVertexChannel* S3DShape::findChannel(StringC name)
{
    return findNamedChannel(name, {{"lightning", &m_lighting}, {"softSelection", &m_softSelection}});
}

// The order matters. The sub-materials are pointed at this shape's references first, then the
// channels are prepared, and only then are the line and sprite references looked up. buildLineList
// and buildSpriteList copy m_pValues, so they must run after this.
void S3DShape::prepareShape()
{
    if (!m_pMaterial)
        return;
    for (uint32_t k = 0; k < m_pMaterial->getNbHeld(); ++k) {
        S3DSubMaterial& sub = *m_pMaterial->getHeld(k);
        sub.m_line.m_channel = &m_lineRef;
        sub.m_sprite.m_channel = &m_spriteRef;
    }
    resolveStack();
    // The "lightning" values were sized with the working points.
    if (m_nbWorking > 0)
        prepareChannels(m_pSource, m_nbWorking);
    resolveModifierChannelRefs();
    m_lineRef.m_pValues = findVertexChannel(m_lineRef.m_name);
    m_spriteRef.m_pValues = findVertexChannel(m_spriteRef.m_name);
}

bool S3DShape::beginPrepare(S3DCamera* camera)
{
    if (!camera || !m_bRender)
        return false;
    // Visible only with a material that has at least one sub-material; rendering off or a missing
    // camera leaves m_bVisible as it was.
    m_bVisible = (m_pMaterial && m_pMaterial->m_nbSubMaterial > 0) ? 1 : 0;
    return m_bVisible != 0;
}

// Requires allocateWorking and a source of m_nbWorking points. The channels are computed on the
// source, the stack deforms the source into m_pDeformed, and the camera maps that with the world
// matrix. World-space modifiers then act on the camera-space points before projection. Lighting
// runs only when the "lightning" channel holds values.
void S3DShape::transformAndProject(S3DCamera* camera)
{
    if (m_nbWorking <= 0)
        return;
    const Matrix& world = m_element.m_node.getStoredMatrix();
    computeChannels(m_pSource, m_nbWorking, world);
    applyStack(m_pDeformed, m_pSource, m_nbWorking);
    camera->transformPoints(m_pCameraPoint, m_pDeformed, m_nbWorking, world);
    applyWorldSpace(m_pCameraPoint, m_nbWorking);
    camera->projectPoints(m_pScreen, m_pCameraPoint, m_nbWorking);
    if (m_lighting.hasValues()) {
        S3DLightList lights;
        lights.m_nbLight = m_nbLight;
        lights.m_ppLight = m_ppLight;
        lights.m_pCamera = camera;
        lights.lightVerticesNoNormal(m_lighting.m_pValues, m_pCameraPoint, m_nbWorking);
    }
}

void S3DShape::allocateWorking(int count)
{
    // Freeing first also clears both lists, whose records point into the old arrays, so the lists
    // must be rebuilt after every resize. A count of zero or less leaves everything empty, and
    // m_pSource is not set here.
    freeWorking();
    if (count <= 0)
        return;
    m_nbWorking = count;
    m_pDeformed = new Point3D[size_t(count)];
    m_pCameraPoint = new Point3D[size_t(count)];
    m_pScreen = new Vec4[size_t(count)];
    m_lighting.create("lightning", count);
}

void S3DShape::buildLineList(S3DDrawRoutines& drawManager)
{
    clearList(m_lineList);
    if (m_nbWorking < 2)
        return;
    const int count = m_nbWorking - 1;
    m_lineList.pRecords = new S3DLineDrawRecord[size_t(count)];
    m_lineList.ppRecords = new S3DLineDrawRecord*[size_t(count)];
    m_lineList.count = count;
    S3DSubMaterial* sub = getFirstSubMaterial();
    for (int i = 0; i < count; ++i) {
        S3DLineDrawRecord& r = m_lineList.pRecords[i];
        m_lineList.ppRecords[i] = &r;
        r.pEdge = nullptr;
        r.pSubMaterial = sub;
        // Each record starts with the no-op line routine; the draw manager picks the list function
        // from the records.
        r.drawLine = &S3DDrawRoutines::drawLineNone;
        pointLine(i, i, i + 1);
    }
    m_lineList.draw = drawManager.getDrawLineFunction(m_lineList.ppRecords, count);
}

// The record keeps pointers into the working arrays and the lighting values, so it is valid only
// until those are freed or reallocated. The channel pointer is null when the line reference found
// no channel.
void S3DShape::pointLine(int line, int a, int b)
{
    S3DLineDrawRecord& r = m_lineList.pRecords[line];
    const int ends[2] = {a, b};
    const float* channel = m_lineRef.m_pValues;
    for (int k = 0; k < 2; ++k) {
        r.pScreen[k] = &m_pScreen[ends[k]];
        r.pCamera[k] = &m_pCameraPoint[ends[k]];
        r.pLight[k] = &m_lighting.m_pValues[ends[k]];
        r.pChannel[k] = channel ? &channel[ends[k]] : nullptr;
    }
}

// One sprite per working point. Factors are walked by a byte stride: with a stride of 48, sprite 2
// reads the float at byte 96. Null factors leave every pFactor null.
void S3DShape::buildSpriteList(S3DDrawRoutines& drawManager, const float* factors, int factorStride)
{
    clearList(m_spriteList);
    if (m_nbWorking <= 0)
        return;
    const int count = m_nbWorking;
    m_spriteList.pRecords = new S3DSpriteDrawRecord[size_t(count)];
    m_spriteList.ppRecords = new S3DSpriteDrawRecord*[size_t(count)];
    m_spriteList.count = count;
    S3DSubMaterial* sub = getFirstSubMaterial();
    const float* channel = m_spriteRef.m_pValues;
    for (int i = 0; i < count; ++i) {
        S3DSpriteDrawRecord& r = m_spriteList.pRecords[i];
        m_spriteList.ppRecords[i] = &r;
        r.pFactor = factors ? reinterpret_cast<const float*>(reinterpret_cast<const char*>(factors) +
                                                             size_t(i) * size_t(factorStride))
                            : nullptr;
        r.pFace = nullptr;
        r.pSubMaterial = sub;
        r.pScreen = &m_pScreen[i];
        r.pCamera = &m_pCameraPoint[i];
        r.pLight = &m_lighting.m_pValues[i];
        r.pChannel = channel ? &channel[i] : nullptr;
        r.bVisible = 1;
        r.drawSprite = &S3DDrawRoutines::drawSpriteNone;
    }
    m_spriteList.draw = drawManager.getDrawVertexSpriteFunction(m_spriteList.ppRecords, count);
}

void S3DShape::load(ChunkFileReader& record)
{
    ChunkFileReader child;
    // Unknown children are skipped, and parameters are read only by kinds whose hasParams returns
    // true.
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
        case BODY_CHANNEL_REFS:
            loadChannelRefs(chunk);
            break;
        default:
            // Every other id goes to the modifier loader with the box and pivot. The box comes
            // from the points chunk, so a modifier chunk placed before the mesh sees the default
            // box of ±100; save writes the mesh first.
            loadModifierChunk(chunk, m_bboxMin, m_bboxMax, m_element.m_node.getPivot());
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
            // A u16 count, so at most 65535 points.
            const uint16_t count = chunk.readShort();
            // Only as many points as the chunk holds: a damaged count must
            // not make a large allocation.
            if (!chunk.canRead(count, 12))
                break;
            // New points drop any weights and values, whose lengths matched the old points. A
            // weights or values chunk that comes before the points chunk is therefore lost.
            delete[] m_pPoint;
            delete[] m_pPointValue;
            delete[] m_pPointWeight;
            m_pPointValue = nullptr;
            m_pPointWeight = nullptr;
            // A count of zero leaves the array null and m_nbPoint 0, and computeBoundingBox then
            // keeps the previous box.
            m_pPoint = count ? new Point3D[count] : nullptr;
            m_nbPoint = count;
            for (int i = 0; i < count; ++i)
                chunk.readPoint3D(m_pPoint[i]);
            computeBoundingBox();
            break;
        }
        case MESH_WEIGHTS:
            // Weights are read only once points exist and only if the chunk holds 4 bytes per
            // point; otherwise any earlier weights stay.
            if (m_nbPoint > 0 && chunk.canRead(size_t(m_nbPoint), 4)) {
                delete[] m_pPointWeight;
                m_pPointWeight = new float[size_t(m_nbPoint)];
                for (int i = 0; i < m_nbPoint; ++i)
                    m_pPointWeight[i] = chunk.readFloat();
            }
            break;
        case MESH_VALUES:
            // Same rule as the weights, with 2 bytes per point.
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

void S3DShape::loadChannelRefs(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        // Other ids inside the references chunk are ignored.
        if (child.getId() == REF_LINE)
            m_lineRef.load(child);
        else if (child.getId() == REF_SPRITE)
            m_spriteRef.load(child);
    }
}

// With no points the box keeps its previous value. Otherwise it starts from the first point:
// points (0,5,1) and (2,-1,3) give min (0,-1,1) and max (2,5,3).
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

// Inside the body the order is node, material, mesh (points, then weights and values if present),
// modifier chunks, channel references, value 2100. Parameters follow as a sibling of the body, not
// inside it.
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
        // The count is narrowed to u16, matching what loadMesh reads back.
        points.writeShort(uint16_t(m_nbPoint));
        for (int i = 0; i < m_nbPoint; ++i)
            points.writePoint3D(m_pPoint[i]);
        points.endChunk();
        // Weights and values are written only when present, so a reload keeps them null as well.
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
    saveModifierChunks(pManager);
    {
        ChunkFileWriter refs(pManager);
        refs.beginChunk(BODY_CHANNEL_REFS);
        // Each reference is written as its own record with three children: 1 for enabled, 2 for
        // invert, 3 for the name.
        const std::pair<uint16_t, const S3DChannelRef*> both[2] = {{REF_LINE, &m_lineRef}, {REF_SPRITE, &m_spriteRef}};
        for (const auto& [id, ref] : both) {
            ChunkFileWriter record(pManager);
            record.beginChunk(id);
            // One writer opens and closes the three value children in sequence.
            ChunkFileWriter value(pManager);
            value.beginChunk(1);
            value.writeInt(ref->m_bEnabled);
            value.endChunk();
            value.beginChunk(2);
            value.writeInt(ref->m_bInvert);
            value.endChunk();
            value.beginChunk(3);
            value.writeString(ref->m_name);
            value.endChunk();
            record.endChunk();
        }
        refs.endChunk();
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

// Empty in the base; with hasParams false, load and save never call it.
void S3DShape::saveParams(ChunkFileWriterManager* pManager) const
{
    (void)pManager;
}

// Empty in the base; load calls it only when hasParams returns true.
void S3DShape::loadParams(ChunkFileReader& chunk)
{
    (void)chunk;
}
