// player512 on a virtual X server: the screen, grabbed, holds exactly the
// frame the show draws, placed where the player puts it; Escape ends the
// program with exit code 0. Skipped, with the reason, where no X server can
// be started here.
#include "programs/ChildProcess.h"
#include "support/ImageWriters.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

constexpr int SCREEN_W = 512, SCREEN_H = 384;

// Hang deadlines, far beyond what each wait takes on an idle machine (the
// waits print what they took): Xvfb telling its display, a helper program
// (import, xdotool) running to its end, the sanitised player's first frame on
// the screen, and its exit after Escape.
constexpr std::chrono::milliseconds kServerDeadline = 60s;
constexpr std::chrono::milliseconds kToolDeadline = 60s;
constexpr std::chrono::milliseconds kFrameDeadline = 120s;
constexpr std::chrono::milliseconds kExitDeadline = 60s;
// The frame is drawn straight into rows 64 to 319 of the screen.
constexpr int FRAME_TOP = 64;

// The show's only picture: four solid quarters.
uint32_t quarter(int x, int y)
{
    if (y < 128)
        return x < 256 ? 0x00FF0000 : 0x0000FF00;
    return x < 256 ? 0x000000FF : 0x00804020;
}

// What the screen shows, worked out from the layout: black outside the
// frame; inside, the picture, except the frame's first and last rows and its
// first column, which the player clears to black.
uint32_t expectedScreen(int x, int y)
{
    const int fy = y - FRAME_TOP;
    if (fy < 0 || fy >= 256 || fy == 0 || fy == 255 || x == 0)
        return 0;
    return quarter(x, fy);
}

bool onPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= dirs.size()) {
        size_t end = dirs.find(':', start);
        if (end == std::string::npos)
            end = dirs.size();
        const std::string file = dirs.substr(start, end - start) + "/" + program;
        if (access(file.c_str(), X_OK) == 0)
            return true;
        start = end + 1;
    }
    return false;
}

// A binary PPM (P6, maxval 255) as 0x00RRGGBB pixels; empty when unreadable.
std::vector<uint32_t> readPpm(const std::string& path, int& width, int& height)
{
    std::vector<uint8_t> bytes;
    if (!testdata::readFile(path, bytes))
        return {};
    size_t pos = 0;
    auto word = [&]() {
        std::string w;
        while (pos < bytes.size()) {
            char c = static_cast<char>(bytes[pos]);
            if (c == '#') {
                while (pos < bytes.size() && bytes[pos] != '\n')
                    ++pos;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t') {
                if (!w.empty())
                    break;
                ++pos;
            } else {
                w += c;
                ++pos;
            }
        }
        return w;
    };
    if (word() != "P6")
        return {};
    width = std::atoi(word().c_str());
    height = std::atoi(word().c_str());
    if (word() != "255" || width <= 0 || height <= 0 || width > 4096 || height > 4096)
        return {};
    ++pos;  // the one blank after the header
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    if (bytes.size() < pos || (bytes.size() - pos) / 3 < count)
        return {};
    std::vector<uint32_t> pixels(count);
    for (size_t i = 0; i < count; ++i, pos += 3)
        pixels[i] = uint32_t(bytes[pos]) << 16 | uint32_t(bytes[pos + 1]) << 8 | bytes[pos + 2];
    return pixels;
}

// Xvfb on a display number it picks itself, told back through a pipe.
class VirtualScreen {
public:
    // Empty reason: running, on display().
    std::string start(const std::string& folder)
    {
        int fds[2];
        if (pipe(fds) != 0)
            return "no pipe for Xvfb's display number";
        const bool started = m_server.start(
            {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
             std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24", "-nolisten", "tcp", "-noreset"},
            {}, folder + "/xvfb.txt");
        close(fds[1]);
        std::string number;
        const WaitTimer waiting;
        if (started) {
            pollfd p = {fds[0], POLLIN, 0};
            const auto end = std::chrono::steady_clock::now() + kServerDeadline;
            while (std::chrono::steady_clock::now() < end && number.find('\n') == std::string::npos) {
                if (poll(&p, 1, 100) > 0) {
                    char c;
                    if (read(fds[0], &c, 1) != 1)
                        break;
                    number += c;
                }
            }
        }
        close(fds[0]);
        if (started)
            waiting.report("Xvfb from its start to telling its display", kServerDeadline);
        if (!started)
            return "Xvfb could not be started";
        if (number.find('\n') == std::string::npos)
            return "Xvfb did not come up: " + m_server.howItEnded() + "\n" + m_server.output();
        number.pop_back();
        m_display = ":" + number;
        return "";
    }
    const std::string& display() const { return m_display; }
    // Whatever is left after the deadline the child's own destructor kills.
    ~VirtualScreen()
    {
        m_server.signal(SIGTERM);
        m_server.waitForExit(kServerDeadline);
    }

private:
    ChildProcess m_server;
    std::string m_display;
};

// Runs a helper program to its end; true when it exited with 0.
bool runTool(const std::vector<std::string>& argv, const std::string& display, const std::string& output)
{
    ChildProcess tool;
    if (!tool.start(argv, {{"DISPLAY", display}}, output))
        return false;
    const WaitTimer running;
    const bool ended = tool.waitForExit(kToolDeadline);
    running.report(argv[0] + " from its start to its exit", kToolDeadline);
    return ended && tool.howItEnded() == "exit 0";
}

// The X11 driver's libraries (libdbus, Mesa's JIT-compiled renderer) keep
// memory to the end of the process, under stacks LeakSanitizer cannot name,
// and its report would turn the exit code into 1. The player's own leaks
// are checked by the signal tests, which run it to its end under the dummy
// driver with the leak check on.
std::string asanOptionsWithoutLeakCheck()
{
    const char* options = std::getenv("ASAN_OPTIONS");
    std::string text = options && *options ? std::string(options) + ":" : std::string();
    return text + "detect_leaks=0";
}

}  // namespace

// Both ways of presenting: the window's surface (what a machine without a
// hardware renderer takes) and SDL's renderer, forced by PLAYER_PRESENT.
class PlayerOnXvfb : public ::testing::TestWithParam<const char*> {};

INSTANTIATE_TEST_SUITE_P(Presentation, PlayerOnXvfb, ::testing::Values("surface", "renderer"));

TEST_P(PlayerOnXvfb, ScreenHoldsTheFrameAndEscapeEndsTheProgram)
{
    for (const char* program : {"Xvfb", "xdotool", "import"})
        if (!onPath(program))
            GTEST_SKIP() << program << " is not installed (scripts/install-deps installs xvfb, xdotool, imagemagick)";
    TempFolder dir;
    ASSERT_TRUE(dir.valid());
    VirtualScreen screen;
    const std::string reason = screen.start(dir.path());
    if (!reason.empty())
        GTEST_SKIP() << "no X server can be started here: " << reason;

    std::vector<uint32_t> picture(512 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            picture[y * 512 + x] = quarter(x, y);
    ASSERT_TRUE(testdata::writeFile(dir.path() + "/quarters.bmp", testdata::makeBmp24(512, 256, picture)));
    std::ofstream(dir.path() + "/show.kscx") << scriptText({
        {"LAYER_DIMENSION", "desc: Full 512 256\n"},
        {"IMAGE", "file: Quarters quarters.bmp\n"},
        {"SCREEN_LAYER", "desc: Out Full\n"},
        {"LAYER_MANAGER", "desc: Out 1 0 300000 w Quarters\n"},
    });

    ChildProcess player;
    ASSERT_TRUE(player.start({PLAYER512_PATH, dir.path() + "/show.kscx"},
                             {{"DISPLAY", screen.display()},
                              {"SDL_VIDEODRIVER", "x11"},
                              {"SDL_AUDIODRIVER", "dummy"},
                              {"PLAYER_PRESENT", GetParam()},
                              {"ASAN_OPTIONS", asanOptionsWithoutLeakCheck()}},
                             dir.path() + "/player.txt"));

    // Grab until the frame is up (the player needs a moment to start),
    // then compare the whole screen.
    const WaitTimer starting;
    const std::string grab = dir.path() + "/grab.ppm";
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    const auto end = std::chrono::steady_clock::now() + kFrameDeadline;
    while (std::chrono::steady_clock::now() < end && player.running()) {
        if (runTool({"import", "-window", "root", "-depth", "8", grab}, screen.display(), dir.path() + "/import.txt")) {
            pixels = readPpm(grab, width, height);
            if (width == SCREEN_W && height == SCREEN_H && pixels[(FRAME_TOP + 200) * SCREEN_W + 400] == 0x00804020)
                break;
        }
        std::this_thread::sleep_for(100ms);
    }
    starting.report("player512 from its start to its frame grabbed from the screen", kFrameDeadline);
    ASSERT_TRUE(player.running()) << player.howItEnded() << "\n" << player.output();
    ASSERT_EQ(width, SCREEN_W);
    ASSERT_EQ(height, SCREEN_H);
    ASSERT_EQ(pixels.size(), static_cast<size_t>(SCREEN_W * SCREEN_H)) << "grab unreadable";
    int wrong = 0;
    std::string first;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint32_t want = expectedScreen(x, y), got = pixels[y * SCREEN_W + x];
            if (want != got && wrong++ < 8) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %06X, expected %06X\n", x, y, got, want);
                first += text;
            }
        }
    EXPECT_EQ(wrong, 0) << first;
    // A few points by hand, so that a wrong layout cannot hide behind a wrong helper.
    EXPECT_EQ(pixels[10 * SCREEN_W + 100], 0u) << "above the frame";
    EXPECT_EQ(pixels[100 * SCREEN_W + 100], 0xFF0000u) << "frame (100, 36): top-left quarter";
    EXPECT_EQ(pixels[100 * SCREEN_W + 300], 0x00FF00u) << "frame (300, 36): top-right quarter";
    EXPECT_EQ(pixels[300 * SCREEN_W + 100], 0x0000FFu) << "frame (100, 236): bottom-left quarter";
    EXPECT_EQ(pixels[64 * SCREEN_W + 100], 0u) << "the frame's first row, cleared";
    EXPECT_EQ(pixels[200 * SCREEN_W + 0], 0u) << "the frame's first column, cleared";
    EXPECT_EQ(pixels[350 * SCREEN_W + 100], 0u) << "below the frame";

    ASSERT_TRUE(runTool({"xdotool", "key", "Escape"}, screen.display(), dir.path() + "/xdotool.txt"))
        << "xdotool could not send Escape";
    const WaitTimer closing;
    const bool ended = player.waitForExit(kExitDeadline);
    closing.report("player512 from Escape sent to its exit", kExitDeadline);
    EXPECT_TRUE(ended) << "still running after Escape\n" << player.output();
    EXPECT_EQ(player.howItEnded(), "exit 0") << player.output();
}
