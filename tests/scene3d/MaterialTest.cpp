// Materials: the shading palette and its dirty mark, opacity and colour
// setters, opaque and transparent layers, the line colour, the UV matrix and
// UV noise, and the records read from bytes written by hand.
#include "RecordBytes.h"

#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DMaterial.h"
#include "support/ImageWriters.h"
#include "support/TempFolder.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

using namespace recordbytes;

namespace {

// The palette from its rule, entry by entry: k = opacity x 255 as a float,
// channel = k specular . c^power + k diffuse . c + k ambient, truncated into 0..255,
// stored from the top index down.
std::vector<uint32_t> referencePalette(float opacity, Point3D ambient, Point3D diffuse, Point3D specular, float power,
                                       bool invert)
{
    std::vector<uint32_t> palette(256);
    // k is rounded to float once and then multiplied by each channel, as the rule above puts it.
    // Every entry is compared exactly, so a different rounding order could move a truncated byte
    // by one.
    const float k = float(double(opacity) * 255.0);
    // Clamps while the value is still a double, so the cast only ever sees 0..255. Values at or
    // below 0 give 0, at or above 255 give 255, and those between truncate: 254.99 gives 254.
    auto byte = [](double v) -> uint32_t { return v <= 0.0 ? 0 : (v >= 255.0 ? 255 : uint32_t(v)); };
    for (int t = 0; t < 256; ++t) {
        // t = 0 gives cos 0 = 1, the fully facing entry. The cosine then falls as t grows, to
        // about 0.0061 at t = 255.
        const float c = float(std::cos(t * 0.0061359233));
        // The specular term raises the cosine to the power in double and rounds the result to
        // float. With power 1 it equals c.
        const float s = float(std::pow(double(c), double(power)));
        // Each term multiplies k by the channel first, then by the shading factor, and the sum is
        // widened to double for the clamp.
        const uint32_t r = byte((k * specular.x) * s + (k * diffuse.x) * c + (k * ambient.x));
        const uint32_t g = byte((k * specular.y) * s + (k * diffuse.y) * c + (k * ambient.y));
        const uint32_t b = byte((k * specular.z) * s + (k * diffuse.z) * c + (k * ambient.z));
        // Packs as 0x00RRGGBB with the top byte left 0; at t = 0, white diffuse alone gives
        // 0x00FFFFFF.
        const uint32_t entry = r << 16 | g << 8 | b;
        // Reversed storage puts t = 0 at index 255. Subtracting from 0xFFFFFF flips each channel
        // with no borrow, since each is at most 255: 0x00010101 becomes 0x00FEFEFE.
        palette[255 - t] = invert ? 0xFFFFFF - entry : entry;
    }
    return palette;
}

}  // namespace

TEST(MaterialPalette, WhiteDiffuseRunsFromFullToGrazing)
{
    S3DMaterialPoly poly;
    poly.m_bPoly = 1;
    // A fresh poly starts dirty, so this first prepare on a drawn poly builds the palette and
    // clears the mark.
    poly.prepare();
    EXPECT_EQ(poly.m_bDirty, 0);
    EXPECT_EQ(poly.m_palette[255], 0x00FFFFFFu);
    // 255 x cos(pi / 512) is about 254.99, which truncates to 0xFE.
    EXPECT_EQ(poly.m_palette[254], 0x00FEFEFEu);
    // 255 x cos(255 pi / 512) = 255 x 0.0061 = 1.56, truncated.
    EXPECT_EQ(poly.m_palette[0], 0x00010101u);

    poly.m_bInvertPalette = 1;
    // Writing the invert field marks nothing, so the rebuild has to be asked for by hand.
    poly.m_bDirty = 1;
    poly.prepare();
    // White inverted is 0, and the grazing entry 0x010101 becomes 0xFEFEFE.
    EXPECT_EQ(poly.m_palette[255], 0u);
    EXPECT_EQ(poly.m_palette[254], 0x00010101u);
    EXPECT_EQ(poly.m_palette[0], 0x00FEFEFEu);
}

TEST(MaterialPalette, EveryEntryFollowsTheRule)
{
    struct Case {
        float opacity;
        Point3D ambient, diffuse, specular;
        float power;
        bool invert;
    };
    // The first case is plain, the second has low opacity, inversion and white specular, and the
    // third pushes channels outside 0..1.
    const Case cases[] = {
        {1.0f, Point3D(0.1f, 0.2f, 0.0f), Point3D(0.5f, 0.3f, 0.9f), Point3D(0.4f, 0.4f, 0.1f), 20.0f, false},
        {0.3f, Point3D(0.0f, 0.0f, 0.0f), Point3D(1.0f, 0.8f, 0.6f), Point3D(1.0f, 1.0f, 1.0f), 2.5f, true},
        // Channels beyond 0..1 clamp to 0 and 255.
        {1.0f, Point3D(-0.5f, 0.0f, 0.9f), Point3D(3.0f, -2.0f, 0.8f), Point3D(0.0f, 9.0f, 0.7f), 1.0f, false},
    };
    for (const Case& c : cases) {
        S3DMaterialPoly poly;
        poly.m_bPoly = 1;
        // Colours and opacity go through the setters, while power and inversion are written as
        // fields, as the record's loader could not be used here.
        poly.setOpacity(c.opacity);
        poly.setColorAmbient(c.ambient.x, c.ambient.y, c.ambient.z);
        poly.setColorDiffuse(c.diffuse.x, c.diffuse.y, c.diffuse.z);
        poly.setColorSpecular(c.specular.x, c.specular.y, c.specular.z);
        poly.m_specularPower = c.power;
        poly.m_bInvertPalette = c.invert ? 1 : 0;
        // Built directly rather than through prepare, so the result does not depend on the dirty
        // mark.
        poly.buildPalette();
        const std::vector<uint32_t> expected =
            referencePalette(c.opacity, c.ambient, c.diffuse, c.specular, c.power, c.invert);
        // ASSERT ends the case at the first wrong entry and names its index.
        for (int i = 0; i < 256; ++i)
            ASSERT_EQ(poly.m_palette[i], expected[i]) << i;
    }
}

TEST(MaterialPalette, ValuesOutOfRangeAreClampedBeforeConversion)
{
    // Huge, infinite and NaN channel values become 255, 255 and 0: each is
    // clamped while still a float, never converted out of range.
    S3DMaterialPoly poly;
    poly.m_bPoly = 1;
    // Diffuse alone decides each channel. Red 1e30 and green infinity stay above 255 even at the
    // grazing entry (cos about 0.006), and blue NaN gives 0.
    poly.setColorDiffuse(1e30f, INFINITY, NAN);
    poly.setColorAmbient(0.0f, 0.0f, 0.0f);
    poly.buildPalette();
    for (int i : {0, 128, 255})
        EXPECT_EQ(poly.m_palette[i], 0x00FFFF00u) << i;
    // Negative huge and negative infinite values give 0 at every entry.
    poly.setColorDiffuse(-1e30f, -INFINITY, NAN);
    poly.buildPalette();
    for (int i : {0, 128, 255})
        EXPECT_EQ(poly.m_palette[i], 0u) << i;
    // A NaN power: c^NaN is NaN below the top entry, where 1^NaN is 1.
    poly.setColorDiffuse(0.0f, 0.0f, 0.0f);
    poly.setColorSpecular(1.0f, 1.0f, 1.0f);
    poly.m_specularPower = NAN;
    // The power is written without a setter, so the rebuild is asked for by hand.
    poly.m_bDirty = 1;
    poly.buildPalette();
    // With diffuse and ambient 0 only specular counts. At the top entry c = 1 and 1^NaN = 1,
    // giving full white.
    EXPECT_EQ(poly.m_palette[255], 0x00FFFFFFu);
    for (int i : {0, 128, 254})
        EXPECT_EQ(poly.m_palette[i], 0u) << i;
}

TEST(MaterialPalette, RebuiltOnlyWhenDirtyAndDrawn)
{
    S3DMaterialPoly poly;
    EXPECT_EQ(poly.m_bDirty, 1);
    // Not drawn: prepare leaves the palette and the mark alone.
    poly.prepare();
    EXPECT_EQ(poly.m_bDirty, 1);
    // The palette starts zeroed until a drawn prepare builds it.
    EXPECT_EQ(poly.m_palette[255], 0u);

    poly.m_bPoly = 1;
    poly.prepare();
    EXPECT_EQ(poly.m_palette[255], 0x00FFFFFFu);
    // A field written without its setter marks nothing: no rebuild.
    poly.m_colorDiffuse = Point3D(0.0f, 0.0f, 0.0f);
    poly.prepare();
    EXPECT_EQ(poly.m_palette[255], 0x00FFFFFFu);
    // The same value through a setter marks nothing either.
    poly.setColorDiffuse(0.0f, 0.0f, 0.0f);
    // The field write above already stored zero, so the setter finds nothing changed. The stale
    // white palette stays until some real change marks it.
    EXPECT_EQ(poly.m_bDirty, 0);
    poly.setColorAmbient(0.0f, 0.0f, 0.0f);
    poly.setColorSpecular(0.0f, 0.0f, 0.0f);
    EXPECT_EQ(poly.m_bDirty, 0);
    // One component differing stores all three and marks.
    poly.setColorDiffuse(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(poly.m_bDirty, 1);
    poly.prepare();
    EXPECT_EQ(poly.m_bDirty, 0);
    // Only diffuse blue is non-zero, and ambient and specular are 0, so the facing entry is pure
    // blue.
    EXPECT_EQ(poly.m_palette[255], 0x000000FFu);
}

TEST(MaterialPoly, OpacitySetterClampsAndMarksOnChange)
{
    S3DMaterialPoly poly;
    poly.m_bPoly = 1;
    // Starts from a clean palette so each mark below can be seen alone.
    poly.buildPalette();
    ASSERT_EQ(poly.m_bDirty, 0);
    poly.setOpacity(1.7f);
    EXPECT_EQ(poly.m_opacity, 1.0f);
    // 1.7 clamps to 1.0, which equals the default, so the change is judged after clamping and
    // nothing is marked.
    EXPECT_EQ(poly.m_bDirty, 0);
    poly.setOpacity(0.5f);
    EXPECT_EQ(poly.m_bDirty, 1);
    poly.buildPalette();
    poly.setOpacity(0.5f);
    EXPECT_EQ(poly.m_bDirty, 0);
    poly.setOpacity(-2.0f);
    EXPECT_EQ(poly.m_opacity, 0.0f);
    // -2 clamps to 0, which differs from 0.5, so the setter marks.
    EXPECT_EQ(poly.m_bDirty, 1);
    poly.setOpacity(1.7f);
    EXPECT_EQ(poly.m_opacity, 1.0f);
}

TEST(MaterialPoly, OpaqueAndTransparent)
{
    struct Case {
        int poly, mode, blend;
        float opacity;
        bool opaque, transparent;
    };
    // In these cases only a drawn poly with opacity exactly 1, blend 0 and mode 3 or 200 is
    // opaque. Opacity 0.999, blend 1 or 3, or mode 20 make it transparent. Undrawn polys are
    // neither.
    const Case cases[] = {
        {1, 3, 0, 1.0f, true, false},    {1, 3, 0, 0.999f, false, true}, {0, 3, 0, 1.0f, false, false},
        {0, 20, 1, 0.5f, false, false},  {1, 20, 0, 1.0f, false, true},  {1, 3, 1, 1.0f, false, true},
        {1, 3, 3, 1.0f, false, true},    {1, 200, 0, 1.0f, true, false},
    };
    for (const Case& c : cases) {
        S3DMaterialPoly poly;
        poly.m_bPoly = c.poly;
        poly.m_mode = c.mode;
        poly.m_blend = c.blend;
        poly.m_opacity = c.opacity;
        EXPECT_EQ(poly.isOpaque(), c.opaque) << c.mode << " " << c.blend << " " << c.opacity;
        EXPECT_EQ(poly.isTransparent(), c.transparent) << c.mode << " " << c.blend << " " << c.opacity;
    }
}

TEST(MaterialLine, ColourTrackPacksClampedBytes)
{
    // Each channel clamps to 0..1 and scales by 255, truncated: 0.5 gives 127 (0x7F), 1.2 gives
    // 255 and -0.1 gives 0.
    EXPECT_EQ(S3DMaterialLine::packColor(1.2f, 0.5f, -0.1f), 0x00FF7F00u);
    // A NaN channel packs as 0.
    EXPECT_EQ(S3DMaterialLine::packColor(NAN, 1.0f, 0.0f), 0x0000FF00u);
    // 0.3 x 255 truncates to 76 (0x4C), and 1e30 clamps to 255.
    EXPECT_EQ(S3DMaterialLine::packColor(0.3f, 0.0f, 1e30f), 0x004C00FFu);

    RecordingSink sink;
    ChunkBuilder b;
    b.begin(3).begin(1);
    intChunk(b, 10, 1);
    intChunk(b, 11, 1);
    intChunk(b, 12, 0);
    intChunk(b, 13, 0);
    intChunk(b, 14, 0x123456);
    intChunk(b, 15, 4);
    floatChunk(b, 16, 0.25f);
    b.end().begin(100);
    pointTrack(b, 110, 1.2f, 0.5f, -0.1f);
    b.end().end();
    OpenedTree file(b);
    S3DMaterialLine line;
    EXPECT_EQ(line.m_blend, 1);
    // Defaults before loading, so the asserts after load show that each field came from the bytes.
    EXPECT_EQ(line.m_color, 0x00FFFFFFu);
    line.load(file.root());
    EXPECT_EQ(line.m_bLine, 1);
    EXPECT_EQ(line.m_bAllEdges, 1);
    EXPECT_EQ(line.m_blend, 0);
    EXPECT_EQ(line.m_bLit, 0);
    EXPECT_EQ(line.m_color, 0x00123456u);
    EXPECT_EQ(line.m_lightOffset, 4);
    EXPECT_EQ(line.m_zBias, 0.25f);
    // The colour track replaces the loaded colour with its packed, clamped value, the same bytes
    // as the first packColor call.
    line.update(0.0f);
    EXPECT_EQ(line.m_color, 0x00FF7F00u);
    // Loading and updating raised no message in the sink.
    EXPECT_EQ(sink.count(), 0u);
}

TEST(MaterialMap, UVMatrixTurnsAboutTheCentre)
{
    CImage32Buffered image(64, 32);
    S3DMaterialMap map;
    // Without an image nothing is computed, not even the size.
    map.m_bUVTransform = 1;
    map.m_angle = 1.0f;
    // Without an image the call returns before the matrix and before the size, so uvA keeps its
    // default 1 and the width stays 0.
    map.computeUVMatrix();
    EXPECT_EQ(map.m_uvA, 1.0f);
    EXPECT_EQ(map.m_texWidth, 0.0f);

    map.m_texture.setImage(&image);
    map.m_angle = 0.0f;
    // Angle 0, tiling 1 and offset 0 give the identity matrix, with the size read from the 64 x 32
    // image.
    map.computeUVMatrix();
    EXPECT_EQ(map.m_texWidth, 64.0f);
    EXPECT_EQ(map.m_texHeight, 32.0f);
    EXPECT_EQ(map.m_uvA, 1.0f);
    EXPECT_EQ(map.m_uvD, 1.0f);
    EXPECT_EQ(map.m_uvB, 0.0f);
    EXPECT_EQ(map.m_uvC, 0.0f);
    EXPECT_EQ(map.m_uvE, 0.0f);
    EXPECT_EQ(map.m_uvF, 0.0f);

    // A quarter turn, tiling (2, 1), offset u 0.25: with r = -pi/2, cos 0
    // and sin -1: a 0, b -2, c 1, d 0, e 0.5 - (0.75 x 0 + 0.5 x -2) = 1.5,
    // f = (-1 x 1) x 0.75 - 0 + 0.5 = -0.25.
    map.m_angle = 1.5707964f;
    map.m_tilingU = 2.0f;
    map.m_offsetU = 0.25f;
    map.computeUVMatrix();
    // NEAR is needed because the float cosine of this angle is tiny but not exactly 0.
    EXPECT_NEAR(map.m_uvA, 0.0f, 1e-6f);
    EXPECT_NEAR(map.m_uvB, -2.0f, 1e-6f);
    EXPECT_NEAR(map.m_uvC, 1.0f, 1e-6f);
    EXPECT_NEAR(map.m_uvD, 0.0f, 1e-6f);
    EXPECT_NEAR(map.m_uvE, 1.5f, 1e-6f);
    EXPECT_NEAR(map.m_uvF, -0.25f, 1e-6f);

    // With the transform off the matrix keeps its values; the size follows.
    CImage32Buffered other(8, 8);
    map.m_texture.setImage(&other);
    // With the transform off the six entries stay as they were, but the texture size is still
    // refreshed from the new image.
    map.m_bUVTransform = 0;
    map.m_angle = 0.0f;
    map.computeUVMatrix();
    EXPECT_NEAR(map.m_uvB, -2.0f, 1e-6f);
    EXPECT_EQ(map.m_texWidth, 8.0f);
}

TEST(MaterialMap, UVNoiseAddsOctavesOfAbsoluteNoise)
{
    FractalNoise tables;  // builds the shared noise tables
    S3DMaterialMap map;
    map.m_bNoise = 1;
    map.m_noiseAmount = 2.0f;
    map.m_noiseSize = 0.5f;
    map.m_noiseOctaves = 3;
    // The expected shift is the amount scaled by 0.1, computed in double and rounded to float.
    const float amount = float(2.0 * 0.1);
    // Three octaves: each doubles the frequency and halves the weight. The absolute values make
    // every shift non-negative.
    auto f1 = [](float x) {
        return std::fabs(noise1(x)) + std::fabs(noise1(x * 2.0f)) / 2.0f + std::fabs(noise1(x * 4.0f)) / 4.0f;
    };
    float u = 0.3f, v = 0.7f;
    map.applyUVNoise(u, v);
    // u is shifted by noise of v and v by noise of u, and size 0.5 doubles the coordinate: 0.7
    // becomes 1.4.
    EXPECT_FLOAT_EQ(u, 0.3f + amount * f1(0.7f * 2.0f));
    EXPECT_FLOAT_EQ(v, 0.7f + amount * f1(0.3f * 2.0f));
    // This guards against the noise happening to be 0 here, which would let the test pass without
    // any shift.
    EXPECT_NE(u, 0.3f);

    map.m_bNoiseAnimated = 1;
    map.m_noisePhase = 0.37f;
    // Animated noise samples in two dimensions. The second coordinate is the phase times 160 and
    // doubles along with x in each octave.
    const float y = 0.37f * 160.0f;
    auto f2 = [y](float x) {
        return std::fabs(noise2(x, y)) + std::fabs(noise2(x * 2.0f, y * 2.0f)) / 2.0f +
               std::fabs(noise2(x * 4.0f, y * 4.0f)) / 4.0f;
    };
    u = 0.3f;
    v = 0.7f;
    map.applyUVNoise(u, v);
    EXPECT_FLOAT_EQ(u, 0.3f + amount * f2(0.7f * 2.0f));
    EXPECT_FLOAT_EQ(v, 0.7f + amount * f2(0.3f * 2.0f));
}

TEST(MaterialMap, RecordWithNoiseOctavesBounded)
{
    RecordingSink sink;
    ChunkBuilder b;
    b.begin(22).begin(1);
    stringChunk(b, 10, "NULL");
    floatChunk(b, 11, 0.1f);
    floatChunk(b, 12, 0.2f);
    floatChunk(b, 13, 0.3f);
    floatChunk(b, 14, 0.4f);
    floatChunk(b, 15, 0.5f);
    floatChunk(b, 16, 0.6f);
    floatChunk(b, 17, 3.0f);
    floatChunk(b, 18, 4.0f);
    floatChunk(b, 19, 0.7f);
    intChunk(b, 20, 1);
    intChunk(b, 21, 1);
    intChunk(b, 22, 3);
    intChunk(b, 23, 1);
    floatChunk(b, 24, 0.9f);
    intChunk(b, 25, 2000000000);  // a damaged count of octaves
    floatChunk(b, 26, 2.0f);
    intChunk(b, 27, 1);
    floatChunk(b, 28, 1.5f);
    intChunk(b, 29, 1);
    b.end().begin(100);
    floatTrack(b, 110, 0.11f);
    floatTrack(b, 111, 0.12f);
    floatTrack(b, 113, 9.0f);  // no such track: skipped
    floatTrack(b, 114, 0.14f);
    floatTrack(b, 115, 0.15f);
    floatTrack(b, 116, 0.16f);
    floatTrack(b, 117, 0.17f);
    floatTrack(b, 118, 0.18f);
    b.end().end();
    OpenedTree file(b);
    S3DMaterialMap map;
    // The record's fields arrive in chunk order inside chunk 1, and the tracks inside chunk 100.
    map.load(file.root());
    EXPECT_EQ(map.m_name, "NULL");
    EXPECT_EQ(map.m_cropU, 0.1f);
    EXPECT_EQ(map.m_cropHeight, 0.4f);
    EXPECT_EQ(map.m_offsetU, 0.5f);
    EXPECT_EQ(map.m_offsetV, 0.6f);
    EXPECT_EQ(map.m_tilingU, 3.0f);
    EXPECT_EQ(map.m_tilingV, 4.0f);
    EXPECT_EQ(map.m_angle, 0.7f);
    EXPECT_EQ(map.m_bUVTransform, 1);
    EXPECT_EQ(map.m_bEnvMap, 1);
    EXPECT_EQ(map.m_combine, 3);
    EXPECT_EQ(map.m_bNoise, 1);
    // With the noise flag set, load allocates the noise object.
    EXPECT_NE(map.m_pNoise, nullptr);
    EXPECT_EQ(map.m_noiseAmount, 0.9f);
    // The damaged count is cut to the bound while loading.
    EXPECT_EQ(map.m_noiseOctaves, S3DMaterialMap::MAX_NOISE_OCTAVES);
    EXPECT_EQ(map.m_noiseSize, 2.0f);
    EXPECT_EQ(map.m_bNoiseAnimated, 1);
    EXPECT_EQ(map.m_noisePhase, 1.5f);
    EXPECT_EQ(map.m_bCrop, 1);
    // Track chunk 113 was skipped, so tiling U has no track and update keeps its loaded 3.0.
    EXPECT_EQ(map.m_pTilingUTrack, nullptr);

    // Update overwrites each field that has a track with that track's value at time 2.
    map.update(2.0f);
    EXPECT_EQ(map.m_offsetU, 0.11f);
    EXPECT_EQ(map.m_offsetV, 0.12f);
    EXPECT_EQ(map.m_tilingU, 3.0f);
    EXPECT_EQ(map.m_tilingV, 0.14f);
    EXPECT_EQ(map.m_angle, 0.15f);
    EXPECT_EQ(map.m_noiseAmount, 0.16f);
    EXPECT_EQ(map.m_noiseSize, 0.17f);
    EXPECT_EQ(map.m_noisePhase, 0.18f);
    // Octaves are bounded whatever the field holds.
    map.m_noiseOctaves = 0x7FFFFFFF;
    float u = 0.25f, v = 0.5f;
    map.applyUVNoise(u, v);
    // With the octave loop bounded, the sum stays finite.
    EXPECT_TRUE(std::isfinite(u) && std::isfinite(v));

    // With the noise off its tracks are not read.
    map.m_bNoise = 0;
    map.m_noisePhase = 5.0f;
    map.update(2.0f);
    // The phase keeps its hand-set value, so the noise tracks were passed over.
    EXPECT_EQ(map.m_noisePhase, 5.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(MaterialRecord, SubMaterialsReadFromBytes)
{
    TempFolder folder;
    RecordingSink sink;
    // A 4 x 4 image filled with one colour, written into the temporary folder so that the sprite
    // layer can load it by name.
    ASSERT_TRUE(testdata::writeFile("spr.bmp", testdata::makeBmp24(4, 4, std::vector<uint32_t>(16, 0x00ABCDEF))));
    ChunkBuilder b;
    b.begin(131);
    stringChunk(b, 101, "Walls");
    // The count is an i32 inside chunk 200, with the sub-material records following it in the same
    // chunk.
    b.begin(200).i32(2);  // a 4-byte count
    // First sub-material: every layer.
    b.begin(201);
    stringChunk(b, 1, "brick");
    b.begin(2).begin(1);
    intChunk(b, 10, 1);
    intChunk(b, 11, 1);
    intChunk(b, 12, 3);
    intChunk(b, 13, 0);
    floatChunk(b, 14, 0.5f);
    intChunk(b, 15, 1);
    intChunk(b, 16, 77);
    pointChunk(b, 17, 0.1f, 0.1f, 0.1f);
    pointChunk(b, 18, 0.0f, 1.0f, 0.0f);
    pointChunk(b, 19, 1.0f, 0.0f, 0.0f);
    floatChunk(b, 20, 0.25f);
    floatChunk(b, 21, 8.0f);
    b.begin(22).begin(1);
    floatChunk(b, 17, 2.0f);
    b.end().end();
    b.end().begin(100);
    // Only the opacity and diffuse tracks are present, so the ambient track stays null.
    floatTrack(b, 110, 0.25f);
    pointTrack(b, 112, 1.0f, 0.0f, 1.0f);
    b.end().end();
    b.begin(3).begin(1);
    intChunk(b, 10, 1);
    b.end().end();
    b.begin(4).begin(1);
    intChunk(b, 10, 1);
    intChunk(b, 11, 5);
    b.begin(12);
    stringChunk(b, 1, "spr.bmp");
    b.end();
    intChunk(b, 13, 3);
    intChunk(b, 14, 0);
    intChunk(b, 15, 1);
    intChunk(b, 16, 6);
    floatChunk(b, 17, 50.0f);
    intChunk(b, 18, 0);
    b.end().begin(100).end().end();
    b.begin(5).begin(1);
    floatChunk(b, 18, 3.0f);
    b.end().end();
    b.end();
    // Second: transparent, with a sprite layer that is not drawn.
    b.begin(201);
    stringChunk(b, 1, "glass");
    b.begin(2).begin(1);
    intChunk(b, 10, 1);
    intChunk(b, 12, 20);
    b.end().end();
    b.begin(4).begin(1);
    b.begin(12);
    stringChunk(b, 1, "spr.bmp");
    b.end();
    b.end().end();
    b.end();
    // A third record beyond the count: passed over without a word.
    b.begin(201);
    stringChunk(b, 1, "extra");
    b.end();
    b.end();
    b.end();

    OpenedTree file(b);
    S3DMaterial material;
    material.load(file.root());
    EXPECT_EQ(material.m_name, "Walls");
    // The stated count of 2 bounds what is read, so the third record leaves no trace and no
    // message.
    ASSERT_EQ(material.m_nbSubMaterial, 2u);
    EXPECT_EQ(sink.count(), 0u);

    const S3DSubMaterial& brick = material.m_pSubMaterial[0];
    EXPECT_EQ(brick.m_name, "brick");
    EXPECT_EQ(brick.m_poly.m_bPoly, 1);
    EXPECT_EQ(brick.m_poly.m_bTwoSided, 1);
    EXPECT_EQ(brick.m_poly.m_mode, 3);
    EXPECT_EQ(brick.m_poly.m_opacity, 0.5f);
    EXPECT_EQ(brick.m_poly.m_bBilinear, 1);
    EXPECT_EQ(brick.m_poly.m_unused16, 77);
    EXPECT_EQ(brick.m_poly.m_colorAmbient.x, 0.1f);
    EXPECT_EQ(brick.m_poly.m_colorDiffuse.y, 1.0f);
    EXPECT_EQ(brick.m_poly.m_colorSpecular.x, 1.0f);
    EXPECT_EQ(brick.m_poly.m_unused20, 0.25f);
    EXPECT_EQ(brick.m_poly.m_specularPower, 8.0f);
    EXPECT_EQ(brick.m_poly.m_map.m_tilingU, 2.0f);
    EXPECT_NE(brick.m_poly.m_pOpacityTrack, nullptr);
    EXPECT_NE(brick.m_poly.m_pDiffuseTrack, nullptr);
    EXPECT_EQ(brick.m_poly.m_pAmbientTrack, nullptr);
    EXPECT_EQ(brick.m_line.m_bLine, 1);
    EXPECT_EQ(brick.m_sprite.m_bSprite, 1);
    EXPECT_EQ(brick.m_sprite.m_unused11, 5);
    EXPECT_EQ(brick.m_sprite.m_blend, 3);
    EXPECT_EQ(brick.m_sprite.m_bLit, 0);
    EXPECT_EQ(brick.m_sprite.m_bBilinear, 1);
    EXPECT_EQ(brick.m_sprite.m_unused16, 6);
    EXPECT_EQ(brick.m_sprite.m_depthScale, 50.0f);
    EXPECT_EQ(brick.m_sprite.m_zMode, 0);
    EXPECT_EQ(brick.m_sprite.m_image.getName(), "spr.bmp");
    ASSERT_NE(brick.m_sprite.m_image.getCurrent(), nullptr);
    // The drawn sprite loaded its image, and pixel 5 holds the fill colour.
    EXPECT_EQ(brick.m_sprite.m_image.getCurrent()->getPixels()[5], 0x00ABCDEFu);
    EXPECT_EQ(brick.m_opacityMap.m_tilingV, 3.0f);

    const S3DSubMaterial& glass = material.m_pSubMaterial[1];
    EXPECT_EQ(glass.m_name, "glass");
    EXPECT_EQ(glass.m_sprite.m_image.getName(), "spr.bmp");
    // Glass's sprite has no draw flag, so its image is only named and never loaded.
    EXPECT_EQ(glass.m_sprite.m_image.getCurrent(), nullptr);

    EXPECT_EQ(material.countOpaque(), 0);
    // Brick at opacity 0.5 and glass in mode 20 are both transparent, as in the poly cases above.
    EXPECT_EQ(material.countTransparent(), 2);
    EXPECT_EQ(material.countLine(), 1);
    EXPECT_EQ(material.countSprite(), 1);
    EXPECT_EQ(material.getSubMaterial(2), nullptr);
    EXPECT_EQ(material.getSubMaterial(-1), nullptr);

    // The tracks act through the setters: opacity 0.25, diffuse magenta.
    material.update(0.0f);
    // The tracks act through the setters, which mark the palette, and prepare rebuilds it and
    // clears the mark.
    material.prepare();
    EXPECT_EQ(brick.m_poly.m_opacity, 0.25f);
    EXPECT_EQ(brick.m_poly.m_bDirty, 0);
    // The rebuilt palette uses the track values (opacity 0.25, magenta diffuse) with the record's
    // ambient, specular and power 8.
    const std::vector<uint32_t> expected = referencePalette(0.25f, Point3D(0.1f, 0.1f, 0.1f), Point3D(1.0f, 0.0f, 1.0f),
                                                            Point3D(1.0f, 0.0f, 0.0f), 8.0f, false);
    EXPECT_EQ(brick.m_poly.m_palette[255], expected[255]);
    EXPECT_EQ(brick.m_poly.m_palette[17], expected[17]);
}

TEST(MaterialRecord, TheStatedCountMakesThatManySubMaterials)
{
    // Sub-materials that no record filled have the defaults, however many
    // are stated; what the material holds is its records (and always the
    // first sub-material), with one more that every other index shares.
    struct Case {
        int32_t stated;
        int records;
        uint32_t made;
        uint32_t held;
    };
    // The held count stays at most records + 1, or 2 with none. A huge stated count still holds
    // two entries. Zero or negative counts make nothing.
    const Case cases[] = {
        {3, 1, 3u, 2u},
        {3, 3, 3u, 3u},
        {2, 3, 2u, 2u},
        {4096, 0, 4096u, 2u},
        {0x7FFFFFFF, 1, 0x7FFFFFFFu, 2u},
        {-5, 1, 0u, 0u},
        {0, 1, 0u, 0u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stated);
        RecordingSink sink;
        ChunkBuilder b;
        // A single material chunk holds the stated count followed by the records.
        b.begin(131).begin(200).i32(c.stated);
        for (int i = 0; i < c.records; ++i) {
            b.begin(201);
            stringChunk(b, 1, "only" + std::to_string(i));
            b.end();
        }
        b.end().end();
        OpenedTree file(b);
        S3DMaterial material;
        material.load(file.root());
        ASSERT_EQ(material.m_nbSubMaterial, c.made);
        EXPECT_EQ(material.getNbHeld(), c.held);
        if (c.made == 0) {
            EXPECT_EQ(material.m_pSubMaterial, nullptr);
            EXPECT_EQ(material.getSubMaterial(0), nullptr);
        } else {
            EXPECT_EQ(material.getSubMaterial(0)->m_name, c.records ? "only0" : "NULL");
            const S3DSubMaterial& last = *material.getSubMaterial(int(c.made) - 1);
            // An index counts as recorded only if it lies below the number of records.
            const bool recorded = int64_t(c.made) <= c.records;
            EXPECT_EQ(last.m_name, (recorded ? "only" + std::to_string(c.made - 1) : std::string("NULL")).c_str());
            if (!recorded) {
                EXPECT_EQ(last.m_poly.m_bPoly, 0);
                EXPECT_EQ(last.m_poly.m_opacity, 1.0f);
                EXPECT_EQ(last.m_sprite.m_depthScale, 100.0f);
                // Every index without a record reads the same defaults.
                EXPECT_EQ(&last, material.getSubMaterial(c.records < 1 ? 1 : c.records));
            }
            EXPECT_EQ(material.getSubMaterial(int(c.made)), nullptr);
        }
        // Default sub-materials draw nothing.
        EXPECT_EQ(material.countOpaque() + material.countTransparent() + material.countLine() + material.countSprite(),
                  0);
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(MaterialRecord, AWriterTakesTheSubMaterialItNamesForItself)
{
    // Four stated, one record: 1 to 3 share the defaults until a writer asks
    // for one by index; then that one changes alone.
    ChunkBuilder b;
    b.begin(131).begin(200).i32(4).begin(201);
    stringChunk(b, 1, "only");
    b.end().end().end();
    OpenedTree file(b);
    S3DMaterial material;
    material.load(file.root());
    S3DChannelRef lineRef;
    // The channel is set on the shared defaults, so the taken copy is shown to inherit it.
    material.getSubMaterial(3)->m_line.m_channel = &lineRef;  // as linking does
    ASSERT_EQ(material.getSubMaterial(1), material.getSubMaterial(3));

    const S3DSubMaterial* shared = nullptr;
    // Index 2 gets its own copy of the shared defaults, and the out-parameter reports which shared
    // entry it came from.
    S3DSubMaterial* own = material.takeSubMaterial(2, &shared);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(shared, material.getSubMaterial(3));
    EXPECT_NE(own, shared);
    EXPECT_EQ(material.getSubMaterial(2), own);
    EXPECT_EQ(own->m_line.m_channel, &lineRef);
    own->m_poly.setOpacity(0.25f);
    own->m_line.m_color = 0x00123456;
    // Writes to the taken copy leave the shared entry and the recorded first entry untouched.
    EXPECT_EQ(material.getSubMaterial(1)->m_poly.m_opacity, 1.0f);
    EXPECT_EQ(material.getSubMaterial(3)->m_line.m_color, 0x00FFFFFFu);
    EXPECT_EQ(material.getSubMaterial(0)->m_poly.m_opacity, 1.0f);

    // Asking again finds the same one; a recorded index is never shared.
    EXPECT_EQ(material.takeSubMaterial(2, &shared), own);
    EXPECT_EQ(shared, nullptr);
    // A recorded index returns its array element and reports no shared source.
    EXPECT_EQ(material.takeSubMaterial(0, &shared), material.m_pSubMaterial);
    EXPECT_EQ(shared, nullptr);
    // Indices outside 0..3 give null.
    EXPECT_EQ(material.takeSubMaterial(4), nullptr);
    EXPECT_EQ(material.takeSubMaterial(-1), nullptr);
    // Held: the record, the taken one, the shared one; frames pass each once.
    EXPECT_EQ(material.getNbHeld(), 3u);
    EXPECT_EQ(material.getHeld(1), own);
    material.update(0.0f);
    material.prepare();
    // The update and prepare above reached the taken copy and left its own opacity in place.
    EXPECT_EQ(own->m_poly.m_opacity, 0.25f);
}
