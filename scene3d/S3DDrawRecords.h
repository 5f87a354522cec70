// What a scene hands the draw manager: the mesh's face, edge and shading
// records, the face, line and sprite draw records built once when the scene
// is linked, the sorted-list entries, and the draw routines. Every record
// points into its object's per-frame arrays, so a frame refreshes those
// arrays and never rebuilds a record.
//
// The draw manager implements S3DDrawRoutines: at link time an object asks it
// for the routine that suits each list and stores it; at render time it calls
// the stored routine with the manager and the list. A routine is a plain
// function taking the manager, so the choice costs no dispatch per frame.
#pragma once

#include "core/Point3D.h"
#include "scene3d/Vec4.h"

#include <cstdint>

class S3DCamera;
class S3DSubMaterial;
class ViewPort;
class S3DDrawRoutines;
struct S3DFace;
struct S3DFaceDrawRecord;
struct S3DLineDrawRecord;
struct S3DSpriteDrawRecord;
struct S3DSortEntry;

enum S3DDrawType : int {
    DRAW_TYPE_SHADE = 1,
    DRAW_TYPE_SHADE_ALPHA = 2,
    DRAW_TYPE_TEX_SHADE = 3,
    DRAW_TYPE_SOFT_SELECTION = 4,
    DRAW_TYPE_TEX_AFFINE = 10,
    DRAW_TYPE_TEX_PERSP = 11,
    DRAW_TYPE_FLAT = 20,
    DRAW_TYPE_TEX_COLOR = 21,
    DRAW_TYPE_NONE = 100,
};

// Kinds of the sorted-list entries.
enum S3DSortKind : int { SORT_KIND_FACE = 1, SORT_KIND_SPRITE = 2, SORT_KIND_LINE = 3 };

using S3DFaceListRoutine = void (*)(S3DDrawRoutines& manager, S3DFaceDrawRecord* const* records, int count);
using S3DLineListRoutine = void (*)(S3DDrawRoutines& manager, S3DLineDrawRecord* const* records, int count);
using S3DSpriteListRoutine = void (*)(S3DDrawRoutines& manager, S3DSpriteDrawRecord* const* records, int count);
using S3DSortedListRoutine = void (*)(S3DDrawRoutines& manager, S3DSortEntry* const* entries, int count);
using S3DFaceRoutine = void (*)(S3DDrawRoutines& manager, S3DFaceDrawRecord* record);
using S3DLineRoutine = void (*)(S3DDrawRoutines& manager, S3DLineDrawRecord* record);
using S3DSpriteRoutine = void (*)(S3DDrawRoutines& manager, S3DSpriteDrawRecord* record);

// The lighting values of a face's three corners; faces of one smooth patch
// may share a record and are then coloured alike.
struct S3DShadingRecord {
    const float* pLight[3] = {nullptr, nullptr, nullptr};
};

// One edge that became a line: its ends, whether a second face shares it,
// and the faces on either side.
struct S3DEdge {
    uint16_t v0 = 0;
    uint16_t v1 = 0;
    int bShared = 0;
    S3DFace* pFace = nullptr;
    S3DFace* pFace2 = nullptr;
    S3DSubMaterial* pSubMaterial = nullptr;
};

// A triangle of a tri-object. Edges are v0-v1, v1-v2, v0-v2; the neighbour
// and edge slots follow that order.
struct S3DFace {
    uint16_t v[3] = {0, 0, 0};
    uint16_t t[3] = {0, 0, 0};
    uint16_t smoothing = 0;
    uint16_t materialId = 0;
    S3DSubMaterial* pSubMaterial = nullptr;
    S3DShadingRecord* pShading = nullptr;
    S3DEdge* pEdge[3] = {nullptr, nullptr, nullptr};
    S3DFace* pNeighbour[3] = {nullptr, nullptr, nullptr};
    // Written every frame: 0 for a face turned away from the camera.
    int bFront = 0;
};

struct S3DTexVertex {
    float u = 0.0f;
    float v = 0.0f;
};

struct S3DFaceDrawRecord {
    S3DFace* pFace = nullptr;
    S3DSubMaterial* pSubMaterial = nullptr;
    const Vec4* pScreen[3] = {nullptr, nullptr, nullptr};
    const Point3D* pCamera[3] = {nullptr, nullptr, nullptr};
    const Point3D* pNormal[3] = {nullptr, nullptr, nullptr};
    const float* pLight[3] = {nullptr, nullptr, nullptr};
    const float* pOpacity[3] = {nullptr, nullptr, nullptr};
    const S3DTexVertex* pTexVertex[3] = {nullptr, nullptr, nullptr};
    const int* pFront = nullptr;
    float depthKey = 0.0f;
    S3DFaceRoutine drawFace = nullptr;
    int drawType = 0;
};

struct S3DLineDrawRecord {
    S3DEdge* pEdge = nullptr;
    S3DSubMaterial* pSubMaterial = nullptr;
    const Vec4* pScreen[2] = {nullptr, nullptr};
    const Point3D* pCamera[2] = {nullptr, nullptr};
    const float* pLight[2] = {nullptr, nullptr};
    const float* pChannel[2] = {nullptr, nullptr};
    float depthKey = 0.0f;
    int bVisible = 1;
    S3DLineRoutine drawLine = nullptr;
};

struct S3DSpriteDrawRecord {
    // Particle shapes scale their sprites by it; null elsewhere.
    const float* pFactor = nullptr;
    S3DFace* pFace = nullptr;
    S3DSubMaterial* pSubMaterial = nullptr;
    const Vec4* pScreen = nullptr;
    const Point3D* pCamera = nullptr;
    const float* pLight = nullptr;
    const float* pChannel = nullptr;
    float depthKey = 0.0f;
    int bVisible = 1;
    S3DSpriteRoutine drawSprite = nullptr;
};

// An entry of the scene's mixed transparent list.
struct S3DSortEntry {
    void* pRecord = nullptr;
    int kind = 0;
    const float* pKey = nullptr;
};

// What a scene object needs of the draw manager while it is linked: the
// routine for each of its lists. The empty routines are everyone's.
class S3DDrawRoutines {
public:
    virtual ~S3DDrawRoutines() = default;

    // At the start of every render: the camera and view port drawn with.
    virtual void setup(S3DCamera* camera, ViewPort* viewPort)
    {
        (void)camera;
        (void)viewPort;
    }

    // The batch routine of the first record's draw type.
    virtual S3DFaceListRoutine getDrawFaceFunction(const S3DFaceDrawRecord& first) = 0;
    // The routine for a list of faces of several objects and types.
    virtual S3DFaceListRoutine getDrawFaceListFunction(S3DFaceDrawRecord* const* records, int count) = 0;
    virtual S3DLineListRoutine getDrawLineFunction(S3DLineDrawRecord* const* records, int count) = 0;
    virtual S3DSpriteListRoutine getDrawVertexSpriteFunction(S3DSpriteDrawRecord* const* records, int count) = 0;
    virtual S3DSortedListRoutine getDrawSortedListFunction() = 0;
    // Per-face routines of the sorted lists.
    virtual S3DFaceRoutine getDrawFaceShade() = 0;
    virtual S3DFaceRoutine getDrawFaceFlat() = 0;

    static void drawFaceNone(S3DDrawRoutines&, S3DFaceDrawRecord*) {}
    static void drawLineNone(S3DDrawRoutines&, S3DLineDrawRecord*) {}
    static void drawSpriteNone(S3DDrawRoutines&, S3DSpriteDrawRecord*) {}
};

// One face batch: every face of one sub-material, drawn by one routine.
struct S3DDrawBatch {
    S3DDrawBatch() = default;
    ~S3DDrawBatch()
    {
        delete[] pRecords;
        delete[] ppRecords;
    }
    S3DDrawBatch(const S3DDrawBatch&) = delete;
    S3DDrawBatch& operator=(const S3DDrawBatch&) = delete;

    // None while the batch has no faces: such a batch is never called.
    S3DFaceListRoutine draw = nullptr;
    int count = 0;
    S3DFaceDrawRecord* pRecords = nullptr;
    S3DFaceDrawRecord** ppRecords = nullptr;
};

// A list of line or sprite records with its routine.
template <class Record, class Routine>
struct S3DDrawList {
    S3DDrawList() = default;
    ~S3DDrawList()
    {
        delete[] pRecords;
        delete[] ppRecords;
    }
    S3DDrawList(const S3DDrawList&) = delete;
    S3DDrawList& operator=(const S3DDrawList&) = delete;

    Routine draw = nullptr;
    int count = 0;
    Record* pRecords = nullptr;
    Record** ppRecords = nullptr;
};
using S3DLineList = S3DDrawList<S3DLineDrawRecord, S3DLineListRoutine>;
using S3DSpriteList = S3DDrawList<S3DSpriteDrawRecord, S3DSpriteListRoutine>;
