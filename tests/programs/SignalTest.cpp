// player640 started on a small show under the dummy drivers ends cleanly,
// with exit code 0, when it is asked to by SIGINT (Ctrl+C) or SIGTERM (kill).
#include "programs/ChildProcess.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>

using namespace std::chrono_literals;

namespace {

class PlayerSignal : public ::testing::TestWithParam<int> {};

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
    // signal itself: wait until it catches both (generous: a loaded machine
    // running sanitised builds starts slowly).
    ASSERT_TRUE(player.waitUntilCatching({SIGINT, SIGTERM}, 20s))
        << player.howItEnded() << "\n" << player.output();
    // Let it play a few frames first.
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(player.running()) << player.howItEnded() << "\n" << player.output();

    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(player.signal(GetParam()));
    const bool ended = player.waitForExit(1s);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent);
    EXPECT_TRUE(ended) << "still running 1 s after signal " << GetParam() << "\n" << player.output();
    EXPECT_EQ(player.howItEnded(), "exit 0") << player.output();
    RecordProperty("milliseconds_to_exit", static_cast<int>(took.count()));
}

INSTANTIATE_TEST_SUITE_P(Signals, PlayerSignal, ::testing::Values(SIGINT, SIGTERM),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return info.param == SIGINT ? std::string("SIGINT") : std::string("SIGTERM");
                         });
