// What the scene asks of every shape kind (plain point shapes, particles,
// sprites): the shape table holds them through this base. The element header
// comes first so that lookups and parent links treat a shape like any other
// element. Kinds 1 and 2 share the per-frame steps here: their working
// points go through the node and camera into screen points, and a line and a
// sprite list built once at linking point into those arrays.
#pragma once

#include "core/Point3D.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DDrawRecords.h"
#include "scene3d/S3DElement.h"
#include "scene3d/Vec4.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;
class CImage32;
class S3DCamera;
class S3DLight;
class S3DMaterial;
class S3DSubMaterial;

class S3DShape {
public:
    // A mesh holds at most a u16 count of points.
    static constexpr int MAX_POINTS = 65535;

    explicit S3DShape(int kind) : m_kind(kind) {}
    virtual ~S3DShape();
    S3DShape(const S3DShape&) = delete;
    S3DShape& operator=(const S3DShape&) = delete;

    // Node tracks (kinds 1 and 2; the sprite kind does more).
    virtual void update(float time, S3DCamera* camera);
    virtual void prepare(S3DCamera* camera) = 0;
    // Once, when the scene is linked, after the material is bound.
    virtual void setup(S3DDrawRoutines& drawManager) = 0;
    // Kinds 1 and 2 hand their lists to the draw manager; the sprite kind
    // blits into the screen the manager draws on.
    virtual void draw(S3DDrawRoutines& drawManager, CImage32* screen);
    // Child 1 (the body) and, for kinds 2 and 3, child 10 (parameters), into
    // the chunk the caller has open (record 103 after its kind byte).
    virtual void save(ChunkFileWriterManager* pManager) const;
    // The rest of a shape record, after its kind byte.
    virtual void load(ChunkFileReader& record);

    void warning(const char* text) const;

    int getKind() const { return m_kind; }
    int getNbPoint() const { return m_nbPoint; }
    const Point3D* getPoints() const { return m_pPoint; }
    int getNbWorking() const { return m_nbWorking; }
    const Point3D* getSourcePoints() const { return m_pSource; }
    const Point3D* getDeformedPoints() const { return m_pDeformed; }
    const Point3D* getCameraPoints() const { return m_pCameraPoint; }
    const Vec4* getScreenPoints() const { return m_pScreen; }
    int getNbLine() const { return m_lineList.count; }
    const S3DLineDrawRecord* getLine(int i) const
    {
        return i >= 0 && i < m_lineList.count ? &m_lineList.pRecords[i] : nullptr;
    }
    const S3DLineList& getLineList() const { return m_lineList; }
    int getNbSprite() const { return m_spriteList.count; }
    const S3DSpriteDrawRecord* getSprite(int i) const
    {
        return i >= 0 && i < m_spriteList.count ? &m_spriteList.pRecords[i] : nullptr;
    }
    const S3DSpriteList& getSpriteList() const { return m_spriteList; }
    const float* getLighting() const { return m_pLighting; }
    const float* getSoftSelection() const { return m_pSoftSelection; }

    // "NULL" names nothing, silently; "lightning" and "softSelection" when
    // they hold values (any letter case); else a warning and null.
    float* findVertexChannel(StringC name) const;
    // The first sub-material of the material, or null.
    S3DSubMaterial* getFirstSubMaterial() const;

    S3DElement m_element;
    uint16_t m_materialId = 0;
    // Bound by the scene at linking; not owned.
    S3DMaterial* m_pMaterial = nullptr;
    int32_t m_value2100 = 0;
    Point3D m_bboxMin{-100.0f, -100.0f, -100.0f};
    Point3D m_bboxMax{100.0f, 100.0f, 100.0f};
    int m_bRender = 1;
    int m_bVisible = 1;
    // Chunk 2030: the lights by name, bound by the scene at linking.
    int m_nbLight = 0;
    StringC* m_pLightName = nullptr;
    S3DLight** m_ppLight = nullptr;
    // Chunks 2071 and 2072: the channels that weigh the lines and sprites.
    S3DChannelRef m_lineRef;
    S3DChannelRef m_spriteRef;

protected:
    virtual void saveParams(ChunkFileWriterManager* pManager) const;
    virtual void loadParams(ChunkFileReader& chunk);
    // Whether the kind writes child 10.
    virtual bool hasParams() const { return false; }

    // Without camera or with rendering off, false; else m_bVisible from the
    // material, and whether the frame goes on.
    bool beginPrepare(S3DCamera* camera);
    // The common steps: the deformed points through the node's world matrix
    // and the camera's view into camera space, then onto the screen, then
    // the shape's lights (without normals) into the "lightning" values.
    void transformAndProject(S3DCamera* camera);
    // Sizes the working arrays for count points (deformed, camera-space,
    // screen, lighting), all zero; the source is the caller's.
    void allocateWorking(int count);
    // The common linking: every sub-material weighs its lines and sprites
    // by this shape's references, the "lightning" channel gets a value per
    // working point and the references find their channels. Nothing without
    // a material.
    void prepareShape();
    // The line and sprite lists over the working points: line i joins
    // working points i and i + 1.
    void buildLineList(S3DDrawRoutines& drawManager);
    void buildSpriteList(S3DDrawRoutines& drawManager, const float* factors, int factorStride);
    void pointLine(int line, int a, int b);

    const int m_kind;
    int m_nbPoint = 0;
    Point3D* m_pPoint = nullptr;
    // Chunk 504, one u16 per point; kept for saving.
    uint16_t* m_pPointValue = nullptr;
    // Chunk 503: the per-point values of the channel without name.
    float* m_pPointWeight = nullptr;

    int m_nbWorking = 0;
    // Kind 1: the loaded points; kind 2: the particle positions (owned).
    Point3D* m_pSource = nullptr;
    bool m_bOwnsSource = false;
    Point3D* m_pDeformed = nullptr;
    Point3D* m_pCameraPoint = nullptr;
    Vec4* m_pScreen = nullptr;
    float* m_pLighting = nullptr;
    float* m_pSoftSelection = nullptr;

    S3DLineList m_lineList;
    S3DSpriteList m_spriteList;

private:
    void loadBody(ChunkFileReader& body);
    void loadMesh(ChunkFileReader& mesh);
    void loadChannelRefs(ChunkFileReader& chunk);
    void loadLightNames(ChunkFileReader& chunk);
    void computeBoundingBox();
    void freeWorking();
};
