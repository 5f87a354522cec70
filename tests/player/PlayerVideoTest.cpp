// SDL's video, started once for the whole run; and what the window and the
// display do when the driver in use shows nothing and nobody asked for it.
#include "core/Messages.h"
#include "player/DirectDrawDisplay.h"
#include "player/PlayerShell.h"
#include "player/PlayerWindow.h"
#include "player/ShellRules.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>

namespace {

// The tests run on the dummy driver, asked for by SDL_VIDEODRIVER.
bool dummyAskedFor()
{
    const char* requested = std::getenv("SDL_VIDEODRIVER");
    return requested && std::strcmp(requested, "dummy") == 0;
}

std::string currentDriver()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver ? driver : "";
}

// Takes SDL_VIDEODRIVER away for a while and puts it back: the driver in use
// then stands for the one SDL falls back to where there is no display.
class DriverNotAskedFor {
public:
    DriverNotAskedFor()
    {
        if (const char* value = std::getenv("SDL_VIDEODRIVER"))
            m_saved = value;
        unsetenv("SDL_VIDEODRIVER");
    }
    ~DriverNotAskedFor()
    {
        if (m_saved)
            setenv("SDL_VIDEODRIVER", m_saved->c_str(), 1);
    }
    DriverNotAskedFor(const DriverNotAskedFor&) = delete;
    DriverNotAskedFor& operator=(const DriverNotAskedFor&) = delete;

private:
    std::optional<std::string> m_saved;
};

// A window and its display, with the shell's handling of the window's end.
struct Rig {
    PlayerWindow window;
    DirectDrawDisplay display;
    int destroyed = 0;
    Rig()
    {
        window.setDestroyHandler([this] {
            ++destroyed;
            display.release();
        });
    }
};

}  // namespace

TEST(PlayerVideo, StaysUpFromTheFirstWindowToTheEndOfTheRun)
{
    if (!dummyAskedFor())
        GTEST_SKIP() << "run the tests with SDL_VIDEODRIVER=dummy";
    RecordingSink sink;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            Rig rig;
            ASSERT_TRUE(rig.window.create("test", 640, 480, false));
            ASSERT_TRUE(rig.display.create(&rig.window, 640, 480, 32, 32, true));
            rig.display.toggleFullScreen();
            EXPECT_GT(getDesktopBitDepth(), 0);
            rig.display.release();
            rig.window.destroy();
        }
        // Neither the window, the display nor the desktop's depth ends it:
        // an end would close the server connection that the next start
        // would have to open again.
        EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
        EXPECT_EQ(currentDriver(), "dummy");
    }
    {
        PlayerShell shell(DISPLAY_640);
        ASSERT_TRUE(shell.start(""));
    }
    EXPECT_NE(SDL_WasInit(SDL_INIT_VIDEO), 0u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(PlayerVideo, ADriverThatShowsNothingUnaskedEndsEveryPathWithTheNoDisplayError)
{
    if (!dummyAskedFor())
        GTEST_SKIP() << "run the tests with SDL_VIDEODRIVER=dummy";
    {
        // The video of the run, started on the driver asked for.
        PlayerWindow first;
        ASSERT_TRUE(first.create("test", 640, 480, false));
    }

    // Each path that makes the window or the display, taken once the driver
    // is no longer asked for: the no-display error (which ends the program
    // with 1), the window gone and no back buffer left to draw a show into.
    struct Case {
        const char* name;
        std::function<bool(Rig&)> before;  // with the driver asked for
        std::function<void(Rig&)> step;    // without
        const char* caption;
    };
    const Case cases[] = {
        {"window", [](Rig&) { return true; },
         [](Rig& r) { EXPECT_FALSE(r.window.create("test", 640, 480, true)); }, "PlayerWindow"},
        {"display, full screen", [](Rig& r) { return r.window.create("test", 640, 480, true); },
         [](Rig& r) { EXPECT_FALSE(r.display.create(&r.window, 640, 480, 32, 32, true)); }, "directDrawError"},
        {"display, windowed", [](Rig& r) { return r.window.create("test", 640, 480, false); },
         [](Rig& r) { EXPECT_FALSE(r.display.create(&r.window, 640, 480, 32, 32, false)); }, "directDrawError"},
        {"F12 to a window",
         [](Rig& r) {
             return r.window.create("test", 640, 480, true) && r.display.create(&r.window, 640, 480, 32, 32, true);
         },
         [](Rig& r) { r.display.toggleFullScreen(); }, "directDrawError"},
        {"F12 to full screen",
         [](Rig& r) {
             return r.window.create("test", 640, 480, false) && r.display.create(&r.window, 640, 480, 32, 32, false);
         },
         [](Rig& r) { r.display.toggleFullScreen(); }, "directDrawError"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        Rig rig;
        ASSERT_TRUE(c.before(rig));
        ASSERT_EQ(sink.count(), 0u);
        {
            DriverNotAskedFor unasked;
            c.step(rig);
        }
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Error);
        EXPECT_EQ(sink.messages()[0].caption, c.caption);
        EXPECT_EQ(sink.messages()[0].text, NO_DISPLAY_MESSAGE);
        EXPECT_TRUE(isQuitPosted());
        EXPECT_EQ(quitExitCode(), 1);
        EXPECT_FALSE(rig.window.exists());
        EXPECT_EQ(rig.display.lock(), nullptr);
    }

    // The program around them: no window, exit code 1, nothing else said.
    RecordingSink sink;
    int exitCode = 0;
    {
        DriverNotAskedFor unasked;
        PlayerShell shell(DISPLAY_512);
        exitCode = shell.run("");
        EXPECT_FALSE(shell.getWindow().exists());
    }
    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].text, NO_DISPLAY_MESSAGE);
}

TEST(PlayerVideo, TheDummyDriverAskedForKeepsEveryPathGoing)
{
    if (!dummyAskedFor())
        GTEST_SKIP() << "run the tests with SDL_VIDEODRIVER=dummy";
    RecordingSink sink;
    Rig rig;
    ASSERT_TRUE(rig.window.create("test", 640, 480, true));
    ASSERT_TRUE(rig.display.create(&rig.window, 640, 480, 32, 32, true));
    rig.display.toggleFullScreen();
    rig.display.toggleFullScreen();
    rig.display.restore();
    EXPECT_NE(rig.display.lock(), nullptr);
    rig.display.unlock();
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_TRUE(rig.window.exists());
    EXPECT_FALSE(isQuitPosted());
}
