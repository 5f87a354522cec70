// The node transform: both matrix builders, the tracks, and the node record
// read from bytes written by hand and written back.
#include "animation/Track.h"
#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Messages.h"
#include "scene3d/S3DElement.h"
#include "scene3d/S3DNodeTransform.h"
#include "support/ChunkBuilder.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Kept in double so the expected turns are worked out more precisely than the float transform
// under test; it is cast to float only where it goes into a record.
constexpr double PI = 3.14159265358979323846;
// sin 45° = cos 45°, so a quaternion (0, 0, HALF_SQRT2, HALF_SQRT2) is 90 degrees about z: the
// vector part is the axis times sin(a/2) and w is cos(a/2), the same way the full-builder test
// builds its quaternions.
const float HALF_SQRT2 = 0.7071068f;

// Expected points are computed in double, so the tolerances only have to absorb the node's own
// float rounding.
struct Vec {
    double x, y, z;
};

// v turned by angle a about the unit axis k, right-handed (Rodrigues).
Vec rodrigues(Vec v, Vec k, double a)
{
    // Computes v cos a + (k × v) sin a + k (k · v)(1 − cos a). Example: v = (1, 0, 0), k = (0, 0,
    // 1), a = −π/2 gives cross (0, 1, 0), d = 0, result (0, −1, 0), which is row 0 of the block
    // for 90 about z.
    const double c = std::cos(a);
    const double s = std::sin(a);
    const Vec cross{k.y * v.z - k.z * v.y, k.z * v.x - k.x * v.z, k.x * v.y - k.y * v.x};
    const double d = k.x * v.x + k.y * v.y + k.z * v.z;
    return {v.x * c + cross.x * s + k.x * d * (1 - c), v.y * c + cross.y * s + k.y * d * (1 - c),
            v.z * c + cross.z * s + k.z * d * (1 - c)};
}

// Lets the tables read as "matrix applied to point".
Point3D apply(const Matrix& m, const Point3D& p) { return m.transformPoint(p); }

// A tolerance of 0 demands exact equality; the tests pass 0 where a value is only stored and never
// computed.
void expectPoint(const Point3D& actual, double x, double y, double z, double tolerance = 1e-5)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

// Compares exactly, so it only holds where no float arithmetic has touched the entries.
bool isIdentity(const Matrix& m)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (m.m[r][c] != (r == c ? 1.0f : 0.0f))
                return false;
    return true;
}

// The transform chunk 3 of a node record: values, and the caller's tracks.
void transformChunk(ChunkBuilder& b, int mode, Point3D position, Point3D scale, float angle, Point3D axis)
{
    // Chunk 3 wraps 100, which holds 101 mode, 102 pivot, 103 position, 104 scale and 105 angle
    // with axis. The pivot is fixed at (7, 8, 9) so the record test can check it.
    b.begin(3).begin(100);
    b.begin(101).u8(uint8_t(mode)).end();
    b.begin(102).f32(7.0f).f32(8.0f).f32(9.0f).end();
    b.begin(103).f32(position.x).f32(position.y).f32(position.z).end();
    b.begin(104).f32(scale.x).f32(scale.y).f32(scale.z).end();
    // The angle comes first.
    b.begin(105).f32(angle).f32(axis.x).f32(axis.y).f32(axis.z).end();
    // Closes 100 and 3 only; the caller's own chunks stay open.
    b.end().end();
}

}  // namespace

TEST(S3DNodeTransform, FreshTransformIsTheIdentityWithoutBuilding)
{
    S3DNodeTransform node;
    // A fresh node is not dirty, so getMatrix returns the stored identity without running a
    // builder.
    EXPECT_FALSE(node.isDirty());
    EXPECT_EQ(node.getMatrixMode(), S3DNodeTransform::MODE_TRANSLATION);
    EXPECT_TRUE(isIdentity(node.getMatrix()));
    EXPECT_TRUE(isIdentity(node.getRotationMatrix()));
    expectPoint(node.getScale(), 1, 1, 1, 0);
}

TEST(S3DNodeTransform, BuildersMapPointsAsTheirModesSay)
{
    struct Case {
        const char* what;
        int mode;
        Quaternion rotation;
        Point3D scale;
        Point3D position;
        Point3D in;
        Point3D expected;
    };
    // First case: (1, 0, 0) scaled by 2 is (2, 0, 0); row 0 (0, −1, 0) times 2 is (0, −2, 0); plus
    // (5, 0, 0) gives (5, −2, 0). In translation-only mode the same point just moves to (6, 0, 0),
    // with rotation and scale ignored.
    const Case cases[] = {
        // Row 0 of the block is (0, -1, 0), times scale x 2, then the position.
        {"90 about z, full", 1, {0, 0, HALF_SQRT2, HALF_SQRT2}, {2, 1, 1}, {5, 0, 0}, {1, 0, 0}, {5, -2, 0}},
        {"90 about z, translation only", 0, {0, 0, HALF_SQRT2, HALF_SQRT2}, {2, 1, 1}, {5, 0, 0}, {1, 0, 0}, {6, 0, 0}},
        // Row 1 of the block for 90 about x is (0, 0, -1), times scale y 3.
        {"90 about x, full", 1, {HALF_SQRT2, 0, 0, HALF_SQRT2}, {1, 3, 1}, {0, 0, 1}, {0, 1, 0}, {0, 0, -2}},
        {"any other mode is translation only", 2, {HALF_SQRT2, 0, 0, HALF_SQRT2}, {1, 3, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S3DNodeTransform node;
        node.setMatrixMode(c.mode);
        node.setRotation(c.rotation);
        node.setScale(c.scale.x, c.scale.y, c.scale.z);
        node.setPosition(c.position.x, c.position.y, c.position.z);
        // Each setter marks the node dirty; getMatrix rebuilds and clears the flag. Any mode other
        // than 1 reads back as 0.
        EXPECT_TRUE(node.isDirty());
        expectPoint(apply(node.getMatrix(), c.in), c.expected.x, c.expected.y, c.expected.z);
        EXPECT_FALSE(node.isDirty());
        EXPECT_EQ(node.getMatrixMode(), c.mode == 1 ? 1 : 0);
    }
}

TEST(S3DNodeTransform, FullBuilderScalesFirstThenTurnsBackwardsThenMoves)
{
    // p . S . R + position, where R (the transposed form) turns a point by
    // minus the quaternion's angle about its axis.
    struct Case {
        Vec axis;
        double angle;
        Point3D scale;
        Point3D position;
        Point3D in;
    };
    // Normalises the axis (1, 1, 1) so rodrigues receives a unit axis.
    const double r3 = 1.0 / std::sqrt(3.0);
    const Case cases[] = {
        {{0, 0, 1}, PI / 2, {2, 1, 1}, {5, 0, 0}, {1, 0, 0}},
        {{0, 1, 0}, 0.7, {1, 2, 3}, {-1, 4, 2}, {1, 1, 1}},
        {{r3, r3, r3}, 2.1, {0.5f, 1.5f, -2}, {3, -3, 0.25f}, {-2, 0.5f, 4}},
        {{1, 0, 0}, -1.2, {1, 1, 1}, {0, 0, 0}, {0, 3, -1}},
    };
    for (const Case& c : cases) {
        // Builds the quaternion from axis and angle: the vector part is the axis times sin(a/2)
        // and w is cos(a/2).
        const double s = std::sin(c.angle / 2);
        S3DNodeTransform node;
        node.setMatrixMode(1);
        node.setRotation(Quaternion(float(c.axis.x * s), float(c.axis.y * s), float(c.axis.z * s),
                                    float(std::cos(c.angle / 2))));
        node.setScale(c.scale.x, c.scale.y, c.scale.z);
        node.setPosition(c.position.x, c.position.y, c.position.z);
        const Vec scaled{double(c.in.x) * c.scale.x, double(c.in.y) * c.scale.y, double(c.in.z) * c.scale.z};
        // The angle is negated because the builder uses the transposed matrix.
        const Vec turned = rodrigues(scaled, c.axis, -c.angle);
        // The looser 1e-4 covers scales and positions up to 5, which enlarge the float error.
        expectPoint(apply(node.getMatrix(), c.in), turned.x + c.position.x, turned.y + c.position.y,
                    turned.z + c.position.z, 1e-4);
        // The rotation matrix is the turn alone.
        const Vec unit = rodrigues({1, 0, 0}, c.axis, -c.angle);
        // The rotation matrix has no scale or translation in it, so the unit x vector maps to the
        // turned axis alone.
        expectPoint(node.getRotationMatrix().transformPoint(Point3D(1, 0, 0)), unit.x, unit.y, unit.z, 1e-5);
    }
}

TEST(S3DNodeTransform, PivotTakesNoPartAndLeavesTheMatrixValid)
{
    S3DNodeTransform node;
    node.setMatrixMode(1);
    node.setPosition(1, 2, 3);
    const Matrix before = node.getMatrix();
    // Setting the pivot leaves the dirty flag clear, so no rebuild happens and the matrix stays
    // bit-for-bit equal.
    node.setPivot(10, 20, 30);
    EXPECT_FALSE(node.isDirty());
    const Matrix after = node.getMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(after.m[r][c], before.m[r][c]);
    expectPoint(node.getPivot(), 10, 20, 30, 0);
}

TEST(S3DNodeTransform, TranslationBuilderLeavesTheRotationMatrixAlone)
{
    S3DNodeTransform node;
    node.setMatrixMode(1);
    node.setRotation(Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2));
    node.invalidate();
    // In the transposed form, 90 about z puts −1 at row 0, column 1 after a full build.
    const float turned = node.getRotationMatrix().m[0][1];
    EXPECT_NEAR(turned, -1.0f, 1e-6);
    node.setMatrixMode(0);
    node.setRotation(Quaternion());
    node.invalidate();
    // The translation-only build with the identity rotation does not write the rotation matrix, so
    // the value from the full build survives exactly.
    EXPECT_EQ(node.getRotationMatrix().m[0][1], turned);
}

// The scene overwrites the rotation matrix with the composed one after the
// build; the next build starts again from the node's own rotation: the
// identity in translation-only mode, R in full mode, or in translation-only
// mode the R of the last full build.
TEST(S3DNodeTransform, EachBuildStartsFromTheNodesOwnRotation)
{
    struct Case {
        const char* what;
        std::vector<int> modes;  // built in this order, each after a rotation of 90 about z
        float m01;               // row 0, column 1 of the own rotation: -1 for 90 about z
    };
    const Case cases[] = {
        {"translation only", {0}, 0.0f},
        {"full", {1}, -1.0f},
        {"translation only after a full build", {1, 0}, -1.0f},
    };
    // Another 90 about x, as a parent's would be composed in.
    Matrix composed;
    // Uses the same transposed form as the node. Its row 1, column 2 is nonzero, so a zero there
    // in the checks shows that the composed matrix was dropped.
    Quaternion(HALF_SQRT2, 0, 0, HALF_SQRT2).getMatrixTransposed(composed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S3DNodeTransform node;
        node.setRotation(Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2));
        for (int mode : c.modes) {
            node.setMatrixMode(mode);
            node.invalidate();
        }
        // Three frames show that overwriting and rebuilding never build on the previous
        // composition.
        for (int frame = 0; frame < 3; ++frame) {
            EXPECT_NEAR(node.getRotationMatrix().m[0][1], c.m01, 1e-6f) << "frame " << frame;
            EXPECT_NEAR(node.getRotationMatrix().m[1][2], 0.0f, 1e-6f) << "frame " << frame;
            node.setRotationMatrix(composed);
            node.invalidate();
        }
        // A rebuild on demand does the same.
        node.setRotationMatrix(composed);
        // Marking the node dirty lets getMatrix rebuild on demand, which resets the rotation
        // matrix just as invalidate did.
        node.setPosition(1, 2, 3);
        node.getMatrix();
        EXPECT_NEAR(node.getRotationMatrix().m[0][1], c.m01, 1e-6f);
        EXPECT_NEAR(node.getRotationMatrix().m[1][2], 0.0f, 1e-6f);
    }
}

TEST(S3DNodeTransform, UpdateTakesTrackValuesAndHolderDefaults)
{
    // Holders without a track give (0, 0, 0) and the identity rotation.
    {
        S3DNodeTransform node;
        node.setPosition(1, 2, 3);
        node.setScale(4, 5, 6);
        node.setRotation(Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2));
        // Holders of the right types with no track loaded.
        node.setPositionTrack(new TrackManagerPoint3D);
        node.setScaleTrack(new TrackManagerPoint3D);
        node.setRotationTrack(new TrackManagerRotation);
        node.update(3.0f);
        expectPoint(node.getPosition(), 0, 0, 0, 0);
        // A holder without a track gives a zero scale, not one.
        expectPoint(node.getScale(), 0, 0, 0, 0);
        const Quaternion& q = node.getRotation();
        EXPECT_EQ(q.x, 0.0f);
        EXPECT_EQ(q.z, 0.0f);
        EXPECT_EQ(q.w, 1.0f);
    }
    // Absent holders leave the values as they are.
    {
        S3DNodeTransform node;
        node.setPosition(1, 2, 3);
        node.invalidate();
        // Without holders, update changes nothing and does not mark the node dirty again after
        // invalidate's build.
        node.update(3.0f);
        EXPECT_FALSE(node.isDirty());
        expectPoint(node.getPosition(), 1, 2, 3, 0);
        expectPoint(node.getScale(), 1, 1, 1, 0);
    }
}

TEST(S3DNodeTransform, NodeRecordFromHandWrittenBytes)
{
    // Record: name, parent, transform with every value, an unknown chunk,
    // and a position track (linear, keys at frames 0 and 10).
    ChunkBuilder b;
    // 151 wraps node record 1. Inside it are name 1, an unknown chunk 7 (its u32 is skipped) and
    // parent name 2, before the transform.
    b.begin(151).begin(1);
    b.begin(1).str("Box01").end();
    b.begin(7).u32(0xdeadbeef).end();
    b.begin(2).str("Dummy01").end();
    transformChunk(b, 1, {1, 2, 3}, {2, 1, 1}, float(PI / 2), {0, 0, 1});
    b.end().end();

    OpenedTree tree(b);
    ChunkFileReader child;
    // loadNode is handed the record chunk 1 itself, not the 151 wrapper.
    ASSERT_TRUE(tree.root().getNextChunk(child));
    ASSERT_EQ(child.getId(), 1);
    S3DElement element;
    element.loadNode(child);
    EXPECT_FALSE(tree.manager().hasFailed());
    EXPECT_STREQ(element.m_name.getName(), "Box01");
    EXPECT_STREQ(element.m_parentName.getName(), "Dummy01");
    // Loading keeps only the parent's name; the parent pointer stays null.
    EXPECT_EQ(element.m_pParent, nullptr);
    const S3DNodeTransform& node = element.m_node;
    EXPECT_EQ(node.getMatrixMode(), 1);
    expectPoint(node.getPivot(), 7, 8, 9, 0);
    expectPoint(node.getPosition(), 1, 2, 3, 0);
    expectPoint(node.getScale(), 2, 1, 1, 0);
    expectQuaternion(node.getRotation(), 0, 0, HALF_SQRT2, HALF_SQRT2, 1e-6f);
    EXPECT_EQ(node.getPositionTrack(), nullptr);
    EXPECT_TRUE(node.isDirty());
    // (1, 0, 0) scaled by 2 is (2, 0, 0); row 0 (0, −1, 0) times 2 is (0, −2, 0); plus (1, 2, 3)
    // gives (1, 0, 3).
    expectPoint(apply(element.m_node.getMatrix(), Point3D(1, 0, 0)), 1, 0, 3);
}

TEST(S3DNodeTransform, RecordValuesInAnyOrderTheLastOneWins)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> modes;
        int expected;
    };
    // Only a mode byte of 1 is kept; 2 and 255 both store 0.
    const Case cases[] = {
        {"mode 2 stores 0", {2}, 0},
        {"mode 1", {1}, 1},
        {"last of two", {1, 0}, 0},
        {"last of two again", {0, 1}, 1},
        {"255", {255}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChunkBuilder b;
        b.begin(151).begin(3).begin(100);
        // The first position, written before the mode chunks, is overwritten by the one after
        // them, which shows chunk order inside 100 is free.
        b.begin(103).f32(1).f32(1).f32(1).end();
        for (uint8_t mode : c.modes)
            b.begin(101).u8(mode).end();
        b.begin(103).f32(4).f32(5).f32(6).end();
        b.end().end().end();
        OpenedTree tree(b);
        S3DElement element;
        // Here loadNode is handed the 151 chunk and reads chunk 3 among its children, whatever the
        // handed chunk's id.
        element.loadNode(tree.root());
        EXPECT_EQ(element.m_node.getMatrixMode(), c.expected);
        expectPoint(element.m_node.getPosition(), 4, 5, 6, 0);
        // The name was not in the record.
        EXPECT_STREQ(element.m_name.getName(), "NULL");
    }
}

TEST(S3DNodeTransform, TrackChunksMakeHoldersThatUpdateReads)
{
    // 201: linear point3 track, (0: 0,0,0) to (10: 10,20,30); 202: a holder
    // whose type is unknown and so holds no track; 203: linear rotation,
    // one key of 90 degrees about z (angle first).
    ChunkBuilder b;
    b.begin(151).begin(3).begin(200);
    // Holder 201 { 1 { u8 type 1; 1 { i32 key count 2; then per key an i32 frame and three f32 } }
    // }.
    b.begin(201).begin(1).u8(1).begin(1).i32(2);
    b.i32(0).f32(0).f32(0).f32(0);
    b.i32(10).f32(10).f32(20).f32(30);
    b.end().end().end();
    // Type 9 is not a known holder type, so the holder exists but holds no track.
    b.begin(202).begin(1).u8(9).end().end();
    b.begin(203).begin(1).u8(1).begin(1).i32(1);
    // One key: the angle comes first, then the axis (0, 0, 1).
    b.i32(0).f32(float(PI / 2)).f32(0).f32(0).f32(1);
    b.end().end().end();
    b.end().end().end();

    // Collects any messages the load raises; this test does not inspect them.
    RecordingSink sink;
    OpenedTree tree(b);
    S3DElement element;
    element.loadNode(tree.root());
    S3DNodeTransform& node = element.m_node;
    ASSERT_NE(node.getPositionTrack(), nullptr);
    ASSERT_NE(node.getScaleTrack(), nullptr);
    ASSERT_NE(node.getRotationTrack(), nullptr);
    EXPECT_EQ(node.getScaleTrack()->getTrack(), nullptr);
    node.update(5.0f);
    // Time 5 is halfway between frames 0 and 10, so each coordinate is half of (10, 20, 30).
    expectPoint(node.getPosition(), 5, 10, 15);
    // The scale holder without a track scales to nothing.
    expectPoint(node.getScale(), 0, 0, 0, 0);
    // A single key gives its value at any time, here 90 degrees about z.
    expectQuaternion(node.getRotation(), 0, 0, HALF_SQRT2, HALF_SQRT2, 1e-5f);
}

TEST(S3DNodeTransform, SaveWritesTheRecordInOrderWithTheAngleFirst)
{
    struct Case {
        const char* what;
        Quaternion rotation;
        float angle;
        Point3D axis;
    };
    // 2 acos(0) in single precision is the float nearest pi.
    const Case cases[] = {
        {"identity", Quaternion(), 0.0f, {1, 0, 0}},
        {"pi about y", Quaternion(0, 1, 0, 0), float(PI), {0, 1, 0}},
        {"vector part too short for an axis", Quaternion(0.001f, 0.002f, 0, 1), 0.0f, {1, 0, 0}},
    };
    // Identity gives angle 0 and the axis (1, 0, 0). For (0, 1, 0, 0), 2 acos(0) is π about y. A
    // vector part too short for an axis also writes 0 and (1, 0, 0).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        S3DElement element;
        element.m_name = "Box01";
        element.m_node.setMatrixMode(1);
        element.m_node.setPivot(1, 2, 3);
        element.m_node.setPosition(4, 5, 6);
        element.m_node.setScale(7, 8, 9);
        element.m_node.setRotation(c.rotation);
        const std::vector<uint8_t> saved = savedTree([&](ChunkFileWriterManager* m) { element.saveNode(m); });

        ChunkBuilder expected;
        // The saved record's root is 200, not the 151 the loader tests wrap around record 1.
        expected.begin(200);
        expected.begin(1).str("Box01").end();
        // An unset parent name is written as the string "NULL".
        expected.begin(2).str("NULL").end();
        expected.begin(3).begin(100);
        expected.begin(101).u8(1).end();
        expected.begin(102).f32(1).f32(2).f32(3).end();
        expected.begin(103).f32(4).f32(5).f32(6).end();
        expected.begin(104).f32(7).f32(8).f32(9).end();
        expected.begin(105).f32(c.angle).f32(c.axis.x).f32(c.axis.y).f32(c.axis.z).end();
        expected.end();
        // The track chunk is written even when empty.
        expected.begin(200).end();
        expected.end().end();
        // The comparison is byte for byte, so both the chunk order and the sizes must match.
        EXPECT_EQ(saved, expected.tree());
    }
}

TEST(S3DNodeTransform, SavedRecordWithTracksReadsBack)
{
    S3DElement element;
    element.m_name = "Light01";
    element.m_parentName = "Box01";
    element.m_node.setMatrixMode(1);
    element.m_node.setPosition(4, 5, 6);
    element.m_node.setRotation(Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2));
    {
        auto* pHolder = new TrackManagerPoint3D;
        ChunkBuilder b;
        // A point track standing alone: keys (0: 0, 0, 0) and (10: 10, 0, 0). The outer id 9 is
        // only a container here.
        b.begin(9).begin(1).u8(1).begin(1).i32(2).i32(0).f32(0).f32(0).f32(0).i32(10).f32(10).f32(0).f32(0);
        b.end().end().end();
        OpenedTree tree(b);
        pHolder->load(tree.root());
        element.m_node.setScaleTrack(pHolder);
    }
    const std::vector<uint8_t> saved = savedTree([&](ChunkFileWriterManager* m) { element.saveNode(m); });
    ChunkBuilder wrapper;
    // The saved bytes are opened again as a tree, so reading back goes through the same reader as
    // the hand-written records.
    wrapper.bytes(saved);
    OpenedTree tree(wrapper);
    S3DElement loaded;
    loaded.loadNode(tree.root());
    EXPECT_STREQ(loaded.m_name.getName(), "Light01");
    EXPECT_STREQ(loaded.m_parentName.getName(), "Box01");
    EXPECT_EQ(loaded.m_node.getMatrixMode(), 1);
    expectPoint(loaded.m_node.getPosition(), 4, 5, 6, 0);
    expectQuaternion(loaded.m_node.getRotation(), 0, 0, HALF_SQRT2, HALF_SQRT2, 1e-6f);
    // Without a position holder the round trip creates none.
    EXPECT_EQ(loaded.m_node.getPositionTrack(), nullptr);
    ASSERT_NE(loaded.m_node.getScaleTrack(), nullptr);
    loaded.m_node.update(5.0f);
    // Halfway through the scale keys: (5, 0, 0).
    expectPoint(loaded.m_node.getScale(), 5, 0, 0);
}

TEST(S3DNodeTransform, DamagedRecordsReadWhatTheyHold)
{
    // A position chunk cut short, a transform chunk whose size runs past
    // its parent, and a track chunk with a key count past its bytes.
    RecordingSink sink;
    {
        ChunkBuilder b;
        // The position chunk holds one float, so only x is read and y and z keep their zero
        // defaults.
        b.begin(151).begin(3).begin(100).begin(103).f32(1).end().end().end().end();
        OpenedTree tree(b);
        S3DElement element;
        element.loadNode(tree.root());
        expectPoint(element.m_node.getPosition(), 1, 0, 0, 0);
    }
    {
        ChunkBuilder b;
        // Chunk 3 claims 5000 bytes, more than its parent holds. The name before it is still read,
        // and the transform stays at its defaults.
        b.begin(151).begin(1).str("A").end().header(3, 5000).u8(0).end();
        OpenedTree tree(b);
        S3DElement element;
        element.loadNode(tree.root());
        EXPECT_STREQ(element.m_name.getName(), "A");
        // The exact identity shows that nothing from the oversized chunk reached the matrix.
        EXPECT_TRUE(isIdentity(element.m_node.getMatrix()));
    }
    {
        ChunkBuilder b;
        // The key count claims a million keys but no key bytes follow; the holder is still
        // created.
        b.begin(151).begin(3).begin(200).begin(201).begin(1).u8(1).begin(1).i32(1000000).end().end().end();
        b.end().end().end();
        OpenedTree tree(b);
        S3DElement element;
        element.loadNode(tree.root());
        ASSERT_NE(element.m_node.getPositionTrack(), nullptr);
        element.m_node.update(1.0f);
        // Update still yields a finite position from the truncated track.
        EXPECT_TRUE(std::isfinite(element.m_node.getPosition().x));
    }
}
