// The gizmo frame shared by the deformers: position, scale, centre and
// rotation in the local form and in the world-space form, a zero scale, the
// gizmo tracks, the type table, and the gizmo record read from bytes.
#include "ModifierTestSupport.h"

#include "animation/TrackManager.h"
#include "core/Quaternion.h"
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierMelt.h"
#include "scene3d/S3DModifierNoise.h"
#include "scene3d/S3DModifierSphery.h"
#include "scene3d/S3DModifierWave.h"
#include "scene3d/S3DScene.h"

#include <gtest/gtest.h>

using namespace recordbytes;

namespace {

constexpr float TOL = 1e-4f;

Quaternion quarterTurnAboutZ()
{
    // (axis . sin(45 deg), cos(45 deg))
    return Quaternion(0.0f, 0.0f, 0.70710678f, 0.70710678f);
}

}  // namespace

TEST(ModifierGizmo, PositionAndScaleFrameTheGizmo)
{
    // Each case's expected gizmo point follows (point + pivot - position) / scale - centre; for
    // "position, then scale", (14, 8, 1) - (10, 0, 0) = (4, 8, 1), divided by (2, 4, 1), gives (2,
    // 2, 1).
    struct Case {
        const char* what;
        Point3D position, scale, pivot, centre;
        Point3D point;
        Point3D gizmo;  // expected p . object-to-gizmo
    };
    const Case cases[] = {
        {"position moves the frame", {10, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {15, 2, 3}, {5, 2, 3}},
        {"scale 2 halves", {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, {0, 0, 0}, {4, -6, 8}, {2, -3, 4}},
        {"position, then scale", {10, 0, 0}, {2, 4, 1}, {0, 0, 0}, {0, 0, 0}, {14, 8, 1}, {2, 2, 1}},
        {"pivot goes first", {0, 0, 0}, {1, 1, 1}, {1, 2, 3}, {0, 0, 0}, {0, 0, 0}, {1, 2, 3}},
        {"centre goes last", {0, 0, 0}, {2, 2, 2}, {0, 0, 0}, {0, 5, 0}, {0, 10, 0}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh gizmo so no setting carries over.
        PassGizmo gizmo;
        gizmo.m_position = c.position;
        gizmo.m_scale = c.scale;
        gizmo.m_center = c.centre;
        gizmo.setPivot(c.pivot);
        gizmo.prepare();
        // deform runs the pass-through deformer, which records in lastGizmo the point it saw in
        // gizmo space.
        const Point3D out = deform(gizmo, c.point);
        EXPECT_POINT_NEAR(gizmo.lastGizmo, c.gizmo.x, c.gizmo.y, c.gizmo.z, TOL);
        // A deformer that changes nothing gives the point back.
        EXPECT_POINT_NEAR(out, c.point.x, c.point.y, c.point.z, TOL);
    }
}

// The gizmo-to-object matrix multiplies by the scale, so (1, 2, 3) becomes (2, 4, 6).
TEST(ModifierGizmo, ScaleTwoDoublesOnTheWayBack)
{
    PassGizmo gizmo;
    gizmo.m_scale = Point3D(2, 2, 2);
    gizmo.prepare();
    EXPECT_POINT_NEAR(gizmo.m_gizmoToObject.transformPoint(Point3D(1, 2, 3)), 2, 4, 6, TOL);
}

TEST(ModifierGizmo, LocalFormScalesBeforeItTurnsAndWorldFormTurnsFirst)
{
    // Scale (2, 1, 1) and a quarter turn about Z. The local form divides x by
    // 2 and then turns, so (2, 0, 0) lands at distance 1 on the y axis; the
    // world-space form undoes the node's turn first and then its scale, so
    // the same point lands at distance 2.
    PassGizmo local;
    local.m_scale = Point3D(2, 1, 1);
    local.m_rotation = quarterTurnAboutZ();
    local.prepare();
    deform(local, Point3D(2, 0, 0));
    // Absolute values, since the sign of y depends on which way the quarter turn goes.
    EXPECT_NEAR(std::fabs(local.lastGizmo.y), 1.0f, TOL);
    EXPECT_NEAR(local.lastGizmo.x, 0.0f, TOL);

    PassGizmo world;
    world.m_bWorldSpace = 1;
    world.m_scale = Point3D(2, 1, 1);
    world.m_rotation = quarterTurnAboutZ();
    world.prepare();
    deform(world, Point3D(2, 0, 0));
    EXPECT_NEAR(std::fabs(world.lastGizmo.y), 2.0f, TOL);
    EXPECT_NEAR(world.lastGizmo.x, 0.0f, TOL);
}

TEST(ModifierGizmo, WorldFormIgnoresCentreAndPivotAndUndoesTheView)
{
    // Centre and pivot are set to values that would shift the point if the world form used them.
    PassGizmo world;
    world.m_bWorldSpace = 1;
    world.m_center = Point3D(0, 5, 0);
    world.setPivot(Point3D(7, 7, 7));
    world.m_position = Point3D(1, 0, 0);
    // The camera's view moves world points by (0, 0, 10).
    world.m_nodeMatrix.setTranslation(0, 0, 10);
    world.prepare();
    // Camera space (1, 2, 13) is world (1, 2, 3), gizmo (0, 2, 3).
    deform(world, Point3D(1, 2, 13));
    EXPECT_POINT_NEAR(world.lastGizmo, 0, 2, 3, TOL);

    PassGizmo local;
    local.m_center = Point3D(0, 5, 0);
    local.m_position = Point3D(1, 0, 0);
    local.prepare();
    deform(local, Point3D(1, 2, 3));
    // The local form applies the centre: (1, 2, 3) - (1, 0, 0) - (0, 5, 0) = (0, -3, 3).
    EXPECT_POINT_NEAR(local.lastGizmo, 0, -3, 3, TOL);
}

TEST(ModifierGizmo, ObjectMatrixStandsBetweenPivotAndGizmo)
{
    PassGizmo gizmo;
    gizmo.setPivot(Point3D(1, 0, 0));
    gizmo.m_objectMatrix.setScale(3, 3, 3);
    gizmo.m_position = Point3D(0, 1, 0);
    gizmo.prepare();
    // ((1, 1, 1) + pivot) x 3 - position.
    deform(gizmo, Point3D(1, 1, 1));
    EXPECT_POINT_NEAR(gizmo.lastGizmo, 6, 2, 3, TOL);
}

TEST(ModifierGizmo, ZeroScaleLeavesEveryDeformerFiniteAndStill)
{
    // Every gizmo deformer with parameters that would move the point, in a
    // gizmo with a zero scale component (local and world-space forms).
    for (int worldSpace = 0; worldSpace < 2; ++worldSpace)
        for (int type : {3, 4, 5, 6, 7, 8, 9, 10, 11}) {
            // Types 3 to 11 all cast to the gizmo base, type 10 included even though the table
            // marks it as no gizmo type.
            SCOPED_TRACE(type);
            SCOPED_TRACE(worldSpace);
            std::unique_ptr<S3DModifier> modifier(S3DModifier::create(type));
            ASSERT_TRUE(modifier);
            auto* gizmo = dynamic_cast<S3DModifierGizmo*>(modifier.get());
            ASSERT_NE(gizmo, nullptr);
            // Each branch gives one family parameters that would move the point; a type that
            // matches no branch keeps its defaults.
            if (auto* axis = dynamic_cast<S3DModifierAxis*>(gizmo)) {
                axis->m_first = 1.0f;
                axis->m_second = 0.5f;
            } else if (auto* noise = dynamic_cast<S3DModifierNoise*>(gizmo)) {
                noise->m_strength = Point3D(5, 5, 5);
            } else if (auto* wave = dynamic_cast<S3DModifierWave*>(gizmo)) {
                wave->m_amplitude1 = wave->m_amplitude2 = 3.0f;
            } else if (auto* sphery = dynamic_cast<S3DModifierSphery*>(gizmo)) {
                sphery->m_percent = 100.0f;
            } else if (auto* melt = dynamic_cast<S3DModifierMelt*>(gizmo)) {
                melt->m_amount = 100.0f;
                melt->m_solidity = 1.0f;
            }
            gizmo->m_bWorldSpace = uint8_t(worldSpace);
            gizmo->m_scale = Point3D(0, 1, 1);
            // A box is set so the deformers that need one have finite extents.
            gizmo->setBoundingBox(Point3D(-5, -5, -5), Point3D(5, 5, 5));
            gizmo->prepare();
            // A zero x scale must mark the gizmo degenerate, and the deformed point must equal the
            // input exactly, with zero tolerance.
            EXPECT_TRUE(gizmo->isDegenerate());
            const Point3D out = deform(*gizmo, Point3D(1, 2, 3));
            ASSERT_TRUE(isFinite(out));
            EXPECT_POINT_NEAR(out, 1, 2, 3, 0.0f);
        }
}

TEST(ModifierGizmo, HoldersWithoutTracksGiveZeroAndIdentity)
{
    // Inside chunk 1, chunk 100 holds fixed values (103 position, 105 rotation) and chunk 200 the
    // tracks, with 204 the scale track and 205 the rotation track, each present but empty.
    ModifierBytes bytes(S3DModifier::TYPE_SKEW);
    bytes.b.begin(1);
    bytes.b.begin(100);
    pointChunk(bytes.b, 103, 4, 5, 6);
    bytes.b.begin(105).f32(0.5f).f32(0.5f).f32(0.5f).f32(0.5f).end();  // w, x, y, z
    bytes.b.end();
    bytes.b.begin(200);
    emptyTrack(bytes.b, 204);
    emptyTrack(bytes.b, 205);
    bytes.b.end();
    bytes.b.end();
    auto modifier = bytes.load();
    auto* gizmo = as<S3DModifierGizmo>(modifier);
    ASSERT_NE(gizmo, nullptr);
    EXPECT_POINT_NEAR(gizmo->m_position, 4, 5, 6, 0.0f);
    EXPECT_FLOAT_EQ(gizmo->m_rotation.w, 0.5f);
    gizmo->updateGizmo(3.0f);
    // The empty scale holder gives 0, the empty rotation holder the
    // identity; the position has no holder and stays.
    EXPECT_POINT_NEAR(gizmo->m_scale, 0, 0, 0, 0.0f);
    EXPECT_FLOAT_EQ(gizmo->m_rotation.w, 1.0f);
    EXPECT_FLOAT_EQ(gizmo->m_rotation.x, 0.0f);
    EXPECT_POINT_NEAR(gizmo->m_position, 4, 5, 6, 0.0f);
}

TEST(ModifierGizmo, GizmoRecordFromBytes)
{
    ModifierBytes bytes(S3DModifier::TYPE_BEND);
    // An unknown chunk before the gizmo record is skipped without stopping the load.
    bytes.b.begin(77).u32(12345).end();  // unknown, skipped
    bytes.b.begin(1);
    bytes.b.begin(100);
    // Object matrix: rows 0 to 3, three columns each: scale 2 and (1, 2, 3).
    bytes.b.begin(101);
    for (float v : {2.f, 0.f, 0.f, 0.f, 2.f, 0.f, 0.f, 0.f, 2.f, 1.f, 2.f, 3.f})
        bytes.b.f32(v);
    bytes.b.end();
    pointChunk(bytes.b, 102, 0.5f, 0.25f, 0.125f);
    pointChunk(bytes.b, 103, 1, 2, 3);
    pointChunk(bytes.b, 104, 4, 5, 6);
    bytes.b.end();
    bytes.b.begin(200);
    pointTrack(bytes.b, 203, 7, 8, 9);
    bytes.b.end();
    bytes.b.end();
    auto modifier = bytes.load();
    auto* gizmo = as<S3DModifierGizmo>(modifier);
    ASSERT_NE(gizmo, nullptr);
    EXPECT_FLOAT_EQ(gizmo->m_objectMatrix.m[0][0], 2.0f);
    // m[3][2] is the z of the fourth row, the translation (1, 2, 3).
    EXPECT_FLOAT_EQ(gizmo->m_objectMatrix.m[3][2], 3.0f);
    EXPECT_POINT_NEAR(gizmo->m_center, 0.5f, 0.25f, 0.125f, 0.0f);
    EXPECT_POINT_NEAR(gizmo->m_position, 1, 2, 3, 0.0f);
    EXPECT_POINT_NEAR(gizmo->m_scale, 4, 5, 6, 0.0f);
    ASSERT_NE(gizmo->m_pPositionTrack, nullptr);
    // No track 202 was written, so there is no centre track; 203 makes the position track.
    EXPECT_EQ(gizmo->m_pCenterTrack, nullptr);
    // update applies the one-key position track, replacing (1, 2, 3) with (7, 8, 9); nothing in
    // the record sets world space.
    gizmo->update(0.0f);
    EXPECT_POINT_NEAR(gizmo->m_position, 7, 8, 9, 0.0f);
    EXPECT_EQ(gizmo->m_bWorldSpace, 0);
}

TEST(ModifierTypes, TableOfTypeNumbers)
{
    // One row per type number: its class name, whether it needs a bounding box, and whether it may
    // sit in an object list, a world-space list and the scene's gizmo types.
    struct Row {
        int type;
        const char* name;
        bool needsBox, objectList, worldSpace, gizmoType;
    };
    // Among the gizmo deformers, types 5, 6 and 10 need no box; type 12 is the only one kept out
    // of object lists.
    const Row rows[] = {
        {1, "S3DModifierSkin", false, true, false, false},
        {2, "S3DModifierMorph", false, true, false, false},
        {3, "S3DModifierBend", true, true, true, true},
        {4, "S3DModifierStretch", true, true, true, true},
        {5, "S3DModifierNoise", false, true, true, true},
        {6, "S3DModifierWave", false, true, false, true},
        {7, "S3DModifierTwist", true, true, true, true},
        {8, "S3DModifierTape", true, true, true, true},
        {9, "S3DModifierSkew", true, true, true, true},
        {10, "S3DModifierSphery", false, true, false, false},
        {11, "S3DModifierMelt", true, true, false, true},
        {12, "S3DModifierExplode", true, false, true, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.type);
        std::unique_ptr<S3DModifier> modifier(S3DModifier::create(row.type));
        ASSERT_TRUE(modifier);
        EXPECT_EQ(modifier->getType(), row.type);
        EXPECT_STREQ(S3DModifier::typeName(row.type), row.name);
        EXPECT_EQ(modifier->needsBoundingBox(), row.needsBox);
        EXPECT_EQ(S3DModifier::isObjectListType(row.type), row.objectList);
        EXPECT_EQ(S3DModifier::isWorldSpaceType(row.type), row.worldSpace);
        EXPECT_EQ(S3DScene::isGizmoType(row.type), row.gizmoType);
        // Defaults of the base.
        EXPECT_POINT_NEAR(modifier->m_bboxMin, -100, -100, -100, 0.0f);
        EXPECT_POINT_NEAR(modifier->m_bboxMax, 100, 100, 100, 0.0f);
        EXPECT_POINT_NEAR(modifier->m_pivot, 0, 0, 0, 0.0f);
    }
    // Numbers on either side of 1 to 12 create nothing and fall in neither list.
    for (int type : {-1, 0, 13, 255}) {
        EXPECT_EQ(S3DModifier::create(type), nullptr);
        EXPECT_FALSE(S3DModifier::isObjectListType(type));
        EXPECT_FALSE(S3DModifier::isWorldSpaceType(type));
    }
}
