// The explosion modifier's record and update, its unused per-face form, and
// the defaults every modifier starts from before a record sets them.
#include "ModifierTestSupport.h"

#include "core/Random.h"
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DModifierExplode.h"
#include "scene3d/S3DModifierMorph.h"
#include "support/K3xModifiers.h"

#include <gtest/gtest.h>

using namespace recordbytes;

// Parameters come from chunk 50 (ids 100 to 107) and tracks from chunk 201, where each track id is
// its parameter's id plus 200: 301 drives chaos (101), 303 gravity (103) and 305 falloff (105).
TEST(ModifierExplode, RecordFromBytesPairsParametersAndTracks)
{
    ModifierBytes bytes(S3DModifier::TYPE_EXPLODE);
    bytes.b.begin(50);
    floatChunk(bytes.b, 100, 1.0f);  // strength
    floatChunk(bytes.b, 101, 2.0f);  // chaos
    floatChunk(bytes.b, 102, 3.0f);  // detonation
    floatChunk(bytes.b, 103, 4.0f);  // gravity
    floatChunk(bytes.b, 104, 5.0f);  // spin
    floatChunk(bytes.b, 105, 6.0f);  // falloff
    intChunk(bytes.b, 106, 77);      // seed
    intChunk(bytes.b, 107, 1);       // falloff flag
    bytes.b.end();
    bytes.b.begin(201);
    floatTrack(bytes.b, 301, 20.0f);  // chaos
    floatTrack(bytes.b, 303, 40.0f);  // gravity
    // A track with no keys still replaces its parameter on update, so falloff goes from 6 to 0
    // below.
    emptyTrack(bytes.b, 305);         // falloff
    bytes.b.end();
    auto modifier = bytes.load();
    auto* explode = as<S3DModifierExplode>(modifier);
    ASSERT_NE(explode, nullptr);
    EXPECT_FLOAT_EQ(explode->m_strength, 1.0f);
    EXPECT_FLOAT_EQ(explode->m_chaos, 2.0f);
    EXPECT_FLOAT_EQ(explode->m_detonation, 3.0f);
    EXPECT_FLOAT_EQ(explode->m_gravity, 4.0f);
    EXPECT_FLOAT_EQ(explode->m_spin, 5.0f);
    EXPECT_FLOAT_EQ(explode->m_falloff, 6.0f);
    EXPECT_EQ(explode->m_seed, 77);
    EXPECT_EQ(explode->m_bFalloff, 1);
    // Each one-key track gives its key's value at any time, so at 12 chaos becomes 20 and gravity
    // 40; strength has no track and keeps 1, and the time itself is stored.
    explode->update(12.0f);
    EXPECT_FLOAT_EQ(explode->m_chaos, 20.0f);
    EXPECT_FLOAT_EQ(explode->m_gravity, 40.0f);
    EXPECT_FLOAT_EQ(explode->m_falloff, 0.0f);
    EXPECT_FLOAT_EQ(explode->m_strength, 1.0f);
    EXPECT_FLOAT_EQ(explode->m_time, 12.0f);
}

TEST(ModifierExplode, SaveWritesTheParametersInItsOrder)
{
    S3DModifierExplode explode;
    const std::vector<uint8_t> saved = savedTree([&](ChunkFileWriterManager* m) { explode.saveParams(m); });
    // Ids in the order written: 100, 103, 102, 101, 104, 105, 107, 106.
    std::vector<uint16_t> ids;
    // Starts past the first six bytes, one id-and-size header, then walks the siblings by treating
    // each little-endian size field as the whole chunk's length, header included.
    size_t at = 6;
    while (at + 6 <= saved.size()) {
        ids.push_back(uint16_t(saved[at] | saved[at + 1] << 8));
        const uint32_t size = uint32_t(saved[at + 2]) | uint32_t(saved[at + 3]) << 8 | uint32_t(saved[at + 4]) << 16 |
                              uint32_t(saved[at + 5]) << 24;
        at += size;
    }
    // Gravity (103) is written before detonation and chaos, and the falloff flag (107) before the
    // seed, so the order is not by id.
    EXPECT_EQ(ids, (std::vector<uint16_t>{100, 103, 102, 101, 104, 105, 107, 106}));
}

TEST(ModifierExplode, PerFaceFormBeforeDetonationKeepsTheTriangles)
{
    S3DModifierExplode explode;
    explode.m_strength = 5.0f;
    explode.m_detonation = 10.0f;
    explode.m_time = 2.0f;  // before the detonation: no elapsed time
    // deformArray takes the points three at a time as triangles, and both triangles here must come
    // back unchanged.
    explode.prepare();
    const Point3D in[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 2, 2}, {3, 2, 2}, {2, 3, 2}};
    Point3D out[6];
    explode.deformArray(out, in, 6);
    for (int i = 0; i < 6; ++i)
        EXPECT_POINT_NEAR(out[i], in[i].x, in[i].y, in[i].z, 1e-5f);
    // After it, the triangles move, and nothing turns into NaN, even a
    // triangle whose centre is the gizmo's origin.
    explode.m_time = 30.0f;
    // Spin and the falloff flag with a zero falloff distance are switched on so those paths also
    // run on the centred triangle.
    explode.m_spin = 1.0f;
    explode.m_bFalloff = 1;
    explode.m_falloff = 0.0f;
    // This triangle's centre, ((-1 + 1 + 0) / 3, 0, 0), is exactly the gizmo's origin.
    const Point3D centred[] = {{-1, 0, 0}, {1, 0, 0}, {0, 0, 0}};
    explode.deformArray(out, centred, 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(isFinite(out[i]));
    explode.deformArray(out, in, 6);
    // Only the second triangle's first point is checked, by summing its x and y shifts.
    EXPECT_GT(std::fabs(out[3].x - in[3].x) + std::fabs(out[3].y - in[3].y), 1e-3f);
}

TEST(ModifierDefaults, ParametersStartInitialised)
{
    S3DModifierExplode explode;
    EXPECT_EQ(explode.m_strength, 0.0f);
    EXPECT_EQ(explode.m_gravity, 0.0f);
    EXPECT_EQ(explode.m_chaos, 0.0f);
    EXPECT_EQ(explode.m_detonation, 0.0f);
    EXPECT_EQ(explode.m_spin, 0.0f);
    EXPECT_EQ(explode.m_falloff, 0.0f);
    EXPECT_EQ(explode.m_bFalloff, 0);
    EXPECT_EQ(explode.m_seed, 0);
    // Needing a box matches the explode row of the type table in the gizmo tests.
    EXPECT_TRUE(explode.needsBoundingBox());
    // The taper scales both axes without symmetry until a record says
    // otherwise.
    S3DModifierTape taper;
    EXPECT_EQ(taper.m_effect, 1);
    EXPECT_EQ(taper.m_symmetry, 0);
    EXPECT_EQ(taper.m_axis, 1);
    // A morph target starts weightless and with no vertex pointer.
    S3DMorphTarget target;
    EXPECT_EQ(target.m_weight, 0.0f);
    EXPECT_EQ(target.m_pVertex, nullptr);
    // The gizmo's own defaults.
    S3DModifierSkew skew;
    EXPECT_POINT_NEAR(skew.m_scale, 1, 1, 1, 0.0f);
    EXPECT_EQ(skew.m_rotation.w, 1.0f);
    EXPECT_EQ(skew.m_bWorldSpace, 0);
    EXPECT_EQ(skew.m_objectMatrix.m[0][0], 1.0f);
}

// k3xBody turns a typed record into a callable that writes its chunks into the builder; the
// taper's amount lands in m_first, its curve in m_second and the gizmo scale in m_scale.
TEST(ModifierBuilder, TypedRecordsLoadAsWritten)
{
    // The builder's typed records against the readers, field by field.
    K3xTaper taper;
    taper.axis = 2;
    taper.effect = 0;
    taper.symmetry = 1;
    taper.amount = 0.5f;
    taper.curve = 0.25f;
    taper.gizmo.scale = K3xVec3{1, 2, 3};
    ModifierBytes bytes(S3DModifier::TYPE_TAPE);
    k3xBody(taper)(bytes.b);
    auto modifier = bytes.load();
    auto* loaded = as<S3DModifierTape>(modifier);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->m_axis, 2);
    EXPECT_EQ(loaded->m_effect, 0);
    EXPECT_EQ(loaded->m_symmetry, 1);
    EXPECT_FLOAT_EQ(loaded->m_first, 0.5f);
    EXPECT_FLOAT_EQ(loaded->m_second, 0.25f);
    EXPECT_POINT_NEAR(loaded->m_scale, 1, 2, 3, 0.0f);
}
