// The polygon clippers: clipping against the camera's view in the order of
// the planes, the projection of what is left, and the user plane's weights.
#include "raster/PolyClipper.h"

#include "scene3d/S3DCamera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// A 90 degree camera on a 512 x 256 view with near 10: scale x = scale y =
// 256, centre (256, 128).
class Clipper : public ::testing::Test {
protected:
    Clipper()
    {
        camera.setProjection(1.5707964f, 512.0f, 256.0f, 10.0f, 100000.0f);
        clip3.setCamera(&camera);
        clip4.setCamera(&camera);
        clip5.setCamera(&camera);
        clip6.setCamera(&camera);
        user.setCamera(&camera);
    }

    static float screenX(float x, float z) { return (1.0f / z) * (x * 256.0f) + 256.0f; }
    static float screenY(float y, float z) { return 128.0f - (1.0f / z) * (y * 256.0f); }

    S3DCamera camera;
    PolyClipper3 clip3;
    PolyClipper4 clip4;
    PolyClipper5 clip5;
    PolyClipper6 clip6;
    PolyClipperUserPlane user;
};

TEST_F(Clipper, TriangleInsideIsProjectedWithItsAttributes)
{
    float v[6 * 10] = {0.0f, 0.0f, 100.0f, 1.0f, 2.0f, 3.0f, 10.0f, 0.0f, 100.0f, 4.0f,
                       5.0f, 6.0f, 0.0f,   10.0f, 50.0f, 7.0f, 8.0f, 9.0f};
    ASSERT_EQ(clip6.clipProject6(v, 3), 3);
    EXPECT_FLOAT_EQ(v[0], 256.0f);
    EXPECT_FLOAT_EQ(v[1], 128.0f);
    EXPECT_FLOAT_EQ(v[2], 1.0f / 100.0f);
    EXPECT_EQ(v[3], 1.0f);
    EXPECT_EQ(v[5], 3.0f);
    EXPECT_FLOAT_EQ(v[6], screenX(10.0f, 100.0f));
    EXPECT_FLOAT_EQ(v[13], screenY(10.0f, 50.0f));
    EXPECT_EQ(v[17], 9.0f);
}

TEST_F(Clipper, TriangleAcrossTheNearPlaneIsCutOnIt)
{
    // Vertex 0 at z = 5 is in front of the near plane (10). Near is clipped
    // first: crossing 0->1, vertex 1, vertex 2, crossing 2->0.
    float v[4 * 10] = {0.0f, 0.0f, 5.0f, 100.0f, 20.0f, 0.0f, 100.0f, 0.0f, -20.0f, 0.0f, 100.0f, 0.0f};
    ASSERT_EQ(clip4.clipProject4(v, 3), 4);
    // Crossings lie on the near plane: 1/z = 1/10, intensity interpolated.
    float t = -5.0f / (-5.0f - 90.0f);
    EXPECT_FLOAT_EQ(v[2], 0.1f);
    EXPECT_FLOAT_EQ(v[3], 100.0f + t * (0.0f - 100.0f));
    EXPECT_FLOAT_EQ(v[0], screenX(0.0f + t * 20.0f, 10.0f));
    EXPECT_FLOAT_EQ(v[4], screenX(20.0f, 100.0f));
    EXPECT_FLOAT_EQ(v[8], screenX(-20.0f, 100.0f));
    EXPECT_FLOAT_EQ(v[14], 0.1f);
    // The closing crossing goes from vertex 2 towards vertex 0.
    float t2 = 90.0f / (90.0f - -5.0f);
    EXPECT_FLOAT_EQ(v[15], 0.0f + t2 * (100.0f - 0.0f));
}

TEST_F(Clipper, RejectedPolygons)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    float behind[9] = {0.0f, 0.0f, 5.0f, 1.0f, 0.0f, 5.0f, 0.0f, 1.0f, 5.0f};
    EXPECT_EQ(clip3.clipProject3(behind, 3), 0);
    float outside[9] = {-1000.0f, 0.0f, 100.0f, -900.0f, 0.0f, 100.0f, -950.0f, 50.0f, 100.0f};
    EXPECT_EQ(clip3.clipProject3(outside, 3), 0);
    float withNan[9] = {0.0f, 0.0f, 100.0f, nan, 0.0f, 100.0f, 0.0f, 10.0f, 100.0f};
    int n = clip3.clipProject3(withNan, 3);
    for (int k = 0; k < 3 * n; ++k)
        EXPECT_FALSE(std::isnan(withNan[k]));
    float many[3 * 11] = {};
    EXPECT_EQ(clip3.clipProject3(many, 11), 0);
    EXPECT_EQ(clip3.clipProject3(many, 0), 0);
    PolyClipper3 unbound;
    float one[9] = {0.0f, 0.0f, 100.0f, 10.0f, 0.0f, 100.0f, 0.0f, 10.0f, 100.0f};
    EXPECT_EQ(unbound.clipProject3(one, 3), 0);
}

TEST_F(Clipper, LineLeavingBehindTheCamera)
{
    float v[3 * 10] = {0.0f, 0.0f, 100.0f, 0.0f, 0.0f, -100.0f};
    int n = clip3.clipProject3(v, 2);
    ASSERT_GE(n, 2);
    EXPECT_FLOAT_EQ(v[0], 256.0f);
    EXPECT_FLOAT_EQ(v[2], 0.01f);
    EXPECT_FLOAT_EQ(v[3], 256.0f);
    EXPECT_FLOAT_EQ(v[5], 0.1f);
}

TEST_F(Clipper, SideCutsStayOnTheScreen)
{
    float v[5 * 10] = {-1000.0f, 0.0f, 100.0f, 0.0f, 0.0f, 10.0f, 0.0f, 100.0f, 1.0f, 0.0f,
                       0.0f,     10.0f, 100.0f, 0.0f, 1.0f};
    int n = clip5.clipProject5(v, 3);
    ASSERT_GE(n, 3);
    bool nearEdge = false;
    for (int k = 0; k < n; ++k) {
        EXPECT_GE(v[5 * k], 0.0f);
        EXPECT_LT(v[5 * k], 512.0f);
        nearEdge = nearEdge || v[5 * k] < 1.0f;
    }
    EXPECT_TRUE(nearEdge);
}

TEST_F(Clipper, UserPlaneKeepsThePositiveSideAndWeighsItsCuts)
{
    // Plane x >= 0: vertex 0 outside, 1 and 2 inside. Crossing 0->1 first
    // (weight 1.0 then its t), vertex 1, vertex 2, crossing 2->0 (its t).
    user.m_plane.set(1.0f, 0.0f, 0.0f, 0.0f);
    float v[4 * 10] = {-10.0f, 0.0f, 100.0f, 0.0f, 10.0f, 0.0f, 100.0f, 1.0f, 2.0f, 10.0f, 100.0f, 2.0f};
    ASSERT_EQ(user.clipProjectUser(v, 3), 4);
    EXPECT_FLOAT_EQ(v[0], 256.0f);
    EXPECT_FLOAT_EQ(v[3], 0.5f);
    EXPECT_FLOAT_EQ(user.m_weight[0], 0.5f);
    EXPECT_EQ(user.m_weight[1], 0.0f);
    EXPECT_EQ(user.m_weight[2], 0.0f);
    EXPECT_FLOAT_EQ(user.m_weight[3], 2.0f / 12.0f);

    // Vertex 0 inside, 1 outside, 2 inside: a later edge writes 1.0 over the
    // first crossing's t.
    float w[4 * 10] = {5.0f, 0.0f, 100.0f, 0.0f, -10.0f, 5.0f, 100.0f, 0.0f, 5.0f, 10.0f, 100.0f, 0.0f};
    ASSERT_EQ(user.clipProjectUser(w, 3), 4);
    EXPECT_EQ(user.m_weight[0], 1.0f);
    EXPECT_EQ(user.m_weight[1], 1.0f);
    EXPECT_FLOAT_EQ(user.m_weight[2], 2.0f / 3.0f);
    EXPECT_EQ(user.m_weight[3], 0.0f);
}

TEST_F(Clipper, ZeroUserPlaneClipsNothingAndFrustumStepsWriteNoWeights)
{
    // Crosses the left side and the near plane; the zero plane adds nothing.
    float v[4 * 10] = {-1000.0f, 0.0f, 100.0f, 0.0f, 10.0f, 0.0f, 5.0f, 0.0f, 0.0f, 10.0f, 100.0f, 0.0f};
    float same[4 * 10];
    std::copy(v, v + 40, same);
    int n = user.clipProjectUser(v, 3);
    EXPECT_GE(n, 3);
    for (float weight : user.m_weight)
        EXPECT_EQ(weight, 0.0f);
    // The plain 4-float clipper takes the planes in another order; it keeps
    // as many vertices.
    int m = clip4.clipProject4(same, 3);
    EXPECT_EQ(n, m);
}

}  // namespace
