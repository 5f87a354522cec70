// Linear and Hermite float and Point3D tracks: end rules, segment search,
// the key checks and their warnings, the float holder and its memory form.
#include "animation/TrackFloatBezier.h"
#include "animation/TrackFloatLinear.h"
#include "animation/TrackFloatTCB.h"
#include "animation/TrackManager.h"
#include "animation/TrackPoint3DLinear.h"
#include "animation/TrackRotation.h"
#include "core/MemoryReader.h"
#include "core/Messages.h"
#include "support/ChunkBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

struct TimeCase {
    float t;
    float expected;
};

template <class TrackType>
void setKeys(TrackType& track, const std::vector<TrackKeyFloat>& keys)
{
    track.createKey(static_cast<int>(keys.size()));
    for (size_t i = 0; i < keys.size(); ++i)
        track.setKey(static_cast<int>(i), keys[i].time, keys[i].value);
    track.prepare();
}

}  // namespace

TEST(TrackFloatLinear, InterpolatesBetweenKeysAndHoldsTheEnds)
{
    RecordingSink sink;
    TrackFloatLinear track;
    setKeys(track, {{0.0f, 2.0f}, {10.0f, 12.0f}, {20.0f, -8.0f}});
    const TimeCase cases[] = {
        {-5.0f, 2.0f},   // before the first key
        {0.0f, 2.0f},    // on the first key
        {2.5f, 4.5f},    // 2 + 0.25 * (12 - 2)
        {10.0f, 12.0f},  // an inner key's own time
        {15.0f, 2.0f},   // 12 + 0.5 * (-8 - 12)
        {20.0f, -8.0f},  // on the last key
        {100.0f, -8.0f}, // after it
        {INF, -8.0f},
        {-INF, 2.0f},
        // A NaN time compares with no key: the search does not run past the
        // last key, and the first key's value is the answer.
        {NaN, 2.0f},
    };
    for (const TimeCase& c : cases)
        EXPECT_FLOAT_EQ(track.getValue(c.t), c.expected) << c.t;
    EXPECT_EQ(sink.count(), 0u);
}

TEST(TrackFloatLinear, OneKeyGivesItsValueAtEveryTime)
{
    TrackFloatLinear track;
    setKeys(track, {{5.0f, 3.0f}});
    for (float t : {-1.0f, 5.0f, 7.0f, NaN})
        EXPECT_EQ(track.getValue(t), 3.0f) << t;
}

TEST(TrackFloatHermite, TangentsFollowTheKeyIndexNotTheTime)
{
    struct Case {
        std::vector<TrackKeyFloat> keys;
        float t;
        float expected;
    };
    // Two keys 0 -> 10 at 0 and 10: tangents (10 - 0) / 2 = 5 at both ends
    // (the missing neighbours are the end keys themselves). At u = 0.25 the
    // weights are 0.84375, 0.140625, 0.15625, -0.046875:
    // 0.140625 * 5 + 0.15625 * 10 - 0.046875 * 5 = 2.03125. At u = 0.5:
    // 0.125 * 5 + 0.5 * 10 - 0.125 * 5 = 5.
    // Keys 0, 10, 0 at 0, 10, 20: tangents 5, (0 - 0) / 2 = 0, (0 - 10) / 2 = -5.
    // t = 5: 0.125 * 5 + 0.5 * 10 = 5.625; t = 15: 0.5 * 10 - 0.125 * -5 = 5.625;
    // t = 12.5: 0.84375 * 10 - 0.046875 * -5 = 8.671875.
    // With the last key moved to 40 the tangents stay the same (index, not
    // time), so t = 25, halfway through the second interval, is again 5.625.
    const Case cases[] = {
        {{{0, 0}, {10, 10}}, 2.5f, 2.03125f},
        {{{0, 0}, {10, 10}}, 5.0f, 5.0f},
        {{{0, 0}, {10, 10}, {20, 0}}, 5.0f, 5.625f},
        {{{0, 0}, {10, 10}, {20, 0}}, 10.0f, 10.0f},
        {{{0, 0}, {10, 10}, {20, 0}}, 12.5f, 8.671875f},
        {{{0, 0}, {10, 10}, {20, 0}}, 15.0f, 5.625f},
        {{{0, 0}, {10, 10}, {40, 0}}, 25.0f, 5.625f},
        {{{0, 0}, {10, 10}, {40, 0}}, NaN, 0.0f},
    };
    for (const Case& c : cases) {
        TrackFloatHermite track;
        setKeys(track, c.keys);
        EXPECT_NEAR(track.getValue(c.t), c.expected, 1e-5) << c.keys.size() << " keys, t " << c.t;
    }
}

TEST(TrackPoint3D, LinearAndHermiteWorkPerComponent)
{
    TrackPoint3DLinear linear;
    linear.createKey(2);
    linear.setKey(0, 0.0f, 0.0f, 1.0f, -2.0f);
    linear.setKey(1, 10.0f, 10.0f, 3.0f, 2.0f);
    linear.prepare();
    const Point3D mid = linear.getValue(2.5f);  // a quarter of each difference
    EXPECT_FLOAT_EQ(mid.x, 2.5f);
    EXPECT_FLOAT_EQ(mid.y, 1.5f);
    EXPECT_FLOAT_EQ(mid.z, -1.0f);
    const Point3D after = linear.getValue(50.0f);
    EXPECT_EQ(after.x, 10.0f);
    EXPECT_EQ(after.y, 3.0f);
    EXPECT_EQ(after.z, 2.0f);

    // x: 0 -> 10 gives the 2.03125 of the float track; y: 0 -> 20 twice that;
    // z constant.
    TrackPoint3DHermite hermite;
    hermite.createKey(2);
    hermite.setKey(0, 0.0f, 0.0f, 0.0f, 5.0f);
    hermite.setKey(1, 10.0f, 10.0f, 20.0f, 5.0f);
    const Point3D h = hermite.getValue(2.5f);
    EXPECT_NEAR(h.x, 2.03125f, 1e-5);
    EXPECT_NEAR(h.y, 4.0625f, 1e-5);
    EXPECT_NEAR(h.z, 5.0f, 1e-5);

    const TrackKeyPoint3D key = hermite.getKey(1);
    EXPECT_EQ(key.time, 10.0f);
    EXPECT_EQ(key.value.y, 20.0f);
}

TEST(Track, KeyChecksWarnInOrderAndChangeNothing)
{
    RecordingSink sink;
    TrackFloatLinear track;

    // Index checked first, then the array, then the count.
    track.setKey(-1, 1.0f, 1.0f);
    track.setKey(0, 1.0f, 1.0f);
    track.createKey(2);
    track.setKey(0, 1.0f, 7.0f);
    track.setKey(1, 2.0f, 8.0f);
    track.setKey(2, 3.0f, 9.0f);
    track.createKey(0);
    track.createKey(-3);
    EXPECT_EQ(track.getNbKey(), 2);  // the refused createKey kept the keys
    EXPECT_EQ(track.getKey(0).value, 7.0f);
    EXPECT_EQ(track.getKey(1).value, 8.0f);

    // A negative index is answered with a zero key and no warning.
    const TrackKeyFloat negative = track.getKey(-1);
    EXPECT_EQ(negative.time, 0.0f);
    EXPECT_EQ(negative.value, 0.0f);
    const TrackKeyFloat beyond = track.getKey(2);
    EXPECT_EQ(beyond.value, 0.0f);

    track.deleteKeys();
    EXPECT_EQ(track.getNbKey(), 0);
    EXPECT_EQ(track.getKey(0).value, 0.0f);
    EXPECT_EQ(track.getValue(1.0f), 0.0f);

    const std::vector<std::string> expected = {
        "setKey: index < 0",     "setKey: pKey NULL",    "setKey: not so much key", "createKey: nbKey <= 0",
        "createKey: nbKey <= 0", "getKey: not so much key", "getKey: pKey NULL",   "getValue: no key",
    };
    EXPECT_EQ(sink.texts(), expected);
    for (const Message& m : sink.messages()) {
        EXPECT_EQ(m.caption, "Track");
        EXPECT_EQ(m.kind, MessageKind::Warning);
    }
}

TEST(Track, KeylessEvaluation)
{
    RecordingSink sink;
    // The linear and Hermite tracks and the linear rotation warn and give
    // 0, the zero vector or the identity.
    TrackFloatLinear linear;
    TrackFloatHermite hermite;
    TrackPoint3DLinear pointLinear;
    TrackPoint3DHermite pointHermite;
    TrackRotationLinear rotation;
    EXPECT_EQ(linear.getValue(1.0f), 0.0f);
    EXPECT_EQ(hermite.getValue(1.0f), 0.0f);
    EXPECT_EQ(pointLinear.getValue(1.0f).x, 0.0f);
    EXPECT_EQ(pointHermite.getValue(1.0f).z, 0.0f);
    rotation.prepare();
    const Quaternion q = rotation.getValue(1.0f);
    EXPECT_EQ(q.w, 1.0f);
    EXPECT_EQ(q.x, 0.0f);
    const std::vector<std::string> expected = {"getValue: no key", "getValue: no key", "getValue: no key",
                                               "getValue: no key", "prepare: no key",  "getValue: no key"};
    EXPECT_EQ(sink.texts(), expected);

    // The TCB and Bezier tracks read no key and say nothing.
    sink.clear();
    TrackFloatTCB tcb;
    TrackPoint3DTCB pointTcb;
    TrackFloatBezier bezier;
    TrackRotationTCB rotationTcb;
    tcb.prepare();
    pointTcb.prepare();
    bezier.prepare();
    rotationTcb.prepare();
    EXPECT_EQ(tcb.getValue(1.0f), 0.0f);
    EXPECT_EQ(pointTcb.getValue(1.0f).y, 0.0f);
    EXPECT_EQ(bezier.getValue(1.0f), 0.0f);
    EXPECT_EQ(rotationTcb.getValue(1.0f).w, 1.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(TrackManagerFloat, CreateTrackByType)
{
    RecordingSink sink;
    TrackManagerFloat holder;
    EXPECT_EQ(holder.getTrack(), nullptr);
    for (int type = 1; type <= 4; ++type) {
        holder.createTrack(type);
        ASSERT_NE(holder.getTrack(), nullptr) << type;
        EXPECT_EQ(holder.getTrack()->getType(), type);
        EXPECT_EQ(holder.getTrack()->getNbKey(), 0);
    }
    EXPECT_NE(dynamic_cast<TrackFloatBezier*>(holder.getTrack()), nullptr);
    EXPECT_EQ(sink.count(), 0u);

    // An unknown type drops the held track too.
    holder.createTrack(5);
    EXPECT_EQ(holder.getTrack(), nullptr);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "TrackManagerFloat :");
    EXPECT_EQ(sink.messages()[0].text, "unknow type");
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
}

namespace {

MemoryReader& fill(MemoryReader& reader, const ChunkBuilder& bytes)
{
    reader.setData(bytes.tree().data(), bytes.tree().size());
    return reader;
}

}  // namespace

TEST(TrackManagerFloat, MemoryFormLinearAndTCB)
{
    RecordingSink sink;
    TrackManagerFloat holder;
    MemoryReader reader;

    // u8 type 1, u16 count 2, then u16 time and f32 value per key; a byte after.
    fill(reader, ChunkBuilder().u8(1).u16(2).u16(0).f32(1.5f).u16(10).f32(3.5f).u8(0xAB));
    holder.createTrackFromMemory(reader);
    ASSERT_NE(holder.getTrack(), nullptr);
    EXPECT_EQ(holder.getTrack()->getType(), 1);
    EXPECT_EQ(holder.getTrack()->getKey(1).time, 10.0f);
    EXPECT_FLOAT_EQ(holder.getTrack()->getValue(5.0f), 2.5f);
    EXPECT_EQ(reader.readByte(), 0xAB);

    // Type 3: value, bias, tension, continuity, ease-from, ease-to.
    fill(reader, ChunkBuilder()
                     .u8(3)
                     .u16(2)
                     .u16(0).f32(0.0f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f)
                     .u16(10).f32(10.0f).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f).f32(0.0f));
    holder.createTrackFromMemory(reader);
    auto* tcb = dynamic_cast<TrackFloatTCB*>(holder.getTrack());
    ASSERT_NE(tcb, nullptr);
    const TrackKeyFloatTCB& key = tcb->getKeys()[0];
    EXPECT_EQ(key.bias, 0.1f);
    EXPECT_EQ(key.tension, 0.2f);
    EXPECT_EQ(key.continuity, 0.3f);
    EXPECT_EQ(key.easeFrom, 0.4f);
    EXPECT_EQ(key.easeTo, 0.5f);
    // Prepared: two keys, out tangent of key 0 = (1 - tension 0.2) * (10 - 0).
    EXPECT_FLOAT_EQ(key.tangentOut, 8.0f);
    EXPECT_FLOAT_EQ(tcb->getKeys()[1].tangentIn, 10.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(TrackManagerFloat, MemoryFormBezierSlopesAreScaledBy160)
{
    TrackManagerFloat holder;
    MemoryReader reader;
    // value, in slope, in length, u16 in type, out slope, out length, u16 out type.
    fill(reader, ChunkBuilder()
                     .u8(4)
                     .u16(1)
                     .u16(7).f32(2.0f).f32(0.5f).f32(0.25f).u16(5).f32(-0.25f).f32(0.75f).u16(5));
    holder.createTrackFromMemory(reader);
    auto* bezier = dynamic_cast<TrackFloatBezier*>(holder.getTrack());
    ASSERT_NE(bezier, nullptr);
    const TrackKeyFloatBezier& key = bezier->getKeys()[0];
    EXPECT_EQ(key.time, 7.0f);
    EXPECT_EQ(key.value, 2.0f);
    EXPECT_EQ(key.inSlope, 80.0f);  // 0.5 * 160; custom slopes survive prepare
    EXPECT_EQ(key.inLength, 0.25f);
    EXPECT_EQ(key.inType, 5);
    EXPECT_EQ(key.outSlope, -40.0f);
    EXPECT_EQ(key.outLength, 0.75f);
    EXPECT_EQ(key.outType, 5);
    EXPECT_FALSE(reader.hasFailed());
    EXPECT_EQ(reader.remaining(), 0u);
}

TEST(TrackManagerFloat, MemoryFormFailures)
{
    RecordingSink sink;
    TrackManagerFloat holder;
    MemoryReader reader;

    // An unknown type reads nothing more and drops the held track.
    holder.createTrack(1);
    fill(reader, ChunkBuilder().u8(9).u16(1));
    holder.createTrackFromMemory(reader);
    EXPECT_EQ(holder.getTrack(), nullptr);
    EXPECT_EQ(reader.getPosition(), 1u);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "TrackManagerFloat :");
    EXPECT_EQ(sink.messages()[0].text, "unknow type");

    // A count of 0: the track exists without keys.
    sink.clear();
    fill(reader, ChunkBuilder().u8(2).u16(0));
    holder.createTrackFromMemory(reader);
    ASSERT_NE(holder.getTrack(), nullptr);
    EXPECT_EQ(holder.getTrack()->getNbKey(), 0);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "Track");
    EXPECT_EQ(sink.messages()[0].text, "createKey: nbKey <= 0");

    // A count beyond the data (65535 keys of 26 bytes in 30 bytes): no keys
    // are made and the reader ends failed, without a warning.
    sink.clear();
    ChunkBuilder shortData;
    shortData.u8(4).u16(65535);
    for (int i = 0; i < 30; ++i)
        shortData.u8(0);
    fill(reader, shortData);
    holder.createTrackFromMemory(reader);
    ASSERT_NE(holder.getTrack(), nullptr);
    EXPECT_EQ(holder.getTrack()->getNbKey(), 0);
    EXPECT_TRUE(reader.hasFailed());
    EXPECT_EQ(sink.count(), 0u);

    // A key cut short reads zeroes and fails the reader, within the count check.
    fill(reader, ChunkBuilder().u8(1).u16(1).u16(3).u8(0));
    holder.createTrackFromMemory(reader);
    EXPECT_TRUE(reader.hasFailed());
}
