// Tri-objects: the record read from bytes, the sub-material of each face, the
// sharing of shading records, modifier references, channels by name, and the
// faults a damaged mesh must not turn into crashes or NaNs.
#include "RecordBytes.h"
#include "TriObjectScenes.h"
#include "support/K3xModifiers.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DCamera.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

using Texts = std::vector<std::string>;
using namespace recordbytes;

const char* const OBJECT_CAPTION = "S3DTriObject warning: ";

// How many distinct shading records the faces use, and which faces share.
bool sameRecord(const S3DTriObject& t, int a, int b)
{
    return t.m_pFace[a].pShading == t.m_pFace[b].pShading;
}

}  // namespace

TEST(TriObjectTest, RecordFromHandWrittenBytes)
{
    ChunkBuilder b;
    b.begin(101);
    nodeNamed(b, 1, "Box01");
    b.begin(2).u16(3).end();
    b.begin(1000);
    // Faces before the mesh: the indices are checked once the record is read.
    b.begin(1001).u16(2).u16(0).u16(1).u16(2).u16(2).u16(3).u16(0).end();
    b.begin(1003).u16(7).u16(1).end();
    b.begin(1004).u16(12).u16(20).end();
    b.begin(1002).u16(0).u16(1).u16(2).u16(2).u16(1).u16(0).end();
    b.end();
    b.begin(501);
    b.begin(502).u16(4);
    for (float v : {-1.0f, 0.0f, 2.0f, 1.0f, 0.0f, 0.0f, 1.0f, 3.0f, -2.0f, 0.0f, 1.0f, 0.0f})
        b.f32(v);
    b.end();
    b.begin(503).f32(0.25f).f32(0.5f).f32(0.75f).f32(1.0f).end();
    b.begin(505).u16(3).f32(0.0f).f32(0.0f).f32(1.0f).f32(0.0f).f32(0.5f).f32(1.0f).end();
    b.end();
    intChunk(b, 2101, 3);
    intChunk(b, 2102, 1);
    intChunk(b, 2103, 0);
    intChunk(b, 2104, 1);
    intChunk(b, 2105, 1);
    intChunk(b, 999, 5);
    b.begin(2010).u16(1).begin(2011).begin(2012).str("1").end().begin(2013);
    intChunk(b, 1, 1);
    intChunk(b, 2, 1);
    stringChunk(b, 3, "softSelection");
    b.end().end().end();
    b.begin(2030).u16(2).begin(2031).str("Omni01").end().begin(2031).str("Omni02").end().begin(2031).str("x").end().end();
    b.begin(2070).begin(2072);
    stringChunk(b, 3, "lightning");
    b.end().end();
    b.begin(2201);
    intChunk(b, 1, 1);
    stringChunk(b, 3, "Plane01");
    b.end();
    b.end();
    OpenedTree file(b);
    RecordingSink sink;
    S3DTriObject t;
    t.load(file.root());
    EXPECT_EQ(sink.texts(), Texts{});
    EXPECT_EQ(t.m_name, "Box01");
    EXPECT_EQ(t.m_materialId, 3);
    ASSERT_EQ(t.m_nbVertex, 4);
    EXPECT_EQ(t.m_pVertexSource[1].x, 1.0f);
    EXPECT_EQ(t.m_pVertex[2].y, 3.0f);
    EXPECT_EQ(t.m_bboxMin.x, -1.0f);
    EXPECT_EQ(t.m_bboxMin.y, 0.0f);
    EXPECT_EQ(t.m_bboxMin.z, -2.0f);
    EXPECT_EQ(t.m_bboxMax.x, 1.0f);
    EXPECT_EQ(t.m_bboxMax.y, 3.0f);
    EXPECT_EQ(t.m_bboxMax.z, 2.0f);
    ASSERT_TRUE(t.m_softSelection.hasValues());
    EXPECT_EQ(t.m_softSelection.m_pValues[2], 0.75f);
    ASSERT_EQ(t.m_nbTexVertex, 3);
    EXPECT_EQ(t.m_pTexVertex[2].v, 1.0f);
    ASSERT_EQ(t.m_nbFace, 2);
    EXPECT_EQ(t.m_pFace[1].v[1], 3);
    EXPECT_EQ(t.m_pFace[0].materialId, 7);
    EXPECT_EQ(t.m_pFace[1].smoothing, 20);
    EXPECT_EQ(t.m_pFace[1].t[0], 2);
    EXPECT_EQ(t.m_shadingMode, 3);
    EXPECT_EQ(t.m_lineMode, 1);
    EXPECT_EQ(t.m_bBorderEdges, 0);
    EXPECT_EQ(t.m_spriteMode, 1);
    EXPECT_EQ(t.m_bSortTransparent, 1);
    ASSERT_EQ(t.m_nbStack, 1);
    EXPECT_EQ(t.m_pStackRef[0], "1");
    EXPECT_EQ(t.m_pStackChannel[0].m_bEnabled, 1);
    EXPECT_EQ(t.m_pStackChannel[0].m_bInvert, 1);
    EXPECT_EQ(t.m_pStackChannel[0].m_name, "softSelection");
    // A light name beyond the count is skipped.
    ASSERT_EQ(t.m_nbLight, 2);
    EXPECT_EQ(t.m_pLightName[1], "Omni02");
    EXPECT_EQ(t.m_lineRef.m_name, "lightning");
    EXPECT_EQ(t.m_spriteRef.m_name, "NULL");
    EXPECT_EQ(t.m_plane[1].m_bEnabled, 1);
    EXPECT_EQ(t.m_plane[1].m_name, "Plane01");
    EXPECT_EQ(t.m_plane[0].m_bEnabled, 0);
    // Every stage a frame writes exists from load on: a morph binds
    // m_pVertex before the object links.
    EXPECT_NE(t.m_pVertexCamera, nullptr);
    EXPECT_NE(t.m_pVertexScreen, nullptr);
    EXPECT_NE(t.m_pNormalCamera, nullptr);
}

TEST(TriObjectTest, Defaults)
{
    S3DTriObject t;
    EXPECT_EQ(t.m_bBorderEdges, 1);
    EXPECT_EQ(t.m_bRender, 1);
    EXPECT_EQ(t.m_bVisible, 1);
    EXPECT_EQ(t.m_bboxMin.x, -100.0f);
    EXPECT_EQ(t.m_bboxMax.z, 100.0f);
    EXPECT_FALSE(t.isVisible());
}

TEST(TriObjectTest, AFaceWithAVertexOutOfRangeKeepsItsPlaceAndIsNeverDrawn)
{
    // Vertex 4 does not exist: face 1 stays face 1, but has no sub-material,
    // no neighbour, no shading record and no share in any vertex normal, and
    // no list holds it. Texture vertex 9 does not exist: it reads as texture
    // vertex 0. Both with the link-time normals and with a stack that makes
    // them per frame.
    for (bool deformed : {false, true}) {
        K3xTriObject t = quad();
        t.faces = {{0, 1, 2}, {0, 4, 3}, {0, 2, 3}};
        t.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
        t.faceUVs = {{0, 1, 9}, {0, 0, 0}, {0, 2, 3}};
        t.smoothing = {1, 2, 3};
        K3xSubMaterial sub = subMaterial("a");
        sub.lines = K3xLineLayer{};
        sub.sprites = K3xSpriteLayer{};
        std::vector<K3xTriObject> objects{t};
        if (deformed) {
            objects[0].modifiers = {{2, k3xBody(K3xMorph{{K3xMorphTarget{"target", 0.5f, std::nullopt}}})}};
            objects[0].stack = {"0"};
            objects.push_back(quad("target"));
        }
        LinkedScene linked(sceneWith(objects, {materialOf({sub})}));
        const S3DTriObject& o = linked.object();
        ASSERT_EQ(o.m_nbFace, 3);
        EXPECT_EQ(o.m_pFace[1].v[1], 4);
        EXPECT_EQ(o.m_pFace[2].smoothing, 3);
        EXPECT_EQ(o.m_pFace[0].t[2], 0);
        EXPECT_EQ(o.m_pFace[2].t[2], 3);
        EXPECT_EQ(linked.texts(),
                  (Texts{"face vertex index out of range: face not drawn", "face texture vertex index out of range"}));
        EXPECT_EQ(linked.sink.messages()[0].caption, std::string(OBJECT_CAPTION) + "quad");

        const S3DFace& bad = o.m_pFace[1];
        EXPECT_EQ(bad.pSubMaterial, nullptr);
        EXPECT_EQ(bad.pShading, nullptr);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(bad.pNeighbour[k], nullptr);
        // Faces 0 and 2 share the diagonal 0-2 (edge 2 of one, edge 0 of the
        // other); edge 0-3 of face 2 is a border, as if face 1 were absent.
        EXPECT_EQ(o.m_pFace[0].pNeighbour[2], &o.m_pFace[2]);
        EXPECT_EQ(o.m_pFace[2].pNeighbour[0], &o.m_pFace[0]);
        EXPECT_EQ(o.m_pFace[2].pNeighbour[2], nullptr);
        EXPECT_EQ(o.m_nbShading, 2);
        const uint32_t facesOfVertex[4] = {2, 1, 2, 1};
        for (int v = 0; v < 4; ++v)
            EXPECT_EQ(o.m_pVertexFaceCount[v], facesOfVertex[v]) << v;
        EXPECT_EQ(o.m_pFaceNormal[1].x, 0.0f);
        EXPECT_EQ(o.m_pFaceNormal[1].z, 0.0f);

        ASSERT_EQ(o.m_nbOpaqueBatch, 1);
        ASSERT_EQ(o.m_pOpaqueBatch[0].count, 2);
        EXPECT_EQ(o.m_pOpaqueBatch[0].pRecords[0].pFace, &o.m_pFace[0]);
        EXPECT_EQ(o.m_pOpaqueBatch[0].pRecords[1].pFace, &o.m_pFace[2]);
        // The square's four sides and its diagonal, once each.
        ASSERT_EQ(o.m_lineList.count, 5);
        for (int e = 0; e < o.m_lineList.count; ++e) {
            EXPECT_NE(o.m_pEdge[e].pFace, &bad);
            EXPECT_NE(o.m_pEdge[e].pFace2, &bad);
        }
        // One sprite per vertex of the drawn faces.
        ASSERT_EQ(o.m_spriteList.count, 4);
        for (int k = 0; k < 4; ++k)
            EXPECT_NE(o.m_spriteList.pRecords[k].pFace, &bad);

        for (float time : {0.0f, 1.0f}) {
            linked.scene.update(time);
            linked.scene.prepare();
            linked.draw.calls.clear();
            linked.scene.render();
            EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "faces 2", "lines 5", "sprites 4"})) << deformed;
        }
        // Never turned to the camera; the others face it from z = 10.
        EXPECT_EQ(bad.bFront, 0);
        EXPECT_EQ(o.m_pFace[0].bFront, o.m_pFace[2].bFront);
        for (int v = 0; v < 4; ++v)
            EXPECT_TRUE(std::isfinite(o.m_pNormalCamera[v].z) && std::isfinite(o.m_lighting.m_pValues[v])) << v;
        EXPECT_EQ(linked.texts().size(), 2u);
    }
}

TEST(TriObjectTest, SharedShadingRecordsKeepTheirPlacesAroundAFaceNeverDrawn)
{
    // A strip of five faces whose face 2 names vertex 99.
    struct Case {
        int mode;
        uint16_t group;
        int records;
        bool share01, share34;
    };
    const Case cases[] = {
        // Pairs (0, 1) and (2, 3) by their places: face 3 loses its partner
        // and has a record of its own, as has face 4.
        {1, 0, 3, true, false},
        // One smooth patch cut in two where face 2 was.
        {2, 5, 2, true, true},
        // A record per drawn face.
        {0, 5, 4, false, false},
    };
    for (const Case& c : cases) {
        K3xTriObject t = strip(5);
        t.faces[2] = {2, 3, 99};
        t.shadingMode = c.mode;
        t.smoothing.assign(5, c.group);
        LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
        const S3DTriObject& o = linked.object();
        ASSERT_EQ(o.m_nbFace, 5) << c.mode;
        EXPECT_EQ(o.m_nbShading, c.records) << c.mode;
        EXPECT_EQ(o.m_pFace[2].pShading, nullptr) << c.mode;
        EXPECT_EQ(sameRecord(o, 0, 1), c.share01) << c.mode;
        EXPECT_EQ(sameRecord(o, 3, 4), c.share34) << c.mode;
        EXPECT_FALSE(sameRecord(o, 1, 3)) << c.mode;
        // Face 3 is {3, 4, 5}: a record it owns holds its own corners.
        if (!c.share34) {
            EXPECT_EQ(o.m_pFace[3].pShading->pLight[0], &o.m_lighting.m_pValues[3]) << c.mode;
        }
        EXPECT_EQ(o.m_pFace[4].pShading->pLight[2], &o.m_lighting.m_pValues[c.share34 ? 5 : 6]) << c.mode;
    }
}

TEST(TriObjectTest, FaceMaterialIdIsTakenModuloTheSubMaterialCount)
{
    K3xTriObject t = quad();
    t.faceMaterials = {7, 2};
    LinkedScene three(sceneWith({t}, {materialOf({subMaterial("a"), subMaterial("b"), subMaterial("c")})}));
    S3DMaterial* m = three.scene.getMaterial(0);
    EXPECT_EQ(three.object().m_pFace[0].pSubMaterial, &m->m_pSubMaterial[1]);
    EXPECT_EQ(three.object().m_pFace[1].pSubMaterial, &m->m_pSubMaterial[2]);
    // With one sub-material every face takes it, whatever its id.
    LinkedScene one(sceneWith({t}, {materialOf({subMaterial("a")})}));
    EXPECT_EQ(one.object().m_pFace[0].pSubMaterial, &one.scene.getMaterial(0)->m_pSubMaterial[0]);
    EXPECT_EQ(one.object().m_pFace[1].pSubMaterial, &one.scene.getMaterial(0)->m_pSubMaterial[0]);
    // Every sub-material points at the object's references and first plane.
    EXPECT_EQ(m->m_pSubMaterial[2].m_poly.m_pSoftSelectionView, &three.object().m_plane[0]);
    EXPECT_EQ(m->m_pSubMaterial[0].m_line.m_channel, &three.object().m_lineRef);
    EXPECT_EQ(m->m_pSubMaterial[1].m_sprite.m_channel, &three.object().m_spriteRef);
    EXPECT_EQ(m->m_pSubMaterial[1].m_poly.m_pVertexOpacity, &three.object().m_vertexOpacityRef);
}

TEST(TriObjectTest, FacesFindSubMaterialsThatNoRecordFilled)
{
    // Four sub-materials stated, one record: the three others exist with
    // their defaults, so a face with id 3 takes sub-material 3, not 3
    // modulo the records present.
    K3xTriObject t = quad();
    t.faceMaterials = {3, 4};
    K3xSubMaterial only = subMaterial("a");
    only.polygons.reset();
    K3xMaterial material = materialOf({only});
    material.storedCount = 4;
    LinkedScene linked(sceneWith({t}, {material}));
    S3DMaterial* m = linked.scene.getMaterial(0);
    ASSERT_EQ(m->m_nbSubMaterial, 4u);
    EXPECT_EQ(m->m_pSubMaterial[0].m_name, "a");
    EXPECT_EQ(m->getSubMaterial(3)->m_name, "NULL");
    EXPECT_EQ(linked.object().m_pFace[0].pSubMaterial, m->getSubMaterial(3));
    EXPECT_EQ(linked.object().m_pFace[1].pSubMaterial, &m->m_pSubMaterial[0]);
    EXPECT_EQ(linked.texts(), Texts{});
}

TEST(TriObjectTest, FacesFollowASharedSubMaterialThatAWriterTakes)
{
    // Eight stated, one record: faces naming 3 and 5 share the defaults.
    // When a writer names 3 (as an effect controller does, by index), the
    // faces of 3 follow it with the object's references, those of 5 stay.
    K3xTriObject t = strip(4);
    t.faceMaterials = {3, 5, 11, 0};
    K3xMaterial material = materialOf({subMaterial("a")});
    material.name = "m";
    material.storedCount = 8;
    LinkedScene linked(sceneWith({t}, {material}));
    S3DMaterial* m = linked.scene.getMaterial(0);
    S3DTriObject& o = linked.object();
    ASSERT_EQ(o.m_nbFace, 4);
    EXPECT_EQ(o.m_pFace[0].pSubMaterial, o.m_pFace[1].pSubMaterial);
    EXPECT_EQ(o.m_pFace[0].pSubMaterial, m->getSubMaterial(3));

    S3DSubMaterial* taken = linked.scene.findSubMaterial(StringC("m"), -5);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken, m->getSubMaterial(3));
    EXPECT_EQ(o.m_pFace[0].pSubMaterial, taken);
    EXPECT_EQ(o.m_pFace[2].pSubMaterial, taken);  // 11 modulo 8
    EXPECT_NE(o.m_pFace[1].pSubMaterial, taken);
    EXPECT_EQ(o.m_pFace[1].pSubMaterial, m->getSubMaterial(5));
    EXPECT_EQ(o.m_pFace[3].pSubMaterial, m->getSubMaterial(0));
    EXPECT_EQ(taken->m_poly.m_pVertexOpacity, &o.m_vertexOpacityRef);
    EXPECT_EQ(taken->m_poly.m_pSoftSelectionView, &o.m_plane[0]);
    EXPECT_EQ(taken->m_line.m_channel, &o.m_lineRef);
    EXPECT_EQ(taken->m_sprite.m_channel, &o.m_spriteRef);
    EXPECT_EQ(linked.scene.findSubMaterial(StringC("m"), 3), taken);
    taken->m_poly.setOpacity(0.5f);
    EXPECT_EQ(m->getSubMaterial(5)->m_poly.m_opacity, 1.0f);
    EXPECT_EQ(linked.texts(), Texts{});
}

TEST(TriObjectTest, ShadingModeOnePairsTriangles)
{
    K3xTriObject t = strip(5);
    t.shadingMode = 1;
    LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
    const S3DTriObject& o = linked.object();
    EXPECT_EQ(o.m_nbShading, 3);
    EXPECT_TRUE(sameRecord(o, 0, 1));
    EXPECT_TRUE(sameRecord(o, 2, 3));
    EXPECT_FALSE(sameRecord(o, 1, 2));
    EXPECT_FALSE(sameRecord(o, 3, 4));
    // A record holds the lighting of its own face's corners.
    EXPECT_EQ(o.m_pFace[2].pShading->pLight[0], &o.m_lighting.m_pValues[2]);
    EXPECT_EQ(o.m_pFace[3].pShading->pLight[2], &o.m_lighting.m_pValues[4]);
}

TEST(TriObjectTest, SmoothingGroupsShareRecordsByMode)
{
    struct Case {
        int mode;
        uint16_t group0, group1;
        bool shared;
    };
    const Case cases[] = {
        {3, 12, 12, false},  // mode 3 spreads only from groups above 16
        {3, 20, 20, true},   {3, 20, 21, false}, {2, 12, 12, true},
        {2, 0, 0, false},    // group 0 never shares
        {0, 20, 20, false},  // other modes: a record per face
    };
    for (const Case& c : cases) {
        K3xTriObject t = quad();
        t.shadingMode = c.mode;
        t.smoothing = {c.group0, c.group1};
        LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
        EXPECT_EQ(sameRecord(linked.object(), 0, 1), c.shared) << c.mode << " " << c.group0 << " " << c.group1;
        EXPECT_EQ(linked.object().m_nbShading, c.shared ? 1 : 2);
    }
}

TEST(TriObjectTest, AVeryLongSmoothPatchSharesOneRecord)
{
    // Spreading from face to face by recursion would nest 60000 deep here.
    const int n = 60000;
    K3xTriObject t = strip(n);
    t.vertices.resize(size_t(n) + 2);
    t.shadingMode = 2;
    t.smoothing.assign(size_t(n), 5);
    LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
    const S3DTriObject& o = linked.object();
    ASSERT_EQ(o.m_nbFace, n);
    EXPECT_EQ(o.m_nbShading, 1);
    EXPECT_TRUE(sameRecord(o, 0, n - 1));
}

TEST(TriObjectTest, NeighboursAcrossSharedEdges)
{
    LinkedScene linked(sceneWith({quad()}, {materialOf({subMaterial("a")})}));
    const S3DTriObject& o = linked.object();
    EXPECT_EQ(o.m_pFace[0].pNeighbour[2], &o.m_pFace[1]);
    EXPECT_EQ(o.m_pFace[1].pNeighbour[0], &o.m_pFace[0]);
    EXPECT_EQ(o.m_pFace[0].pNeighbour[0], nullptr);
    EXPECT_EQ(o.m_pFace[1].pNeighbour[1], nullptr);
    // A third face on the same edge links to nothing across it.
    K3xTriObject fan = quad();
    fan.vertices.push_back({0.5f, 0.5f, 1.0f});
    fan.faces.push_back({2, 0, 4});
    LinkedScene three(sceneWith({fan}, {materialOf({subMaterial("a")})}));
    EXPECT_EQ(three.object().m_pFace[2].pNeighbour[0], nullptr);
    EXPECT_EQ(three.object().m_pFace[0].pNeighbour[2], &three.object().m_pFace[1]);
}

TEST(TriObjectTest, StackReferencesResolveModuloTheModifierCount)
{
    K3xTriObject t = quad();
    t.modifiers = {{3, nullptr}, {4, nullptr}};
    t.stack = {"2", "-5", "x", "1", "7"};
    LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
    const S3DTriObject& o = linked.object();
    ASSERT_EQ(o.m_nbStack, 5);
    const int expected[] = {0, 0, 0, 1, 1};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(o.m_pStackIndex[i], expected[i]) << i;
    EXPECT_EQ(linked.texts(), Texts{});

    K3xTriObject bare = quad();
    bare.stack = {"2"};
    LinkedScene none(sceneWith({bare}, {materialOf({subMaterial("a")})}));
    EXPECT_EQ(none.object().m_pStackIndex[0], -1);
    EXPECT_EQ(none.texts(), Texts{"can t find modifier: 2"});
}

TEST(TriObjectTest, FindVertexChannelIgnoresLetterCase)
{
    K3xTriObject t = quad();
    t.softSelection = {0.1f, 0.2f, 0.3f, 0.4f};
    LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
    S3DTriObject& o = linked.object();
    EXPECT_EQ(o.findVertexChannel("LIGHTNING"), o.m_lighting.m_pValues);
    EXPECT_EQ(o.findVertexChannel("SoftSelection"), o.m_softSelection.m_pValues);
    EXPECT_EQ(o.findVertexChannel("null"), nullptr);
    EXPECT_EQ(o.findVertexChannel("NULL"), nullptr);
    EXPECT_EQ(linked.texts(), Texts{});
    // The opacity map holds no values without a map: not found.
    EXPECT_EQ(o.findVertexChannel("opacityMap"), nullptr);
    EXPECT_EQ(o.findVertexChannel("other"), nullptr);
    EXPECT_EQ(linked.texts(),
              (Texts{"Can t find valid vertex channel: opacityMap", "Can t find valid vertex channel: other"}));
}

TEST(TriObjectTest, ChannelsAreZeroBeforeTheirFirstFrame)
{
    K3xTriObject t = quad();
    t.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    K3xSubMaterial sub = subMaterial("a");
    sub.opacityMap = K3xMap{};
    sub.opacityMap->texture = "missing.bmp";
    LinkedScene linked(sceneWith({t}, {materialOf({sub})}));
    const S3DTriObject& o = linked.object();
    ASSERT_TRUE(o.m_lighting.hasValues());
    ASSERT_TRUE(o.m_opacityMap.hasValues());
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(o.m_lighting.m_pValues[i], 0.0f);
        EXPECT_EQ(o.m_opacityMap.m_pValues[i], 0.0f);
    }
}

TEST(TriObjectTest, OpacityMapWithoutTextureVerticesWarns)
{
    K3xSubMaterial sub = subMaterial("a");
    sub.opacityMap = K3xMap{};
    sub.opacityMap->texture = "missing.bmp";
    LinkedScene linked(sceneWith({quad()}, {materialOf({sub})}));
    EXPECT_FALSE(linked.object().m_opacityMap.hasValues());
    const Texts texts = linked.texts();
    EXPECT_NE(std::find(texts.begin(), texts.end(), "vertexChannelOpacityMap needs mapping UV"), texts.end());
}

TEST(TriObjectTest, OpacityMapSamplesTheTexelOfEachVertex)
{
    K3xTriObject t = quad();
    // Vertex i samples texture vertex i: white, grey and black in the top
    // row, and the last texel of the bottom row.
    t.uvs = {{0.0f, 1.0f}, {0.25f, 1.0f}, {0.5f, 1.0f}, {0.75f, 0.5f}};
    K3xSubMaterial sub = subMaterial("a");
    sub.opacityMap = K3xMap{};
    sub.opacityMap->texture = "missing.bmp";
    CImage32Buffered image(4, 2);
    LinkedScene linked(sceneWith({t}, {materialOf({sub})}));
    S3DTriObject& o = linked.object();
    uint32_t* px = image.getPixels();
    const uint32_t row0[4] = {0xFFFFFF, 0x808080, 0x000000, 0x102030};
    const uint32_t row1[4] = {0x0000FF, 0x00FF00, 0xFF0000, 0x010101};
    for (int x = 0; x < 4; ++x) {
        px[x] = row0[x];
        px[4 + x] = row1[x];
    }
    S3DMaterialMap& map = linked.scene.getMaterial(0)->m_pSubMaterial[0].m_opacityMap;
    map.m_texture.setImage(&image);
    o.prepare(linked.scene.getCamera(0));
    // (u, v) = (0.75, 0.5): x = 3, y = 1 -> 0x010101.
    EXPECT_FLOAT_EQ(o.m_opacityMap.m_pValues[0], 1.0f);
    EXPECT_NEAR(o.m_opacityMap.m_pValues[1], 384.0f / 765.0f, 1e-6f);
    EXPECT_EQ(o.m_opacityMap.m_pValues[2], 0.0f);
    EXPECT_NEAR(o.m_opacityMap.m_pValues[3], 3.0f / 765.0f, 1e-6f);
}

TEST(TriObjectTest, AnObjectWithoutFacesHasFiniteNormalsAndRunsItsFrame)
{
    K3xTriObject t = quad();
    t.faces.clear();
    K3xTriObject one = quad("one");
    // Vertex 3 is used by no face.
    one.faces = {{0, 1, 2}};
    LinkedScene linked(sceneWith({t, one}, {materialOf({subMaterial("a")})}));
    linked.scene.update(0.0f);
    linked.scene.prepare();
    linked.scene.render();
    for (int k = 0; k < 2; ++k) {
        const S3DTriObject& o = linked.object(k);
        for (int i = 0; i < o.m_nbVertex; ++i) {
            EXPECT_TRUE(std::isfinite(o.m_pNormal[i].x) && std::isfinite(o.m_pNormal[i].y) &&
                        std::isfinite(o.m_pNormal[i].z));
            EXPECT_TRUE(std::isfinite(o.m_pNormalCamera[i].z));
            EXPECT_TRUE(std::isfinite(o.m_lighting.m_pValues[i]));
        }
    }
    EXPECT_EQ(linked.object(1).m_pVertexFaceCount[3], 0u);
    EXPECT_EQ(linked.object(1).m_pVertexFaceCount[0], 1u);
    // The unused vertex is still transformed and projected.
    EXPECT_NE(linked.object(1).m_pVertexScreen[3].x, 0.0f);
}

TEST(TriObjectTest, VertexNormalsAverageTheFacesThatUseThem)
{
    // Face 0 faces +z, face 1 (folded up) faces +y; vertex 0 is shared.
    K3xTriObject t;
    t.vertices = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    t.faces = {{0, 1, 2}, {0, 3, 1}};
    LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
    const S3DTriObject& o = linked.object();
    EXPECT_FLOAT_EQ(o.m_pFaceNormal[0].z, 1.0f);
    EXPECT_FLOAT_EQ(o.m_pFaceNormal[1].y, 1.0f);
    const float h = float(1.0 / std::sqrt(2.0));
    EXPECT_NEAR(o.m_pNormal[0].y, h, 1e-6f);
    EXPECT_NEAR(o.m_pNormal[0].z, h, 1e-6f);
    EXPECT_FLOAT_EQ(o.m_pNormal[2].z, 1.0f);
    EXPECT_EQ(o.m_pVertexFaceCount[0], 2u);
    EXPECT_FLOAT_EQ(o.m_pVertexFaceReciprocal[0], 0.5f);
}

TEST(TriObjectTest, APlaneObjectMayHaveNoFaces)
{
    K3xTriObject user = quad("user");
    user.planes = {{1, "plane"}};
    K3xTriObject plane = quad("plane");
    plane.faces.clear();
    LinkedScene linked(sceneWith({user, plane}, {materialOf({subMaterial("a")})}));
    S3DTriObject& u = linked.object(0);
    EXPECT_EQ(u.m_plane[0].m_pObject, &linked.object(1));
    EXPECT_EQ(linked.object(1).m_bRender, 0);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    // Without a face there is no plane to take: it keeps its value.
    EXPECT_EQ(u.m_plane[0].m_plane.x, 0.0f);
    EXPECT_EQ(u.m_plane[0].m_plane.w, 0.0f);
}

TEST(TriObjectTest, APlaneRecordWhoseFirstFaceIsNeverDrawnKeepsItsValue)
{
    // The plane object's first face names vertex 9: the record does not
    // take the face after it instead.
    K3xTriObject user = quad("user");
    user.planes = {{1, "plane"}};
    K3xTriObject plane = quad("plane");
    plane.node.position = {0.0f, 0.0f, 2.0f};
    plane.faces = {{0, 9, 1}, {0, 1, 2}};
    LinkedScene linked(sceneWith({user, plane}, {materialOf({subMaterial("a")})}));
    ASSERT_EQ(linked.object(1).m_nbFace, 2);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    const Vec4& p = linked.object(0).m_plane[0].m_plane;
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.y, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
    EXPECT_EQ(p.w, 0.0f);
}

TEST(TriObjectTest, APlaneRecordFollowsTheFirstFaceOfItsObject)
{
    K3xTriObject user = quad("user");
    user.planes = {{1, "plane"}};
    K3xTriObject plane = quad("plane");
    plane.node.position = {0.0f, 0.0f, 2.0f};
    LinkedScene linked(sceneWith({user, plane}, {materialOf({subMaterial("a")})}));
    linked.scene.update(0.0f);
    linked.scene.prepare();
    const Vec4& p = linked.object(0).m_plane[0].m_plane;
    // The face lies in z = 2, seen from z = 10: in camera space its normal
    // runs along the view axis, 8 in front of the camera.
    EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-5f);
    EXPECT_NEAR(std::fabs(p.w), 8.0f, 1e-4f);
}

TEST(TriObjectTest, UnknownOrNullPlaneNamesBindAndHideNothing)
{
    K3xTriObject user = quad("user");
    user.planes = {{1, "NULL"}, {1, "nobody"}, {0, "other"}};
    LinkedScene linked(sceneWith({user, quad("other")}, {materialOf({subMaterial("a")})}));
    for (const S3DPlaneRecord& r : linked.object(0).m_plane)
        EXPECT_EQ(r.m_pObject, nullptr);
    EXPECT_EQ(linked.object(1).m_bRender, 1);
}

TEST(TriObjectTest, FacingFollowsTheWindingSeenFromTheCamera)
{
    K3xTriObject t = quad();
    t.faces = {{0, 1, 2}, {0, 2, 1}};
    LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a")})}));
    linked.scene.update(0.0f);
    linked.scene.prepare();
    const S3DTriObject& o = linked.object();
    // Exactly one of two opposite windings faces the camera.
    EXPECT_NE(o.m_pFace[0].bFront, o.m_pFace[1].bFront);
}

namespace {

// A quad in z = 0 morphed half way towards a target object in z = 2 by its
// stack's one entry.
K3xScene morphScene()
{
    K3xTriObject object = quad("object");
    object.modifiers = {{2, k3xBody(K3xMorph{{K3xMorphTarget{"target", 0.5f, std::nullopt}}})}};
    object.stack = {"0"};
    K3xTriObject target = quad("target");
    for (K3xVec3& v : target.vertices)
        v[2] = 2.0f;
    return sceneWith({object, target}, {materialOf({subMaterial("a")})});
}

}  // namespace

TEST(TriObjectTest, TheStackMorphsTowardsATargetThatIsNeverDrawn)
{
    LinkedScene linked(morphScene());
    S3DTriObject& object = linked.object(0);
    S3DTriObject& target = linked.object(1);
    ASSERT_NE(object.m_ppModifier[0], nullptr);
    EXPECT_EQ(object.m_ppStackModifier[0], object.m_ppModifier[0]);
    EXPECT_EQ(target.m_bRender, 0);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    linked.draw.calls.clear();
    linked.scene.render();
    for (int i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(object.m_pVertex[i].z, 1.0f) << i;
        EXPECT_EQ(object.m_pVertexSource[i].z, 0.0f);
        // The target is never prepared: its deformed vertices stay loaded.
        EXPECT_EQ(target.m_pVertex[i].z, 2.0f);
        EXPECT_EQ(target.m_pVertexCamera[i].z, 0.0f);
    }
    // Only the morphed object is drawn.
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "faces 2"}));
    // A deforming object's normals come from this frame's vertices: the
    // quad faces the camera along -z in camera space, length 1.
    const Point3D& n = object.m_pNormalCamera[0];
    EXPECT_NEAR(std::sqrt(n.x * n.x + n.y * n.y + n.z * n.z), 1.0f, 1e-5f);
    EXPECT_EQ(linked.texts(), Texts{});
}

TEST(TriObjectTest, DistanceChannelsAreFoundByNameAndWeighLines)
{
    K3xScene s = morphScene();
    K3xTriObject& object = s.triObjects[0];
    // Chunk 2050: one distance channel "moved", maximum distance 4, over
    // modifier "0"; chunk 2070 points the line reference at it.
    object.extra = [](ChunkBuilder& b) {
        b.begin(2050).u16(1).begin(2051);
        b.begin(1).str("moved").end();
        b.begin(2).f32(4.0f).end();
        b.begin(3).i32(1).begin(10).begin(11).str("0").end().end().end();
        b.end().end();
        b.begin(2070).begin(2072).begin(1).i32(1).end().begin(3).str("MOVED").end().end().end();
    };
    s.materials[0].subMaterials[0].lines = K3xLineLayer{};
    LinkedScene linked(s);
    S3DTriObject& o = linked.object(0);
    ASSERT_EQ(o.m_nbDistanceChannel, 1);
    EXPECT_EQ(o.findVertexChannel("moved"), o.m_pDistanceChannel[0].m_pValues);
    EXPECT_EQ(o.m_lineRef.m_pValues, o.m_pDistanceChannel[0].m_pValues);
    EXPECT_EQ(o.m_lineList.ppRecords[0]->pChannel[1], &o.m_pDistanceChannel[0].m_pValues[1]);
    EXPECT_EQ(o.m_pDistanceChannel[0].m_pValues[0], 0.0f);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    // Moved by 1 of at most 4.
    EXPECT_FLOAT_EQ(o.m_pDistanceChannel[0].m_pValues[2], 0.25f);
    EXPECT_EQ(linked.texts(), Texts{});
}

TEST(TriObjectTest, StackEntriesAreWeightedByTheirChannel)
{
    for (int32_t invert : {0, 1}) {
        K3xScene s = morphScene();
        K3xTriObject& object = s.triObjects[0];
        object.modifiers = {{2, k3xBody(K3xMorph{{K3xMorphTarget{"target", 1.0f, std::nullopt}}})}};
        object.softSelection = {0.0f, 0.5f, 1.0f, 0.25f};
        object.stackWeights = {K3xChannelRef{1, invert, "softselection"}};
        object.spriteRef = K3xChannelRef{0, 0, "softSelection"};
        s.materials[0].subMaterials[0].sprites = K3xSpriteLayer{};
        LinkedScene linked(s);
        S3DTriObject& o = linked.object(0);
        EXPECT_EQ(o.m_pStackChannel[0].m_pValues, o.m_softSelection.m_pValues);
        // Resolved whatever its flag.
        EXPECT_EQ(o.m_spriteRef.m_pValues, o.m_softSelection.m_pValues);
        EXPECT_EQ(o.m_spriteList.ppRecords[1]->pChannel, &o.m_softSelection.m_pValues[1]);
        linked.scene.update(0.0f);
        linked.scene.prepare();
        // Full weight reaches the target's z = 2.
        const float weights[4] = {0.0f, 0.5f, 1.0f, 0.25f};
        for (int i = 0; i < 4; ++i) {
            const float w = invert ? 1.0f - weights[i] : weights[i];
            EXPECT_FLOAT_EQ(o.m_pVertex[i].z, 2.0f * w) << invert << " " << i;
        }
        EXPECT_EQ(linked.texts(), Texts{});
    }
}
