// The player program started as a user starts it: where there is no display,
// and signals while its script is still loading.
#include "player/ShellRules.h"
#include "programs/ChildProcess.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;

#ifdef PLAYER640_PATH

namespace {

// A hang deadline for every wait on the program, far beyond what it takes on
// an idle machine (each wait prints what it took): the sanitised player
// starts and ends slowly on a machine busy with other work.
constexpr std::chrono::milliseconds kDeadline = 60s;

}  // namespace

TEST(ShellProgram, WithoutADisplaySaysSoAndExitsWith1)
{
    // No X server, no Wayland, no driver asked for: SDL would fall back to a
    // driver that shows nothing, and the show would play unseen.
    TempFolder dir;
    ChildProcess player;
    ASSERT_TRUE(player.start({PLAYER640_PATH},
                             {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", ""},
                              {"XDG_RUNTIME_DIR", ""}, {"SDL_AUDIODRIVER", "dummy"}},
                             dir.path() + "/output.txt"));
    const WaitTimer running;
    const bool ended = player.waitForExit(kDeadline);
    running.report("player640 without a display, from its start to its exit", kDeadline);
    ASSERT_TRUE(ended) << "still running: it found a display after all";
    EXPECT_EQ(player.howItEnded(), "exit 1");
    EXPECT_NE(player.output().find(NO_DISPLAY_MESSAGE), std::string::npos) << player.output();
}

TEST(ShellProgram, TheDummyDriverAskedForStillPlaysHeadless)
{
    TempFolder dir;
    ChildProcess player;
    ASSERT_TRUE(player.start({PLAYER640_PATH},
                             {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"SDL_VIDEODRIVER", "dummy"},
                              {"SDL_AUDIODRIVER", "dummy"}},
                             dir.path() + "/output.txt"));
    // Running with its window: it has taken over SIGINT and SIGTERM.
    const WaitTimer starting;
    ASSERT_TRUE(player.waitUntilCatching({SIGINT, SIGTERM}, kDeadline))
        << player.howItEnded() << "\n" << player.output();
    starting.report("player640 on the dummy driver, from its start to catching SIGINT and SIGTERM", kDeadline);
    EXPECT_TRUE(player.running());
    EXPECT_EQ(player.output().find(NO_DISPLAY_MESSAGE), std::string::npos) << player.output();
    player.signal(SIGTERM);
    const WaitTimer closing;
    const bool ended = player.waitForExit(kDeadline);
    closing.report("player640 on the dummy driver, from SIGTERM to its exit", kDeadline);
    ASSERT_TRUE(ended);
    EXPECT_EQ(player.howItEnded(), "exit 0");
}

TEST(ShellProgram, SignalsEndTheProgramWhileTheScriptLoads)
{
    // The script is a pipe that nobody has written yet: the load waits for
    // it as long as it takes, and the main loop, which would see the signal
    // as a quit event, does not run meanwhile.
    for (int number : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(number);
        TempFolder dir;
        const std::string script = dir.path() + "/slow.kscx";
        ASSERT_EQ(mkfifo(script.c_str(), 0600), 0);
        ChildProcess player;
        ASSERT_TRUE(player.start({PLAYER640_PATH, script}, {{"SDL_VIDEODRIVER", "dummy"}, {"SDL_AUDIODRIVER", "dummy"}},
                                 dir.path() + "/output.txt"));
        // A pipe opens for writing without waiting only once it has a reader:
        // from then on the player is inside the load, waiting for the text.
        int writer = -1;
        const WaitTimer starting;
        while (writer < 0 && player.running() && starting.seconds() < kDeadline.count() / 1000.0) {
            writer = open(script.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0)
                usleep(5000);
        }
        starting.report("player640 from its start to opening its script", kDeadline);
        ASSERT_GE(writer, 0) << "the player never opened its script";
        ASSERT_TRUE(player.signal(number));
        const WaitTimer closing;
        const bool ended = player.waitForExit(kDeadline);
        closing.report(std::string("player640 loading its script, from ") + (number == SIGINT ? "SIGINT" : "SIGTERM") +
                           " to its exit",
                       kDeadline);
        close(writer);
        ASSERT_TRUE(ended) << "the signal waited for the load";
        EXPECT_EQ(player.howItEnded(), "exit 0");
    }
}

#endif
