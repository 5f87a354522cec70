// The camera and its frustum: projection constants, the view from eye and
// target (the default camera's exact -z line of sight included), projection
// with clip flags, and the camera record read from bytes written by hand.
#include "animation/Track.h"
#include "animation/TrackManager.h"
#include "core/Messages.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DFrustum.h"
#include "scene3d/Vec4.h"
#include "support/ChunkBuilder.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr double PI = 3.14159265358979323846;

void expectPoint(const Point3D& actual, double x, double y, double z, double tolerance = 1e-4)
{
    EXPECT_NEAR(actual.x, x, tolerance);
    EXPECT_NEAR(actual.y, y, tolerance);
    EXPECT_NEAR(actual.z, z, tolerance);
}

bool allFinite(const Matrix& m)
{
    for (const auto& row : m.m)
        for (float v : row)
            if (!std::isfinite(v))
                return false;
    return true;
}

Vec4 projectOne(const S3DCamera& camera, Point3D p)
{
    Vec4 out;
    camera.projectPoints(&out, &p, 1);
    return out;
}

// cot(fov/2) . width/2, from the formula in double.
double scaleFor(double fov, double extent) { return extent / std::tan(fov / 2); }

void nodeRecord(ChunkBuilder& b, uint16_t id, const char* name, Point3D position)
{
    b.begin(id);
    b.begin(1).str(name).end();
    b.begin(2).str("NULL").end();
    b.begin(3).begin(100).begin(103).f32(position.x).f32(position.y).f32(position.z).end().end().end();
    b.end();
}

}  // namespace

TEST(S3DCamera, DefaultsProjectTheWorkedExample)
{
    S3DCamera camera;
    EXPECT_TRUE(camera.isProjectionDirty());
    EXPECT_EQ(camera.getFov(), 1.5707964f);
    EXPECT_EQ(camera.getNear(), 10.0f);
    EXPECT_EQ(camera.getFar(), 100000.0f);
    EXPECT_EQ(camera.getRoll(), 0.0f);
    EXPECT_NEAR(camera.getScaleX(), 256.0, 1e-3);
    EXPECT_NEAR(camera.getScaleY(), 256.0, 1e-3);
    EXPECT_EQ(camera.getCenterX(), 256.0f);
    EXPECT_EQ(camera.getCenterY(), 128.0f);
    EXPECT_EQ(camera.m_node.getMatrixMode(), 0);
    EXPECT_EQ(camera.getTarget().m_node.getMatrixMode(), 0);
    expectPoint(camera.getTargetPosition(), 0.00001, 0.00001, -100, 1e-6);

    const Vec4 v = projectOne(camera, {1, 1, 10});
    EXPECT_NEAR(v.x, 281.6, 1e-3);
    EXPECT_NEAR(v.y, 102.4, 1e-3);
    EXPECT_FLOAT_EQ(v.z, 0.1f);
    EXPECT_EQ(v.getClipFlag(), 0);
}

TEST(S3DCamera, ProjectionFlagsWhatIsNotSafelyOnTheScreen)
{
    // Default camera: scale 256 both ways, centre (256, 128), near 10; the
    // inner area is x in [1, 510], y in [1, 254].
    struct Case {
        const char* what;
        Point3D p;
        int flag;
        double x, y;
    };
    const Case cases[] = {
        {"centre", {0, 0, 20}, 0, 256, 128},
        {"nearer than near, on screen", {0, 0, 5}, 1, 256, 128},
        {"exactly at near", {0, 0, 10}, 0, 256, 128},
        {"x = 510.5", {509, 0, 512}, 1, 510.5, 128},
        {"x = 509.5", {507, 0, 512}, 0, 509.5, 128},
        {"x = 0.5", {-511, 0, 512}, 1, 0.5, 128},
        {"y = 254.5 (below)", {0, -126.5f, 256}, 1, 256, 254.5},
        {"y = 253.5", {0, -125.5f, 256}, 0, 256, 253.5},
        {"y = 0.5 (above)", {0, 127.5, 256}, 1, 256, 0.5},
        // Projected too, only flagged: mirrored through the centre.
        {"behind the eye", {10, 10, -100}, 1, 230.4, 153.6},
    };
    S3DCamera camera;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec4 v = projectOne(camera, c.p);
        EXPECT_EQ(v.getClipFlag(), c.flag);
        EXPECT_NEAR(v.x, c.x, 1e-3);
        EXPECT_NEAR(v.y, c.y, 1e-3);
        EXPECT_FLOAT_EQ(v.z, 1.0f / c.p.z);
    }
}

TEST(S3DCamera, ProjectionFlagsNonFiniteValues)
{
    // A fov holder without a track sets the fov to 0: the scales become
    // infinite, and 0 times infinity is not a number.
    RecordingSink sink;
    S3DCamera camera;
    camera.setFovTrack(new TrackManagerFloat);
    camera.update(0.0f);
    EXPECT_EQ(camera.getFov(), 0.0f);
    camera.prepare();
    const Point3D points[] = {{0, 0, 20}, {1, 1, 10}, {0, 0, 1e6f}};
    Vec4 out[3];
    camera.projectPoints(out, points, 3);
    for (const Vec4& v : out)
        EXPECT_EQ(v.getClipFlag(), 1);

    // A point on the eye's plane: 1/z is infinite.
    S3DCamera plain;
    EXPECT_EQ(projectOne(plain, {0, 0, 0}).getClipFlag(), 1);
    // A NaN vertex (what a damaged matrix gives) is never on the screen.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(projectOne(plain, {nan, 0, 20}).getClipFlag(), 1);
    EXPECT_EQ(projectOne(plain, {0, 0, nan}).getClipFlag(), 1);

    // An object scaled to nothing (a scale holder without a track) lands on
    // its own position, finite and on screen.
    S3DNodeTransform object;
    object.setMatrixMode(1);
    object.setScaleTrack(new TrackManagerPoint3D);
    object.setPosition(0, 0, -50);
    object.update(0.0f);
    plain.prepare();
    const Point3D source[2] = {{1, 2, 3}, {-4, 5, 6}};
    Point3D cameraSpace[2];
    plain.transformPoints(cameraSpace, source, 2, object.getMatrix());
    Vec4 screen[2];
    plain.projectPoints(screen, cameraSpace, 2);
    for (const Vec4& v : screen) {
        EXPECT_EQ(v.getClipFlag(), 0);
        EXPECT_NEAR(v.x, 256.0, 1e-3);
        EXPECT_NEAR(v.y, 128.0, 1e-3);
    }
}

TEST(S3DCamera, DefaultCameraLooksDownMinusZ)
{
    // The default target, stored in single precision, gives a line of sight
    // whose z is exactly -1: the view must still be a sound rotation half a
    // turn about y (pitch 0, yaw -pi), not a quarter turn about x.
    S3DCamera camera;
    camera.prepare();
    EXPECT_TRUE(allFinite(camera.getViewMatrix()));
    EXPECT_TRUE(allFinite(camera.getViewRotation()));
    const Matrix& view = camera.getViewMatrix();
    expectPoint(view.transformPoint(Point3D(0.00001f, 0.00001f, -100)), 0, 0, 100, 1e-4);
    expectPoint(view.transformPoint(Point3D(3, 2, -50)), -3, 2, 50);
    expectPoint(view.transformPoint(Point3D(0, 1, 0)), 0, 1, 0);
    expectPoint(camera.getViewRotation().transformVector(Point3D(0, 0, -1)), 0, 0, 1);
    // Expected screen position by hand: x = 256 - 3 . 256/50, y = 128 - 2 . 256/50.
    float sx = 0, sy = 0;
    camera.projectPoint(Point3D(3, 2, -50), sx, sy);
    EXPECT_NEAR(sx, 240.64, 1e-3);
    EXPECT_NEAR(sy, 117.76, 1e-3);
    // Points in front of the default camera are not flagged.
    Point3D cameraSpace;
    const Point3D world(0, 0, -100);
    camera.transformPoints(&cameraSpace, &world, 1, Matrix());
    EXPECT_EQ(projectOne(camera, cameraSpace).getClipFlag(), 0);
}

TEST(S3DCamera, TargetLandsStraightAheadWhereverItIs)
{
    // For every line of sight (along the axes, exactly along +z and -z, and
    // oblique ones) the target maps to (0, 0, distance) and the view is a
    // rotation: lengths are kept.
    struct Case {
        Point3D eye, target;
    };
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 100}},   {{0, 0, 0}, {0, 0, -100}},   {{1, 2, 3}, {1, 2, -50}},
        {{0, 0, 0}, {100, 0, 0}},   {{0, 0, 0}, {-100, 0, 0}},   {{0, 0, 0}, {0, 100, 0}},
        {{0, 0, 0}, {0, -100, 0}},  {{5, -3, 2}, {40, 60, -80}}, {{-10, 0, 10}, {-10.5f, -20, 30}},
        {{0, 0, 0}, {0.00001f, 0.00001f, -100}},
    };
    for (const Case& c : cases) {
        S3DCamera camera;
        camera.lookAt(c.eye, c.target);
        const double dx = c.target.x - c.eye.x, dy = c.target.y - c.eye.y, dz = c.target.z - c.eye.z;
        const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
        expectPoint(camera.getViewMatrix().transformPoint(c.target), 0, 0, len, 1e-3);
        expectPoint(camera.getViewMatrix().transformPoint(c.eye), 0, 0, 0, 1e-4);
        const Point3D v = camera.getViewRotation().transformVector(Point3D(3, 4, 12));
        EXPECT_NEAR(v.length(), 13.0, 1e-4);
    }
}

TEST(S3DCamera, EyeOnTheTargetGivesTheUnturnedView)
{
    // n = (0, 0, 0): pitch 0 and yaw 0, so the view only moves the eye to the origin.
    S3DCamera camera;
    camera.lookAt({1, 2, 3}, {1, 2, 3});
    EXPECT_TRUE(allFinite(camera.getViewMatrix()));
    expectPoint(camera.getViewMatrix().transformPoint(Point3D(4, 6, 8)), 3, 4, 5, 1e-6);
}

TEST(S3DCamera, RollTurnsTheViewAboutTheLineOfSight)
{
    // Looking along +z, Rz(-roll) with roll pi/2 takes x to -y.
    S3DCamera camera;
    camera.setRoll(float(PI / 2));
    camera.lookAt({0, 0, 0}, {0, 0, 100});
    expectPoint(camera.getViewMatrix().transformPoint(Point3D(1, 0, 10)), 0, -1, 10);
}

TEST(S3DCamera, TransformsPointsThroughObjectThenView)
{
    S3DCamera camera;
    camera.lookAt({0, 0, 0}, {0, 0, 100});
    Matrix object;
    object.setRotationZ(float(PI / 2));  // x to y
    object.m[3][2] = 20.0f;
    Point3D points[2] = {{1, 0, 0}, {0, 0, 1}};
    camera.transformPoints(points, points, 2, object);
    expectPoint(points[0], 0, 1, 20);
    expectPoint(points[1], 0, 0, 21);
    Point3D normals[1] = {{1, 0, 0}};
    camera.transformNormals(normals, normals, 1, object);
    expectPoint(normals[0], 0, 1, 0);
}

TEST(S3DCamera, NearClampsAndTheSameFovIsNotAChange)
{
    S3DCamera camera;
    camera.setNear(0.5f);
    EXPECT_EQ(camera.getNear(), 1.0f);
    EXPECT_EQ(camera.getFrustum().m_near, 1.0f);
    EXPECT_EQ(camera.getFrustum().m_nearPlane.w, 1.0f);
    camera.setNear(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(camera.getNear(), 1.0f);
    camera.setNear(25.0f);
    EXPECT_EQ(camera.getNear(), 25.0f);
    EXPECT_EQ(projectOne(camera, {0, 0, 20}).getClipFlag(), 1);

    camera.prepare();
    EXPECT_FALSE(camera.isProjectionDirty());
    camera.setFov(1.5707964f);
    EXPECT_FALSE(camera.isProjectionDirty());
    camera.setFov(1.0f);
    EXPECT_TRUE(camera.isProjectionDirty());
    // The scale changes at prepare, not before.
    EXPECT_NEAR(camera.getScaleX(), 256.0, 1e-3);
    camera.prepare();
    EXPECT_NEAR(camera.getScaleX(), scaleFor(1.0, 256), 1e-3);
    EXPECT_NEAR(camera.getScaleY(), scaleFor(1.0, 256), 1e-3);
    EXPECT_NEAR(camera.getFrustum().m_focalX, scaleFor(1.0, 256), 1e-3);
}

TEST(S3DCamera, ViewSizeScalesXOnHalfTheWidthAndYOnTheWholeHeight)
{
    S3DCamera camera;
    camera.setViewSize(320, 200);
    EXPECT_EQ(camera.getWidth(), 320.0f);
    EXPECT_EQ(camera.getHeight(), 200.0f);
    EXPECT_EQ(camera.getCenterX(), 160.0f);
    EXPECT_EQ(camera.getCenterY(), 100.0f);
    EXPECT_NEAR(camera.getScaleX(), 160.0, 1e-3);
    EXPECT_NEAR(camera.getScaleY(), 200.0, 1e-3);
    EXPECT_EQ(camera.getFrustum().m_width, 320.0f);
    // (1, 1, 10): x = 160 + 16, y = 100 - 20.
    const Vec4 v = projectOne(camera, {1, 1, 10});
    EXPECT_NEAR(v.x, 176.0, 1e-3);
    EXPECT_NEAR(v.y, 80.0, 1e-3);
}

TEST(S3DFrustum, SidePlanesLieJustInsideTheScreen)
{
    S3DFrustum frustum;
    frustum.set(1.5707964f, 512, 256, 10, 5000);
    // a = atan2(256, 256) - 0.0001, b = atan2(128, 256) - 0.0001.
    const double a = std::atan2(256.0, 256.0) - 0.0001;
    const double b = std::atan2(128.0, 256.0) - 0.0001;
    EXPECT_NEAR(frustum.m_left.x, std::cos(a), 1e-5);
    EXPECT_NEAR(frustum.m_left.z, std::sin(a), 1e-5);
    EXPECT_NEAR(frustum.m_right.x, -std::cos(a), 1e-5);
    EXPECT_NEAR(frustum.m_bottom.y, std::cos(b), 1e-5);
    EXPECT_NEAR(frustum.m_top.y, -std::cos(b), 1e-5);
    EXPECT_NEAR(frustum.m_top.z, std::sin(b), 1e-5);
    EXPECT_EQ(frustum.m_nearPlane.z, 1.0f);
    EXPECT_EQ(frustum.m_nearPlane.w, 10.0f);
    EXPECT_EQ(frustum.m_farPlane.z, -1.0f);
    EXPECT_EQ(frustum.m_farPlane.w, 5000.0f);
    // A point on the screen's right edge is just outside; one a hair inside it is in.
    auto side = [](const Vec4& plane, Point3D p) { return plane.x * p.x + plane.y * p.y + plane.z * p.z; };
    EXPECT_LT(side(frustum.m_right, {100, 0, 100}), 0.0f);
    EXPECT_GT(side(frustum.m_right, {99.9f, 0, 100}), 0.0f);
    EXPECT_GT(side(frustum.m_left, {-99.9f, 0, 100}), 0.0f);
    EXPECT_LT(side(frustum.m_top, {0, 50, 100}), 0.0f);
    EXPECT_GT(side(frustum.m_bottom, {0, -49.9f, 100}), 0.0f);
    frustum.setNear(0.25f);
    EXPECT_EQ(frustum.m_near, 1.0f);
}

TEST(Vec4, PlaneThroughThreePoints)
{
    Vec4 plane;
    plane.setPlane({0, 0, 5}, {1, 0, 5}, {0, 1, 5});
    EXPECT_FLOAT_EQ(plane.z, 1.0f);
    EXPECT_FLOAT_EQ(plane.w, 5.0f);
    // A degenerate triangle divides by 0.001, not by 0.
    plane.setPlane({1, 1, 1}, {1, 1, 1}, {1, 1, 1});
    EXPECT_EQ(plane.x, 0.0f);
    EXPECT_EQ(plane.w, 0.0f);
    plane.setClipFlag(1);
    EXPECT_EQ(plane.getClipFlag(), 1);
    plane.clear();
    EXPECT_EQ(plane.getClipFlag(), 0);
}

TEST(S3DCamera, RecordFromHandWrittenBytes)
{
    // Eye at (0, 0, 50) named Camera01, target Camera01.Target at the
    // origin, fov 1.0, roll 0.25, near 0.5, far 5000, a fov track from 1.0
    // at frame 0 to 2.0 at frame 10, and an unknown chunk.
    ChunkBuilder b;
    b.begin(121);
    nodeRecord(b, 1, "Camera01", {0, 0, 50});
    b.begin(999).u32(7).end();
    nodeRecord(b, 2, "Camera01.Target", {0, 0, 0});
    b.begin(100);
    b.begin(101).f32(1.0f).end();
    b.begin(102).f32(0.25f).end();
    b.begin(103).f32(0.5f).end();
    b.begin(104).f32(5000.0f).end();
    b.end();
    b.begin(200).begin(201).begin(1).u8(1).begin(1).i32(2).i32(0).f32(1.0f).i32(10).f32(2.0f);
    b.end().end().end().end();
    b.end();

    RecordingSink sink;
    OpenedTree tree(b);
    S3DCamera camera;
    camera.setViewSize(100, 50);
    camera.load(tree.root());
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_STREQ(camera.m_name.getName(), "Camera01");
    EXPECT_STREQ(camera.getTarget().m_name.getName(), "Camera01.Target");
    EXPECT_EQ(camera.getFov(), 1.0f);
    EXPECT_EQ(camera.getRoll(), 0.25f);
    EXPECT_EQ(camera.getNear(), 1.0f);
    EXPECT_EQ(camera.getFar(), 5000.0f);
    EXPECT_EQ(camera.getWidth(), 512.0f);
    EXPECT_EQ(camera.getHeight(), 256.0f);
    EXPECT_NEAR(camera.getScaleX(), scaleFor(1.0, 256), 1e-3);
    EXPECT_NEAR(camera.getScaleY(), scaleFor(1.0, 256), 1e-3);
    ASSERT_NE(camera.getFovTrack(), nullptr);
    EXPECT_EQ(camera.getRollTrack(), nullptr);
    expectPoint(camera.getEyePosition(), 0, 0, 50, 0);

    camera.update(5.0f);
    EXPECT_FLOAT_EQ(camera.getFov(), 1.5f);
    EXPECT_EQ(camera.getRoll(), 0.25f);
    camera.prepare();
    EXPECT_NEAR(camera.getScaleX(), scaleFor(1.5, 256), 1e-3);
    // The eye at z 50 looks at the origin: the origin is 50 ahead.
    expectPoint(camera.getViewMatrix().transformPoint(Point3D(0, 0, 0)), 0, 0, 50);
}

TEST(S3DCamera, EmptyRecordKeepsTheDefaults)
{
    ChunkBuilder b;
    b.begin(121).end();
    OpenedTree tree(b);
    S3DCamera camera;
    camera.load(tree.root());
    EXPECT_EQ(camera.getFov(), 1.5707964f);
    EXPECT_EQ(camera.getNear(), 10.0f);
    EXPECT_STREQ(camera.m_name.getName(), "NULL");
    expectPoint(camera.getTargetPosition(), 0.00001, 0.00001, -100, 1e-6);
}
