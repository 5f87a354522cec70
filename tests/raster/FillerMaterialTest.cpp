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
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace {

TEST(FillerMaterial, FlatReadsOnceAndTruncatesTheOpacity)
{
    S3DSubMaterial material;
    material.m_poly.m_opacity = 0.3f;  // x 255 = 76.500003 in double
    PolyFillerFlat flat;
    flat.setMaterial(&material);
    EXPECT_TRUE(flat.isReady());
    // 0.3 × 255 is 76.500003, and the flat filler truncates it to 76, not rounding up to 77.
    EXPECT_EQ(flat.m_opacity, 76);
    EXPECT_EQ(flat.m_pPalette, material.m_poly.m_palette);
    EXPECT_EQ(flat.span(), findSpan("spanFlatBlend"));
    EXPECT_EQ(flat.spanZ(), findSpan("spanFlatBlendZ"));

    // Bound again unchanged: nothing is read.
    material.m_poly.m_opacity = 1.0f;
    flat.setMaterial(&material);
    // The material's opacity is now 1.0, yet the filler still holds 76 and the blend span. A
    // material edited in place is only picked up after a setMaterial(nullptr).
    EXPECT_EQ(flat.m_opacity, 76);
    EXPECT_EQ(flat.span(), findSpan("spanFlatBlend"));

    // After the frame's reset the same material is read afresh.
    flat.setMaterial(nullptr);
    // Binding nullptr clears readiness and forgets the last material, so the next bind of the same
    // pointer reads it again.
    EXPECT_FALSE(flat.isReady());
    flat.setMaterial(&material);
    EXPECT_TRUE(flat.isReady());
    // 1.0 × 255 = 255 is full opacity, so the copy spans replace the blend ones.
    EXPECT_EQ(flat.m_opacity, 255);
    EXPECT_EQ(flat.span(), findSpan("spanFlatCopy"));
    EXPECT_EQ(flat.spanZ(), findSpan("spanFlatCopyZ"));
}

TEST(FillerMaterial, GouraudFillersChooseByModeAndBlend)
{
    S3DSubMaterial material;
    material.m_poly.m_mode = 20;
    // The same mode and blend pick the additive span for the shade filler and the additive Z span
    // for the shade-alpha filler.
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
        // Without this reset, rebinding the unchanged pointer would skip the read, and each case
        // would only see the first opacity.
        shade.setMaterial(nullptr);
        shade.setMaterial(&material);
        EXPECT_GE(shade.m_opacity, 0);
        EXPECT_LE(shade.m_opacity, 255);
        // The span context carries the same weight the filler keeps, so the spans blend with the
        // clamped value.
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
    // Masks are size minus one and shifts are log2 of the size: 64 = 2^6 gives 63 and 6, 32 = 2^5
    // gives 31 and 5.
    EXPECT_EQ(affine.m_maskU, 63);
    EXPECT_EQ(affine.m_maskV, 31);
    EXPECT_EQ(affine.m_shiftU, 6);
    EXPECT_EQ(affine.m_shiftV, 5);
    EXPECT_EQ(affine.spanContext().texWidth, 64);
    EXPECT_TRUE(affine.isReady());
    // Opacity 76 is under 255, so the blend variant is chosen.
    EXPECT_EQ(affine.span(), findSpan("spanTexAffineBlend"));

    // The same material again: the textured fillers read it anew.
    material.m_poly.m_opacity = 0.5f;
    affine.setMaterial(&material);
    // 0.5 × 255 = 127.5 truncates to 127. No nullptr reset was needed, unlike the flat filler.
    EXPECT_EQ(affine.m_opacity, 127);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(FillerMaterial, TexturesThatCannotBeDrawnLeaveTheFillerNotReady)
{
    CImage32Buffered image(64, 32);
    PolyFillerTexColor color;
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    ASSERT_TRUE(color.isReady());
    // The spans set above made the filler ready; a null texture takes that away again.
    color.setTexture(nullptr);
    EXPECT_FALSE(color.isReady());

    S3DTexture32 empty;
    // The spans are set afresh before each bind, so readiness reflects only the texture check that
    // follows.
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    color.setTexture(&empty);
    EXPECT_FALSE(color.isReady());

    // Masks that do not address the image would let the spans read past it.
    TextureBinding wrong;
    wrong.texture = &empty;
    wrong.image = &image;  // 64 x 32, but masks and shifts of 256 x 256
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    // The binding's default masks and shifts do not match the 64 × 32 image, so the bind refuses
    // to make the filler ready.
    color.bindTexture(wrong);
    EXPECT_FALSE(color.isReady());

    TextureBinding right = wrong;
    // 63 and 31 are width and height minus one, and shifts 6 and 5 give 64 and 32, which matches
    // the image.
    right.maskU = 63;
    right.maskV = 31;
    right.shiftU = 6;
    right.shiftV = 5;
    color.setSpans(findSpan("spanFlatCopy"), findSpan("spanFlatCopyZ"), nullptr);
    color.bindTexture(right);
    EXPECT_TRUE(color.isReady());
}

TEST(FillerMaterial, TiledCopyAndGuardRowsSteerTheSampling)
{
    S3DSubMaterial material;
    material.m_poly.m_bBilinear = 1;
    MaterialSettings settings;
    settings.palette = material.m_poly.m_palette;
    // The filler takes bilinear sampling from these settings, passed alongside the material and
    // the binding.
    settings.bilinear = 1;
    CImage32Buffered owned(64, 32);
    CImage32Buffered tiled(256, 256);
    std::vector<uint32_t> pixels(64 * 32, 0);
    CImage32External wrapped;
    wrapped.setPixelData(64, 32, pixels.data());
    TextureBinding t;
    S3DTexture32 identity;
    t.texture = &identity;
    t.maskU = 63;
    t.maskV = 31;
    t.shiftU = 6;
    t.shiftV = 5;

    PolyFillerTexAffine affine;
    t.image = &owned;
    affine.applyMaterial(&material, &settings, t);
    // An owned buffered image with bilinear enabled gives the bilinear copy span.
    EXPECT_EQ(affine.span(), findSpan("spanTexAffineCopyBilinear"));
    // An image without rows past its last one is sampled nearest.
    t.image = &wrapped;
    affine.applyMaterial(&material, &settings, t);
    EXPECT_EQ(affine.span(), findSpan("spanTexAffineCopy"));
    // With a tiled copy and nearest sampling, the tiled routine.
    settings.bilinear = 0;
    t.image = &owned;
    t.tiled = &tiled;
    affine.applyMaterial(&material, &settings, t);
    // A 256 × 256 tiled copy is accepted, and its pixels become the filler's tiled source.
    EXPECT_EQ(affine.m_pTiled, tiled.getPixels());
    EXPECT_EQ(affine.spanZ(), findSpan("spanTexAffineCopyTiledZ"));
    // A tiled copy of the wrong size is not taken for one.
    CImage32Buffered small(128, 128);
    t.tiled = &small;
    affine.applyMaterial(&material, &settings, t);
    // The 128 × 128 copy is dropped, and sampling falls back to the plain nearest copy span.
    EXPECT_EQ(affine.m_pTiled, nullptr);
    EXPECT_EQ(affine.span(), findSpan("spanTexAffineCopy"));
}

// Whole draws with the real spans: the nearer of two faces wins whichever is
// drawn first, and a subtractive affine-textured face leaves target and
// z-buffer alone.
TEST(FillerMaterial, DepthOrderAndTheAffineSubtractiveFace)
{
    CImage32Buffered target(32, 16);
    ZBuffer zbuffer;
    zbuffer.setSize(32, 16);
    S3DSubMaterial red;
    S3DSubMaterial blue;
    // Both materials draw with palette entry 9, the last argument of draw below.
    red.m_poly.m_palette[9] = 0x00FF0000;
    blue.m_poly.m_palette[9] = 0x000000FF;
    // A square at 1/z 0.5 (near) and one at 0.25 (far), overlapping on
    // columns 8 to 15 of rows 4 to 11.
    const float nearSquare[] = {4.0f, 4.0f, 0.5f, 4.0f, 12.0f, 0.5f, 16.0f, 12.0f, 0.5f, 16.0f, 4.0f, 0.5f};
    const float farSquare[] = {8.0f, 2.0f, 0.25f, 8.0f, 14.0f, 0.25f, 24.0f, 14.0f, 0.25f, 24.0f, 2.0f, 0.25f};
    // Drawing in both orders shows that the depth test, not the order, decides the overlap.
    for (bool nearFirst : {true, false}) {
        target.fill(0);
        zbuffer.clear();
        PolyFillerFlat flat;
        flat.setDestination(&target);
        flat.setZBuffer(&zbuffer);
        for (int pass = 0; pass < 2; ++pass) {
            // On pass 0 the near square is drawn exactly when nearFirst is set; pass 1 draws the
            // other one.
            bool drawNear = (pass == 0) == nearFirst;
            flat.setMaterial(drawNear ? &red : &blue);
            flat.draw(drawNear ? nearSquare : farSquare, 4, 9);
        }
        const uint32_t* p = target.getPixels();
        // These probes cover the near square alone, the overlap, the far square alone, the far
        // square above the near one, and a pixel left of both, which stays empty.
        EXPECT_EQ(p[4 * 32 + 4], 0x00FF0000u);
        EXPECT_EQ(p[8 * 32 + 12], 0x00FF0000u) << nearFirst;  // overlap: the near one
        EXPECT_EQ(p[8 * 32 + 20], 0x000000FFu);
        EXPECT_EQ(p[2 * 32 + 12], 0x000000FFu);
        EXPECT_EQ(p[8 * 32 + 3], 0u);
        // 1/z of 0.5 in 0.32 fixed point is 0x80000000 and 0.25 is 0x40000000. The larger word is
        // the nearer face, and it is what the z-buffer keeps.
        EXPECT_EQ(zbuffer.getData()[8 * 32 + 12], 0x80000000u);
        EXPECT_EQ(zbuffer.getData()[8 * 32 + 20], 0x40000000u);
    }

    S3DSubMaterial sub;
    // Blend 3 is the subtractive face named above, which makes the affine filler choose its "None"
    // span.
    sub.m_poly.m_blend = 3;
    CImage32Buffered image(16, 16);
    image.fill(0x00FFFFFF);
    sub.m_poly.m_map.m_texture.setImage(&image);
    target.fill(0x00808080);
    zbuffer.clear();
    PolyFillerTexAffine affine;
    affine.setDestination(&target);
    affine.setZBuffer(&zbuffer);
    affine.setMaterial(&sub);
    ASSERT_TRUE(affine.isReady());
    EXPECT_EQ(affine.span(), findSpan("spanTexAffineNone"));
    // Each vertex is x, y, 1/z, u, v, five floats for each of three vertices.
    const float face[] = {4.0f, 4.0f, 0.5f, 0.0f, 0.0f, 4.0f, 12.0f, 0.5f, 0.0f, 8.0f, 16.0f, 12.0f, 0.5f, 8.0f, 8.0f};
    affine.draw(face, 3);
    // Every pixel keeps its grey fill and every depth word stays cleared, so the face neither
    // draws nor writes depth.
    for (size_t k = 0; k < target.pixelCount(); ++k) {
        ASSERT_EQ(target.getPixels()[k], 0x00808080u);
        ASSERT_EQ(zbuffer.getData()[k], 0u);
    }
}

// Binding and drawing are per-frame work: no heap block is asked for.
TEST(FillerMaterial, BindingAndDrawingAllocateNothing)
{
    // Counting allocations needs the sanitizer's allocator hook; without it the test is skipped
    // instead of failing.
    if (!AllocationWatch::available())
        GTEST_SKIP() << "needs the sanitizer's allocator";
    CImage32Buffered target(64, 32);
    ZBuffer zbuffer;
    zbuffer.setSize(64, 32);
    S3DSubMaterial material;
    CImage32Buffered image(16, 16);
    material.m_poly.m_map.m_texture.setImage(&image);
    PolyFillerShade shade;
    PolyFillerTexPersp persp;
    // Each shaded vertex is x, y, 1/z and shade. The fractional first vertex exercises sub-pixel
    // edges.
    const float shaded[] = {10.5f, 10.2f, 0.5f, 255.0f, 5.0f,  20.0f, 0.5f, 0.0f,
                            20.0f, 20.0f, 0.5f, 255.0f, 25.0f, 12.0f, 0.5f, 128.0f};
    const float textured[] = {10.5f, 10.2f, 0.5f, 0.0f, 0.0f, 5.0f,  20.0f, 0.5f, 0.0f, 16.0f,
                              20.0f, 20.0f, 0.5f, 16.0f, 16.0f, 25.0f, 12.0f, 0.5f, 16.0f, 0.0f};
    AllocationWatch watch;
    // The first pass runs without a z-buffer and the second with one, so both span variants of
    // each filler are covered.
    for (ZBuffer* z : {static_cast<ZBuffer*>(nullptr), &zbuffer}) {
        shade.setDestination(&target);
        shade.setZBuffer(z);
        shade.setMaterial(nullptr);
        shade.setMaterial(&material);
        shade.draw(shaded, 3);
        // The same array is drawn as a triangle and then as a quad, so both vertex counts go
        // through the same filler.
        shade.draw(shaded, 4);
        persp.setDestination(&target);
        persp.setZBuffer(z);
        persp.setMaterial(&material);
        persp.draw(textured, 4);
    }
    // The watch spans every bind and draw of both passes, so any heap request in them would show
    // here.
    EXPECT_EQ(watch.total(), 0u);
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
    // Its size matches the 32 × 16 destination, so the filler writes straight into this buffer's
    // data.
    EXPECT_EQ(flat.m_pZBuffer, zbuffer.getData());
    ZBuffer other;
    other.setSize(16, 16);
    flat.setZBuffer(&other);
    // A 16 × 16 buffer does not match the destination, so the pointer is cleared and one message
    // is posted.
    EXPECT_EQ(flat.m_pZBuffer, nullptr);
    flat.setZBuffer(&zbuffer);
    flat.setZBuffer(nullptr);
    EXPECT_EQ(flat.m_pZBuffer, nullptr);
    // Unbinding with nullptr posts nothing, so exactly one message is recorded.
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"setZBuffer: dimension different"});
}

}  // namespace
