// The modifier lists and the computed vertex channels: weighted entries,
// the bounding boxes before and after prepare, a null first entry, the 20
// world-space slots, the explosion's shake, and the mix, distance and light
// channels with their records read from bytes.
#include "ModifierTestSupport.h"

#include "core/Messages.h"
#include "core/Random.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DModifierExplode.h"
#include "scene3d/S3DModifierStack.h"
#include "scene3d/S3DVertexChannel.h"
#include "scene3d/S3DWSModifier.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recordbytes;

namespace {

// Moves vertex i by offsets[i] along x.
class PerVertexShift : public ShiftModifier {
public:
    // The base shift is zero; only the per-vertex offsets move points.
    explicit PerVertexShift(std::vector<float> byVertex) : ShiftModifier(Point3D()), offsets(std::move(byVertex)) {}
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int index) override
    {
        // The vertex index picks the offset unchecked, so the vector needs an entry for every
        // vertex passed.
        out = Point3D(x + offsets[size_t(index)], y, z);
        return out;
    }
    std::vector<float> offsets;
};

// Vertex i sits at (i, 2i, 0), so n vertices span (0, 0, 0) to (n - 1, 2(n - 1), 0).
std::vector<Point3D> line(int count)
{
    std::vector<Point3D> v;
    for (int i = 0; i < count; ++i)
        v.emplace_back(float(i), float(2 * i), 0.0f);
    return v;
}

}  // namespace

TEST(ModifierApply, WeightsScaleTheMove)
{
    ShiftModifier shift(Point3D(2, 0, 0));
    struct Case {
        float weight;
        int32_t invert;
        float x;
    };
    // The move is the shift times the weight, or times 1 - weight with invert: weight 0 inverted
    // gives 2, weight 2 gives 4, and weight -1 gives -2, so no clamping to 0..1 happens.
    const Case cases[] = {{0, 0, 0}, {0, 1, 2}, {0.5f, 0, 1}, {0.5f, 1, 1}, {1, 0, 2}, {1, 1, 0}, {2, 0, 4}, {-1, 0, -2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.weight << " invert " << c.invert);
        Point3D v[1] = {{0, 0, 0}};
        const float w[1] = {c.weight};
        // The same array serves as input and output, so the call works in place.
        applyModifierWeighted(v, v, 1, shift, w, c.invert);
        EXPECT_POINT_NEAR(v[0], c.x, 0, 0, 1e-6f);
    }
}

TEST(ModifierApply, BoundsOfAnArray)
{
    Point3D min, max;
    // With no points the bounds keep their start values, min at 1000000 and max at -1000000, an
    // inverted box.
    computeBoundsMinMax(nullptr, 0, min, max);
    EXPECT_POINT_NEAR(min, 1000000, 1000000, 1000000, 0.0f);
    EXPECT_POINT_NEAR(max, -1000000, -1000000, -1000000, 0.0f);
    const Point3D v[] = {{1, -2, 3}, {-4, 5, 0}, {2, 2, 2}};
    computeBoundsMinMax(v, 3, min, max);
    EXPECT_POINT_NEAR(min, -4, -2, 0, 0.0f);
    EXPECT_POINT_NEAR(max, 2, 5, 3, 0.0f);
}

TEST(ModifierList, WeightedEntriesAndUnresolvedReferences)
{
    ShiftModifier first(Point3D(10, 0, 0));
    ShiftModifier second(Point3D(0, 4, 0));
    S3DModifier* modifiers[] = {&first, &second};
    float half[3] = {0.5f, 0.5f, 0.5f};
    S3DChannelRef refs[2];
    refs[0].m_bEnabled = 1;
    refs[0].m_pValues = half;
    refs[1].m_bEnabled = 1;  // a name that found no channel: applied fully
    // The first modifier is weighted by 0.5, so it adds 5 in x, and the second reference is
    // enabled with no values, so it adds its full 4 in y.
    S3DModifierList list{2, modifiers, refs};
    const std::vector<Point3D> in = line(3);
    std::vector<Point3D> out(3);
    applyModifierList(list, out.data(), in.data(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_POINT_NEAR(out[size_t(i)], in[size_t(i)].x + 5, in[size_t(i)].y + 4, 0, 1e-6f);
    // A disabled reference is not weighted, whatever its values.
    refs[0].m_bEnabled = 0;
    applyModifierList(list, out.data(), in.data(), 3);
    // Vertex 1 (1, 2, 0) now gets both full moves: (1 + 10, 2 + 4) = (11, 6).
    EXPECT_POINT_NEAR(out[1], 11, 6, 0, 1e-6f);
    // Input untouched.
    EXPECT_POINT_NEAR(in[1], 1, 2, 0, 0.0f);
}

TEST(ModifierList, BoxOfALaterModifierIsTakenAfterItsPrepare)
{
    ShiftModifier first(Point3D(10, 0, 0), true);
    ShiftModifier second(Point3D(0, 0, 0), true);
    first.setBoundingBox(Point3D(-1, -1, -1), Point3D(1, 1, 1));
    second.setBoundingBox(Point3D(-7, -7, -7), Point3D(7, 7, 7));
    S3DModifier* modifiers[] = {&first, &second};
    S3DModifierList list{2, modifiers, nullptr};
    const std::vector<Point3D> in = line(3);  // x 0..2, y 0..4
    std::vector<Point3D> out(3);
    // The first modifier moves x 0..2 to 10..12 and y stays 0..4, which is the box the second one
    // sees while deforming.
    applyModifierList(list, out.data(), in.data(), 3);
    // prepare saw last frame's box (here the one set at load) ...
    EXPECT_POINT_NEAR(second.boxAtPrepare.first, -7, -7, -7, 0.0f);
    // ... deformPoint the box of the first modifier's output.
    EXPECT_POINT_NEAR(second.boxAtDeform.first, 10, 0, 0, 0.0f);
    EXPECT_POINT_NEAR(second.boxAtDeform.second, 12, 4, 0, 0.0f);
    // The first modifier's box is never recomputed here.
    EXPECT_POINT_NEAR(first.boxAtDeform.first, -1, -1, -1, 0.0f);
    // The next frame's prepare sees this frame's box.
    applyModifierList(list, out.data(), in.data(), 3);
    // Only after a second frame does prepare see the box from the previous run.
    EXPECT_POINT_NEAR(second.boxAtPrepare.first, 10, 0, 0, 0.0f);
}

TEST(ModifierList, NullFirstEntryStillCopiesItsInput)
{
    ShiftModifier second(Point3D(1, 0, 0));
    S3DModifier* modifiers[] = {nullptr, &second};
    // The list is applied from the input each frame, so the output does not accumulate moves.
    S3DModifierList list{2, modifiers, nullptr};
    const std::vector<Point3D> in = line(4);
    // Filling with -50 shows that every output slot is written even though the first entry is
    // null.
    std::vector<Point3D> out(4, Point3D(-50, -50, -50));
    // Frame after frame the result stays the input moved once.
    for (int frame = 0; frame < 3; ++frame) {
        applyModifierList(list, out.data(), in.data(), 4);
        for (int i = 0; i < 4; ++i)
            EXPECT_POINT_NEAR(out[size_t(i)], in[size_t(i)].x + 1, in[size_t(i)].y, 0, 0.0f);
    }
    // An empty list copies too.
    S3DModifierList empty;
    std::vector<Point3D> copy(4);
    applyModifierList(empty, copy.data(), in.data(), 4);
    EXPECT_POINT_NEAR(copy[3], 3, 6, 0, 0.0f);
}

TEST(ModifierStack, TwentyFiveBindingsApplyTwenty)
{
    std::vector<S3DWSModifier> elements(25);
    std::vector<S3DWSModifier*> bound;
    for (S3DWSModifier& element : elements) {
        element.m_pModifier = new ShiftModifier(Point3D(1, 0, 0));
        bound.push_back(&element);
    }
    S3DModifierStack stack;
    // Only 20 of the 25 bindings take a slot, as the count below shows.
    stack.setBindings(bound.data(), 25, nullptr);
    EXPECT_EQ(stack.m_nbModifier, 20);
    std::vector<Point3D> v = line(2);
    applyWSModifierList(stack, v.data(), 2);
    // The stack works in place: vertex 1 at x 1 gains 1 from each of the 20 shifts, giving 21.
    EXPECT_POINT_NEAR(v[1], 21, 2, 0, 0.0f);
    EXPECT_EQ(static_cast<ShiftModifier*>(elements[19].m_pModifier)->prepares, 1);
    // Element 19 is the last prepared once, element 20 is never prepared.
    EXPECT_EQ(static_cast<ShiftModifier*>(elements[20].m_pModifier)->prepares, 0);
}

TEST(ModifierStack, SlotsWithoutModifierArePassedOver)
{
    S3DWSModifier withModifier;
    withModifier.m_pModifier = new ShiftModifier(Point3D(0, 0, 3));
    S3DWSModifier without;
    // Both a binding without a modifier and a null binding leave their slot null, and applying
    // skips null slots.
    S3DWSModifier* bound[] = {&without, nullptr, &withModifier};
    S3DModifierStack stack;
    stack.setBindings(bound, 3, nullptr);
    EXPECT_EQ(stack.m_pModifier[0], nullptr);
    EXPECT_EQ(stack.m_pModifier[1], nullptr);
    EXPECT_EQ(stack.m_pModifier[2], withModifier.m_pModifier);
    Point3D v[] = {{1, 1, 1}};
    applyWSModifierList(stack, v, 1);
    EXPECT_POINT_NEAR(v[0], 1, 1, 4, 0.0f);
    // A stack whose count was set past its slots still stops at 20.
    stack.m_nbModifier = 1000;
    applyWSModifierList(stack, v, 1);
    EXPECT_POINT_NEAR(v[0], 1, 1, 7, 0.0f);
}

TEST(ModifierStack, BoxIsTakenBeforePrepareAndEntriesAreWeighted)
{
    S3DWSModifier element;
    auto* shift = new ShiftModifier(Point3D(2, 0, 0), true);
    element.m_pModifier = shift;
    S3DWSModifier* bound[] = {&element};
    float weights[] = {0.0f, 0.5f};
    S3DChannelRef refs[1];
    refs[0].m_bEnabled = 1;
    refs[0].m_pValues = weights;
    S3DModifierStack stack;
    stack.setBindings(bound, 1, refs);
    std::vector<Point3D> v = line(2);
    applyWSModifierList(stack, v.data(), 2);
    // Prepare saw the box of the incoming vertices, line(2): (0, 0, 0) to (1, 2, 0).
    EXPECT_POINT_NEAR(shift->boxAtPrepare.first, 0, 0, 0, 0.0f);
    EXPECT_POINT_NEAR(shift->boxAtPrepare.second, 1, 2, 0, 0.0f);
    EXPECT_POINT_NEAR(v[0], 0, 0, 0, 0.0f);
    // Weights 0 and 0.5 move vertex 0 not at all and vertex 1 by 1, from x 1 to 2.
    EXPECT_POINT_NEAR(v[1], 2, 2, 0, 0.0f);
    // Invert: 1 - w.
    refs[0].m_bInvert = 1;
    applyWSModifierList(stack, v.data(), 2);
    EXPECT_POINT_NEAR(v[0], 2, 0, 0, 0.0f);
    // Inverted, vertex 0 gets 2 x (1 - 0) = 2 and vertex 1 gets 2 x 0.5 = 1, from x 2 to 3.
    EXPECT_POINT_NEAR(v[1], 3, 2, 0, 0.0f);
}

TEST(ModifierExplode, ShakesEachVertexByLessThanTwoAndDiffersEachFrame)
{
    S3DWSModifier element;
    auto* explode = new S3DModifierExplode;
    explode->m_bWorldSpace = 1;
    explode->m_strength = 1000.0f;  // read by nothing on this path
    element.m_pModifier = explode;
    S3DWSModifier* bound[] = {&element};
    float weights[] = {1.0f, 0.0f, 1.0f};
    S3DChannelRef refs[1];
    refs[0].m_bEnabled = 1;
    refs[0].m_pValues = weights;
    S3DModifierStack stack;
    stack.setBindings(bound, 1, refs);
    Random::seed(5);
    const std::vector<Point3D> start = line(3);
    std::vector<Point3D> first = start;
    applyWSModifierList(stack, first.data(), 3);
    // The same draws, reproduced from the generator: x, y, z per vertex.
    Random::seed(5);
    // Each vertex takes three draws, each (draw % 10000) x 0.0002, in [0, 2); vertex 1, with
    // weight 0, stays put but still uses its three draws, which the replay here mirrors before
    // skipping it.
    for (int i = 0; i < 3; ++i) {
        const float jx = float(Random::next() % 10000) * 0.0002f;
        const float jy = float(Random::next() % 10000) * 0.0002f;
        const float jz = float(Random::next() % 10000) * 0.0002f;
        if (i == 1) {
            EXPECT_POINT_NEAR(first[1], start[1].x, start[1].y, start[1].z, 0.0f);
            continue;
        }
        EXPECT_POINT_NEAR(first[size_t(i)], start[size_t(i)].x + jx, start[size_t(i)].y + jy, start[size_t(i)].z + jz,
                          1e-6f);
        EXPECT_GE(jx, 0.0f);
        EXPECT_LT(jx, 2.0f);
    }
    std::vector<Point3D> second = start;
    applyWSModifierList(stack, second.data(), 3);
    // The generator is not reseeded, so the second frame draws new values and vertex 0 lands
    // elsewhere.
    EXPECT_NE(second[0].x, first[0].x);
}

TEST(VertexChannelMix, Operations)
{
    struct Case {
        int32_t operation;
        float a, b, expected;
    };
    // Operation 0 gives 1.0 where the sum is 1.3 but keeps -0.3 for -0.5 and 0.2; operation 1
    // gives 0 for 0.2 - 0.5 but keeps 1.5 for 2 - 0.5; operation 2 multiplies; operation 9 is
    // expected to give 2.0 from 0.5 and 4.0.
    const Case cases[] = {{0, 0.7f, 0.6f, 1.0f}, {1, 0.2f, 0.5f, 0.0f}, {2, 0.5f, 0.5f, 0.25f},
                          {0, -0.5f, 0.2f, -0.3f}, {1, 2.0f, 0.5f, 1.5f}, {9, 0.5f, 4.0f, 2.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        S3DVertexChannel first, second;
        first.create(StringC("a"), 1);
        second.create(StringC("b"), 1);
        first.m_pValues[0] = c.a;
        second.m_pValues[0] = c.b;
        S3DVertexChannelMix mix;
        mix.allocate(1);
        mix.m_pFirst = &first;
        mix.m_pSecond = &second;
        mix.m_operation = c.operation;
        mix.compute();
        EXPECT_NEAR(mix.m_pValues[0], c.expected, 1e-6f);
    }
    // A missing channel computes nothing.
    S3DVertexChannelMix lonely;
    lonely.allocate(1);
    lonely.m_pValues[0] = 0.125f;
    // With neither channel set, compute leaves the stored 0.125 untouched.
    lonely.compute();
    EXPECT_EQ(lonely.m_pValues[0], 0.125f);
}

TEST(VertexChannelDistance, MovedOverMaximum)
{
    PerVertexShift shift({5.0f, 20.0f, 0.0f, -3.0f});
    S3DVertexChannelDistance channel;
    channel.m_nbModifier = 1;
    channel.m_ppModifier = new S3DModifier*[1]{&shift};
    channel.m_maxDistance = 10.0f;
    channel.allocate(4);
    channel.allocateDeformed(4);
    const std::vector<Point3D> reference = line(4);
    channel.setReference(reference.data());
    // The modifiers must run first to fill the deformed copy that compute measures against the
    // reference.
    channel.applyModifiers();
    channel.compute();
    // Each value is the moved distance over the maximum: 5 / 10 = 0.5, 20 / 10 gives 1.0, 0 gives
    // 0, and a move of -3 gives 0.3.
    EXPECT_NEAR(channel.m_pValues[0], 0.5f, 1e-6f);
    EXPECT_NEAR(channel.m_pValues[1], 1.0f, 0.0f);
    EXPECT_NEAR(channel.m_pValues[2], 0.0f, 0.0f);
    EXPECT_NEAR(channel.m_pValues[3], 0.3f, 1e-6f);
    // Maximum 0: any move counts fully, none not at all.
    channel.m_maxDistance = 0.0f;
    channel.compute();
    EXPECT_EQ(channel.m_pValues[0], 1.0f);
    EXPECT_EQ(channel.m_pValues[2], 0.0f);
}

TEST(VertexChannelDistance, WithoutModifiersNothingIsAllocatedOrComputed)
{
    S3DVertexChannelDistance channel;
    channel.allocateDeformed(4);
    // With no modifiers nothing is allocated, and both calls below must then finish without
    // touching a deformed array.
    EXPECT_EQ(channel.m_pDeformed, nullptr);
    channel.applyModifiers();
    channel.compute();
}

TEST(VertexChannelRecords, DistanceFromBytes)
{
    ChunkBuilder b;
    b.begin(2051);
    stringChunk(b, 1, "dist");
    floatChunk(b, 2, 12.5f);
    // The count chunk says 2 and carries three modifier names; only the first two are kept.
    b.begin(3).i32(2);
    for (const char* ref : {"1", "0", "7"}) {
        b.begin(10);
        stringChunk(b, 11, ref);
        b.end();
    }
    b.end();
    b.end();
    OpenedTree tree(b);
    S3DVertexChannelDistance channel;
    channel.load(tree.root());
    EXPECT_STREQ(channel.m_name.getName(), "dist");
    EXPECT_FLOAT_EQ(channel.m_maxDistance, 12.5f);
    ASSERT_EQ(channel.m_nbModifier, 2);
    EXPECT_STREQ(channel.m_pModifierRef[0].getName(), "1");
    EXPECT_STREQ(channel.m_pModifierRef[1].getName(), "0");
    // Loading keeps only the names; the modifier pointers stay null until resolved.
    EXPECT_EQ(channel.m_ppModifier[0], nullptr);
}

TEST(VertexChannelRecords, MixFromBytes)
{
    ChunkBuilder b;
    // The sub-chunks come in descending order and are still each matched to their own field.
    b.begin(2041);
    intChunk(b, 12, 2);
    stringChunk(b, 11, "second");
    stringChunk(b, 10, "first");
    stringChunk(b, 1, "mixed");
    b.end();
    OpenedTree tree(b);
    S3DVertexChannelMix mix;
    mix.load(tree.root());
    EXPECT_STREQ(mix.m_name.getName(), "mixed");
    EXPECT_STREQ(mix.m_firstName.getName(), "first");
    EXPECT_STREQ(mix.m_secondName.getName(), "second");
    EXPECT_EQ(mix.m_operation, 2);
    // Loading does not allocate the values.
    EXPECT_EQ(mix.m_pValues, nullptr);
}

TEST(VertexChannelRecords, LightChannelKeepsTheCountedNames)
{
    ChunkBuilder b;
    b.begin(2061);
    stringChunk(b, 1, "lit");
    b.begin(10).i32(2);
    stringChunk(b, 11, "omni01");
    stringChunk(b, 11, "spot01");
    stringChunk(b, 11, "extra");
    b.end();
    b.end();
    OpenedTree tree(b);
    S3DVertexChannelObject channel;
    channel.load(tree.root());
    EXPECT_STREQ(channel.m_name.getName(), "lit");
    ASSERT_EQ(channel.m_nbLight, 2);
    EXPECT_STREQ(channel.m_pLightName[0].getName(), "omni01");
    EXPECT_STREQ(channel.m_pLightName[1].getName(), "spot01");
    EXPECT_EQ(channel.m_ppLight[1], nullptr);
}

TEST(VertexChannelRecords, HugeLightCountAllocatesOnlyWhatTheChunkHolds)
{
    ChunkBuilder b;
    b.begin(2061);
    b.begin(10).i32(2000000000);
    stringChunk(b, 11, "omni01");
    b.end();
    b.end();
    OpenedTree tree(b);
    S3DVertexChannelObject channel;
    channel.load(tree.root());
    // The count of two billion is not trusted for allocation; the channel keeps at most what the
    // chunk can hold.
    EXPECT_LE(channel.m_nbLight, 4);
    ASSERT_GE(channel.m_nbLight, 1);
    EXPECT_STREQ(channel.m_pLightName[0].getName(), "omni01");
}

TEST(VertexChannelObject, LightsTheLocalVertices)
{
    // One omni light at world (0, 0, 0), full up to 100 and nothing from
    // 300; the object's space is the world moved by (-50, 0, 0), so a vertex
    // at local (150, 0, 0) is 200 from the light: half way.
    S3DLight light;
    light.m_type = S3DLight::TYPE_OMNI;
    light.m_nearAttenuation = 100.0f;
    light.m_farAttenuation = 300.0f;
    light.m_intensity = 1.0f;
    S3DVertexChannelObject channel;
    channel.m_nbLight = 1;
    channel.m_pLightName = new StringC[1];
    channel.m_ppLight = new S3DLight*[1]{&light};
    channel.allocate(2);
    Matrix toLocal;
    toLocal.setTranslation(-50, 0, 0);
    const Point3D local[] = {{150, 0, 0}, {-50, 0, 0}};
    // Vertex (150, 0, 0) is 200 from the light, half way between 100 and 300, so (200 - 100) /
    // (300 - 100) = 0.5; vertex (-50, 0, 0) sits on the light and gets the full 1.0.
    channel.compute(local, 2, toLocal);
    EXPECT_NEAR(channel.m_pValues[0], 0.5f, 1e-4f);
    EXPECT_NEAR(channel.m_pValues[1], 1.0f, 1e-4f);
    // Without lights nothing changes.
    S3DVertexChannelObject unlit;
    unlit.allocate(1);
    unlit.m_pValues[0] = 0.25f;
    unlit.compute(local, 1, toLocal);
    EXPECT_EQ(unlit.m_pValues[0], 0.25f);
}

TEST(ChannelRef, RecordFromBytesAndBack)
{
    ChunkBuilder b;
    b.begin(2013);
    stringChunk(b, 3, "softSelection");
    intChunk(b, 2, 1);
    intChunk(b, 1, 1);
    b.end();
    OpenedTree tree(b);
    S3DChannelRef ref;
    ref.load(tree.root());
    EXPECT_EQ(ref.m_bEnabled, 1);
    EXPECT_EQ(ref.m_bInvert, 1);
    EXPECT_STREQ(ref.m_name.getName(), "softSelection");
    // Without resolved values the reference does not weight, even though it is enabled.
    EXPECT_FALSE(ref.isWeighted());  // not resolved yet
    const std::vector<uint8_t> saved = savedTree([&](ChunkFileWriterManager* m) { ref.save(m); });
    ChunkBuilder expected;
    // The save writes chunk 200 with the sub-chunks ascending, 1, 2, 3, though the load read a
    // 2013 record with them in reverse.
    expected.begin(200);
    intChunk(expected, 1, 1);
    intChunk(expected, 2, 1);
    stringChunk(expected, 3, "softSelection");
    expected.end();
    EXPECT_EQ(saved, expected.tree());
}
