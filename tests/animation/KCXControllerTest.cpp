// Animation controllers and their file: loading hand-written files, the four
// kinds' values, the per-frame cache, and the holder's failures.
#include "animation/KCXControllerInput.h"
#include "animation/KCXControllerKeyFramer.h"
#include "animation/KCXControllerManager.h"
#include "animation/KCXControllerNoise.h"
#include "animation/KCXControllerSoundLevel.h"
#include "animation/PointList.h"
#include "animation/TrackFloatBezier.h"
#include "animation/TrackManager.h"
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "core/Messages.h"
#include "core/SoundManager.h"
#include "support/DamagedFiles.h"
#include "support/TempFolder.h"
#include "tests/animation/KCXTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kcxtest;

namespace {

// Beats at 0, 1000 and 2000 ms and a linear track 0 -> 1 over 0 to 1000 ms.
std::vector<uint8_t> beatFile(int32_t accumulate)
{
    return controllerFile(KCXController::TYPE_KEY_FRAMER, [&](ChunkBuilder& b) {
        // Chunk 10 holds a count, then that many float beat times; chunk 12 holds one int that the
        // loader takes as the accumulate flag.
        b.begin(10).i32(3).f32(0.0f).f32(1000.0f).f32(2000.0f).end();
        linearTrackChunk(b, {{0, 0.0f}, {1000, 1.0f}});
        b.begin(12).i32(accumulate).end();
    });
}

// Loads bytes written to a file of the current folder.
KCXController* loadInto(KCXControllerManager& manager, const std::vector<uint8_t>& bytes,
                        const std::string& name = "c.kcx")
{
    writeFile(name, bytes);
    manager.load(name.c_str());
    // Returns whatever the manager holds after loading. If this file was refused, that may be an
    // earlier controller or null.
    return manager.getController();
}

// A fresh frame's value.
float valueAt(KCXController& controller, float t)
{
    // Controllers keep their value until marked dirty, so each call here computes afresh at t.
    controller.setDirty();
    return controller.getValue(t);
}

}  // namespace

// --- key framer ---

TEST(KCXKeyFramer, RestartsTheTrackAtEachBeatAndAccumulates)
{
    // Beat i is the last beat at or before t (beat 0 before the first);
    // the track runs from it; accumulating adds i times the last key (1).
    struct Case {
        float t;
        int32_t accumulate;
        float expected;
    };
    const Case cases[] = {
        {1500.0f, 0, 0.5f},   // beat 1, track at 500
        {1500.0f, 1, 1.5f},   // 0.5 + 1 * 1
        {3500.0f, 0, 1.0f},   // beat 2, track at 1500 holds its last value
        {3500.0f, 1, 3.0f},   // 1 + 2 * 1
        {-100.0f, 0, 0.0f},   // before the first beat: beat 0, track at -100 gives its first value
        {-100.0f, 1, 0.0f},   // i stays 0, nothing added
        {1000.0f, 1, 1.0f},   // on a beat: that beat, track at 0 (0) + 1 * 1
        {999.0f, 0, 0.999f},  // just before it: beat 0, track at 999
    };
    TempFolder dir;
    // Worked case: t = 3500 with accumulate 1 falls after beat 2 at 2000, so the track runs at
    // 1500 and holds its last value 1; adding 2 × 1 gives 3.
    for (const Case& c : cases) {
        RecordingSink sink;
        KCXControllerManager manager;
        KCXController* controller = loadInto(manager, beatFile(c.accumulate));
        ASSERT_NE(controller, nullptr);
        EXPECT_NEAR(valueAt(*controller, c.t), c.expected, 1e-5f) << c.t << " accumulate " << c.accumulate;
        // No case, including times before the first beat, produces a message.
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(KCXKeyFramer, LoadsItsChunksFromAHandWrittenFile)
{
    RecordingSink sink;
    TempFolder dir;
    KCXControllerManager manager;
    KCXController* controller = loadInto(manager, beatFile(1));
    ASSERT_NE(controller, nullptr);
    // A key framer is type 3; with no name in the file its name reads "NULL".
    EXPECT_EQ(controller->getType(), 3);
    // A freshly loaded controller is dirty, so its first getValue computes.
    EXPECT_TRUE(controller->isDirty());
    EXPECT_EQ(std::string(controller->getName().getName()), "NULL");
    auto* keyFramer = static_cast<KCXControllerKeyFramer*>(controller);
    ASSERT_EQ(keyFramer->getNbBeat(), 3);
    EXPECT_EQ(keyFramer->getBeat(0), 0.0f);
    EXPECT_EQ(keyFramer->getBeat(1), 1000.0f);
    EXPECT_EQ(keyFramer->getBeat(2), 2000.0f);
    EXPECT_TRUE(keyFramer->isAccumulating());
    // The last key value is the track's final key value (1 from key (1000, 1)), which accumulation
    // multiplies by the beat index.
    EXPECT_EQ(keyFramer->getLastKeyValue(), 1.0f);
    ASSERT_NE(keyFramer->getTrackManager(), nullptr);
    ASSERT_NE(keyFramer->getTrackManager()->getTrack(), nullptr);
    EXPECT_EQ(keyFramer->getTrackManager()->getTrack()->getNbKey(), 2);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KCXKeyFramer, AValueIsComputedOncePerFrame)
{
    RecordingSink sink;
    TempFolder dir;
    KCXControllerManager manager;
    KCXController* controller = loadInto(manager, beatFile(0));
    ASSERT_NE(controller, nullptr);
    // Two expressions ask at different times in one frame: both get the first.
    EXPECT_NEAR(controller->getValue(1500.0f), 0.5f, 1e-6f);
    EXPECT_FALSE(controller->isDirty());
    // Uncached this would be 1.0, as the next frame shows.
    EXPECT_NEAR(controller->getValue(3500.0f), 0.5f, 1e-6f);
    // The next frame computes afresh.
    controller->setDirty();
    EXPECT_NEAR(controller->getValue(3500.0f), 1.0f, 1e-6f);
}

TEST(KCXKeyFramer, WithoutBeatsOrTrackItAnswersZero)
{
    DamagedFiles::expect();
    RecordingSink sink;
    TempFolder dir;
    struct Case {
        const char* what;
        std::function<void(ChunkBuilder&)> body;
    };
    const Case cases[] = {
        {"nothing", [](ChunkBuilder&) {}},
        {"no beats", [](ChunkBuilder& b) { linearTrackChunk(b, {{0, 7.0f}, {1000, 7.0f}}); }},
        {"beat count 0", [](ChunkBuilder& b) {
             b.begin(10).i32(0).end();
             linearTrackChunk(b, {{0, 7.0f}});
         }},
        {"negative beat count", [](ChunkBuilder& b) {
             b.begin(10).i32(-3).end();
             linearTrackChunk(b, {{0, 7.0f}});
         }},
        // A count the chunk has no bytes for: nothing is allocated, no beats.
        {"beat count past the chunk", [](ChunkBuilder& b) {
             b.begin(10).i32(0x7FFFFFFF).f32(0.0f).end();
             linearTrackChunk(b, {{0, 7.0f}});
         }},
        {"no track", [](ChunkBuilder& b) { b.begin(10).i32(1).f32(0.0f).end(); }},
    };
    // Each body is loaded as type 3; missing or unusable beats or track give 0 at t = 500.
    for (const Case& c : cases) {
        KCXControllerManager manager;
        KCXController* controller = loadInto(manager, controllerFile(3, c.body));
        ASSERT_NE(controller, nullptr) << c.what;
        EXPECT_EQ(valueAt(*controller, 500.0f), 0.0f) << c.what;
    }
    // The count past its chunk is a damaged file, and says so.
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"damaged file! fileName: c.kcx"});
}

TEST(KCXKeyFramer, ATrackThatFailedToLoadIsNotUsed)
{
    RecordingSink sink;
    TempFolder dir;
    KCXControllerManager manager;
    // Track type 9 does not exist: the holder stays empty.
    KCXController* controller = loadInto(manager, controllerFile(3, [](ChunkBuilder& b) {
        b.begin(10).i32(2).f32(0.0f).f32(1000.0f).end();
        // The track chunk nests its own type byte and key chunk.
        b.begin(11).begin(1).u8(9).begin(1).i32(1).i32(0).f32(4.0f).end().end().end();
        b.begin(12).i32(1).end();
    }));
    ASSERT_NE(controller, nullptr);
    auto* keyFramer = static_cast<KCXControllerKeyFramer*>(controller);
    ASSERT_NE(keyFramer->getTrackManager(), nullptr);
    EXPECT_EQ(keyFramer->getTrackManager()->getTrack(), nullptr);
    EXPECT_EQ(keyFramer->getLastKeyValue(), 0.0f);
    EXPECT_EQ(valueAt(*controller, 1500.0f), 0.0f);  // accumulating 1 * 0 on nothing
    // The one message comes from the track manager, not from the controller holder.
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "TrackManagerFloat :");
}

// Each builder given a null list warns under the key framer's caption and changes nothing.
TEST(KCXKeyFramer, BuildersWithoutAListWarn)
{
    RecordingSink sink;
    KCXControllerKeyFramer keyFramer;
    keyFramer.createBeatPosition(nullptr);
    keyFramer.createInterpolationModelLinear(nullptr);
    keyFramer.createInterpolationModelHermite(nullptr);
    keyFramer.createInterpolationModelBezier(nullptr);
    const std::vector<std::string> expected = {
        "createBeatPosition: pPoint NULL",
        "createInterpolationModelLinear: pPoint NULL",
        "createInterpolationModelHermite: pPoint NULL",
        "createInterpolationModelBezier: pPoint NULL",
    };
    EXPECT_EQ(sink.texts(), expected);
    for (const Message& message : sink.messages()) {
        EXPECT_EQ(message.caption, "KCXControllerKeyFramer");
        EXPECT_EQ(message.kind, MessageKind::Warning);
    }
    EXPECT_EQ(keyFramer.getNbBeat(), 0);
    // With no beats and no track the value is 0.
    EXPECT_EQ(valueAt(keyFramer, 0.0f), 0.0f);
}

TEST(KCXKeyFramer, BuildsBeatsAndTracksFromPointLists)
{
    RecordingSink sink;
    KCXControllerKeyFramer keyFramer;
    PointList beats;
    // For beats only the first argument, the time, is used, as getBeat shows.
    beats.addPoint(0.0f, 0.1f, 0, 0, 0);
    beats.addPoint(1000.0f, 0.1f, 0, 0, 0);
    beats.addPoint(2000.0f, 0.1f, 0, 0, 0);
    keyFramer.createBeatPosition(&beats);
    PointList keys;
    keys.addPoint(0.0f, 0.0f, 0, 0, 0);
    keys.addPoint(1000.0f, 1.0f, 0, 0, 0);
    // Type 1 builds a linear track from the key list.
    keyFramer.setInterpolationModel(&keys, 1);
    keyFramer.setAccumulate(true);
    EXPECT_EQ(keyFramer.getNbBeat(), 3);
    EXPECT_EQ(keyFramer.getLastKeyValue(), 1.0f);
    ASSERT_NE(keyFramer.getTrackManager()->getTrack(), nullptr);
    EXPECT_EQ(keyFramer.getTrackManager()->getTrack()->getType(), 1);
    // 1500 falls after beat 1000, so the track is at 500 (0.5), plus 1 × 1 = 1.5; at 3500 it is 1
    // + 2 × 1 = 3.
    EXPECT_NEAR(valueAt(keyFramer, 1500.0f), 1.5f, 1e-6f);
    EXPECT_NEAR(valueAt(keyFramer, 3500.0f), 3.0f, 1e-6f);

    // An empty list changes nothing.
    PointList empty;
    // Empty lists are ignored by both builders, leaving three beats and two keys.
    keyFramer.createBeatPosition(&empty);
    keyFramer.setInterpolationModel(&empty, 1);
    EXPECT_EQ(keyFramer.getNbBeat(), 3);
    EXPECT_EQ(keyFramer.getTrackManager()->getTrack()->getNbKey(), 2);

    // Fewer beats: the array is made anew.
    PointList oneBeat;
    oneBeat.addPoint(500.0f, 0.1f, 0, 0, 0);
    keyFramer.createBeatPosition(&oneBeat);
    ASSERT_EQ(keyFramer.getNbBeat(), 1);
    EXPECT_EQ(keyFramer.getBeat(0), 500.0f);
    // t = 1000 is 500 after the only beat; plus 0 * 1.
    EXPECT_NEAR(valueAt(keyFramer, 1000.0f), 0.5f, 1e-6f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KCXKeyFramer, InterpolationModelsFollowTheType)
{
    RecordingSink sink;
    PointList keys;
    // The fourth and fifth arguments are the in and out tangent types Bezier keys carry.
    keys.addPoint(0.0f, 2.0f, 0, BEZIER_LINEAR, BEZIER_STEP);
    keys.addPoint(100.0f, 4.0f, 0, BEZIER_SLOW, BEZIER_FAST);
    keys.addPoint(200.0f, 3.0f, 0, BEZIER_SMOOTH, BEZIER_LINEAR);
    // 1 linear, 4 Bezier, anything else Hermite.
    const std::pair<int, int> cases[] = {{1, 1}, {4, 4}, {2, 2}, {3, 2}, {0, 2}, {77, 2}};
    // Asking 1 builds linear, 4 builds Bezier, and 2, 3, 0 or 77 build Hermite (type 2).
    for (const auto& [asked, built] : cases) {
        KCXControllerKeyFramer keyFramer;
        keyFramer.setInterpolationModel(&keys, asked);
        TrackFloat* track = keyFramer.getTrackManager()->getTrack();
        ASSERT_NE(track, nullptr) << asked;
        EXPECT_EQ(track->getType(), built) << asked;
        ASSERT_EQ(track->getNbKey(), 3) << asked;
        EXPECT_EQ(track->getKey(1).time, 100.0f);
        EXPECT_EQ(track->getKey(1).value, 4.0f);
        // The last key value is the final key's 3, not the largest value 4.
        EXPECT_EQ(keyFramer.getLastKeyValue(), 3.0f) << asked;
    }
    // Bezier keys carry the points' tangent types, slopes 0 before prepare
    // and handle lengths 0.001.
    KCXControllerKeyFramer keyFramer;
    keyFramer.setInterpolationModel(&keys, 4);
    auto* bezier = static_cast<TrackFloatBezier*>(keyFramer.getTrackManager()->getTrack());
    const TrackKeyFloatBezier* k = bezier->getKeys();
    EXPECT_EQ(k[0].inType, BEZIER_LINEAR);
    EXPECT_EQ(k[0].outType, BEZIER_STEP);
    EXPECT_EQ(k[1].inType, BEZIER_SLOW);
    EXPECT_EQ(k[1].outType, BEZIER_FAST);
    EXPECT_EQ(k[2].outType, BEZIER_LINEAR);
    EXPECT_EQ(k[1].inLength, 0.001f);
    EXPECT_EQ(k[1].outLength, 0.001f);

    // Asking another type replaces the track; the same type with as many
    // keys keeps it and takes the new values.
    keyFramer.setInterpolationModel(&keys, 1);
    TrackFloat* linear = keyFramer.getTrackManager()->getTrack();
    EXPECT_EQ(linear->getType(), 1);
    PointList moved;
    moved.addPoint(0.0f, 5.0f, 0, 0, 0);
    moved.addPoint(10.0f, 6.0f, 0, 0, 0);
    moved.addPoint(20.0f, 8.0f, 0, 0, 0);
    // Same type and key count: the existing track takes the new times and values, and the last key
    // value follows to 8.
    keyFramer.setInterpolationModel(&moved, 1);
    EXPECT_EQ(keyFramer.getTrackManager()->getTrack()->getKey(2).time, 20.0f);
    EXPECT_EQ(keyFramer.getLastKeyValue(), 8.0f);
    EXPECT_EQ(sink.count(), 0u);
}

// --- noise ---

TEST(KCXNoise, DefaultsAndHandWrittenSettings)
{
    RecordingSink sink;
    TempFolder dir;
    KCXControllerManager manager;
    // An empty body leaves every noise setting at its default.
    auto* noise = static_cast<KCXControllerNoise*>(loadInto(manager, controllerFile(4, [](ChunkBuilder&) {})));
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->getType(), 4);
    EXPECT_EQ(noise->getSeed(), 0);
    // Defaults: amplitude 5, speed 0.55, roughness 0.125, seed 0, neither fractal nor absolute.
    EXPECT_EQ(noise->getAmplitude(), 5.0f);
    EXPECT_FALSE(noise->isFractal());
    EXPECT_EQ(noise->getSpeed(), 0.55f);
    EXPECT_EQ(noise->getRoughness(), 0.125f);
    EXPECT_FALSE(noise->isAbsolute());

    // Read in any order; an unknown chunk is skipped.
    noise = static_cast<KCXControllerNoise*>(loadInto(manager, controllerFile(4, [](ChunkBuilder& b) {
        // Chunk 10 holds one child per setting, each looked up by id: 100 seed, 101 fractal, 102
        // absolute, 103 speed, 104 roughness, 105 amplitude.
        b.begin(10);
        b.begin(105).f32(2.5f).end();
        b.begin(999).i32(1234).end();
        // A nonzero byte such as 7 reads as true.
        b.begin(102).u8(7).end();
        b.begin(100).i32(42).end();
        b.begin(104).f32(0.25f).end();
        b.begin(101).u8(1).end();
        b.begin(103).f32(2.0f).end();
        b.end();
    })));
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(noise->getSeed(), 42);
    EXPECT_EQ(noise->getAmplitude(), 2.5f);
    EXPECT_TRUE(noise->isFractal());
    EXPECT_EQ(noise->getSpeed(), 2.0f);
    EXPECT_EQ(noise->getRoughness(), 0.25f);
    EXPECT_TRUE(noise->isAbsolute());
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KCXNoise, ValueIsScaledNoiseOfTime)
{
    KCXControllerNoise noise;  // builds the noise tables
    // Lattice points give 0: at t = 0, x = permutation(seed), a whole number.
    EXPECT_EQ(valueAt(noise, 0.0f), 0.0f);
    // t = 200 with speed 0.55: x = permutation(0) + 200 * 0.55 * 0.005 = p + 0.55.
    const float x = static_cast<float>(getPermutation(0)) + 200.0f * 0.55f * 0.005f;
    const float plain = noise1(x);
    ASSERT_NE(plain, 0.0f);
    // The default amplitude 5 scales the plain noise.
    EXPECT_FLOAT_EQ(valueAt(noise, 200.0f), 5.0f * plain);
    // Cached within the frame.
    EXPECT_FLOAT_EQ(noise.getValue(0.0f), 5.0f * plain);
}

TEST(KCXNoise, FractalNoiseUsesTheRoughness)
{
    RecordingSink sink;
    TempFolder dir;
    KCXControllerManager manager;
    // Seed 3, fractal on, roughness 0.25, with the default speed and amplitude.
    KCXController* noise = loadInto(manager, controllerFile(4, [](ChunkBuilder& b) {
        b.begin(10);
        b.begin(100).i32(3).end();
        b.begin(101).u8(1).end();
        b.begin(104).f32(0.25f).end();
        b.end();
    }));
    ASSERT_NE(noise, nullptr);
    // fBm over six octaves with H = 1 - 0.25, lacunarity 2.
    const float x = static_cast<float>(getPermutation(3)) + 300.0f * 0.55f * 0.005f;
    FractalNoise reference;
    // The expected value comes from a separate FractalNoise given the same arguments, times the
    // default amplitude 5.
    const float expected = 5.0f * reference.fBm(x, 0.75f, 2.0f, 6.0f);
    ASSERT_NE(expected, 0.0f);
    EXPECT_FLOAT_EQ(valueAt(*noise, 300.0f), expected);
}

// Runs with fractal off and then on; amplitude 5 and absolute on in both.
TEST(KCXNoise, AbsoluteNoiseIsNeverNegative)
{
    RecordingSink sink;
    TempFolder dir;
    for (int fractal = 0; fractal < 2; ++fractal) {
        KCXControllerManager manager;
        KCXController* noise = loadInto(manager, controllerFile(4, [&](ChunkBuilder& b) {
            b.begin(10);
            b.begin(101).u8(uint8_t(fractal)).end();
            b.begin(102).u8(1).end();
            b.begin(105).f32(5.0f).end();
            b.end();
        }));
        ASSERT_NE(noise, nullptr);
        int positive = 0;
        float largest = 0.0f;
        // Samples t = 0, 7, ... 19998, which is 2858 values, so more than 2000 positive means most
        // are nonzero.
        for (int t = 0; t < 20000; t += 7) {
            const float v = valueAt(*noise, float(t));
            ASSERT_GE(v, 0.0f) << "t " << t << " fractal " << fractal;
            positive += v > 0.0f;
            largest = std::max(largest, v);
        }
        // Not trivially zero: the noise swings both ways before it is folded.
        EXPECT_GT(positive, 2000) << fractal;
        EXPECT_GT(largest, 0.5f) << fractal;
    }
}

// --- input ---

TEST(KCXInput, ReadsTheDevicePositionAndButtons)
{
    RecordingSink sink;
    TestMouse mouse;
    // Selector 3 reads button 0 and selector 5 reads button 2, both held.
    mouse.move(30, -40, 2, {0, 2});
    // x 30, y -40, z 2; buttons 0 and 2 held, 1 not.
    const std::pair<uint16_t, float> cases[] = {{0, 30.0f}, {1, -40.0f}, {2, 2.0f}, {3, 1.0f},
                                                {4, 0.0f},  {5, 1.0f},   {6, -1.0f}, {7, -1.0f}};
    // Selectors 0 to 2 give x, y and z; 3 to 5 give buttons 0 to 2 as 1 or 0; 6 and 7 give -1.
    for (const auto& [selector, expected] : cases) {
        KCXControllerInput input;
        input.setInputDevice(&mouse.device);
        input.setSelector(selector);
        EXPECT_EQ(input.getValue(0.0f), expected) << selector;
    }
    KCXControllerInput noDevice;
    // Without a device every selector reads -1.
    EXPECT_EQ(noDevice.getValue(0.0f), -1.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KCXInput, ReadsTheDeviceOncePerFrame)
{
    TestMouse mouse;
    mouse.move(10, 0, 0);
    KCXControllerInput input;
    input.setInputDevice(&mouse.device);
    EXPECT_EQ(input.getValue(0.0f), 10.0f);
    // The mouse now stands at x 15 with button 0 held, as the later reads show.
    mouse.move(5, 0, 0, {0});
    // Same frame: the state read first stands, for every selector.
    EXPECT_EQ(input.getValue(40.0f), 10.0f);
    input.setSelector(3);
    // The state cached at the first read had button 0 released, so selector 3 gives 0.
    EXPECT_EQ(input.getValue(40.0f), 0.0f);
    input.setDirty();
    // After setDirty the device is read again: button 0 is now held.
    EXPECT_EQ(input.getValue(40.0f), 1.0f);
    input.setSelector(0);
    EXPECT_EQ(input.getValue(40.0f), 15.0f);
}

TEST(KCXInput, LoadsSelectorAndRecordingSettings)
{
    RecordingSink sink;
    TempFolder dir;
    KCXControllerManager manager;
    // Recording off, so that nothing is written when the holder goes.
    auto* input = static_cast<KCXControllerInput*>(loadInto(manager, controllerFile(1, [](ChunkBuilder& b) {
        // Chunk 10 holds child 11, a 16-bit selector.
        b.begin(10).begin(11).u16(4).end().end();
        // Arguments are the recording flag, file name, step, start, end and scale, in the order
        // the assertions check them.
        recordChunk(b, false, "take.kcx", 20, 100, 500, 2.0f);
    })));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getType(), 1);
    EXPECT_EQ(input->getSelector(), 4);
    EXPECT_FALSE(input->isRecording());
    EXPECT_EQ(std::string(input->getRecordFileName().getName()), "take.kcx");
    EXPECT_EQ(input->getRecordStep(), 20);
    EXPECT_EQ(input->getRecordStart(), 100);
    EXPECT_EQ(input->getRecordEnd(), 500);
    EXPECT_EQ(input->getRecordScale(), 2.0f);

    // Missing settings keep their defaults.
    input = static_cast<KCXControllerInput*>(loadInto(manager, controllerFile(1, [](ChunkBuilder& b) {
        // Only child 1103 of chunk 1000 is given, read as the record step 7. Selector, file name,
        // start, end and scale keep their defaults 0, "NULL", 0, 10000 and 1.
        b.begin(1000).begin(1103).i32(7).end().end();
    })));
    ASSERT_NE(input, nullptr);
    EXPECT_EQ(input->getSelector(), 0);
    EXPECT_FALSE(input->isRecording());
    EXPECT_EQ(std::string(input->getRecordFileName().getName()), "NULL");
    EXPECT_EQ(input->getRecordStep(), 7);
    EXPECT_EQ(input->getRecordStart(), 0);
    EXPECT_EQ(input->getRecordEnd(), 10000);
    EXPECT_EQ(input->getRecordScale(), 1.0f);
    EXPECT_EQ(sink.count(), 0u);
}

// --- sound level ---

TEST(KCXSoundLevel, ReadsTheLevelOnEveryCall)
{
    RecordingSink sink;
    DrivenMusic music;
    TempFolder dir;
    // Every sample 0xC0: half the full level, (0xC0 - 0x80) / 0x80.
    TempFolder::makeFile("level.wav", constantWav(5, 0xC0));
    SoundManager sound;
    ASSERT_TRUE(sound.load("level.wav"));

    KCXControllerManager manager;
    auto* level = static_cast<KCXControllerSoundLevel*>(loadInto(manager, controllerFile(2, [](ChunkBuilder& b) {
        recordChunk(b, false, "NULL", 10, 0, 10000, 1.0f);
        b.begin(10).end();
    })));
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->getType(), 2);
    // Without a sound manager the level reads -1.
    EXPECT_EQ(level->getValue(0.0f), -1.0f);  // no music yet

    level->setSoundManager(&sound);
    // Set but not yet playing: level 0.
    EXPECT_EQ(level->getValue(0.0f), 0.0f);  // nothing heard yet
    EXPECT_TRUE(level->isDirty());
    sound.play();
    // Moves the driven music clock to 300000 microseconds, inside the constant samples.
    music.micros = 300000;
    // Same frame, new level: the flag stays set.
    EXPECT_NEAR(level->getValue(0.0f), 0.5f, 1e-3f);
    EXPECT_TRUE(level->isDirty());
    EXPECT_EQ(sink.count(), 0u);
}

// --- the holder ---

TEST(KCXControllerManager, CreatesEachKind)
{
    RecordingSink sink;
    KCXControllerManager manager;
    EXPECT_EQ(manager.getController(), nullptr);
    // Types 1 to 4 each replace the held controller, which starts dirty and named "NULL".
    for (int type = 1; type <= 4; ++type) {
        manager.createController(type);
        ASSERT_NE(manager.getController(), nullptr);
        EXPECT_EQ(manager.getController()->getType(), type);
        EXPECT_TRUE(manager.getController()->isDirty());
        EXPECT_EQ(std::string(manager.getController()->getName().getName()), "NULL");
    }
    // The comma operator creates the controller first and then reads it for the cast.
    EXPECT_NE(dynamic_cast<KCXControllerInput*>((manager.createController(1), manager.getController())), nullptr);
    EXPECT_NE(dynamic_cast<KCXControllerSoundLevel*>((manager.createController(2), manager.getController())), nullptr);
    EXPECT_NE(dynamic_cast<KCXControllerKeyFramer*>((manager.createController(3), manager.getController())), nullptr);
    EXPECT_NE(dynamic_cast<KCXControllerNoise*>((manager.createController(4), manager.getController())), nullptr);
    // An unknown type leaves the holder empty.
    manager.createController(5);
    EXPECT_EQ(manager.getController(), nullptr);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "KCXControllerManager");
    // The text is compared exactly as the holder emits it.
    EXPECT_EQ(sink.messages()[0].text, "unknow controller type: 5");
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
}

TEST(KCXControllerManager, RefusesAFileThatIsNotAControllerFile)
{
    RecordingSink sink;
    TempFolder dir;
    KCXControllerManager manager;
    KCXController* held = loadInto(manager, beatFile(0));
    ASSERT_NE(held, nullptr);
    // Root chunk 2 holding what would be a noise controller.
    ChunkBuilder b;
    // Root chunk 2 instead of 1: the holder warns and keeps the controller it already had.
    b.begin(2).begin(2).i32(4).end().end();
    loadInto(manager, ChunkBuilder::rawFile(b.tree()), "wrong.kcx");
    EXPECT_EQ(manager.getController(), held);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "KCXControllerManager");
    EXPECT_EQ(sink.messages()[0].text, "not a kcx file");
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);

    // An empty file has no root chunk 1 either.
    sink.clear();
    KCXControllerManager empty;
    // A single zero byte likewise has no root chunk 1.
    loadInto(empty, {0}, "empty.kcx");
    EXPECT_EQ(empty.getController(), nullptr);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "not a kcx file");
}

TEST(KCXControllerManager, TheLastChunk2WinsAndOtherChunksAreSkipped)
{
    RecordingSink sink;
    TempFolder dir;
    ChunkBuilder b;
    b.begin(1);
    // A noise chunk 2, then a non-controller chunk 3 that is skipped, then a key framer chunk 2
    // with one beat at 250, which is the one kept.
    b.begin(2).i32(4).end();
    b.begin(3).i32(1).end();  // not a controller
    b.begin(2).i32(3).begin(10).i32(1).f32(250.0f).end().end();
    b.end();
    KCXControllerManager manager;
    KCXController* controller = loadInto(manager, ChunkBuilder::rawFile(b.tree()));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->getType(), 3);
    EXPECT_EQ(static_cast<KCXControllerKeyFramer*>(controller)->getBeat(0), 250.0f);

    // An unknown type in the last chunk 2 leaves nothing.
    ChunkBuilder c;
    // The last chunk 2 names type 0; it still wins, so the earlier noise is dropped and the holder
    // is left empty.
    c.begin(1).begin(2).i32(4).end().begin(2).i32(0).end().end();
    loadInto(manager, ChunkBuilder::rawFile(c.tree()));
    EXPECT_EQ(manager.getController(), nullptr);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "unknow controller type: 0");
}

TEST(KCXControllerManager, ReadsCompressedFiles)
{
    RecordingSink sink;
    TempFolder dir;
    ChunkBuilder b;
    b.begin(1).begin(2).i32(3);
    b.begin(10).i32(3).f32(0.0f).f32(1000.0f).f32(2000.0f).end();
    linearTrackChunk(b, {{0, 0.0f}, {1000, 1.0f}});
    b.begin(12).i32(1).end();
    b.end().end();
    KCXControllerManager manager;
    // The same key framer as beatFile(1), compressed; 3500 gives 1 + 2 × 1 = 3 as before.
    KCXController* controller = loadInto(manager, ChunkBuilder::compressedFile(b.tree()));
    ASSERT_NE(controller, nullptr);
    EXPECT_NEAR(valueAt(*controller, 3500.0f), 3.0f, 1e-6f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KCXControllerManager, SavesTheFileItReads)
{
    RecordingSink sink;
    TempFolder dir;
    // What the writer must produce, byte for byte: flag 0, then the tree in
    // the table's order.
    const std::vector<uint8_t> noiseBytes = controllerFile(4, [](ChunkBuilder& b) {
        b.begin(10);
        b.begin(100).i32(42).end();
        b.begin(101).u8(1).end();
        b.begin(102).u8(0).end();
        b.begin(103).f32(2.0f).end();
        b.begin(104).f32(0.25f).end();
        b.begin(105).f32(2.5f).end();
        b.end();
    });
    const std::vector<uint8_t> inputBytes = controllerFile(1, [](ChunkBuilder& b) {
        // The record chunk comes before chunk 10 here, and the saved bytes must match that order.
        recordChunk(b, false, "take.kcx", 20, 100, 500, 2.0f);
        b.begin(10).begin(11).u16(5).end().end();
    });
    const std::vector<uint8_t> levelBytes = controllerFile(2, [](ChunkBuilder& b) {
        recordChunk(b, false, "NULL", 10, 0, 10000, 1.0f);
        b.begin(10).end();
    });
    const std::vector<uint8_t> keyFramerBytes = beatFile(1);
    // Each kind is loaded, saved and compared byte for byte; the temporary file used while saving
    // must be gone afterwards.
    for (const auto* bytes : {&noiseBytes, &inputBytes, &levelBytes, &keyFramerBytes}) {
        KCXControllerManager manager;
        ASSERT_NE(loadInto(manager, *bytes, "in.kcx"), nullptr);
        manager.save("out.kcx");
        EXPECT_EQ(ScratchFolder::read(dir.path() + "/out.kcx"), *bytes);
        EXPECT_FALSE(ScratchFolder::exists(dir.path() + "/out.kcx_tmp"));
    }
    EXPECT_EQ(sink.count(), 0u);
}

// A file whose sizes or counts lie keeps what it holds and says so once,
// naming the file; the same file whole says nothing.
namespace {

// A key framer with accumulate on, beats 0 and 500 and a linear track of keys
// (0, 0) and (1000, 1), under the counts given.
std::vector<uint8_t> keyFramerStating(int32_t beats, int32_t keys)
{
    return controllerFile(KCXController::TYPE_KEY_FRAMER, [&](ChunkBuilder& b) {
        // The beat chunk always carries two floats, and the track's key chunk always carries two
        // (int time, float value) pairs, whatever counts are stated.
        b.begin(12).i32(1).end();
        b.begin(10).i32(beats).f32(0.0f).f32(500.0f).end();
        b.begin(11).begin(1).u8(1).begin(1).i32(keys);
        b.i32(0).f32(0.0f).i32(1000).f32(1.0f);
        b.end().end().end();
    });
}

// A noise controller of seed 42 whose speed chunk states speedSize bytes.
std::vector<uint8_t> noiseWithSpeedChunk(uint32_t speedSize)
{
    return controllerFile(KCXController::TYPE_NOISE, [&](ChunkBuilder& b) {
        b.begin(10);
        b.begin(100).i32(42).end();
        // speedSize is the chunk size the reader is told; 10 covers the whole float, while 8 ends
        // inside it.
        b.header(103, speedSize).f32(2.0f);
        b.end();
    });
}

}  // namespace

TEST(KCXControllerManager, DamageIsSaidOnceAndWhatWasReadIsKept)
{
    TempFolder dir;
    const std::vector<uint8_t> keyFramer = keyFramerStating(2, 2);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        int beats;       // the key framer's beats as read; -1: a noise controller
        bool track;      // the key framer kept its track
    };
    // Overstating beats drops the beats but keeps the track; overstating keys drops the track but
    // keeps both beats. A bad root or controller size keeps everything read, and a cut speed chunk
    // still leaves seed 42.
    const Case cases[] = {
        {"beat count beyond its chunk", keyFramerStating(5, 2), 0, true},
        {"key count beyond its chunk", keyFramerStating(2, 9), 2, false},
        {"root size 0xFFFFFFFF", ChunkBuilder::withSizeAt(keyFramer, 0, 0xFFFFFFFFu), 2, true},
        {"controller chunk past the root's end", ChunkBuilder::withSizeAt(keyFramer, 6, 0x10000), 2, true},
        {"speed chunk ending inside its float", noiseWithSpeedChunk(8), -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case sets its own expectation and its own sink, so one message per file is checked
        // in isolation.
        DamagedFiles::expect();
        RecordingSink sink;
        KCXControllerManager manager;
        KCXController* controller = loadInto(manager, c.file, "damaged.kcx");
        // Exactly one message per damaged file, however many parts lie.
        ASSERT_EQ(sink.count(), 1u) << ::testing::PrintToString(sink.texts());
        EXPECT_EQ(sink.messages()[0].caption, "KCXControllerManager");
        EXPECT_EQ(sink.messages()[0].text, "damaged file! fileName: damaged.kcx");
        ASSERT_NE(controller, nullptr);
        if (c.beats < 0) {
            ASSERT_EQ(controller->getType(), KCXController::TYPE_NOISE);
            EXPECT_EQ(static_cast<KCXControllerNoise*>(controller)->getSeed(), 42);
            continue;
        }
        ASSERT_EQ(controller->getType(), KCXController::TYPE_KEY_FRAMER);
        auto* framer = static_cast<KCXControllerKeyFramer*>(controller);
        EXPECT_EQ(framer->getNbBeat(), c.beats);
        const bool hasTrack = framer->getTrackManager() && framer->getTrackManager()->getTrack() &&
                              framer->getTrackManager()->getTrack()->getNbKey() == 2;
        EXPECT_EQ(hasTrack, c.track);
        if (c.beats == 2 && c.track) {
            // Beat 1 at 500 ms, half way along the track, plus one last value.
            EXPECT_NEAR(valueAt(*controller, 1000.0f), 1.5f, 1e-6f);
        }
    }
    // With 10 the speed chunk is whole: the intact counterpart of the cut noise case.
    const std::vector<uint8_t> noise = noiseWithSpeedChunk(10);
    for (const std::vector<uint8_t>* whole : {&keyFramer, &noise}) {
        RecordingSink sink;
        KCXControllerManager manager;
        // Intact files load with no message at all.
        EXPECT_NE(loadInto(manager, *whole, "whole.kcx"), nullptr);
        EXPECT_EQ(sink.count(), 0u) << ::testing::PrintToString(sink.texts());
    }
}
