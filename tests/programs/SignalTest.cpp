// player640 started on a small show under the dummy drivers ends cleanly,
// with exit code 0, when it is asked to by SIGINT (Ctrl+C) or SIGTERM (kill).
#include "programs/ChildProcess.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>

using namespace std::chrono_literals;

namespace {

class PlayerSignal : public ::testing::TestWithParam<int> {};

// Hang deadlines, far beyond what an idle machine takes (the waits print
// what they took): the sanitised player starts and ends slowly on a machine
// busy with other work.
constexpr std::chrono::milliseconds kStartDeadline = 60s;
constexpr std::chrono::milliseconds kExitDeadline = 60s;

const char* signalName(int number) { return number == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace

TEST_P(PlayerSignal, EndsWithExitCodeZero)
{
    TempFolder dir;
    ASSERT_TRUE(dir.valid());
    std::ofstream(dir.path() + "/show.kscx") << scriptText({
        {"LAYER_DIMENSION", "desc: Full 512 256\n"},
        {"SCREEN_LAYER", "desc: Out Full\n"},
        {"LAYER_MANAGER", "desc: Out 1 0 300000 c 0 0 128\n"},
    });
    ChildProcess player;
    ASSERT_TRUE(player.start({PLAYER640_PATH, dir.path() + "/show.kscx"},
                             {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
                             dir.path() + "/output.txt"));
    // Signals sent before the program handles them would end it by the
    // signal itself: wait until it catches both.
    const WaitTimer starting;
    ASSERT_TRUE(player.waitUntilCatching({SIGINT, SIGTERM}, kStartDeadline))
        << player.howItEnded() << "\n" << player.output();
    starting.report("player640 from its start to catching SIGINT and SIGTERM", kStartDeadline);
    // Let it play a few frames first.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(player.running()) << player.howItEnded() << "\n" << player.output();

    const WaitTimer sent;
    ASSERT_TRUE(player.signal(GetParam()));
    const bool ended = player.waitForExit(kExitDeadline);
    const double took = sent.report(std::string("player640 from ") + signalName(GetParam()) + " to its exit",
                                    kExitDeadline);
    ASSERT_TRUE(ended) << "still running " << took << " s after " << signalName(GetParam()) << "\n"
                       << player.output();
    EXPECT_EQ(player.howItEnded(), "exit 0") << player.output();
    RecordProperty("milliseconds_to_exit", static_cast<int>(took * 1000.0));
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) { return std::string(signalName(info.param)); });
