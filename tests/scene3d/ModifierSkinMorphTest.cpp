// Skinning and morphing: the blends of the worked cases, the bind matrices,
// the checks on bone indices, vertex counts and target lengths, the
// warnings, and both records read from bytes.
#include "ModifierRoundTrip.h"
#include "ModifierTestSupport.h"

#include "core/Messages.h"
#include "scene3d/S3DModifierMorph.h"
#include "scene3d/S3DModifierSkin.h"

#include <gtest/gtest.h>

using namespace recordbytes;

namespace {

constexpr float TOL = 1e-5f;

// Writes twelve floats: the identity 3x3 rows, then the translation as the fourth row.
void matrixBytes(ChunkBuilder& b, float tx, float ty, float tz)
{
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
        b.f32(v);
    b.f32(tx).f32(ty).f32(tz);
}

struct Weight {
    float weight;
    uint16_t bone;
};

// chunk 50 { 70 mesh matrix (a translation), 100 bones, 200 vertices }.
std::unique_ptr<S3DModifier> skinFromBytes(Point3D mesh, const std::vector<std::pair<std::string, Point3D>>& bones,
                                           const std::vector<std::vector<Weight>>& vertices)
{
    // The vertex list (200) is written before the mesh matrix (70) and the bone list (100);
    // EmptyListsWarn depends on that order.
    ModifierBytes bytes(S3DModifier::TYPE_SKIN);
    bytes.b.begin(50);
    // Vertex list: an i32 count, then per vertex a u16 weight count followed by (f32 weight, u16
    // bone) pairs.
    bytes.b.begin(200).i32(int32_t(vertices.size()));
    for (const auto& weights : vertices) {
        bytes.b.u16(uint16_t(weights.size()));
        for (const Weight& w : weights)
            bytes.b.f32(w.weight).u16(w.bone);
    }
    bytes.b.end();
    bytes.b.begin(70);
    matrixBytes(bytes.b, mesh.x, mesh.y, mesh.z);
    bytes.b.end();
    // Bone list: a u16 count, then per bone its name and its initial matrix.
    bytes.b.begin(100).u16(uint16_t(bones.size()));
    for (const auto& [name, at] : bones) {
        bytes.b.str(name);
        matrixBytes(bytes.b, at.x, at.y, at.z);
    }
    bytes.b.end();
    bytes.b.end();
    return bytes.load();
}

Matrix translation(float x, float y, float z)
{
    Matrix m;
    m.setTranslation(x, y, z);
    return m;
}

}  // namespace

TEST(ModifierSkin, WeightsBlendTheBones)
{
    auto modifier = skinFromBytes({0, 0, 0}, {{"moved", {0, 0, 0}}, {"still", {0, 0, 0}}},
                                  {
                                      {{0.5f, 0}},                // half of (10, 0, 0)
                                      {{0.5f, 1}, {0.5f, 1}},     // stays
                                      {{0.3f, 1}, {0.3f, 1}},     // pulled to 0.6
                                      {},                         // rest
                                      {{1.0f, 0}},                // all the way
                                      {{0.5f, 0}, {0.5f, 1}},     // half way, summed
                                  });
    auto* skin = as<S3DModifierSkin>(modifier);
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(skin->getNbBone(), 2);
    ASSERT_EQ(skin->getNbVertex(), 6);
    EXPECT_STREQ(skin->getBoneName(0).getName(), "moved");
    const Matrix moved = translation(10, 0, 0);
    const Matrix still;
    skin->setBoneMatrix(0, &moved);
    skin->setBoneMatrix(1, &still);
    // prepare must follow setBoneMatrix; the blends use the matrices as they are at that call.
    skin->prepare();
    const Point3D p(1, 2, 3);
    EXPECT_POINT_NEAR(deform(*skin, p, 0), 6, 2, 3, TOL);
    EXPECT_POINT_NEAR(deform(*skin, p, 1), 1, 2, 3, TOL);
    EXPECT_POINT_NEAR(deform(*skin, p, 2), 0.6f, 1.2f, 1.8f, TOL);
    EXPECT_POINT_NEAR(deform(*skin, p, 3), 1, 2, 3, 0.0f);
    EXPECT_POINT_NEAR(deform(*skin, p, 4), 11, 2, 3, TOL);
    EXPECT_POINT_NEAR(deform(*skin, p, 5), 6, 2, 3, TOL);
}

TEST(ModifierSkin, BindMatricesUndoTheMeshAndBoneAtBindTime)
{
    // Mesh bound at (1, 0, 0), bone at (0, 2, 0); the bone now at (3, 2, 0):
    // meshInit . boneInit^-1 . boneNow . meshInit^-1 moves points by (3, 0, 0).
    auto modifier = skinFromBytes({1, 0, 0}, {{"bone", {0, 2, 0}}}, {{{1.0f, 0}}});
    auto* skin = as<S3DModifierSkin>(modifier);
    ASSERT_NE(skin, nullptr);
    Matrix bone = translation(0, 2, 0);
    skin->setBoneMatrix(0, &bone);
    skin->prepare();
    // At bind pose the product is the identity, so the point stays.
    EXPECT_POINT_NEAR(deform(*skin, Point3D(1, 1, 1), 0), 1, 1, 1, TOL);
    // The skin keeps the matrix's address: reassigning bone and calling prepare again changes the
    // result without another setBoneMatrix.
    bone = translation(3, 2, 0);
    skin->prepare();
    EXPECT_POINT_NEAR(deform(*skin, Point3D(1, 1, 1), 0), 4, 1, 1, TOL);
}

TEST(ModifierSkin, BoneIndicesVertexCountsAndUnlinkedBonesAreChecked)
{
    RecordingSink sink;
    // Vertex 0 names bone 7 and vertex 1 bone 9, neither of which exists; vertex 2 uses bone 1,
    // which is never given a matrix.
    auto modifier = skinFromBytes({0, 0, 0}, {{"a", {0, 0, 0}}, {"b", {0, 0, 0}}},
                                  {{{1.0f, 7}}, {{0.5f, 0}, {0.5f, 9}}, {{1.0f, 1}}});
    auto* skin = as<S3DModifierSkin>(modifier);
    ASSERT_NE(skin, nullptr);
    const Matrix moved = translation(10, 0, 0);
    skin->setBoneMatrix(0, &moved);
    // Bone 1 found no object at linking.
    skin->prepare();
    const Point3D p(1, 2, 3);
    // A bone index the skin does not have counts as the rest position.
    EXPECT_POINT_NEAR(deform(*skin, p, 0), 1, 2, 3, 0.0f);
    // Half of the weight goes to the moved bone and the bad half keeps p: 0.5 x (11, 2, 3) + 0.5 x
    // (1, 2, 3) = (6, 2, 3).
    EXPECT_POINT_NEAR(deform(*skin, p, 1), 6, 2, 3, TOL);
    // An unlinked bone keeps its vertices at rest.
    EXPECT_POINT_NEAR(deform(*skin, p, 2), 1, 2, 3, TOL);
    // Vertices beyond the skin's records stay where they are.
    EXPECT_POINT_NEAR(deform(*skin, p, 3), 1, 2, 3, 0.0f);
    EXPECT_POINT_NEAR(deform(*skin, p, -1), 1, 2, 3, 0.0f);
    // None of these cases raises a message.
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ModifierSkin, Warnings)
{
    RecordingSink sink;
    auto modifier = skinFromBytes({0, 0, 0}, {{"a", {}}, {"b", {}}, {"c", {}}}, {{{1.0f, 0}}});
    auto* skin = as<S3DModifierSkin>(modifier);
    ASSERT_NE(skin, nullptr);
    const Matrix m;
    // Index 5 on a three-bone skin, then index 3 on the name, then both calls on a skin with no
    // bones: four warnings in that order.
    skin->setBoneMatrix(5, &m);
    // An out-of-range name comes back empty.
    EXPECT_STREQ(skin->getBoneName(3).getName(), "");
    S3DModifierSkin empty;
    empty.setBoneMatrix(0, &m);
    EXPECT_STREQ(empty.getBoneName(0).getName(), "");
    ASSERT_EQ(sink.count(), 4u);
    EXPECT_EQ(sink.messages()[0].caption, "setBoneMatrix: not so much bone");
    EXPECT_EQ(sink.messages()[0].text, "S3DModifierSkin warning:");
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[1].caption, "getBoneMatrix: not so much bone");
    EXPECT_EQ(sink.messages()[2].caption, "setBoneMatrix: no bone");
    EXPECT_EQ(sink.messages()[3].caption, "getBoneName: no bone");
}

TEST(ModifierSkin, EmptyListsWarn)
{
    RecordingSink sink;
    auto modifier = skinFromBytes({0, 0, 0}, {}, {});
    auto* skin = as<S3DModifierSkin>(modifier);
    ASSERT_NE(skin, nullptr);
    EXPECT_EQ(skin->getNbBone(), 0);
    EXPECT_EQ(skin->getNbVertex(), 0);
    ASSERT_EQ(sink.count(), 2u);
    // The vertex list comes first in these bytes.
    EXPECT_EQ(sink.messages()[0].caption, "loadVertexList: m_nbBone <= 0");
    EXPECT_EQ(sink.messages()[1].caption, "loadBoneList: m_nbBone <= 0");
    // An empty skin still deforms, returning the point unchanged.
    skin->prepare();
    EXPECT_POINT_NEAR(deform(*skin, Point3D(1, 2, 3), 0), 1, 2, 3, 0.0f);
}

TEST(ModifierSkin, CountsBeyondTheChunkAreCut)
{
    // A vertex count of a million and a weight count of 60000, with the
    // bytes of one weight: nothing is allocated for what is not there.
    ModifierBytes bytes(S3DModifier::TYPE_SKIN);
    bytes.b.begin(50);
    // The vertex chunk holds one vertex with one weight although its counts claim far more; the
    // bone count 65535 is followed by a single bone.
    bytes.b.begin(200).i32(1000000).u16(60000).f32(1.0f).u16(0).end();
    bytes.b.begin(100).u16(65535).str("only");
    matrixBytes(bytes.b, 0, 0, 0);
    bytes.b.end();
    bytes.b.end();
    auto modifier = bytes.load();
    auto* skin = as<S3DModifierSkin>(modifier);
    ASSERT_NE(skin, nullptr);
    // The vertex count is bounded by what the chunk's bytes can hold.
    EXPECT_LE(skin->getNbVertex(), 5);
    EXPECT_EQ(skin->getNbBone(), 1);
    ASSERT_GE(skin->getNbVertex(), 1);
    EXPECT_EQ(skin->m_pVertex[0].m_nbWeight, 1);
    skin->prepare();
    // Indices past the vertex count, up to 9, still give finite points.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(isFinite(deform(*skin, Point3D(1, 2, 3), i)));
}

TEST(ModifierSkin, SaveThenLoad)
{
    auto modifier = skinFromBytes({1, 2, 3}, {{"a", {4, 5, 6}}}, {{{0.25f, 0}, {0.75f, 0}}, {}});
    // Type byte 1 makes a skin.
    std::unique_ptr<S3DModifier> loaded = savedAndLoaded(*modifier, 1);
    ASSERT_TRUE(loaded);
    auto* skin = dynamic_cast<S3DModifierSkin*>(loaded.get());
    ASSERT_NE(skin, nullptr);
    // m[3] is the translation row: the mesh's (1, 2, 3) and the bone's (4, 5, 6) survive the round
    // trip, as does a vertex with no weights.
    EXPECT_FLOAT_EQ(skin->m_meshInitialMatrix.m[3][2], 3.0f);
    ASSERT_EQ(skin->getNbBone(), 1);
    EXPECT_FLOAT_EQ(skin->m_pBone[0].m_initialMatrix.m[3][1], 5.0f);
    ASSERT_EQ(skin->getNbVertex(), 2);
    ASSERT_EQ(skin->m_pVertex[0].m_nbWeight, 2);
    EXPECT_FLOAT_EQ(skin->m_pVertex[0].m_pWeight[1], 0.75f);
    EXPECT_EQ(skin->m_pVertex[1].m_nbWeight, 0);
}

namespace {

// One morph target as written: a missing weight leaves out chunk 102, and a missing track leaves
// out chunk 250.
struct TargetBytes {
    std::string name;
    std::optional<float> weight;
    std::optional<float> track;  // a weight track with one key
};

// Layout: 50 { 100 { u16 count, one 101 per target { optional 250 { 301 weight track }, 50 { 101
// name, optional 102 weight } } } }; the count is written apart from the targets so it can
// disagree with them.
std::unique_ptr<S3DModifier> morphFromBytes(uint16_t count, const std::vector<TargetBytes>& targets)
{
    ModifierBytes bytes(S3DModifier::TYPE_MORPH);
    bytes.b.begin(50);
    bytes.b.begin(100).u16(count);
    for (const TargetBytes& t : targets) {
        bytes.b.begin(101);
        if (t.track) {
            bytes.b.begin(250);
            floatTrack(bytes.b, 301, *t.track);
            bytes.b.end();
        }
        bytes.b.begin(50);
        stringChunk(bytes.b, 101, t.name);
        if (t.weight)
            floatChunk(bytes.b, 102, *t.weight);
        bytes.b.end();
        bytes.b.end();
    }
    bytes.b.end();
    bytes.b.end();
    return bytes.load();
}

}  // namespace

// Each target with a weight above 0.01 adds w times (target - base): weight 0.5 on target1 gives
// (2, 2, 2) + 0.5 x (8, -2, -2) = (6, 1, 1), and both at 1 give (2, 2, 2) + (8, -2, -2) + (-2, -2,
// 18) = (8, -2, 18).
TEST(ModifierMorph, WeightsAboveOneHundredthTakePart)
{
    const Point3D target1[] = {{10, 0, 0}, {0, 10, 0}};
    const Point3D target2[] = {{0, 0, 20}, {0, 0, 20}};
    struct Case {
        float w1, w2;
        Point3D expected;  // for vertex 0 at (2, 2, 2)
        int active;
    };
    // Exactly 0.01 is left out and 0.0101 taken in, so the limit is strict.
    const Case cases[] = {
        {1.0f, 0.0f, {10, 0, 0}, 1},
        {0.5f, 0.0f, {6, 1, 1}, 1},
        {0.01f, 0.01f, {2, 2, 2}, 0},
        {0.0101f, 0.0f, {2 + 0.0101f * 8, 2 - 0.0101f * 2, 2 - 0.0101f * 2}, 1},
        {1.0f, 1.0f, {10 + 0 - 2, 0 + 0 - 2, 0 + 20 - 2}, 2},
        {0.0f, 0.0f, {2, 2, 2}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w1 << " " << c.w2);
        auto modifier = morphFromBytes(2, {{"one", c.w1, {}}, {"two", c.w2, {}}});
        auto* morph = as<S3DModifierMorph>(modifier);
        ASSERT_NE(morph, nullptr);
        morph->setTargetVertex(0, target1, 2);
        morph->setTargetVertex(1, target2, 2);
        morph->prepare();
        // getNbActive counts the targets that passed the limit in prepare.
        EXPECT_EQ(morph->getNbActive(), c.active);
        EXPECT_POINT_NEAR(deform(*morph, Point3D(2, 2, 2), 0), c.expected.x, c.expected.y, c.expected.z, 1e-5f);
    }
}

TEST(ModifierMorph, TargetLengthsAndUnlinkedTargetsAreChecked)
{
    RecordingSink sink;
    const Point3D shortTarget[] = {{10, 0, 0}};
    auto modifier = morphFromBytes(2, {{"short", 1.0f, {}}, {"missing", 1.0f, {}}});
    auto* morph = as<S3DModifierMorph>(modifier);
    ASSERT_NE(morph, nullptr);
    // Only target 0 gets vertices, and only one; target 1 is never linked.
    morph->setTargetVertex(0, shortTarget, 1);
    morph->prepare();
    // Weight 1 on the short target takes vertex 0 all the way to (10, 0, 0); the unlinked target
    // adds nothing.
    EXPECT_POINT_NEAR(deform(*morph, Point3D(1, 1, 1), 0), 10, 0, 0, 0.0f);
    // Vertex 1 lies beyond the short target, and the missing one has none.
    EXPECT_POINT_NEAR(deform(*morph, Point3D(1, 1, 1), 1), 1, 1, 1, 0.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ModifierMorph, TracksAndUnsetWeights)
{
    // Target 0 has weight 0 but a one-key track of 0.75; target 1 has neither weight nor track.
    auto modifier = morphFromBytes(3, {{"tracked", 0.0f, 0.75f}, {"unset", {}, {}}, {"kept", 0.5f, {}}});
    auto* morph = as<S3DModifierMorph>(modifier);
    ASSERT_NE(morph, nullptr);
    // A target whose record sets no weight starts at 0.
    EXPECT_EQ(morph->m_pTarget[1].m_weight, 0.0f);
    morph->update(4.0f);
    EXPECT_FLOAT_EQ(morph->m_pTarget[0].m_weight, 0.75f);
    // Without a track, the record's weight is kept across update.
    EXPECT_FLOAT_EQ(morph->m_pTarget[2].m_weight, 0.5f);
    morph->prepare();
    // The active list holds target indices in order, skipping the zero-weight target 1.
    ASSERT_EQ(morph->getNbActive(), 2);
    EXPECT_EQ(morph->m_pActive[0], 0);
    EXPECT_EQ(morph->m_pActive[1], 2);
}

TEST(ModifierMorph, CountLimitsTheTargetsRead)
{
    // Three targets are written but the count says 2, so the third is not read.
    auto modifier = morphFromBytes(2, {{"a", 1.0f, {}}, {"b", 1.0f, {}}, {"c", 1.0f, {}}});
    auto* morph = as<S3DModifierMorph>(modifier);
    ASSERT_NE(morph, nullptr);
    ASSERT_EQ(morph->getNbTarget(), 2);
    EXPECT_STREQ(morph->getTargetName(0).getName(), "a");
    EXPECT_STREQ(morph->getTargetName(1).getName(), "b");
}

TEST(ModifierMorph, Warnings)
{
    RecordingSink sink;
    auto modifier = morphFromBytes(2, {{"a", 1.0f, {}}, {"b", 1.0f, {}}});
    auto* morph = as<S3DModifierMorph>(modifier);
    ASSERT_NE(morph, nullptr);
    const Point3D v[] = {{0, 0, 0}};
    // Index 3 on a two-target morph, then the name of index 2, create(0) and a load with a count
    // of 0 each warn once, in that order.
    morph->setTargetVertex(3, v, 1);
    EXPECT_STREQ(morph->getTargetName(2).getName(), "");
    morph->create(0);
    // create(0) leaves the two loaded targets in place.
    EXPECT_EQ(morph->getNbTarget(), 2);
    auto none = morphFromBytes(0, {});
    ASSERT_EQ(sink.count(), 4u);
    EXPECT_EQ(sink.messages()[0].caption, "setTargetVertex: not so much target");
    EXPECT_EQ(sink.messages()[0].text, "S3DModifierMorph");
    EXPECT_EQ(sink.messages()[1].caption, "getTargetName: not so much target");
    EXPECT_EQ(sink.messages()[2].caption, "create: nbTarget <= 0");
    EXPECT_EQ(sink.messages()[3].caption, "loadTargetList: m_nbTarget <= 0");
    EXPECT_EQ(as<S3DModifierMorph>(none)->getNbTarget(), 0);
}

TEST(ModifierMorph, SaveThenLoad)
{
    auto modifier = morphFromBytes(2, {{"a", 0.25f, 0.5f}, {"b", 0.75f, {}}});
    // Type byte 2 makes a morph; the weights, and whether each target has a track, survive the
    // round trip.
    std::unique_ptr<S3DModifier> loaded = savedAndLoaded(*modifier, 2);
    ASSERT_TRUE(loaded);
    auto* morph = dynamic_cast<S3DModifierMorph*>(loaded.get());
    ASSERT_NE(morph, nullptr);
    ASSERT_EQ(morph->getNbTarget(), 2);
    EXPECT_STREQ(morph->getTargetName(1).getName(), "b");
    EXPECT_FLOAT_EQ(morph->m_pTarget[0].m_weight, 0.25f);
    EXPECT_NE(morph->m_pTarget[0].m_pWeightTrack, nullptr);
    EXPECT_EQ(morph->m_pTarget[1].m_pWeightTrack, nullptr);
}
