// The triangle mesh of a scene: its vertices in their four stages (as loaded,
// deformed, camera space, screen), faces with sub-materials and smoothing
// groups, texture vertices, modifier stack and world-space bindings, named
// vertex channels, lights and plane records. Linking builds, once, every
// array a frame writes and the draw lists that point into them; a frame then
// only rewrites those arrays in place.
#pragma once

#include "core/Point3D.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DDrawRecords.h"
#include "scene3d/S3DElement.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DModifierHolder.h"
#include "scene3d/S3DPlaneRecord.h"
#include "scene3d/S3DVertexChannel.h"

#include <cstdint>

class ChunkFileReader;
class S3DCamera;
class S3DMaterial;
class S3DModifier;
class S3DSubMaterial;
class S3DWSModifier;

class S3DTriObject : public S3DElement, public S3DModifierHolder {
public:
    S3DTriObject() = default;
    ~S3DTriObject() override;

    // Record 101.
    void load(ChunkFileReader& record);
    void update(float time);
    void prepare(S3DCamera* camera);
    void drawPass1(S3DDrawRoutines& drawManager);
    void drawPass2(S3DDrawRoutines& drawManager);
    // Once, when the scene is linked, after its material has been bound.
    void registerDrawItems(S3DDrawRoutines& drawManager);
    // Faces of sub-material `index` that took the shared sub-material
    // `shared` take `own` instead, which a writer was just given.
    void takeSubMaterial(const S3DSubMaterial* shared, uint32_t index, S3DSubMaterial* own);
    bool isVisible() const;
    // Names compare without regard to letter case; "NULL" finds nothing.
    S3DVertexChannel* findChannel(StringC name) override;
    void warning(const char* text) const override;

    // The bounding box starts from these when the mesh is read.
    static constexpr float BOX_START = 1000000.0f;

    int m_nbVertex = 0;
    Point3D* m_pVertexSource = nullptr;
    Point3D* m_pVertex = nullptr;
    Point3D* m_pVertexCamera = nullptr;
    Vec4* m_pVertexScreen = nullptr;
    Point3D* m_pNormal = nullptr;
    Point3D* m_pNormalCamera = nullptr;
    // Per vertex: how many faces use it, the reciprocal, and where their
    // indices start in m_pVertexFaceIndex.
    uint32_t* m_pVertexFaceCount = nullptr;
    float* m_pVertexFaceReciprocal = nullptr;
    uint32_t* m_pVertexFaceStart = nullptr;
    uint16_t* m_pVertexFaceIndex = nullptr;
    // Mesh chunk 504: kept, read by nothing.
    Point3D* m_pVertex504 = nullptr;
    S3DVertexChannel m_lighting;
    S3DVertexChannel m_opacityMap;
    S3DVertexChannel m_softSelection;

    int m_nbFace = 0;
    S3DFace* m_pFace = nullptr;
    Point3D* m_pFaceNormal = nullptr;
    Point3D* m_pFaceNormalCamera = nullptr;
    int m_nbShading = 0;
    S3DShadingRecord* m_pShading = nullptr;

    int m_nbEdge = 0;
    S3DEdge* m_pEdge = nullptr;

    int m_nbTexVertex = 0;
    S3DTexVertex* m_pTexVertex = nullptr;

    uint16_t m_materialId = 0;
    S3DMaterial* m_pMaterial = nullptr;
    int32_t m_value2100 = 0;
    int32_t m_bSortTransparent = 0;
    int32_t m_shadingMode = 0;
    int32_t m_lineMode = 0;
    int32_t m_bBorderEdges = 1;
    int32_t m_spriteMode = 0;
    Point3D m_bboxMin{-100.0f, -100.0f, -100.0f};
    Point3D m_bboxMax{100.0f, 100.0f, 100.0f};
    int m_bRender = 1;
    int m_bVisible = 1;
    S3DPlaneRecord m_plane[3];
    S3DChannelRef m_vertexOpacityRef;
    S3DChannelRef m_lineRef;
    S3DChannelRef m_spriteRef;

    int m_nbOpaqueBatch = 0;
    S3DDrawBatch* m_pOpaqueBatch = nullptr;
    int m_nbTransparentBatch = 0;
    S3DDrawBatch* m_pTransparentBatch = nullptr;
    S3DLineList m_lineList;
    S3DSpriteList m_spriteList;

private:
    // Loading (S3DTriObject.cpp).
    void loadMesh(ChunkFileReader& chunk);
    void loadFaces(ChunkFileReader& chunk);
    void loadChannelRefs(ChunkFileReader& chunk);
    void checkFaceIndices();
    // All three of the face's vertex indices name vertices of this mesh; a
    // face that fails is kept in its place and never drawn.
    bool hasVertices(const S3DFace& face) const;

    // Linking (S3DTriObjectLink.cpp).
    static Point3D faceNormal(const Point3D* vertices, const S3DFace& face);
    // The slot of face whose edge joins a and b (either way), -1 for none.
    static int edgeSlot(const S3DFace& face, uint16_t a, uint16_t b);
    void prepareMaterial();
    void prepareGeometry();
    void findNeighbours();
    void computeNormals();
    void buildShadingRecords();
    void prepareChannels();
    void resolveChannelRefs();

    // Draw lists (S3DDrawBatch.cpp).
    void buildDrawLists(S3DDrawRoutines& drawManager);
    void buildOpaqueBatches(S3DDrawRoutines& drawManager);
    void buildTransparentBatches(S3DDrawRoutines& drawManager);
    void buildFaceBatch(S3DDrawRoutines& drawManager, S3DDrawBatch& batch, S3DSubMaterial* subMaterial);
    void buildLineList(S3DDrawRoutines& drawManager);
    void buildVertexSpriteList(S3DDrawRoutines& drawManager);

    // The frame (S3DTriObjectFrame.cpp).
    void computeOpacityMap();
    void computeCameraNormals(const S3DCamera& camera);
    void computeFacing();
    void computePlanes(const S3DCamera& camera);
};
