// Controller recording: sample indices, gap filling, the key-framer file a
// recording writes and where it may be written.
#include "animation/KCXControllerInput.h"
#include "animation/KCXControllerKeyFramer.h"
#include "animation/KCXControllerManager.h"
#include "animation/KCXControllerSoundLevel.h"
#include "animation/PointList.h"
#include "animation/TrackManager.h"
#include "core/Messages.h"
#include "core/SoundManager.h"
#include "support/TempFolder.h"
#include "tests/animation/KCXTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

using namespace kcxtest;

namespace {

constexpr float UNSET = -5555555.0f;

// An input controller reading x, with recording settings.
std::vector<uint8_t> recordingFile(const std::string& name, int32_t step, int32_t start, int32_t end,
                                   float scale = 1.0f, bool on = true)
{
    return controllerFile(1, [&](ChunkBuilder& b) {
        recordChunk(b, on, name, step, start, end, scale);
        b.begin(10).begin(11).u16(0).end().end();
    });
}

// Loads the file as the script's controller manager does (the current
// folder is the script's), connects the mouse and prepares the recording.
KCXControllerInput* loadRecorder(KCXControllerManager& manager, const std::vector<uint8_t>& bytes, TestMouse& mouse)
{
    writeFile("rec-settings.kcx", bytes);
    manager.load("rec-settings.kcx");
    auto* input = dynamic_cast<KCXControllerInput*>(manager.getController());
    if (input) {
        input->setInputDevice(&mouse.device);
        input->prepareRecord();
    }
    return input;
}

// One frame: the mouse goes to x, the controller is asked at t.
void frame(KCXControllerInput& input, TestMouse& mouse, int32_t x, float t)
{
    mouse.moveTo(x);
    input.setDirty();
    input.getValue(t);
}

// Every regular file under folder, relative to it.
std::vector<std::string> filesUnder(const std::string& folder)
{
    std::vector<std::string> out;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            out.push_back(std::filesystem::relative(entry.path(), folder).string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST(RecordIndex, TimesFallIntoStepsBetweenStartAndEnd)
{
    RecordingSink sink;
    TempFolder dir;
    TestMouse mouse;
    struct Case {
        int32_t step, start, end;
        float t;
        int expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const Case cases[] = {
        // 0 to 10000 by 10: 1000 samples.
        {10, 0, 10000, 10000.0f, 999},  // (10000 - 0) / 10 = 1000, held at the last sample
        {10, 0, 10000, 10001.0f, -1},   // past the end
        {10, 0, 10000, 5.9f, 0},        // truncated to 5
        {10, 0, 10000, 10.0f, 1},
        {10, 0, 10000, 25.0f, 2},
        {10, 0, 10000, 9999.9f, 999},
        {10, 0, 10000, -0.5f, 0},       // truncated toward zero: 0
        {10, 0, 10000, -1.0f, -1},      // before the start
        {10, 0, 10000, nan, -1},
        {10, 0, 10000, inf, -1},
        {10, 0, 10000, -inf, -1},
        {10, 0, 10000, 1e30f, -1},
        // 100 to 140 by 10: 4 samples; the end itself is index 4, clamped to 3.
        {10, 100, 140, 140.0f, 3},
        {10, 100, 140, 99.0f, -1},
        {10, 100, 140, 100.0f, 0},
        {10, 100, 140, 139.0f, 3},
        // 0 to 45 by 10: 4 samples; 40 to 45 clamp to the last.
        {10, 0, 45, 45.0f, 3},
        {10, 0, 45, 39.0f, 3},
    };
    for (const Case& c : cases) {
        KCXControllerManager manager;
        KCXControllerInput* input = loadRecorder(manager, recordingFile("NULL", c.step, c.start, c.end), mouse);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->getRecordIndex(c.t), c.expected)
            << c.start << ".." << c.end << " by " << c.step << " at " << c.t;
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(RecordIndex, SampleCountIsTheSpanOverTheStep)
{
    RecordingSink sink;
    TempFolder dir;
    TestMouse mouse;
    struct Case {
        int32_t step, start, end;
        int32_t expected;
    };
    const Case cases[] = {
        {10, 0, 10000, 1000},
        {10, 100, 140, 4},
        {10, 0, 45, 4},          // integer division
        {10, -50, 50, 10},
        {10, 500, 500, 0},       // end = start
        {10, 500, 100, 0},       // end before start
        {600, 0, 500, 0},        // step longer than the span
        {0, 0, 500, 0},          // no step: nothing to divide by
        {-10, 500, 0, 0},        // a backward step records nothing
        {1, INT_MIN, INT_MAX, 0},  // far more samples than a recording keeps
        {1, 0, KCXControllerRecordable::MAX_RECORD_SAMPLES + 1, 0},
        {1, 0, KCXControllerRecordable::MAX_RECORD_SAMPLES, KCXControllerRecordable::MAX_RECORD_SAMPLES},
    };
    for (const Case& c : cases) {
        {
            KCXControllerManager manager;
            KCXControllerInput* input = loadRecorder(manager, recordingFile("take.kcx", c.step, c.start, c.end), mouse);
            ASSERT_NE(input, nullptr);
            ASSERT_EQ(input->getNbSample(), c.expected) << c.start << ".." << c.end << " by " << c.step;
            if (c.expected == 0) {
                EXPECT_EQ(input->getRecordIndex(float(c.start)), -1);
                input->getValue(float(c.start));  // records nothing, and does not fail
                continue;
            }
            for (int i : {0, c.expected - 1})
                EXPECT_EQ(input->getSample(i), UNSET);
            // Drop the recording so that only the empty cases reach the file.
            input->setRecording(false);
        }
        EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"rec-settings.kcx"}) << c.step;
    }
    // A recording without samples writes nothing and says nothing.
    EXPECT_EQ(sink.count(), 0u);
}

TEST(Record, RecordsScaledValuesAndOnlyWhenOn)
{
    RecordingSink sink;
    TempFolder dir;
    TestMouse mouse;
    {
        KCXControllerManager manager;
        KCXControllerInput* input = loadRecorder(manager, recordingFile("NULL", 10, 0, 100, 2.0f), mouse);
        ASSERT_NE(input, nullptr);
        frame(*input, mouse, 3, 12.0f);
        EXPECT_EQ(input->getSample(1), 6.0f);  // 3 * scale 2
        // Later values of one index overwrite; a cached value is recorded too.
        frame(*input, mouse, 4, 15.0f);
        input->getValue(57.0f);
        EXPECT_EQ(input->getSample(1), 8.0f);
        EXPECT_EQ(input->getSample(5), 8.0f);
        EXPECT_EQ(input->getSample(0), UNSET);
        // Without a device nothing is answered and nothing recorded.
        input->setInputDevice(nullptr);
        input->setDirty();
        EXPECT_EQ(input->getValue(0.0f), -1.0f);
        EXPECT_EQ(input->getSample(0), UNSET);
    }
    {
        // Recording off: prepareRecord allocates nothing.
        KCXControllerManager manager;
        KCXControllerInput* input =
            loadRecorder(manager, recordingFile("off.kcx", 10, 0, 100, 1.0f, false), mouse);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->getNbSample(), 0);
        // Samples made by hand are still not written when recording is off.
        input->allocRecord();
        EXPECT_EQ(input->getNbSample(), 10);
        frame(*input, mouse, 1, 0.0f);
    }
    EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"rec-settings.kcx"});
    EXPECT_EQ(sink.count(), 0u);
}

TEST(Record, WritesAKeyFramerThatReplaysTheRecording)
{
    RecordingSink sink;
    TempFolder dir;
    TestMouse mouse;
    {
        KCXControllerManager manager;
        // 100 to 140 by 10: samples at 100, 110, 120, 130.
        KCXControllerInput* input = loadRecorder(manager, recordingFile("take.kcx", 10, 100, 140), mouse);
        ASSERT_NE(input, nullptr);
        frame(*input, mouse, 7, 100.0f);  // sample 0
        frame(*input, mouse, 9, 135.0f);  // sample 3
        EXPECT_EQ(sink.count(), 0u);
    }
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(sink.messages()[0].caption, "StringC:");
    EXPECT_EQ(sink.messages()[0].text, "recording: take.kcx");

    // Samples 7, unset, unset, 9 are written as 7, 7, 7, 9: one beat at the
    // start, a linear track of (i * step, sample i), accumulate off.
    ChunkBuilder expected;
    expected.begin(1).begin(2).i32(3);
    expected.begin(10).i32(1).f32(100.0f).end();
    linearTrackChunk(expected, {{0, 7.0f}, {10, 7.0f}, {20, 7.0f}, {30, 9.0f}});
    expected.begin(12).i32(0).end();
    expected.end().end();
    EXPECT_EQ(ScratchFolder::read(dir.path() + "/take.kcx"), ChunkBuilder::rawFile(expected.tree()));
    EXPECT_FALSE(ScratchFolder::exists(dir.path() + "/take.kcx_tmp"));

    // Replayed: the value of sample (t - start) / step, linear between
    // samples, held at the ends.
    KCXControllerManager replay;
    replay.load("take.kcx");
    auto* keyFramer = dynamic_cast<KCXControllerKeyFramer*>(replay.getController());
    ASSERT_NE(keyFramer, nullptr);
    EXPECT_EQ(keyFramer->getNbBeat(), 1);
    EXPECT_EQ(keyFramer->getBeat(0), 100.0f);
    EXPECT_FALSE(keyFramer->isAccumulating());
    EXPECT_EQ(keyFramer->getLastKeyValue(), 9.0f);
    const std::pair<float, float> values[] = {
        {125.0f, 8.0f},  // halfway between samples 2 (7) and 3 (9)
        {100.0f, 7.0f}, {115.0f, 7.0f}, {130.0f, 9.0f}, {500.0f, 9.0f}, {0.0f, 7.0f},
    };
    for (const auto& [t, v] : values) {
        keyFramer->setDirty();
        EXPECT_FLOAT_EQ(keyFramer->getValue(t), v) << t;
    }
    EXPECT_EQ(sink.count(), 1u);
}

TEST(Record, GapsTakeTheNearestRecordedValue)
{
    struct Case {
        const char* what;
        std::map<int, int32_t> recorded;  // sample index -> x
        std::vector<float> written;
    };
    const Case cases[] = {
        {"inner gap", {{0, 7}, {3, 9}}, {7, 7, 7, 9}},
        {"leading and trailing", {{2, 5}}, {5, 5, 5, 5}},
        {"two values", {{1, 4}, {2, -2}}, {4, 4, -2, -2}},
        {"every sample", {{0, 1}, {1, 2}, {2, 3}, {3, 4}}, {1, 2, 3, 4}},
        {"nothing recorded", {}, {UNSET, UNSET, UNSET, UNSET}},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        TempFolder dir;
        TestMouse mouse;
        {
            KCXControllerManager manager;
            KCXControllerInput* input = loadRecorder(manager, recordingFile("gaps.kcx", 10, 0, 40), mouse);
            ASSERT_NE(input, nullptr);
            for (const auto& [index, x] : c.recorded)
                frame(*input, mouse, x, float(index * 10 + 3));
        }
        KCXControllerManager replay;
        replay.load("gaps.kcx");
        auto* keyFramer = dynamic_cast<KCXControllerKeyFramer*>(replay.getController());
        ASSERT_NE(keyFramer, nullptr) << c.what;
        TrackFloat* track = keyFramer->getTrackManager()->getTrack();
        ASSERT_NE(track, nullptr) << c.what;
        ASSERT_EQ(track->getNbKey(), 4) << c.what;
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(track->getKey(i).time, float(i * 10)) << c.what;
            EXPECT_EQ(track->getKey(i).value, c.written[size_t(i)]) << c.what << " key " << i;
        }
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"recording: gaps.kcx"}) << c.what;
    }
}

TEST(Record, TheFileStaysInsideTheScriptFolder)
{
    // A name from the data that would reach outside the script's folder, or
    // names something other than a controller file (the show's own script,
    // say) writes nothing anywhere and is warned about. No name at all
    // ("NULL", the default, or an empty one) writes nothing and says nothing.
    const char* const refused[] = {
        "NULL", "", "..\\up.kcx", "../up.kcx", "takes\\..\\..\\up.kcx", "takes/../up.kcx",
        "C:\\up.kcx", "C:up.kcx", "\\up.kcx", "/tmp/up.kcx", "takes\\", "takes\\.",
        "show.kscx", "take.txt", "take.kcx.bmp", "takes\\kcx\\take",
    };
    for (const char* name : refused) {
        RecordingSink sink;
        TempFolder dir;
        TempFolder::makeFolder("show/takes");
        std::filesystem::current_path("show");
        TestMouse mouse;
        {
            KCXControllerManager manager;
            KCXControllerInput* input = loadRecorder(manager, recordingFile(name, 10, 0, 40), mouse);
            ASSERT_NE(input, nullptr) << name;
            ASSERT_EQ(input->getNbSample(), 4) << name;
            frame(*input, mouse, 1, 0.0f);
        }
        EXPECT_EQ(filesUnder(dir.path()), std::vector<std::string>{"show/rec-settings.kcx"}) << name;
        if (std::string(name) == "NULL" || !*name) {
            EXPECT_EQ(sink.count(), 0u);
            continue;
        }
        ASSERT_EQ(sink.count(), 1u) << name;
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning) << name;
        EXPECT_EQ(sink.messages()[0].caption, "KCXControllerRecordable: ") << name;
        EXPECT_EQ(sink.messages()[0].text, std::string("can't record to: ") + name) << name;
    }
}

TEST(Record, LinksInTheShowFolderLeadNowhereOutsideIt)
{
    // A show written by hand: its folder holds links that point outside it.
    // Nothing outside may be written or changed, whatever the recording's name.
    struct Case {
        const char* what;
        const char* name;
        bool written;  // a file is written inside the show
    };
    const Case cases[] = {
        {"a folder link to outside", "out\\take.kcx", false},
        {"a folder link to outside, other case", "OUT\\take.kcx", false},
        {"a file link to outside is replaced, not followed", "victim.kcx", true},
        {"a link where the writer's work file goes", "work.kcx", true},
        {"a link to the show's own script", "script.kcx", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingSink sink;
        TempFolder dir;
        TempFolder::makeFolder("outside");
        TempFolder::makeFile("outside/precious.kcx", "precious");
        TempFolder::makeFile("outside/work.kcx_tmp", "precious");
        TempFolder::makeFile("show/show.kscx", "script");
        std::filesystem::create_directory_symlink(dir.path() + "/outside", "show/out");
        std::filesystem::create_symlink(dir.path() + "/outside/precious.kcx", "show/victim.kcx");
        std::filesystem::create_symlink(dir.path() + "/outside/work.kcx_tmp", "show/work.kcx_tmp");
        std::filesystem::create_symlink("show.kscx", "show/script.kcx");
        std::filesystem::current_path("show");
        TestMouse mouse;
        {
            KCXControllerManager manager;
            KCXControllerInput* input = loadRecorder(manager, recordingFile(c.name, 10, 0, 40), mouse);
            ASSERT_NE(input, nullptr);
            frame(*input, mouse, 3, 0.0f);
        }
        EXPECT_EQ(ScratchFolder::read(dir.path() + "/outside/precious.kcx"), std::vector<uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
        EXPECT_EQ(ScratchFolder::read(dir.path() + "/outside/work.kcx_tmp"), std::vector<uint8_t>({'p', 'r', 'e', 'c', 'i', 'o', 'u', 's'}));
        EXPECT_EQ(ScratchFolder::read(dir.path() + "/show/show.kscx"), std::vector<uint8_t>({'s', 'c', 'r', 'i', 'p', 't'}));
        EXPECT_EQ(filesUnder(dir.path() + "/outside"), (std::vector<std::string>{"precious.kcx", "work.kcx_tmp"}));
        if (c.written) {
            // The link's own name now holds the recording, as a plain file.
            std::string file = std::string(c.name);
            EXPECT_FALSE(std::filesystem::is_symlink(dir.path() + "/show/" + file));
            EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() + "/show/" + file));
            EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir.path() + "/show/" + file + "_tmp")));
            EXPECT_EQ(sink.texts(), std::vector<std::string>{"recording: " + file});
        } else {
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].text, std::string("can't record to: ") + c.name);
        }
    }
}

TEST(Record, AFailedWriteDoesNotSayItRecorded)
{
    // The name is sound but the file cannot be made: a folder stands where
    // the file would go. The writer's warning, and no "recording:".
    RecordingSink sink;
    TempFolder dir;
    TempFolder::makeFolder("take.kcx/inside");
    TestMouse mouse;
    {
        KCXControllerManager manager;
        KCXControllerInput* input = loadRecorder(manager, recordingFile("take.kcx", 10, 0, 40), mouse);
        ASSERT_NE(input, nullptr);
        frame(*input, mouse, 3, 0.0f);
    }
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].text, "can't open file for writing! fileName: " + dir.path() + "/take.kcx");
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/take.kcx/inside"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/take.kcx_tmp"));
}

TEST(Record, TheFileGoesToTheScriptFolderWhereverTheProgramIsLater)
{
    RecordingSink sink;
    TempFolder dir;
    TempFolder::makeFolder("show/Takes");
    TempFolder::makeFolder("elsewhere");
    std::filesystem::current_path("show");
    TestMouse mouse;
    {
        KCXControllerManager manager;
        // Authored on Windows: backslash, another letter case for the folder.
        KCXControllerInput* input = loadRecorder(manager, recordingFile("takes\\First.kcx", 10, 0, 40), mouse);
        ASSERT_NE(input, nullptr);
        frame(*input, mouse, 2, 0.0f);
        // The script has loaded; the program is back in another folder when
        // the script is unloaded.
        std::filesystem::current_path(dir.path() + "/elsewhere");
    }
    EXPECT_EQ(filesUnder(dir.path()), (std::vector<std::string>{"show/Takes/First.kcx", "show/rec-settings.kcx"}));
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"recording: takes\\First.kcx"});
}

TEST(Record, RecordPathChecksTheName)
{
    const std::string folder = "/shows/one";
    const std::pair<const char*, std::string> cases[] = {
        {"take.kcx", "/shows/one/take.kcx"},
        {"./take.kcx", "/shows/one/take.kcx"},
        {"a\\b\\take.kcx", "/shows/one/a/b/take.kcx"},
        {"take..kcx", "/shows/one/take..kcx"},  // dots inside a name are fine
        {"TAKE.KCX", "/shows/one/TAKE.KCX"},   // the ending in any letter case
        {"show.kscx", ""},                      // not a controller file
        {"take.kcx_tmp", ""},
        {"take", ""},
        {"NULL", ""},
        {"", ""},
        {"..", ""},
        {"a/../take.kcx", ""},
        {"/take.kcx", ""},
        {"\\take.kcx", ""},
        {"D:take.kcx", ""},
        {"a/", ""},
    };
    for (const auto& [name, expected] : cases)
        EXPECT_EQ(KCXControllerRecordable::recordPath(folder, name), expected) << name;
    EXPECT_EQ(KCXControllerRecordable::recordPath(folder, nullptr), "");
    EXPECT_EQ(KCXControllerRecordable::recordPath("", "take.kcx"), "");
}

TEST(Record, TheSoundLevelRecordsItsLevel)
{
    RecordingSink sink;
    DrivenMusic music;
    TempFolder dir;
    TempFolder::makeFile("level.wav", constantWav(5, 0xC0));  // level 0.5 throughout
    SoundManager sound;
    ASSERT_TRUE(sound.load("level.wav"));
    {
        KCXControllerManager manager;
        writeFile("level.kcx", controllerFile(2, [](ChunkBuilder& b) {
                      recordChunk(b, true, "level-take.kcx", 10, 0, 20, 4.0f);
                      b.begin(10).end();
                  }));
        manager.load("level.kcx");
        auto* level = dynamic_cast<KCXControllerSoundLevel*>(manager.getController());
        ASSERT_NE(level, nullptr);
        level->getValue(0.0f);  // without music: -1, nothing recorded
        EXPECT_EQ(level->getSample(0), UNSET);
        level->setSoundManager(&sound);
        level->prepareRecord();
        ASSERT_EQ(level->getNbSample(), 2);
        sound.play();
        music.micros = 300000;
        level->getValue(15.0f);
        EXPECT_NEAR(level->getSample(1), 2.0f, 4e-3f);  // 0.5 * scale 4
    }
    KCXControllerManager replay;
    replay.load("level-take.kcx");
    ASSERT_NE(replay.getController(), nullptr);
    EXPECT_EQ(replay.getController()->getType(), 3);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"recording: level-take.kcx"});
}

TEST(PointList, KeepsPointsInOrder)
{
    PointList list;
    EXPECT_EQ(list.getNbPoint(), 0);
    EXPECT_EQ(list.getPoint(0), nullptr);
    list.reserve(5000);
    for (int i = 0; i < 5000; ++i)
        ASSERT_TRUE(list.addPoint(float(i), float(-i), uint8_t(i & 1), uint16_t(i % 6), uint16_t(5 - i % 6)));
    list.reserve(10);  // never shrinks
    ASSERT_EQ(list.getNbPoint(), 5000);
    const CurvePoint* p = list.getPoint(4321);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->x, 4321.0f);
    EXPECT_EQ(p->y, -4321.0f);
    EXPECT_EQ(p->flag, 1);
    EXPECT_EQ(p->inType, 4321 % 6);
    EXPECT_EQ(p->outType, 5 - 4321 % 6);
    EXPECT_EQ(list.getPoint(5000), nullptr);
    EXPECT_EQ(list.getPoint(-1), nullptr);
}
