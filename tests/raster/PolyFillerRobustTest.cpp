// Seeded random polygons, many of them hostile (huge, infinite or NaN
// coordinates, attributes and depths; clockwise, degenerate, repeated
// vertices), through every filler with its real spans and every clipper:
// nothing is written outside the target or the z-buffer (both sized exactly,
// so the sanitizer sees any stray write), and nothing hangs.
#include "raster/PolyClipper.h"
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"
#include "raster/PolyFillerTextured.h"
#include "raster/SpanTable.h"

#include "core/Messages.h"
#include "core/Random.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DMaterial.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

// Mostly plain values around the target; one in twelve hostile ones when
// hostile is set.
float randomValue(float scale, bool hostile = true)
{
    // With hostile false the switch takes case 5, which falls to the default plain value.
    // Otherwise each of the five special cases comes up about one time in twelve.
    switch (hostile ? Random::next() % 12 : 5) {
    case 0:
        return std::numeric_limits<float>::quiet_NaN();
    case 1:
        return (Random::next() % 2 ? 1.0f : -1.0f) * std::numeric_limits<float>::infinity();
    case 2:
        return (Random::next() % 2 ? 1.0f : -1.0f) * 3.0e38f;
    case 3:
        return (Random::next() % 2 ? 1.0f : -1.0f) * 16383.99f;
    case 4:
        return static_cast<float>(Random::next() % 64);  // on pixel centres
    default:
        // The fraction f = next()/32767 becomes (1.5f - 0.25) x scale. f = 0 gives -0.25 x scale
        // and f = 1 gives 1.25 x scale, so plain values reach a quarter of the target past each
        // edge.
        return (static_cast<float>(Random::next()) / 32767.0f * 1.5f - 0.25f) * scale;
    }
}

TEST(FillerRobustness, RandomPolygonsStayInsideTheTarget)
{
    // Collects the messages raised while the test runs; the last check expects there to be none.
    RecordingSink sink;
    Random::seed(20261215);
    const int width = 24;
    const int height = 12;
    // Sized exactly width x height with no slack, so any write past either end leaves the vector.
    std::vector<uint32_t> pixels(width * height);
    std::vector<uint32_t> depth(width * height);
    CImage32External target;
    target.setPixelData(width, height, pixels.data());

    S3DSubMaterial material;
    for (int k = 0; k < 256; ++k)
        material.m_poly.m_palette[k] = 0x01010101u * static_cast<uint32_t>(k);
    CImage32Buffered texture(16, 8);
    texture.fill(0x00C0FFEE);
    material.m_poly.m_map.m_texture.setImage(&texture);

    PolyFillerFlat flat;
    PolyFillerShade shade;
    PolyFillerShadeAlpha shadeAlpha;
    PolyFillerTexShade texShade;
    PolyFillerTexAffine texAffine;
    PolyFillerTexColor texColor;
    PolyFillerTexPersp texPersp;
    PolyFiller* fillers[] = {&flat, &shade, &shadeAlpha, &texShade, &texAffine, &texColor, &texPersp};

    const int MODES[] = {1, 2, 3, 20, 101, 102, 103};
    const float OPACITIES[] = {0.5f, 1.0f, 0.3f};
    int drawn = 0;
    for (int round = 0; round < 3000; ++round) {
        std::fill(pixels.begin(), pixels.end(), 0u);
        // Rounds alternate between drawing with the depth buffer and without it.
        bool withDepth = round % 2 == 0;
        material.m_poly.m_mode = MODES[Random::next() % 7];
        material.m_poly.m_blend = Random::next() % 5;
        material.m_poly.m_opacity = OPACITIES[Random::next() % 3];
        material.m_poly.m_bBilinear = Random::next() % 2;
        material.m_poly.m_map.m_combine = Random::next() % 4;
        for (PolyFiller* f : fillers) {
            f->setDestination(&target);
            // Clearing the material and then binding it again, each round, follows the random
            // changes just made to its fields.
            f->setZBuffer(withDepth, width, height, depth.data());
            f->setMaterial(nullptr);
            f->setMaterial(&material);
            ASSERT_TRUE(f->isReady());
        }
        // From 3 to 9 vertices; v has room for 9 vertices of 6 floats each.
        int n = 3 + Random::next() % 7;
        bool hostile = Random::next() % 4 == 0;
        float v[9 * 6];
        for (int k = 0; k < n; ++k) {
            v[6 * k] = randomValue(width, hostile);
            v[6 * k + 1] = randomValue(height, hostile);
            // One depth in four comes from randomValue, which is hostile by default, so it may be
            // NaN or infinite even in a round that is not hostile.
            v[6 * k + 2] = Random::next() % 4 ? static_cast<float>(Random::next()) / 32767.0f : randomValue(1.0f);
            for (int a = 3; a < 6; ++a)
                v[6 * k + a] = Random::next() % 4 ? static_cast<float>(Random::next() % 256) : randomValue(300.0f);
        }
        // Each filler reads its own stride; repack per layout.
        auto pack = [&](int stride, float* out) {
            for (int k = 0; k < n; ++k)
                for (int f = 0; f < stride; ++f)
                    out[stride * k + f] = v[6 * k + f];
        };
        float p3[27], p4[36], p5[45], p6[54];
        pack(3, p3);
        pack(4, p4);
        pack(5, p5);
        pack(6, p6);
        // The index ranges from -70 to 329, beyond the 256 palette entries on both sides.
        int index = Random::next() % 400 - 70;
        // Each filler takes the array packed to its own stride: 3 for flat, 4 for shade, 6 for
        // texShade and 5 for the others.
        flat.draw(p3, n, index);
        shade.draw(p4, n);
        shadeAlpha.draw(p5, n);
        texShade.draw(p6, n);
        texAffine.draw(p5, n);
        texColor.draw(p5, n, index);
        texPersp.draw(p5, n);
        // The count runs across all rounds. The threshold of 15000 asks for an average of more
        // than 5 of the 288 pixels per round.
        for (uint32_t p : pixels)
            drawn += p != 0;
    }
    // The rounds do draw: a good share of them covers pixels.
    EXPECT_GT(drawn, 3000 * 5);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(FillerRobustness, RandomCameraSpacePolygonsClipToTheScreen)
{
    Random::seed(1215);
    S3DCamera camera;
    camera.setProjection(1.5707964f, 512.0f, 256.0f, 10.0f, 100000.0f);
    PolyClipper3 clip3;
    PolyClipper6 clip6;
    PolyClipperUserPlane user;
    clip3.setCamera(&camera);
    clip6.setCamera(&camera);
    user.setCamera(&camera);
    for (int round = 0; round < 5000; ++round) {
        // From 1 to 10 vertices, so single points and lines are included.
        int n = 1 + Random::next() % 10;
        float v[6 * 10];
        for (int k = 0; k < 6 * n; ++k)
            v[k] = randomValue(400.0f) - (k % 6 == 2 ? -50.0f : 200.0f);
        float a[3 * 10];
        float b[4 * 10];
        for (int k = 0; k < n; ++k) {
            for (int f = 0; f < 3; ++f)
                a[3 * k + f] = v[6 * k + f];
            for (int f = 0; f < 4; ++f)
                b[4 * k + f] = v[6 * k + f];
        }
        // A random plane, which may itself be non-finite or all zero.
        user.m_plane.set(randomValue(1.0f), randomValue(1.0f), randomValue(1.0f), randomValue(100.0f));
        int counts[3] = {clip3.clipProject3(a, n), clip6.clipProject6(v, n), user.clipProjectUser(b, n)};
        const float* outs[3] = {a, v, b};
        const int strides[3] = {3, 6, 4};
        for (int c = 0; c < 3; ++c) {
            // The vertex count must stay between 0 and 10.
            ASSERT_GE(counts[c], 0);
            ASSERT_LE(counts[c], 10);
            for (int k = 0; k < counts[c]; ++k) {
                float x = outs[c][strides[c] * k];
                float y = outs[c][strides[c] * k + 1];
                // NaN fails every comparison here, so a NaN coordinate that leaks through is
                // caught along with any point off the 512 x 256 view.
                ASSERT_TRUE(x >= 0.0f && x < 512.0f && y >= 0.0f && y < 256.0f) << x << " " << y;
            }
        }
    }
}

}  // namespace
