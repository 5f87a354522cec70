// The fillers bound to real sub-materials, textures and z-buffers: opacity
// truncated or rounded, an unchanged material skipped or re-read, the span
// pair chosen, and a missing material, texture or image leaving the filler
// not ready instead of drawing.
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"
#include "raster/PolyFillerTextured.h"
#include "raster/SpanTable.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DTexture32.h"
#include "scene3d/ZBuffer.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

TEST(FillerMaterial, FlatReadsOnceAndTruncatesTheOpacity)
{
    S3DSubMaterial material;
    material.m_poly.m_opacity = 0.3f;  // x 255 = 76.500003 in double
    PolyFillerFlat flat;
    flat.setMaterial(&material);
    EXPECT_TRUE(flat.isReady());
    EXPECT_EQ(flat.m_opacity, 76);
    EXPECT_EQ(flat.m_pPalette, material.m_poly.m_palette);
    EXPECT_EQ(flat.span(), findSpan("spanFlatBlend"));
    EXPECT_EQ(flat.spanZ(), findSpan("spanFlatBlendZ"));

    // Bound again unchanged: nothing is read.
    material.m_poly.m_opacity = 1.0f;
    flat.setMaterial(&material);
    EXPECT_EQ(flat.m_opacity, 76);
    EXPECT_EQ(flat.span(), findSpan("spanFlatBlend"));

    // After the frame's reset the same material is read afresh.
    flat.setMaterial(nullptr);
    EXPECT_FALSE(flat.isReady());
    flat.setMaterial(&material);
    EXPECT_TRUE(flat.isReady());
    EXPECT_EQ(flat.m_opacity, 255);
    EXPECT_EQ(flat.span(), findSpan("spanFlatCopy"));
    EXPECT_EQ(flat.spanZ(), findSpan("spanFlatCopyZ"));
}

TEST(FillerMaterial, GouraudFillersChooseByModeAndBlend)
{
    S3DSubMaterial material;
    material.m_poly.m_mode = 20;
    material.m_poly.m_blend = 2;  // additive for these fillers
    PolyFillerShade shade;
    shade.setMaterial(&material);
    EXPECT_EQ(shade.span(), findSpan("spanShadeAddAlpha"));
    PolyFillerShadeAlpha alpha;
    alpha.setMaterial(&material);
    EXPECT_EQ(alpha.spanZ(), findSpan("spanShadeAlphaAddZ"));
}

TEST(FillerMaterial, OpacityOutsideItsRangeStillGivesAWeight)
{
    S3DSubMaterial material;
    PolyFillerShade shade;
    for (float opacity : {1.7f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        material.m_poly.m_opacity = opacity;
        shade.setMaterial(nullptr);
        shade.setMaterial(&material);
        EXPECT_GE(shade.m_opacity, 0);
        EXPECT_LE(shade.m_opacity, 255);
        EXPECT_EQ(shade.spanContext().opacity, static_cast<uint32_t>(shade.m_opacity));
    }
}

TEST(FillerMaterial, TexturedFillersReReadAndBindTheTexture)
{
    RecordingSink sink;
    S3DSubMaterial material;
    material.m_poly.m_opacity = 0.3f;
    PolyFillerTexShade texShade;
    texShade.setMaterial(&material);
    EXPECT_EQ(texShade.m_opacity, 77);  // rounded
    EXPECT_FALSE(texShade.isReady());   // the map has no image

    CImage32Buffered image(64, 32);
    material.m_poly.m_map.m_texture.setImage(&image);
    PolyFillerTexAffine affine;
    affine.setMaterial(&material);
    EXPECT_EQ(affine.m_opacity, 76);  // truncated
    EXPECT_EQ(affine.m_pTexture, &material.m_poly.m_map.m_texture);
    EXPECT_EQ(affine.m_pTexels, image.getPixels());
    EXPECT_EQ(affine.m_pTiled, nullptr);
    EXPECT_EQ(affine.m_texWidth, 64);
    EXPECT_EQ(affine.m_texHeight, 32);
    EXPECT_EQ(affine.m_maskU, 63);
    EXPECT_EQ(affine.m_maskV, 31);
    EXPECT_EQ(affine.m_shiftU, 6);
    EXPECT_EQ(affine.m_shiftV, 5);
    EXPECT_EQ(affine.spanContext().texWidth, 64);
    // Ready exactly when the span table holds the chosen routines.
    EXPECT_EQ(affine.isReady(), findSpan("spanTexAffineBlend") != nullptr);

    // The same material again: the textured fillers read it anew.
    material.m_poly.m_opacity = 0.5f;
    affine.setMaterial(&material);
    EXPECT_EQ(affine.m_opacity, 127);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(FillerMaterial, TexturesThatCannotBeDrawnLeaveTheFillerNotReady)
{
    CImage32Buffered image(64, 32);
    PolyFillerTexColor color;
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    ASSERT_TRUE(color.isReady());
    color.setTexture(nullptr);
    EXPECT_FALSE(color.isReady());

    S3DTexture32 empty;
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    color.setTexture(&empty);
    EXPECT_FALSE(color.isReady());

    // Masks that do not address the image would let the spans read past it.
    TextureBinding wrong;
    wrong.texture = &empty;
    wrong.image = &image;  // 64 x 32, but masks and shifts of 256 x 256
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    color.bindTexture(wrong);
    EXPECT_FALSE(color.isReady());

    TextureBinding right = wrong;
    right.maskU = 63;
    right.maskV = 31;
    right.shiftU = 6;
    right.shiftV = 5;
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    color.bindTexture(right);
    EXPECT_TRUE(color.isReady());
}

TEST(FillerMaterial, ZBufferOfTheViewPort)
{
    RecordingSink sink;
    CImage32Buffered target(32, 16);
    ZBuffer zbuffer;
    zbuffer.setSize(32, 16);
    PolyFillerFlat flat;
    flat.setDestination(&target);
    flat.setZBuffer(&zbuffer);
    EXPECT_EQ(flat.m_pZBuffer, zbuffer.getData());
    ZBuffer other;
    other.setSize(16, 16);
    flat.setZBuffer(&other);
    EXPECT_EQ(flat.m_pZBuffer, nullptr);
    flat.setZBuffer(&zbuffer);
    flat.setZBuffer(nullptr);
    EXPECT_EQ(flat.m_pZBuffer, nullptr);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"setZBuffer: dimension different"});
}

}  // namespace
