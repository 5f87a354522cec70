// A frame of modifiers allocates nothing: every kind loaded from builder
// records with tracks, run through an object list, a world-space list and a
// distance channel for a few frames.
#include "ModifierTestSupport.h"

#include "core/Messages.h"
#include "scene3d/S3DModifierMorph.h"
#include "scene3d/S3DModifierSkin.h"
#include "scene3d/S3DModifierStack.h"
#include "scene3d/S3DVertexChannel.h"
#include "scene3d/S3DWSModifier.h"
#include "support/AllocationWatch.h"
#include "support/K3xModifiers.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Builds one modifier of the given type from the record body the callable writes; a null result is
// caught by the ASSERT when the list is built.
std::unique_ptr<S3DModifier> loaded(uint8_t type, const std::function<void(ChunkBuilder&)>& body)
{
    ModifierBytes bytes(type);
    body(bytes.b);
    return bytes.load();
}

// Two keys at frames 0 and 30, so the frames run below, at 0, 10 and 20, fall between them.
K3xFloatTrack ramp(float from, float to)
{
    return K3xFloatTrack{{{0, from}, {30, to}}};
}

}  // namespace

TEST(ModifierFrame, AllocatesNothing)
{
    RecordingSink sink;
    K3xAxisModifier axis;
    axis.first = 0.5f;
    axis.second = 0.25f;
    axis.firstTrack = ramp(0.1f, 1.0f);
    axis.gizmo.positionTrack = K3xPointTrack{{{0, {0, 0, 0}}, {30, {1, 2, 3}}}};
    K3xNoise noise;
    noise.strength = {3, 3, 3};
    noise.animatePhase = 1;
    K3xSphery sphery;
    sphery.percentTrack = ramp(0, 100);
    K3xMelt melt;
    melt.amount = 50;
    K3xWave wave;
    wave.amplitude1 = 2;
    wave.amplitude2 = 5;
    // One bone at the origin; each of the n vertices added below gets a single weight of 1 on bone
    // 0.
    K3xSkin skin{{0, 0, 0}, {{"bone", {0, 0, 0}}}, {}};
    K3xMorph morph{{{"target", 0.5f, ramp(0.0f, 1.0f)}}, -1};

    const int n = 64;
    for (int i = 0; i < n; ++i)
        skin.vertices.push_back({{1.0f, 0}});
    std::vector<std::unique_ptr<S3DModifier>> owned;
    owned.push_back(loaded(S3DModifier::TYPE_SKIN, k3xBody(skin)));
    owned.push_back(loaded(S3DModifier::TYPE_MORPH, k3xBody(morph)));
    // list[2] to list[5] are types 3, 4, 7 and 9, all read from the same axis record.
    for (uint8_t type : {3, 4, 7, 9})
        owned.push_back(loaded(type, k3xBody(axis)));
    owned.push_back(loaded(S3DModifier::TYPE_TAPE, k3xBody(K3xTaper{})));
    owned.push_back(loaded(S3DModifier::TYPE_NOISE, k3xBody(noise)));
    owned.push_back(loaded(S3DModifier::TYPE_WAVE, k3xBody(wave)));
    owned.push_back(loaded(S3DModifier::TYPE_SPHERY, k3xBody(sphery)));
    owned.push_back(loaded(S3DModifier::TYPE_MELT, k3xBody(melt)));
    std::vector<S3DModifier*> list;
    for (auto& m : owned) {
        ASSERT_TRUE(m);
        list.push_back(m.get());
    }
    const Matrix bone;
    // The casts rely on the push order: list[0] is the skin and list[1] the morph; the target has
    // n points to match the skin's vertex count.
    static_cast<S3DModifierSkin*>(list[0])->setBoneMatrix(0, &bone);
    std::vector<Point3D> target(n, Point3D(1, 1, 1));
    static_cast<S3DModifierMorph*>(list[1])->setTargetVertex(0, target.data(), n);

    std::vector<S3DWSModifier> elements(7);
    std::vector<S3DWSModifier*> bound;
    // These are the seven types the type table marks as world-space; type 5 takes the noise record
    // and the rest the axis record.
    const uint8_t wsTypes[] = {3, 4, 5, 7, 8, 9, 12};
    for (size_t i = 0; i < elements.size(); ++i) {
        auto m = loaded(wsTypes[i], wsTypes[i] == 5 ? k3xBody(noise) : k3xBody(axis));
        static_cast<S3DModifierGizmo*>(m.get())->m_bWorldSpace = 1;
        // Ownership of each modifier passes to its element.
        elements[i].m_pModifier = m.release();
        bound.push_back(&elements[i]);
    }
    S3DModifierStack stack;
    stack.setBindings(bound.data(), int(bound.size()), nullptr);

    std::vector<Point3D> source(n);
    for (int i = 0; i < n; ++i)
        source[size_t(i)] = Point3D(float(i % 4), float(i / 4), float(i % 7));
    std::vector<Point3D> deformed(n);
    std::vector<float> weights(n, 0.5f);
    std::vector<S3DChannelRef> refs(list.size());
    // Only list[3], the type 4 modifier, reads a per-vertex weight channel, 0.5 for every vertex.
    refs[3].m_bEnabled = 1;
    refs[3].m_pValues = weights.data();
    S3DModifierList objectList{int32_t(list.size()), list.data(), refs.data()};

    S3DVertexChannelDistance distance;
    distance.m_nbModifier = 1;
    // The distance channel is driven by list[5], the type 9 modifier.
    distance.m_ppModifier = new S3DModifier*[1]{list[5]};
    distance.m_maxDistance = 2.0f;
    distance.allocate(n);
    distance.allocateDeformed(n);
    distance.setReference(source.data());
    // Setup, including the channel's buffers, is done before the watch starts and must raise no
    // message.
    ASSERT_EQ(sink.count(), 0u);

    // Only allocations made while the frames run are counted.
    AllocationWatch heap;
    for (int frame = 0; frame < 3; ++frame) {
        const float t = float(frame) * 10.0f;
        // Each frame updates every modifier and element to the same time before the distance
        // channel, the object list and the world-space stack are applied.
        for (S3DModifier* m : list)
            m->update(t);
        for (S3DWSModifier& e : elements)
            e.update(t);
        distance.applyModifiers();
        distance.compute();
        applyModifierList(objectList, deformed.data(), source.data(), n);
        stack.fillSlots();
        applyWSModifierList(stack, deformed.data(), n);
    }
    // The heap total is checked only where the watch can count; finiteness and the message count
    // are checked everywhere.
    if (AllocationWatch::available()) {
        EXPECT_EQ(heap.total(), 0u);
    }
    for (const Point3D& p : deformed)
        ASSERT_TRUE(isFinite(p));
    EXPECT_EQ(sink.count(), 0u);
}
