// A filler bound to a material hands a triangle's runs to its spans in
// batches; the same filler given the same routines directly hands them over
// one by one. Both must leave the same frame and z-buffer, for every filler,
// with and without depth, for triangles inside the frame and beyond its edges.
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"
#include "raster/PolyFillerTextured.h"

#include "core/Random.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DTexture32.h"
#include "scene3d/ZBuffer.h"
#include "support/RandomPictures.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

float uniform(float lo, float hi) { return lo + (hi - lo) * static_cast<float>(Random::next()) / 32768.0f; }

// Counter-clockwise triangles (as the scan draws them) of every size, some
// reaching beyond each edge of the frame, with random values after x, y, 1/z.
std::vector<float> randomTriangles(int count, int attributes)
{
    std::vector<float> out;
    const int stride = 3 + attributes;
    for (int t = 0; t < count; ++t) {
        const float size = t % 3 == 0 ? 40.0f : (t % 3 == 1 ? 12.0f : 3.0f);
        const float cx = uniform(-10.0f, kWidth + 10.0f);
        const float cy = uniform(-10.0f, kHeight + 10.0f);
        float v[3][8];
        for (int k = 0; k < 3; ++k) {
            v[k][0] = cx + uniform(-size, size);
            v[k][1] = cy + uniform(-size, size);
            v[k][2] = uniform(0.1f, 0.9f);
            for (int j = 0; j < attributes; ++j)
                v[k][3 + j] = uniform(0.0f, 255.0f);
        }
        // Counter-clockwise on the screen: swap two vertices where the
        // signed area says otherwise.
        const float area = (v[1][0] - v[0][0]) * (v[2][1] - v[0][1]) - (v[2][0] - v[0][0]) * (v[1][1] - v[0][1]);
        const int order[3] = {0, area > 0.0f ? 2 : 1, area > 0.0f ? 1 : 2};
        for (int k : order)
            out.insert(out.end(), v[k], v[k] + stride);
    }
    return out;
}

struct Target {
    CImage32Buffered frame{kWidth, kHeight};
    ZBuffer zbuffer;
    Target(const std::vector<uint32_t>& picture)
    {
        std::copy(picture.begin(), picture.end(), frame.getPixels());
        zbuffer.setSize(kWidth, kHeight);
        zbuffer.clear();
    }
    std::vector<uint32_t> pixels() const { return {frame.getPixels(), frame.getPixels() + frame.pixelCount()}; }
    std::vector<uint32_t> depths() const
    {
        return {zbuffer.getData(), zbuffer.getData() + size_t(kWidth) * kHeight};
    }
};

// Draws the same triangles with a bound filler and with a twin given its
// routines directly, and compares the results.
template <class Filler>
void compareFiller(const S3DSubMaterial& material, int attributes,
                   const std::function<void(Filler&, const float*)>& draw)
{
    for (bool depth : {false, true}) {
        SCOPED_TRACE(depth ? "with depth" : "without depth");
        const std::vector<float> tris = randomTriangles(60, attributes);
        const std::vector<uint32_t> picture = testdata::randomPicture(size_t(kWidth) * kHeight);
        Target batched(picture);
        Target oneByOne(picture);
        Filler bound;
        Filler twin;
        for (Filler* f : {&bound, &twin})
            f->setMaterial(&material);
        ASSERT_TRUE(bound.isReady());
        twin.setSpans(bound.span(), bound.spanZ(), bound.m_pPalette);
        bound.setDestination(&batched.frame);
        bound.setZBuffer(depth ? &batched.zbuffer : nullptr);
        twin.setDestination(&oneByOne.frame);
        twin.setZBuffer(depth ? &oneByOne.zbuffer : nullptr);
        const size_t stride = size_t(3 + attributes) * 3;
        for (size_t at = 0; at < tris.size(); at += stride) {
            draw(bound, tris.data() + at);
            draw(twin, tris.data() + at);
        }
        EXPECT_EQ(batched.pixels(), oneByOne.pixels());
        EXPECT_EQ(batched.depths(), oneByOne.depths());
        // The triangles did draw.
        EXPECT_NE(batched.pixels(), picture);
    }
}

struct Textured {
    CImage32Buffered texture{64, 32};
    S3DSubMaterial material;
    Textured()
    {
        for (size_t k = 0; k < texture.pixelCount(); ++k)
            texture.getPixels()[k] = testdata::randomPixel();
        for (int i = 0; i < 256; ++i)
            material.m_poly.m_palette[i] = testdata::randomPixel();
        material.m_poly.m_map.m_texture.setImage(&texture);
    }
};

TEST(PolyFillerBatch, UntexturedFillersDrawTheirBatchesAsRunByRun)
{
    Random::seed(5);
    S3DSubMaterial material;
    for (int i = 0; i < 256; ++i)
        material.m_poly.m_palette[i] = testdata::randomPixel();
    material.m_poly.m_opacity = 0.6f;
    compareFiller<PolyFillerFlat>(material, 0, [](PolyFillerFlat& f, const float* v) { f.draw(v, 3, 77); });
    compareFiller<PolyFillerShade>(material, 1, [](PolyFillerShade& f, const float* v) { f.draw(v, 3); });
    material.m_poly.m_mode = 20;
    compareFiller<PolyFillerShadeAlpha>(material, 2, [](PolyFillerShadeAlpha& f, const float* v) { f.draw(v, 3); });
}

TEST(PolyFillerBatch, TexturedFillersDrawTheirBatchesAsRunByRun)
{
    Random::seed(6);
    for (int bilinear : {0, 1}) {
        SCOPED_TRACE(bilinear ? "bilinear" : "nearest");
        Textured t;
        t.material.m_poly.m_bBilinear = bilinear;
        compareFiller<PolyFillerTexShade>(t.material, 3,
                                          [](PolyFillerTexShade& f, const float* v) { f.draw(v, 3); });
        compareFiller<PolyFillerTexAffine>(t.material, 2,
                                           [](PolyFillerTexAffine& f, const float* v) { f.draw(v, 3); });
        compareFiller<PolyFillerTexColor>(t.material, 2,
                                          [](PolyFillerTexColor& f, const float* v) { f.draw(v, 3, 200); });
    }
}

}  // namespace
