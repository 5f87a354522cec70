// What the scene asks of every shape kind (plain point shapes, particles,
// sprites): the shape table holds them through this base. The element header
// comes first so that lookups and parent links treat a shape like any other
// element. Kinds 1 and 2 share the per-frame steps here: their working
// points go through the node and camera into screen points, and a line and a
// sprite list built once at linking point into those arrays.
#pragma once

#include "core/Point3D.h"
#include "scene3d/S3DElement.h"
#include "scene3d/Vec4.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;
class CImage32;
class S3DCamera;
class S3DMaterial;
class S3DSubMaterial;

// A line of a shape's line list: two working points, re-pointed when the
// particles reorder. The draw manager reads the pointed arrays every frame.
struct S3DShapeLineRecord {
    S3DSubMaterial* pSubMaterial = nullptr;
    const Vec4* pScreen[2] = {nullptr, nullptr};
    const Point3D* pCamera[2] = {nullptr, nullptr};
    const float* pLight[2] = {nullptr, nullptr};
    int bVisible = 1;
};

// A sprite at one working point; particles scale it by their factor.
struct S3DShapeSpriteRecord {
    const float* pFactor = nullptr;
    S3DSubMaterial* pSubMaterial = nullptr;
    const Vec4* pScreen = nullptr;
    const Point3D* pCamera = nullptr;
    const float* pLight = nullptr;
    int bVisible = 1;
};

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
    virtual void setup() = 0;
    // Kinds 1 and 2 hand their lists to the draw manager; the sprite kind
    // blits into the screen itself.
    virtual void draw(CImage32* screen);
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
    int getNbLine() const { return m_nbLine; }
    const S3DShapeLineRecord* getLine(int i) const { return i >= 0 && i < m_nbLine ? &m_pLine[i] : nullptr; }
    int getNbSprite() const { return m_nbSprite; }
    const S3DShapeSpriteRecord* getSprite(int i) const
    {
        return i >= 0 && i < m_nbSprite ? &m_pSprite[i] : nullptr;
    }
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

protected:
    virtual void saveParams(ChunkFileWriterManager* pManager) const;
    virtual void loadParams(ChunkFileReader& chunk);
    // Whether the kind writes child 10.
    virtual bool hasParams() const { return false; }

    // Without camera or with rendering off, false; else m_bVisible from the
    // material, and whether the frame goes on.
    bool beginPrepare(S3DCamera* camera);
    // The common steps: the deformed points through the node's world matrix
    // and the camera's view into camera space, then onto the screen.
    void transformAndProject(S3DCamera* camera);
    // Sizes the working arrays for count points (deformed, camera-space,
    // screen, lighting), all zero; the source is the caller's.
    void allocateWorking(int count);
    // The line and sprite lists over the working points: line i joins
    // working points i and i + 1.
    void buildLineList();
    void buildSpriteList(const float* factors, int factorStride);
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

    int m_nbLine = 0;
    S3DShapeLineRecord* m_pLine = nullptr;
    int m_nbSprite = 0;
    S3DShapeSpriteRecord* m_pSprite = nullptr;

private:
    void loadBody(ChunkFileReader& body);
    void loadMesh(ChunkFileReader& mesh);
    void computeBoundingBox();
    void freeWorking();
};
