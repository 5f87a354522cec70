// Draw lists of tri-objects: which edges become lines, which vertices carry
// sprites, the face batches and the draw type each is drawn with, and what
// every record points to.
#include "TriObjectScenes.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

namespace {

using Texts = std::vector<std::string>;

// Starts from the plain sub-material and adds a default line layer, which is what makes linking
// build a line list for the faces that use it.
K3xSubMaterial withLines()
{
    K3xSubMaterial s = subMaterial("lines");
    s.lines = K3xLineLayer{};
    return s;
}

// Same as withLines, but adds a default sprite layer, so linking builds a sprite list instead.
K3xSubMaterial withSprites()
{
    K3xSubMaterial s = subMaterial("sprites");
    s.sprites = K3xSpriteLayer{};
    return s;
}

// Chunk 2070 with an enabled vertex-opacity reference to the soft selection.
void vertexOpacityRef(ChunkBuilder& b)
{
    // The two begin calls are closed by the two end calls below; chunk 1 holds the enable flag 1
    // and chunk 3 names the soft selection.
    b.begin(2070).begin(2071);
    b.begin(1).i32(1).end();
    b.begin(3).str("softSelection").end();
    b.end().end();
}

}  // namespace

// Each case links a two-triangle quad and counts the lines. The diagonal is dropped only with line
// mode 1 and both faces in the same non-zero group: groups 0/0 keep it, and mode 0 always keeps
// it. With border lines off, only the diagonal remains.
TEST(DrawBatchTest, EdgesOfAQuadBecomeLinesByGroupAndLineMode)
{
    struct Case {
        int32_t lineMode;
        uint16_t group0, group1;
        int32_t borders;
        int lines;
    };
    const Case cases[] = {
        {1, 0, 0, 1, 5},  // 4 border edges and the diagonal once
        {1, 3, 3, 1, 4},  // the diagonal lies inside one smoothing group
        {1, 3, 4, 1, 5}, {0, 3, 3, 1, 5}, {0, 0, 0, 1, 5},
        {1, 0, 0, 0, 1},  // without border edges only the diagonal
        {0, 3, 3, 0, 1},
    };
    for (const Case& c : cases) {
        K3xTriObject t = quad();
        t.lineMode = c.lineMode;
        t.smoothing = {c.group0, c.group1};
        t.borderLines = c.borders;
        LinkedScene linked(sceneWith({t}, {materialOf({withLines()})}));
        const S3DTriObject& o = linked.object();
        // The streamed values name the failing case, since the loop has no SCOPED_TRACE.
        EXPECT_EQ(o.m_lineList.count, c.lines)
            << c.lineMode << " " << c.group0 << "/" << c.group1 << " borders " << c.borders;
        // In every case the edge count is expected to equal the line count.
        EXPECT_EQ(o.m_nbEdge, c.lines);
    }
}

// Records follow edge order, and each record's per-end pointers index the object's frame arrays by
// that edge's end vertices.
TEST(DrawBatchTest, LineRecordsPointAtTheirEdgesEnds)
{
    K3xTriObject t = quad();
    LinkedScene linked(sceneWith({t}, {materialOf({withLines()})}));
    const S3DTriObject& o = linked.object();
    ASSERT_EQ(o.m_lineList.count, 5);
    // Face 0: 0-1, 1-2, then the diagonal 0-2 shared with face 1; face 1
    // then adds 2-3 and 0-3.
    const uint16_t ends[5][2] = {{0, 1}, {1, 2}, {0, 2}, {2, 3}, {0, 3}};
    // Only the diagonal is shared, being the one edge that both triangles have.
    const int shared[5] = {0, 0, 1, 0, 0};
    for (int e = 0; e < 5; ++e) {
        const S3DLineDrawRecord& r = *o.m_lineList.ppRecords[e];
        EXPECT_EQ(r.pEdge, &o.m_pEdge[e]);
        EXPECT_EQ(r.pEdge->v0, ends[e][0]);
        EXPECT_EQ(r.pEdge->v1, ends[e][1]);
        EXPECT_EQ(r.pEdge->bShared, shared[e]);
        // Screen, camera-space and lighting pointers all point into arrays the object owns, so
        // they stay valid while those arrays are not reallocated.
        EXPECT_EQ(r.pScreen[1], &o.m_pVertexScreen[ends[e][1]]);
        EXPECT_EQ(r.pCamera[0], &o.m_pVertexCamera[ends[e][0]]);
        EXPECT_EQ(r.pLight[1], &o.m_lighting.m_pValues[ends[e][1]]);
        EXPECT_EQ(r.pChannel[0], nullptr);
        EXPECT_EQ(r.bVisible, 1);
        // Each record's own line routine is the no-op one; the drawing goes through the list's
        // draw routine, checked below.
        EXPECT_EQ(r.drawLine, &S3DDrawRoutines::drawLineNone);
    }
    // The shared edge links back to face 1 as its second face, and face 1 lists it as its first
    // edge.
    EXPECT_EQ(o.m_pEdge[2].pFace2, &o.m_pFace[1]);
    EXPECT_EQ(o.m_pFace[1].pEdge[0], &o.m_pEdge[2]);
    EXPECT_EQ(o.m_lineList.draw, &RecordingDraw::lines);
}

TEST(DrawBatchTest, ACubeGetsOneSpritePerVertex)
{
    struct Case {
        int32_t spriteMode;
        uint16_t group;
        int sprites;
    };
    // Sprite mode 1 leaves a corner to another face when the face across
    // its edge shares a non-zero group: on a closed cube of one group every
    // corner is left, so no vertex is taken.
    const Case cases[] = {{0, 0, 8}, {0, 1, 8}, {1, 0, 8}, {1, 1, 0}};
    for (const Case& c : cases) {
        K3xTriObject t = cube();
        t.spriteMode = c.spriteMode;
        // All 12 triangles of the cube get the same group, so with mode 1 and a non-zero group
        // every corner is left and the list is empty.
        t.smoothing.assign(12, c.group);
        LinkedScene linked(sceneWith({t}, {materialOf({withSprites()})}));
        const S3DTriObject& o = linked.object();
        EXPECT_EQ(o.m_spriteList.count, c.sprites) << c.spriteMode << " " << c.group;
    }
    // A default cube, mode 0 and group 0, is linked again to check the record order and pointers.
    LinkedScene linked(sceneWith({cube()}, {materialOf({withSprites()})}));
    const S3DTriObject& o = linked.object();
    // Vertices in the order the faces offer them: 0, 2, 1, 3, 4, 5, 6, 7.
    const int order[8] = {0, 2, 1, 3, 4, 5, 6, 7};
    for (int k = 0; k < 8; ++k) {
        const S3DSpriteDrawRecord& r = *o.m_spriteList.ppRecords[k];
        EXPECT_EQ(r.pScreen, &o.m_pVertexScreen[order[k]]) << k;
        EXPECT_EQ(r.pFactor, nullptr);
        EXPECT_EQ(r.bVisible, 1);
    }
    // Record 4 is vertex 4, first offered by face 2, so a sprite record keeps the face that first
    // offered its vertex.
    EXPECT_EQ(o.m_spriteList.ppRecords[0]->pFace, &o.m_pFace[0]);
    EXPECT_EQ(o.m_spriteList.ppRecords[4]->pFace, &o.m_pFace[2]);
    EXPECT_EQ(o.m_spriteList.draw, &RecordingDraw::sprites);
}

// Mode 0 and the unlisted modes 7 and 20 fall back to shading; the textured modes get the no-op
// face routine, and flat mode 100 gets its own.
TEST(DrawBatchTest, TheDrawTypeFollowsTheSubMaterial)
{
    struct Case {
        int32_t mode;
        int type;
        S3DFaceRoutine face;
    };
    const Case cases[] = {
        {0, DRAW_TYPE_SHADE, &RecordingDraw::faceShade},
        {1, DRAW_TYPE_TEX_SHADE, &S3DDrawRoutines::drawFaceNone},
        {3, DRAW_TYPE_TEX_SHADE, &S3DDrawRoutines::drawFaceNone},
        {100, DRAW_TYPE_FLAT, &RecordingDraw::faceFlat},
        {102, DRAW_TYPE_TEX_COLOR, &S3DDrawRoutines::drawFaceNone},
        {200, DRAW_TYPE_TEX_AFFINE, &S3DDrawRoutines::drawFaceNone},
        {201, DRAW_TYPE_TEX_PERSP, &S3DDrawRoutines::drawFaceNone},
        {20, DRAW_TYPE_SHADE, &RecordingDraw::faceShade},
        {7, DRAW_TYPE_SHADE, &RecordingDraw::faceShade},
    };
    for (const Case& c : cases) {
        K3xSubMaterial sub = subMaterial("a");
        sub.polygons->mode = c.mode;
        LinkedScene linked(sceneWith({quad()}, {materialOf({sub})}));
        const S3DTriObject& o = linked.object();
        // Mode 20 is transparent.
        const S3DDrawBatch& batch = c.mode == 20 ? o.m_pTransparentBatch[0] : o.m_pOpaqueBatch[0];
        ASSERT_EQ(batch.count, 2);
        EXPECT_EQ(batch.pRecords[0].drawType, c.type) << c.mode;
        EXPECT_EQ(batch.pRecords[0].drawFace, c.face) << c.mode;
        // Only the first record is given a type and a routine.
        EXPECT_EQ(batch.pRecords[1].drawType, 0);
        EXPECT_EQ(batch.pRecords[1].drawFace, nullptr);
        // A flat first record selects the flat list routine; every other type uses the other one.
        EXPECT_EQ(batch.draw, c.type == DRAW_TYPE_FLAT ? &RecordingDraw::facesFlat : &RecordingDraw::facesOther);
    }
}

// The vertex-opacity reference overrides flat mode 100 and gives shade-alpha. With only a soft
// selection present, the soft-selection type wins over the mode.
TEST(DrawBatchTest, VertexOpacityAndSoftSelectionComeBeforeTheMode)
{
    K3xTriObject t = quad();
    t.softSelection = {0.0f, 0.25f, 0.5f, 1.0f};
    t.extra = vertexOpacityRef;
    t.planes = {{1, "NULL"}};
    K3xSubMaterial sub = subMaterial("a");
    sub.polygons->mode = 100;
    LinkedScene opacity(sceneWith({t}, {materialOf({sub})}));
    const S3DFaceDrawRecord& r = opacity.object().m_pOpaqueBatch[0].pRecords[0];
    EXPECT_EQ(r.drawType, DRAW_TYPE_SHADE_ALPHA);
    EXPECT_EQ(r.drawFace, &RecordingDraw::faceShade);
    // Per-vertex opacity points straight into the soft-selection values, so each frame's values
    // are read without copying.
    EXPECT_EQ(r.pOpacity[1], &opacity.object().m_softSelection.m_pValues[1]);

    t.extra = nullptr;
    LinkedScene soft(sceneWith({t}, {materialOf({sub})}));
    const S3DFaceDrawRecord& s = soft.object().m_pOpaqueBatch[0].pRecords[0];
    EXPECT_EQ(s.drawType, DRAW_TYPE_SOFT_SELECTION);
    EXPECT_EQ(s.drawFace, &S3DDrawRoutines::drawFaceNone);
    EXPECT_EQ(s.pOpacity[0], nullptr);
}

// Inversion needs both mode 1 or 101 and combine 0: combine 1, or mode 2 with combine 0, leaves
// the palette as is.
TEST(DrawBatchTest, ModesOneAndHundredOneWithCombineZeroInvertThePalette)
{
    struct Case {
        int32_t mode;
        int32_t combine;
        int inverted;
    };
    const Case cases[] = {{1, 0, 1}, {101, 0, 1}, {1, 1, 0}, {2, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        K3xSubMaterial sub = subMaterial("a");
        sub.polygons->mode = c.mode;
        sub.polygons->texture = K3xMap{};
        sub.polygons->texture->combine = c.combine;
        LinkedScene linked(sceneWith({quad()}, {materialOf({sub})}));
        S3DMaterialPoly& poly = linked.scene.getMaterial(0)->m_pSubMaterial[0].m_poly;
        EXPECT_EQ(poly.m_bInvertPalette, c.inverted) << c.mode << " " << c.combine;
        // Linking only marks the palette dirty; the rebuild happens inside the scene's prepare.
        if (c.inverted) {
            EXPECT_EQ(poly.m_bDirty, 1);
            // The next prepare rebuilds it: the fully lit entry is then the
            // darkest.
            linked.scene.update(0.0f);
            linked.scene.prepare();
            EXPECT_EQ(poly.m_bDirty, 0);
        }
    }
}

// Both faces use sub-material 0. The unused opaque batch and the transparent batch keep a null
// draw routine, and rendering skips them, so only one faces call is made.
TEST(DrawBatchTest, ABatchWhoseSubMaterialNoFaceUsesIsNeverCalled)
{
    K3xTriObject t = quad();
    t.faceMaterials = {0, 0};
    LinkedScene linked(sceneWith({t}, {materialOf({subMaterial("a"), subMaterial("b"), transparentSub("c")})}));
    const S3DTriObject& o = linked.object();
    ASSERT_EQ(o.m_nbOpaqueBatch, 2);
    EXPECT_EQ(o.m_pOpaqueBatch[0].count, 2);
    EXPECT_EQ(o.m_pOpaqueBatch[1].count, 0);
    EXPECT_EQ(o.m_pOpaqueBatch[1].draw, nullptr);
    ASSERT_EQ(o.m_nbTransparentBatch, 1);
    EXPECT_EQ(o.m_pTransparentBatch[0].draw, nullptr);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    // Clearing after update and prepare leaves only the calls made by render for the comparison.
    linked.draw.calls.clear();
    linked.scene.render();
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "faces 2"}));
}

// Face 0 takes the transparent sub-material, which carries the lines and sprites; face 1 takes the
// opaque one. The opaque batch is drawn first, then the transparent batch, then face 0's 3 edges,
// then its 3 vertices.
TEST(DrawBatchTest, TheSecondPassDrawsTransparentBatchesThenLinesThenSprites)
{
    K3xSubMaterial sub = transparentSub("t");
    sub.lines = K3xLineLayer{};
    sub.sprites = K3xSpriteLayer{};
    K3xTriObject t = quad();
    t.faceMaterials = {0, 1};
    LinkedScene linked(sceneWith({t}, {materialOf({sub, subMaterial("o")})}));
    linked.scene.update(0.0f);
    linked.scene.prepare();
    linked.draw.calls.clear();
    linked.scene.render();
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "faces 1", "faces 1", "lines 3", "sprites 3"}));
    // The records handed to the routine are the batch's own pointer array.
    EXPECT_EQ(linked.draw.calls[2].first, linked.object().m_pTransparentBatch[0].ppRecords);
}

TEST(DrawBatchTest, RecordsKeepPointingAtTheFrameArraysAndAFrameAllocatesNothing)
{
    K3xSubMaterial sub = withLines();
    sub.sprites = K3xSpriteLayer{};
    K3xTriObject t = cube();
    // Every face takes UV indices 1, 2 and 3, so record k of each face points at texture vertex k
    // + 1.
    t.uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}, {1, 0}, {1, 1}, {0, 1}};
    t.faceUVs.assign(12, {1, 2, 3});
    t.lightNames = {"omni"};
    // The position track moves the object between the three frames, so each update recomputes the
    // transforms.
    t.node.positionTrack = K3xPointTrack{{{0, {0, 0, 0}}, {10, {1, 2, 3}}}};
    K3xScene s = sceneWith({t}, {materialOf({sub})});
    K3xLight light;
    light.node = k3xNode("omni");
    light.node.position = {0, 0, 5};
    s.lights = {light};
    LinkedScene linked(s);
    S3DTriObject& o = linked.object();
    const S3DDrawBatch& batch = o.m_pOpaqueBatch[0];
    ASSERT_EQ(batch.count, 12);
    const S3DFaceDrawRecord* records = batch.pRecords;
    const Vec4* screen = o.m_pVertexScreen;
    const Point3D* cameraSpace = o.m_pVertexCamera;
    // Counting starts after linking, so only the per-frame update, prepare and render are
    // measured.
    AllocationWatch heap;
    for (float time : {0.0f, 3.0f, 7.5f}) {
        linked.scene.update(time);
        linked.scene.prepare();
        linked.scene.render();
    }
    // The count is only asserted where the watch can hook allocation; elsewhere the pointer checks
    // still run.
    if (AllocationWatch::available()) {
        EXPECT_EQ(heap.total(), 0u);
    }
    // No messages were raised during the frames.
    EXPECT_EQ(linked.texts(), Texts{});
    EXPECT_EQ(o.m_pVertexScreen, screen);
    EXPECT_EQ(o.m_pVertexCamera, cameraSpace);
    EXPECT_EQ(batch.pRecords, records);
    for (int i = 0; i < 12; ++i) {
        const S3DFaceDrawRecord& r = *batch.ppRecords[i];
        const S3DFace& f = o.m_pFace[i];
        EXPECT_EQ(r.pFace, &f);
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(r.pScreen[k], &o.m_pVertexScreen[f.v[k]]);
            EXPECT_EQ(r.pNormal[k], &o.m_pNormalCamera[f.v[k]]);
            EXPECT_EQ(r.pTexVertex[k], &o.m_pTexVertex[k + 1]);
        }
        EXPECT_EQ(r.pFront, &f.bFront);
    }
    // The lighting was written: the light in front lights some vertex.
    float brightest = 0.0f;
    for (int i = 0; i < o.m_nbVertex; ++i)
        brightest = std::max(brightest, o.m_lighting.m_pValues[i]);
    EXPECT_GT(brightest, 0.0f);
}
