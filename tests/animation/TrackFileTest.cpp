// The file form of the holders and their tracks, read from bytes written out
// by hand and compared with what save writes.
#include "TrackTestSupport.h"

#include "animation/TrackFloatBezier.h"
#include "animation/TrackFloatLinear.h"
#include "animation/TrackFloatTCB.h"
#include "animation/TrackManager.h"
#include "animation/TrackPoint3DLinear.h"
#include "animation/TrackRotation.h"
#include "core/Messages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

// chunk 200 { chunk 1 { u8 type; chunk 1 { int32 count; records } } }, the
// records written by the caller.
template <class Records>
ChunkBuilder holderTree(uint8_t type, int32_t count, Records records)
{
    ChunkBuilder b;
    b.begin(200).begin(1).u8(type).begin(1).i32(count);
    records(b);
    b.end().end().end();
    return b;
}

}  // namespace

TEST(TrackFile, FloatRecordsOfEachType)
{
    RecordingSink sink;
    {
        // Linear: int32 time, value.
        OpenedTree file(holderTree(1, 2, [](ChunkBuilder& b) { b.i32(0).f32(1.0f).i32(10).f32(3.0f); }));
        TrackManagerFloat holder;
        holder.load(file.root());
        ASSERT_NE(holder.getTrack(), nullptr);
        EXPECT_NE(dynamic_cast<TrackFloatLinear*>(holder.getTrack()), nullptr);
        EXPECT_EQ(holder.getTrack()->getNbKey(), 2);
        EXPECT_EQ(holder.getTrack()->getKey(1).time, 10.0f);
        EXPECT_FLOAT_EQ(holder.getTrack()->getValue(5.0f), 2.0f);
    }
    {
        // Hermite: the same record.
        OpenedTree file(holderTree(2, 2, [](ChunkBuilder& b) { b.i32(0).f32(0.0f).i32(10).f32(10.0f); }));
        TrackManagerFloat holder;
        holder.load(file.root());
        ASSERT_NE(dynamic_cast<TrackFloatHermite*>(holder.getTrack()), nullptr);
        EXPECT_NEAR(holder.getTrack()->getValue(2.5f), 2.03125f, 1e-5);
    }
    {
        // TCB: time, value, bias, continuity, tension, ease-from, ease-to.
        OpenedTree file(holderTree(3, 1, [](ChunkBuilder& b) {
            b.i32(-4).f32(6.0f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f);
        }));
        TrackManagerFloat holder;
        holder.load(file.root());
        auto* tcb = dynamic_cast<TrackFloatTCB*>(holder.getTrack());
        ASSERT_NE(tcb, nullptr);
        const TrackKeyFloatTCB& k = tcb->getKeys()[0];
        EXPECT_EQ(k.time, -4.0f);
        EXPECT_EQ(k.value, 6.0f);
        EXPECT_EQ(k.bias, 0.1f);
        EXPECT_EQ(k.continuity, 0.2f);
        EXPECT_EQ(k.tension, 0.3f);
        EXPECT_EQ(k.easeFrom, 0.4f);
        EXPECT_EQ(k.easeTo, 0.5f);
    }
    {
        // Bezier: time, value, in slope, in length, u16 in type, out slope,
        // out length, u16 out type (custom types keep their slopes).
        OpenedTree file(holderTree(4, 1, [](ChunkBuilder& b) {
            b.i32(3).f32(2.0f).f32(0.5f).f32(0.25f).u16(5).f32(-1.5f).f32(0.75f).u16(5);
        }));
        TrackManagerFloat holder;
        holder.load(file.root());
        auto* bezier = dynamic_cast<TrackFloatBezier*>(holder.getTrack());
        ASSERT_NE(bezier, nullptr);
        const TrackKeyFloatBezier& k = bezier->getKeys()[0];
        EXPECT_EQ(k.time, 3.0f);
        EXPECT_EQ(k.value, 2.0f);
        EXPECT_EQ(k.inSlope, 0.5f);
        EXPECT_EQ(k.inLength, 0.25f);
        EXPECT_EQ(k.inType, 5);
        EXPECT_EQ(k.outSlope, -1.5f);
        EXPECT_EQ(k.outLength, 0.75f);
        EXPECT_EQ(k.outType, 5);
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(TrackFile, Point3DAndRotationRecords)
{
    RecordingSink sink;
    {
        // Point3D linear: time, x, y, z.
        OpenedTree file(holderTree(1, 1, [](ChunkBuilder& b) { b.i32(2).f32(1.0f).f32(2.0f).f32(3.0f); }));
        TrackManagerPoint3D holder;
        holder.load(file.root());
        ASSERT_NE(dynamic_cast<TrackPoint3DLinear*>(holder.getTrack()), nullptr);
        const TrackKeyPoint3D k = holder.getTrack()->getKey(0);
        EXPECT_EQ(k.time, 2.0f);
        EXPECT_EQ(k.value.x, 1.0f);
        EXPECT_EQ(k.value.y, 2.0f);
        EXPECT_EQ(k.value.z, 3.0f);
    }
    {
        OpenedTree file(holderTree(2, 1, [](ChunkBuilder& b) { b.i32(2).f32(1.0f).f32(2.0f).f32(3.0f); }));
        TrackManagerPoint3D holder;
        holder.load(file.root());
        EXPECT_NE(dynamic_cast<TrackPoint3DHermite*>(holder.getTrack()), nullptr);
    }
    {
        // Point3D TCB: time, x, y, z, bias, continuity, tension, ease-from, ease-to.
        OpenedTree file(holderTree(3, 1, [](ChunkBuilder& b) {
            b.i32(5).f32(1.0f).f32(2.0f).f32(3.0f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f);
        }));
        TrackManagerPoint3D holder;
        holder.load(file.root());
        auto* tcb = dynamic_cast<TrackPoint3DTCB*>(holder.getTrack());
        ASSERT_NE(tcb, nullptr);
        const TrackKeyPoint3DTCB& k = tcb->getKeys()[0];
        EXPECT_EQ(k.time, 5.0f);
        EXPECT_EQ(k.value.z, 3.0f);
        EXPECT_EQ(k.bias, 0.1f);
        EXPECT_EQ(k.continuity, 0.2f);
        EXPECT_EQ(k.tension, 0.3f);
        EXPECT_EQ(k.easeFrom, 0.4f);
        EXPECT_EQ(k.easeTo, 0.5f);
    }
    {
        // Rotation linear: time, angle, axis x, y, z; prepared on load.
        OpenedTree file(holderTree(1, 1, [](ChunkBuilder& b) { b.i32(7).f32(1.0f).f32(0.0f).f32(0.0f).f32(1.0f); }));
        TrackManagerRotation holder;
        holder.load(file.root());
        ASSERT_NE(dynamic_cast<TrackRotationLinear*>(holder.getTrack()), nullptr);
        const TrackKeyRotation k = holder.getTrack()->getKey(0);
        EXPECT_EQ(k.time, 7.0f);
        EXPECT_EQ(k.axisAngle.angle, 1.0f);
        EXPECT_EQ(k.axisAngle.z, 1.0f);
        // (axis * sin(0.5), cos(0.5))
        expectQuaternion(k.quaternion, 0.0f, 0.0f, 0.47942554f, 0.87758256f);
    }
    {
        // Rotation TCB: time, angle, axis x, y, z, bias, continuity, tension,
        // ease-from, ease-to.
        OpenedTree file(holderTree(3, 1, [](ChunkBuilder& b) {
            b.i32(1).f32(15.0f).f32(1.0f).f32(0.0f).f32(0.0f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f);
        }));
        TrackManagerRotation holder;
        holder.load(file.root());
        auto* tcb = dynamic_cast<TrackRotationTCB*>(holder.getTrack());
        ASSERT_NE(tcb, nullptr);
        const TrackKeyRotationTCB& k = tcb->getKeys()[0];
        EXPECT_EQ(k.time, 1.0f);
        EXPECT_EQ(k.axisAngle.angle, 15.0f);
        EXPECT_EQ(k.axisAngle.x, 1.0f);
        EXPECT_EQ(k.bias, 0.1f);
        EXPECT_EQ(k.continuity, 0.2f);
        EXPECT_EQ(k.tension, 0.3f);
        EXPECT_EQ(k.easeFrom, 0.4f);
        EXPECT_EQ(k.easeTo, 0.5f);
        EXPECT_EQ(k.turns, 2);
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(TrackFile, SaveWritesTheNestedChunksWithIntegerTimes)
{
    TrackManagerFloat holder;
    holder.createTrack(1);
    holder.getTrack()->createKey(3);
    holder.getTrack()->setKey(0, 12.7f, 1.0f);   // truncated toward zero: 12
    holder.getTrack()->setKey(1, -3.7f, 2.0f);   // -3
    holder.getTrack()->setKey(2, std::numeric_limits<float>::quiet_NaN(), 3.0f);  // no integer: 0
    const std::vector<uint8_t> written = savedTree([&](ChunkFileWriterManager* m) { holder.save(m); });
    const ChunkBuilder expected =
        holderTree(1, 3, [](ChunkBuilder& b) { b.i32(12).f32(1.0f).i32(-3).f32(2.0f).i32(0).f32(3.0f); });
    EXPECT_EQ(written, expected.tree());

    // The Bezier record, types as u16 after the lengths.
    TrackManagerFloat bezierHolder;
    bezierHolder.createTrack(4);
    auto* bezier = static_cast<TrackFloatBezier*>(bezierHolder.getTrack());
    bezier->createKey(1);
    bezier->setKey(0, 3.5f, 2.0f, 5, 1, 0.5f, 0.25f, -1.5f, 0.75f);
    const ChunkBuilder bezierBytes = holderTree(4, 1, [](ChunkBuilder& b) {
        b.i32(3).f32(2.0f).f32(0.5f).f32(0.25f).u16(5).f32(-1.5f).f32(0.75f).u16(1);
    });
    EXPECT_EQ(savedTree([&](ChunkFileWriterManager* m) { bezierHolder.save(m); }), bezierBytes.tree());

    // The rotation TCB record: the angle first, turns not stored; a prepared
    // key of 15 rad keeps its whole angle.
    OpenedTree file(holderTree(3, 1, [](ChunkBuilder& b) {
        b.i32(1).f32(15.0f).f32(0.0f).f32(0.0f).f32(1.0f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f);
    }));
    TrackManagerRotation rotation;
    rotation.load(file.root());
    rotation.getTrack()->prepare();
    const std::vector<uint8_t> rotationBytes = savedTree([&](ChunkFileWriterManager* m) { rotation.save(m); });
    const ChunkBuilder rotationExpected = holderTree(3, 1, [](ChunkBuilder& b) {
        b.i32(1).f32(15.0f).f32(0.0f).f32(0.0f).f32(1.0f).f32(0.1f).f32(0.2f).f32(0.3f).f32(0.4f).f32(0.5f);
    });
    EXPECT_EQ(rotationBytes, rotationExpected.tree());
}

TEST(TrackFile, AKeySavedAt12Point7LoadsAt12)
{
    TrackManagerPoint3D holder;
    auto* track = new TrackPoint3DLinear;
    track->createKey(1);
    track->setKey(0, 12.7f, 1.0f, 2.0f, 3.0f);
    holder.setTrack(track);
    const std::vector<uint8_t> tree = savedTree([&](ChunkFileWriterManager* m) { holder.save(m); });

    ChunkBuilder again;
    again.bytes(tree);
    OpenedTree file(again);
    TrackManagerPoint3D loaded;
    loaded.load(file.root());
    ASSERT_NE(loaded.getTrack(), nullptr);
    const TrackKeyPoint3D key = loaded.getTrack()->getKey(0);
    EXPECT_EQ(key.time, 12.0f);
    EXPECT_EQ(key.value.y, 2.0f);
}

TEST(TrackFile, KeyCounts)
{
    RecordingSink sink;
    {
        // A count of 0 leaves the track keyless; the linear track then warns
        // at every evaluation and yields 0.
        OpenedTree file(holderTree(1, 0, [](ChunkBuilder&) {}));
        TrackManagerFloat holder;
        holder.load(file.root());
        ASSERT_NE(holder.getTrack(), nullptr);
        EXPECT_EQ(holder.getTrack()->getNbKey(), 0);
        EXPECT_EQ(holder.getTrack()->getValue(1.0f), 0.0f);
        EXPECT_EQ(holder.getTrack()->getValue(2.0f), 0.0f);
        const std::vector<std::string> expected = {"createKey: nbKey <= 0", "getValue: no key", "getValue: no key"};
        EXPECT_EQ(sink.texts(), expected);
    }
    sink.clear();
    {
        // A negative count is refused the same way.
        OpenedTree file(holderTree(2, -5, [](ChunkBuilder&) {}));
        TrackManagerFloat holder;
        holder.load(file.root());
        EXPECT_EQ(holder.getTrack()->getNbKey(), 0);
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"createKey: nbKey <= 0"});
    }
    sink.clear();
    {
        // Counts beyond the bytes of the chunk allocate nothing: the largest
        // int32, and 3 records where the chunk holds 2 (16 of 24 bytes).
        for (int32_t count : {std::numeric_limits<int32_t>::max(), 3}) {
            OpenedTree file(holderTree(1, count, [](ChunkBuilder& b) { b.i32(0).f32(1.0f).i32(1).f32(2.0f); }));
            TrackManagerFloat holder;
            holder.load(file.root());
            ASSERT_NE(holder.getTrack(), nullptr);
            EXPECT_EQ(holder.getTrack()->getNbKey(), 0) << count;
        }
        // Exactly enough bytes is fine.
        OpenedTree file(holderTree(3, 2, [](ChunkBuilder& b) {
            b.i32(0).f32(0.0f).f32(0).f32(0).f32(0).f32(0).f32(0);
            b.i32(10).f32(10.0f).f32(0).f32(0).f32(0).f32(0).f32(0);
        }));
        TrackManagerFloat holder;
        holder.load(file.root());
        EXPECT_EQ(holder.getTrack()->getNbKey(), 2);
        EXPECT_FLOAT_EQ(holder.getTrack()->getValue(2.5f), 2.5f);
    }
}

TEST(TrackFile, UnknownTypesLeaveNoTrack)
{
    RecordingSink sink;
    auto oneKey = [](ChunkBuilder& b) { b.i32(0).f32(1.0f).f32(0.0f).f32(0.0f).f32(1.0f); };
    {
        OpenedTree file(holderTree(2, 1, oneKey));
        TrackManagerRotation holder;
        holder.load(file.root());
        EXPECT_EQ(holder.getTrack(), nullptr);
    }
    {
        OpenedTree file(holderTree(5, 1, oneKey));
        TrackManagerFloat holder;
        holder.load(file.root());
        EXPECT_EQ(holder.getTrack(), nullptr);
    }
    {
        OpenedTree file(holderTree(4, 1, oneKey));
        TrackManagerPoint3D holder;
        holder.load(file.root());
        EXPECT_EQ(holder.getTrack(), nullptr);
    }
    ASSERT_EQ(sink.count(), 3u);
    EXPECT_EQ(sink.messages()[0].caption, "TrackManagerRotation :");
    EXPECT_EQ(sink.messages()[1].caption, "TrackManagerFloat :");
    EXPECT_EQ(sink.messages()[2].caption, "TrackManagerPoint3D :");
    for (const Message& m : sink.messages())
        EXPECT_EQ(m.text, "unknow type");
}

TEST(TrackFile, OtherChunksAreSkippedAndTheLastTrackWins)
{
    RecordingSink sink;
    ChunkBuilder b;
    b.begin(200);
    b.begin(7).i32(99).end();  // not a holder record
    b.begin(1).u8(1).begin(1).i32(1).i32(0).f32(5.0f).end().end();
    // The second record replaces the first; inside it a stray child and two
    // key records, of which the second replaces the first.
    b.begin(1).u8(2);
    b.begin(9).u8(1).end();
    b.begin(1).i32(1).i32(0).f32(6.0f).end();
    b.begin(1).i32(2).i32(0).f32(7.0f).i32(10).f32(8.0f).end();
    b.end();
    b.end();
    OpenedTree file(b);
    TrackManagerFloat holder;
    holder.load(file.root());
    ASSERT_NE(dynamic_cast<TrackFloatHermite*>(holder.getTrack()), nullptr);
    EXPECT_EQ(holder.getTrack()->getNbKey(), 2);
    EXPECT_EQ(holder.getTrack()->getKey(0).value, 7.0f);
    EXPECT_EQ(holder.getTrack()->getKey(1).value, 8.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(TrackFile, ARecordCutByItsParentIsRefused)
{
    // The key chunk claims room for two records but its parent ends 6 bytes
    // into them: the chunk is cut to its parent and the count check refuses
    // the keys.
    ChunkBuilder b;
    b.begin(200).begin(1).u8(1).header(1, 6 + 4 + 16).i32(2).i32(0).u16(0).end().end();
    OpenedTree file(b);
    TrackManagerFloat holder;
    holder.load(file.root());
    ASSERT_NE(holder.getTrack(), nullptr);
    EXPECT_EQ(holder.getTrack()->getNbKey(), 0);
}
