// Vertex lighting: the kernels' attenuation, normal term and cone, the
// clamps of set and add, the loops over an object's lights with their
// fallbacks, and the light record read from bytes written by hand.
#include "RecordBytes.h"

#include "animation/TrackManager.h"
#include "core/Messages.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DLightKernels.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace recordbytes;

namespace {

constexpr float TOLERANCE = 1e-5f;

Point3D unit(float x, float y, float z)
{
    const double l = std::sqrt(double(x) * x + double(y) * y + double(z) * z);
    return Point3D(float(x / l), float(y / l), float(z / l));
}

// A light with its camera-space data set directly, as prepare leaves them.
struct Lamp {
    S3DLight light;
    Lamp(int type, Point3D position, float nearAtt, float farAtt, float intensity)
    {
        light.m_type = type;
        light.m_cameraPosition = position;
        light.m_worldPosition = position;
        light.m_nearAttenuation = nearAtt;
        light.m_farAttenuation = farAtt;
        light.m_intensity = intensity;
    }
};

float lightOneVertex(const S3DLightList& list, Point3D position, Point3D normal, float before = -7.0f)
{
    float out = before;
    list.lightVertices(&out, &position, &normal, 1);
    return out;
}

}  // namespace

TEST(LightKernels, LinearAttenuationBetweenNearAndFar)
{
    // Near 100, far 300: full below near, half way at 200, nothing from 300
    // on, and the normal along the light-to-vertex direction.
    struct Case {
        float distance;
        float withNormals;  // set kernel, lower clamp 0.001
        float noNormalSet;  // no lower clamp
    };
    const Case cases[] = {{50.0f, 1.0f, 1.0f},  {99.0f, 1.0f, 1.0f},       {200.0f, 0.5f, 0.5f},
                          {250.0f, 0.25f, 0.25f}, {300.0f, 0.001f, 0.0f}, {1000.0f, 0.001f, 0.0f}};
    const Point3D light(10.0f, -5.0f, 3.0f);
    const Point3D direction = unit(2.0f, 1.0f, -2.0f);
    for (const Case& c : cases) {
        const Point3D p(light.x + direction.x * c.distance, light.y + direction.y * c.distance,
                        light.z + direction.z * c.distance);
        float out = -1.0f;
        lightOmniSet(&out, &p, &direction, 1, light, 100.0f, 300.0f, 1.0f);
        EXPECT_NEAR(out, c.withNormals, TOLERANCE) << c.distance;
        lightOmniSetNoNormal(&out, &p, 1, light, 100.0f, 300.0f, 1.0f);
        EXPECT_NEAR(out, c.noNormalSet, TOLERANCE) << c.distance;
    }
}

TEST(LightKernels, NormalTermUsesTheDirectionFromTheLight)
{
    const Point3D light(0.0f, 0.0f, 0.0f);
    const Point3D p(0.0f, 0.0f, 50.0f);
    struct Case {
        Point3D normal;
        float expected;
    };
    // Normal . (0, 0, 1): a normal pointing away from the light is lit.
    const Case cases[] = {{Point3D(0, 0, 1), 1.0f},
                          {Point3D(0.6f, 0, 0.8f), 0.8f},
                          {Point3D(1, 0, 0), 0.001f},
                          {Point3D(0, 0, -1), 0.001f}};
    for (const Case& c : cases) {
        float out = 0.0f;
        lightOmniSet(&out, &p, &c.normal, 1, light, 100.0f, 300.0f, 1.0f);
        EXPECT_NEAR(out, c.expected, TOLERANCE);
    }
    // Intensity scales the value.
    float out = 0.0f;
    lightOmniSet(&out, &p, &cases[1].normal, 1, light, 100.0f, 300.0f, 0.5f);
    EXPECT_NEAR(out, 0.4f, TOLERANCE);
}

TEST(LightKernels, AVertexOnTheLightIsFinite)
{
    // The direction's length is floored to 0.001; the attenuation uses the
    // true distance 0, so without normals the vertex is fully lit.
    const Point3D p(5.0f, 5.0f, 5.0f);
    const Point3D n(0.0f, 1.0f, 0.0f);
    float out = -1.0f;
    lightOmniSet(&out, &p, &n, 1, p, 100.0f, 300.0f, 1.0f);
    EXPECT_NEAR(out, 0.001f, TOLERANCE);
    lightOmniSetNoNormal(&out, &p, 1, p, 100.0f, 300.0f, 1.0f);
    EXPECT_EQ(out, 1.0f);
    lightSpotSetNoNormal(&out, &p, 1, p, Point3D(5.0f, 5.0f, 5.0f), 100.0f, 300.0f, 1.0f, 0.5f, 2.0f);
    EXPECT_TRUE(std::isfinite(out));
}

TEST(LightKernels, SpotConeFadesBetweenHotspotAndFalloff)
{
    // Axis along +z; vertices 50 away (inside near) at an angle from it,
    // normals along the light-to-vertex direction so only the cone acts.
    struct Case {
        double angle;
        float withNormals;
        float noNormalSet;
    };
    const Case cases[] = {{0.0, 1.0f, 1.0f},      {0.25, 1.0f, 1.0f},      {0.75, 0.5f, 0.5f},
                          {0.9, 0.2f, 0.2f},      {1.0, 0.001f, 0.0f},     {1.4, 0.001f, 0.0f}};
    const Point3D light(0.0f, 0.0f, 0.0f);
    const Point3D target(0.0f, 0.0f, 40.0f);
    for (const Case& c : cases) {
        const Point3D u(float(std::sin(c.angle)), 0.0f, float(std::cos(c.angle)));
        const Point3D p(u.x * 50.0f, 0.0f, u.z * 50.0f);
        float out = -1.0f;
        lightSpotSet(&out, &p, &u, 1, light, target, 100.0f, 300.0f, 1.0f, 0.5f, 1.0f);
        EXPECT_NEAR(out, c.withNormals, 2e-5f) << c.angle;
        lightSpotSetNoNormal(&out, &p, 1, light, target, 100.0f, 300.0f, 1.0f, 0.5f, 1.0f);
        EXPECT_NEAR(out, c.noNormalSet, 2e-5f) << c.angle;
    }
    // Distance and cone multiply: at 200 (half) and 0.75 rad (half).
    const Point3D u(float(std::sin(0.75)), 0.0f, float(std::cos(0.75)));
    const Point3D p(u.x * 200.0f, 0.0f, u.z * 200.0f);
    float out = 0.0f;
    lightSpotSet(&out, &p, &u, 1, light, target, 100.0f, 300.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_NEAR(out, 0.25f, 2e-5f);
}

TEST(LightKernels, ConeAngleOfAVertexOnTheAxisIsNeverNaN)
{
    // Target (1, 1, 4) and vertices at twice it, ahead and behind: in floats
    // the two unit vectors' product comes out just beyond 1 (and -1).
    const Point3D light(0.0f, 0.0f, 0.0f);
    const Point3D target(1.0f, 1.0f, 4.0f);
    const Point3D ahead(2.0f, 2.0f, 8.0f);
    const Point3D behind(-2.0f, -2.0f, -8.0f);
    {
        const float la = target.length();
        const float lp = ahead.length();
        const float product = (target.x / la) * (ahead.x / lp) + (target.y / la) * (ahead.y / lp) +
                              (target.z / la) * (ahead.z / lp);
        ASSERT_GT(product, 1.0f) << "the case no longer rounds past 1";
    }
    float out = -1.0f;
    // Behind the spot: the angle is pi, beyond any falloff.
    lightSpotSetNoNormal(&out, &behind, 1, light, target, 100.0f, 300.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ(out, 0.0f);
    // On the axis with a zero falloff: the angle 0 is already outside.
    lightSpotSetNoNormal(&out, &ahead, 1, light, target, 100.0f, 300.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(out, 0.0f);
    // And with a cone, fully lit.
    lightSpotSetNoNormal(&out, &ahead, 1, light, target, 100.0f, 300.0f, 1.0f, 0.5f, 1.0f);
    EXPECT_EQ(out, 1.0f);
}

TEST(LightKernels, AddKernelsSumAndClamp)
{
    const Point3D light(0.0f, 0.0f, 0.0f);
    const Point3D p(0.0f, 0.0f, 10.0f);
    const Point3D n(0.0f, 0.0f, 1.0f);
    float out = 0.0f;
    lightOmniSet(&out, &p, &n, 1, light, 100.0f, 300.0f, 0.7f);
    EXPECT_NEAR(out, 0.7f, TOLERANCE);
    lightOmniAdd(&out, &p, &n, 1, light, 100.0f, 300.0f, 0.7f);
    EXPECT_EQ(out, 1.0f);

    out = 0.2f;
    lightOmniAddNoNormal(&out, &p, 1, light, 100.0f, 300.0f, 0.3f);
    EXPECT_NEAR(out, 0.5f, TOLERANCE);
    // An add kernel keeps its lower clamp: 0 + nothing gives 0.001.
    out = 0.0f;
    lightOmniAddNoNormal(&out, &p, 1, light, 1.0f, 5.0f, 1.0f);
    EXPECT_NEAR(out, 0.001f, TOLERANCE);
}

TEST(LightKernels, PlaneLightsByDepthAlongItsAxisAlone)
{
    // A light matrix looking from (0, 0, 0) to (100, 0, 0): depth = x. (A
    // line of sight exactly along z is the look-at's special case.)
    Matrix m;
    m.setCamera(0.0f, 0.0f, 0.0f, 100.0f, 0.0f, 0.0f, 0.0f);
    const std::vector<Point3D> positions = {Point3D(-50.0f, -4.0f, 30.0f), Point3D(5.0f, 0.0f, 0.0f),
                                            Point3D(55.0f, 9.0f, 7.0f), Point3D(100.0f, 1.0f, -3.0f)};
    // Near 10, far 100: 1 behind the light and before near, (1 - 45/90) at 55.
    const float expected[] = {1.0f, 1.0f, 0.5f, 0.001f};
    const std::vector<Point3D> towards(4, Point3D(1.0f, 0.0f, 0.0f));
    const std::vector<Point3D> away(4, Point3D(-1.0f, 0.0f, 0.0f));
    for (const auto* normals : {&towards, &away}) {
        std::vector<float> out(4, -1.0f);
        lightPlaneSet(out.data(), positions.data(), normals->data(), 4, m, 10.0f, 100.0f, 1.0f);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], expected[i], TOLERANCE) << i;
    }
    std::vector<float> out(4, -1.0f);
    lightPlaneSetNoNormal(out.data(), positions.data(), 4, m, 10.0f, 100.0f, 1.0f);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[i], TOLERANCE) << i;
}

TEST(LightKernels, Fallbacks)
{
    // Headlight: the camera at the origin, intensity 1, no attenuation.
    const std::vector<Point3D> p = {Point3D(0, 0, 10), Point3D(0, 0, 5000), Point3D(0, 0, 10), Point3D(0, 0, 0)};
    const std::vector<Point3D> n = {Point3D(0, 0, 1), Point3D(0.6f, 0, 0.8f), Point3D(0, 0, -1), Point3D(0, 0, 1)};
    std::vector<float> out(4, -1.0f);
    lightHeadlight(out.data(), p.data(), n.data(), 4);
    EXPECT_NEAR(out[0], 1.0f, TOLERANCE);
    EXPECT_NEAR(out[1], 0.8f, TOLERANCE);
    EXPECT_NEAR(out[2], 0.001f, TOLERANCE);
    EXPECT_NEAR(out[3], 0.001f, TOLERANCE);
    // No upper clamp: a normal longer than 1 gives more than 1.
    const Point3D longNormal(0.0f, 0.0f, 2.0f);
    lightHeadlight(out.data(), p.data(), &longNormal, 1);
    EXPECT_NEAR(out[0], 2.0f, TOLERANCE);

    // Distance fade: 1 below 200, 0 from 400, linear between.
    const std::vector<Point3D> q = {Point3D(0, 100, 0), Point3D(0, 0, 300), Point3D(-240, 0, 320), Point3D(0, 0, 200)};
    lightDistanceFade(out.data(), q.data(), 4);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_NEAR(out[1], 0.5f, TOLERANCE);
    EXPECT_EQ(out[2], 0.0f);
    EXPECT_NEAR(out[3], 1.0f, TOLERANCE);
}

TEST(LightLoops, DefaultsHaveNearAboveFarOnPurpose)
{
    S3DLight light;
    EXPECT_EQ(light.m_type, 1);
    EXPECT_EQ(light.m_intensity, 1.0f);
    EXPECT_EQ(light.m_nearAttenuation, 400.0f);
    EXPECT_EQ(light.m_farAttenuation, 200.0f);
    EXPECT_EQ(light.m_hotspot, 1.2f);
    EXPECT_EQ(light.m_falloff, 1.6f);
    EXPECT_EQ(light.m_color.x, 1.0f);
    EXPECT_EQ(light.m_name, "NULL");

    // Full strength below 200, nothing from 200 on: 0.001 with normals and
    // from the add kernels, 0 from the set kernels without normals.
    const Point3D origin(0.0f, 0.0f, 0.0f);
    const Point3D target(0.0f, 0.0f, 1.0f);
    const Point3D n(0.0f, 0.0f, 1.0f);
    const Point3D p[] = {Point3D(0, 0, 199.0f), Point3D(0, 0, 200.0f)};
    const Point3D normals[] = {n, n};
    const float nearAtt = light.m_nearAttenuation;
    const float farAtt = light.m_farAttenuation;
    float out[2];
    lightOmniSet(out, p, normals, 2, origin, nearAtt, farAtt, 1.0f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_NEAR(out[1], 0.001f, TOLERANCE);
    lightSpotSet(out, p, normals, 2, origin, target, nearAtt, farAtt, 1.0f, light.m_hotspot, light.m_falloff);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_NEAR(out[1], 0.001f, TOLERANCE);
    lightOmniSetNoNormal(out, p, 2, origin, nearAtt, farAtt, 1.0f);
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], 0.0f);
    lightSpotSetNoNormal(out, p, 2, origin, target, nearAtt, farAtt, 1.0f, light.m_hotspot, light.m_falloff);
    EXPECT_EQ(out[1], 0.0f);
    out[1] = 0.0f;
    lightOmniAddNoNormal(out, p, 2, origin, nearAtt, farAtt, 1.0f);
    EXPECT_NEAR(out[1], 0.001f, TOLERANCE);
}

TEST(LightLoops, FirstLightSetsFurtherLightsAdd)
{
    Lamp a(S3DLight::TYPE_OMNI, Point3D(0, 0, 0), 100.0f, 300.0f, 0.7f);
    Lamp b(S3DLight::TYPE_OMNI, Point3D(0, 0, 0), 100.0f, 300.0f, 0.7f);
    S3DLight* lights[] = {&a.light, &b.light};
    S3DLightList list{2, lights, nullptr};
    const Point3D p(0.0f, 0.0f, 20.0f);
    const Point3D n(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(lightOneVertex(list, p, n, 0.9f), 1.0f);
    // One light: the earlier value is replaced, not added to.
    list.m_nbLight = 1;
    EXPECT_NEAR(lightOneVertex(list, p, n, 0.9f), 0.7f, TOLERANCE);
    float out = 0.9f;
    list.m_nbLight = 2;
    list.lightVerticesNoNormal(&out, &p, 1);
    EXPECT_EQ(out, 1.0f);
}

TEST(LightLoops, EmptyEntriesArePassedOver)
{
    Lamp a(S3DLight::TYPE_OMNI, Point3D(0, 0, 0), 100.0f, 300.0f, 0.3f);
    Lamp b(S3DLight::TYPE_OMNI, Point3D(0, 0, 0), 100.0f, 300.0f, 0.4f);
    S3DCamera camera;
    const Point3D p(0.0f, 0.0f, 20.0f);
    const Point3D n(0.0f, 0.0f, 1.0f);
    {
        // The first light present sets, the next adds: 0.3 + 0.4.
        S3DLight* lights[] = {nullptr, &a.light, nullptr, &b.light};
        S3DLightList list{4, lights, &camera};
        EXPECT_NEAR(lightOneVertex(list, p, n, 0.9f), 0.7f, TOLERANCE);
        float out = 0.9f;
        list.lightVerticesNoNormal(&out, &p, 1);
        EXPECT_NEAR(out, 0.7f, TOLERANCE);
        out = 0.9f;
        list.lightVerticesLocal(&out, &p, 1, Matrix());
        EXPECT_NEAR(out, 0.7f, TOLERANCE);
    }
    {
        // Nothing but empty entries is no light at all: the fallback.
        S3DLight* lights[] = {nullptr, nullptr};
        S3DLightList list{2, lights, &camera};
        EXPECT_NEAR(lightOneVertex(list, p, n), 1.0f, TOLERANCE);  // headlight
        float out = -7.0f;
        list.lightVertices(&out, &p, &n, 1);
        list.lightVerticesLocal(&out, &p, 1, Matrix());
        EXPECT_NEAR(out, 1.0f, TOLERANCE);  // untouched by the local loop
    }
}

TEST(LightLoops, FallbacksOnlyWithACamera)
{
    S3DCamera camera;
    const Point3D p(0.0f, 0.0f, 300.0f);
    const Point3D n(0.0f, 0.0f, 1.0f);
    S3DLightList withCamera{0, nullptr, &camera};
    S3DLightList withoutCamera{0, nullptr, nullptr};
    EXPECT_NEAR(lightOneVertex(withCamera, p, n), 1.0f, TOLERANCE);
    EXPECT_EQ(lightOneVertex(withoutCamera, p, n), -7.0f);
    float out = -7.0f;
    withCamera.lightVerticesNoNormal(&out, &p, 1);
    EXPECT_NEAR(out, 0.5f, TOLERANCE);
    out = -7.0f;
    withoutCamera.lightVerticesNoNormal(&out, &p, 1);
    EXPECT_EQ(out, -7.0f);
    withCamera.lightVerticesLocal(&out, &p, 1, Matrix());
    EXPECT_EQ(out, -7.0f);
}

TEST(LightLoops, ColourDoesNotEnterTheLighting)
{
    const Point3D p[] = {Point3D(0, 0, 150), Point3D(10, 0, 60)};
    const Point3D n[] = {Point3D(0, 0, 1), Point3D(0.6f, 0, 0.8f)};
    float reference[2];
    for (int type : {S3DLight::TYPE_OMNI, S3DLight::TYPE_SPOT, S3DLight::TYPE_PLANE}) {
        for (const Point3D& colour : {Point3D(1, 1, 1), Point3D(0, 0, 0), Point3D(0.2f, 0.9f, -3.0f)}) {
            Lamp lamp(type, Point3D(0, 0, 0), 100.0f, 300.0f, 1.0f);
            lamp.light.m_color = colour;
            lamp.light.m_targetCameraPosition = Point3D(0, 0, 100);
            lamp.light.m_lightMatrix.setCamera(0, 0, 0, 0, 0, 100, 0);
            S3DLight* lights[] = {&lamp.light};
            S3DLightList list{1, lights, nullptr};
            float out[2];
            list.lightVertices(out, p, n, 2);
            if (colour.x == 1.0f) {
                reference[0] = out[0];
                reference[1] = out[1];
            }
            EXPECT_EQ(out[0], reference[0]) << type;
            EXPECT_EQ(out[1], reference[1]) << type;
        }
    }
}

TEST(LightLoops, TypesChooseTheirKernels)
{
    // The same light data through the loop and through the kernel of its
    // type; any type but 1 and 3 is a spot.
    const Point3D p[] = {Point3D(20, 0, 150), Point3D(-40, 10, 60), Point3D(0, 0, -30)};
    const Point3D n[] = {Point3D(0, 0, 1), Point3D(0.6f, 0, 0.8f), Point3D(0, 1, 0)};
    for (int type : {1, 2, 3, 7}) {
        Lamp lamp(type, Point3D(0, 0, -10), 20.0f, 250.0f, 0.9f);
        lamp.light.m_targetCameraPosition = Point3D(10, 0, 100);
        lamp.light.m_lightMatrix.setCamera(0, 0, -10, 10, 0, 100, 0);
        lamp.light.m_hotspot = 0.2f;
        lamp.light.m_falloff = 0.6f;
        S3DLight* lights[] = {&lamp.light};
        S3DLightList list{1, lights, nullptr};
        float viaLoop[3];
        float direct[3];
        list.lightVertices(viaLoop, p, n, 3);
        const S3DLight& l = lamp.light;
        if (type == 1)
            lightOmniSet(direct, p, n, 3, l.m_cameraPosition, 20.0f, 250.0f, 0.9f);
        else if (type == 3)
            lightPlaneSet(direct, p, n, 3, l.m_lightMatrix, 20.0f, 250.0f, 0.9f);
        else
            lightSpotSet(direct, p, n, 3, l.m_cameraPosition, l.m_targetCameraPosition, 20.0f, 250.0f, 0.9f, 0.2f,
                         0.6f);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(viaLoop[i], direct[i]) << type << " " << i;
    }
}

TEST(LightLoops, PrepareTakesThePlaneAxisIntoCameraSpace)
{
    // A plane light at world (50, 0, -20) aimed at (50, 100, -20): the
    // depth of a vertex is its distance along +y from the light, whatever
    // the camera. Near 10, far 110.
    S3DCamera camera;
    camera.m_node.setPosition(5.0f, 40.0f, 30.0f);
    camera.getTarget().m_node.setPosition(60.0f, -10.0f, -200.0f);
    camera.prepare();

    S3DLight light;
    light.m_type = S3DLight::TYPE_PLANE;
    light.m_nearAttenuation = 10.0f;
    light.m_farAttenuation = 110.0f;
    light.m_node.setPosition(50.0f, 0.0f, -20.0f);
    light.m_target.m_node.setPosition(50.0f, 100.0f, -20.0f);
    light.prepare(camera);
    EXPECT_NEAR(light.m_worldPosition.y, 0.0f, TOLERANCE);
    EXPECT_NEAR(light.m_targetWorldPosition.y, 100.0f, TOLERANCE);

    const Point3D world[] = {Point3D(0, -30, 0), Point3D(80, 60, -90), Point3D(50, 35, -20), Point3D(0, 200, 0)};
    const float expected[] = {1.0f, 0.5f, 0.75f, 0.001f};
    Point3D camSpace[4];
    Point3D normals[4];
    for (int i = 0; i < 4; ++i) {
        camSpace[i] = camera.getViewMatrix().transformPoint(world[i]);
        normals[i] = Point3D(0, 0, -1);
    }
    S3DLight* lights[] = {&light};
    S3DLightList list{1, lights, &camera};
    float out[4];
    list.lightVertices(out, camSpace, normals, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-4f) << i;

    // The same in an object's own space: object at (0, 0, 100) in the world.
    Matrix toLocal;
    toLocal.setTranslation(0.0f, 0.0f, -100.0f);
    Point3D local[4];
    for (int i = 0; i < 4; ++i)
        local[i] = Point3D(world[i].x, world[i].y, world[i].z - 100.0f);
    list.lightVerticesLocal(out, local, 4, toLocal);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-4f) << i;
}

TEST(LightLoops, OmniInAnObjectsSpace)
{
    // Light at world (100, 0, 0); the object sits at (100, 0, 0), so the
    // light is at its origin. Vertex 200 away: half, with near 100, far 300.
    S3DLight light;
    light.m_nearAttenuation = 100.0f;
    light.m_farAttenuation = 300.0f;
    light.m_worldPosition = Point3D(100.0f, 0.0f, 0.0f);
    S3DLight* lights[] = {&light};
    S3DLightList list{1, lights, nullptr};
    Matrix toLocal;
    toLocal.setTranslation(-100.0f, 0.0f, 0.0f);
    const Point3D p(0.0f, 200.0f, 0.0f);
    float out = -1.0f;
    list.lightVerticesLocal(&out, &p, 1, toLocal);
    EXPECT_NEAR(out, 0.5f, TOLERANCE);
}

TEST(LightRecord, ReadFromBytes)
{
    RecordingSink sink;
    ChunkBuilder b;
    b.begin(111);
    nodeNamed(b, 1, "Spot01");
    nodeNamed(b, 2, "Spot01.Target");
    b.begin(100);
    pointChunk(b, 101, 0.25f, 0.5f, 0.75f);
    floatChunk(b, 102, 0.8f);
    floatChunk(b, 103, 12.0f);
    floatChunk(b, 104, 345.0f);
    intChunk(b, 105, 2);
    floatChunk(b, 106, 0.9f);  // falloff
    floatChunk(b, 107, 0.3f);  // hotspot
    intChunk(b, 999, 5);       // unknown: skipped
    b.end();
    b.end();
    OpenedTree file(b);
    S3DLight light;
    light.load(file.root());
    EXPECT_EQ(light.m_name, "Spot01");
    EXPECT_EQ(light.m_target.m_name, "Spot01.Target");
    EXPECT_EQ(light.m_color.x, 0.25f);
    EXPECT_EQ(light.m_color.z, 0.75f);
    EXPECT_EQ(light.m_intensity, 0.8f);
    EXPECT_EQ(light.m_nearAttenuation, 12.0f);
    EXPECT_EQ(light.m_farAttenuation, 345.0f);
    EXPECT_EQ(light.m_type, 2);
    EXPECT_EQ(light.m_falloff, 0.9f);
    EXPECT_EQ(light.m_hotspot, 0.3f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(LightRecord, TracksFillTheirSlotsInFileOrder)
{
    RecordingSink sink;
    ChunkBuilder b;
    b.begin(111);
    b.begin(100);
    intChunk(b, 105, 2);
    b.end();
    b.begin(200);
    floatTrack(b, 201, -0.5f);  // intensity: negative becomes 0
    pointTrack(b, 202, 0.1f, 0.2f, 0.3f);
    floatTrack(b, 203, 15.0f);
    floatTrack(b, 204, 150.0f);
    floatTrack(b, 205, 0.8f);  // falloff
    floatTrack(b, 206, 0.2f);  // hotspot
    b.end();
    b.end();
    OpenedTree file(b);
    S3DLight light;
    light.load(file.root());
    ASSERT_NE(light.m_pFalloffTrack, nullptr);
    ASSERT_NE(light.m_pHotspotTrack, nullptr);
    light.update(3.0f);
    EXPECT_EQ(light.m_intensity, 0.0f);
    EXPECT_EQ(light.m_color.y, 0.2f);
    EXPECT_EQ(light.m_nearAttenuation, 15.0f);
    EXPECT_EQ(light.m_farAttenuation, 150.0f);
    EXPECT_EQ(light.m_falloff, 0.8f);
    EXPECT_EQ(light.m_hotspot, 0.2f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(LightRecord, UpdateDefaultsAndTypeRules)
{
    {
        // Holders without a track give 0 and black.
        ChunkBuilder b;
        b.begin(111).begin(200);
        emptyTrack(b, 201);
        emptyTrack(b, 202);
        emptyTrack(b, 203);
        emptyTrack(b, 204);
        b.end().end();
        OpenedTree file(b);
        S3DLight light;
        light.load(file.root());
        light.update(0.0f);
        EXPECT_EQ(light.m_intensity, 0.0f);
        EXPECT_EQ(light.m_color.x, 0.0f);
        EXPECT_EQ(light.m_nearAttenuation, 0.0f);
        EXPECT_EQ(light.m_farAttenuation, 0.0f);
    }
    {
        // Cone tracks act on type 2 only; a type-7 light (lit as a spot)
        // never computes its target.
        ChunkBuilder b;
        b.begin(111).begin(100);
        intChunk(b, 105, 7);
        b.end().begin(200);
        floatTrack(b, 205, 0.8f);
        floatTrack(b, 206, 0.2f);
        b.end().end();
        OpenedTree file(b);
        S3DLight light;
        light.load(file.root());
        light.m_target.m_node.setPosition(1.0f, 2.0f, 3.0f);
        light.m_node.setPosition(4.0f, 5.0f, 6.0f);
        light.update(0.0f);
        EXPECT_EQ(light.m_falloff, 1.6f);
        EXPECT_EQ(light.m_hotspot, 1.2f);
        S3DCamera camera;
        camera.prepare();
        light.prepare(camera);
        EXPECT_EQ(light.m_worldPosition.x, 4.0f);
        EXPECT_EQ(light.m_targetWorldPosition.x, 0.0f);
        EXPECT_EQ(light.m_targetCameraPosition.z, 0.0f);
    }
}
