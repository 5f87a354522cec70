// player512 on a virtual X server: the screen, grabbed, holds exactly the
// frame the show draws, placed where the player puts it; Escape ends the
// program with exit code 0. Also on a bare X server, which resets when its
// last client leaves: every start of the player has its frame on the screen.
// Skipped, with the reason, where no X server can be started here.
#include "programs/ChildProcess.h"
#include "support/ImageWriters.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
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

// An XWD file as Xvfb keeps its framebuffer in one (-fbdir), as 0x00RRGGBB
// pixels; empty when unreadable or not 32 bits per pixel with 8-bit channels.
std::vector<uint32_t> readXwd(const std::string& path, int& width, int& height)
{
    std::vector<uint8_t> bytes;
    if (!testdata::readFile(path, bytes) || bytes.size() < 100)
        return {};
    // The header's 25 words are big-endian in files of xwd; take whichever
    // order gives the format's version, 7.
    bool big = true;
    auto word = [&](size_t index) {
        const uint8_t* b = &bytes[index * 4];
        return big ? uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3]
                   : uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0];
    };
    big = word(1) == 7;
    const uint32_t headerSize = word(0), version = word(1), format = word(2);
    const uint32_t imageWidth = word(4), imageHeight = word(5), byteOrder = word(7);
    const uint32_t bitsPerPixel = word(11), bytesPerLine = word(12);
    const uint32_t red = word(14), green = word(15), blue = word(16), colors = word(19);
    if (version != 7 || format != 2 || bitsPerPixel != 32 || red != 0xFF0000 || green != 0xFF00 || blue != 0xFF
        || imageWidth == 0 || imageHeight == 0 || imageWidth > 4096 || imageHeight > 4096
        || bytesPerLine < imageWidth * 4 || colors > 65536)
        return {};
    const size_t start = size_t(headerSize) + size_t(colors) * 12;  // XWDColor: 12 bytes
    if (start > bytes.size() || (bytes.size() - start) / bytesPerLine < imageHeight)
        return {};
    width = static_cast<int>(imageWidth);
    height = static_cast<int>(imageHeight);
    std::vector<uint32_t> pixels(size_t(imageWidth) * imageHeight);
    for (uint32_t y = 0; y < imageHeight; ++y)
        for (uint32_t x = 0; x < imageWidth; ++x) {
            const uint8_t* b = &bytes[start + size_t(y) * bytesPerLine + size_t(x) * 4];
            const uint32_t value = byteOrder == 0 ? uint32_t(b[3]) << 24 | uint32_t(b[2]) << 16 | uint32_t(b[1]) << 8 | b[0]
                                                  : uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
            pixels[size_t(y) * imageWidth + x] = value & 0xFFFFFF;
        }
    return pixels;
}

// Compares a screen with the one the layout gives; the first few differences.
int countWrongPixels(const std::vector<uint32_t>& pixels, std::string& first)
{
    int wrong = 0;
    for (int y = 0; y < SCREEN_H; ++y)
        for (int x = 0; x < SCREEN_W; ++x) {
            const uint32_t want = expectedScreen(x, y), got = pixels[y * SCREEN_W + x];
            if (want != got && wrong++ < 8) {
                char text[96];
                std::snprintf(text, sizeof text, "(%d, %d): %06X, expected %06X\n", x, y, got, want);
                first += text;
            }
        }
    return wrong;
}

// The show's only picture, four quarters, in the folder as show.kscx.
bool writeQuartersShow(const std::string& folder)
{
    std::vector<uint32_t> picture(512 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            picture[y * 512 + x] = quarter(x, y);
    if (!testdata::writeFile(folder + "/quarters.bmp", testdata::makeBmp24(512, 256, picture)))
        return false;
    std::ofstream(folder + "/show.kscx") << scriptText({
        {"LAYER_DIMENSION", "desc: Full 512 256\n"},
        {"IMAGE", "file: Quarters quarters.bmp\n"},
        {"SCREEN_LAYER", "desc: Out Full\n"},
        {"LAYER_MANAGER", "desc: Out 1 0 300000 w Quarters\n"},
    });
    return true;
}

struct ServerOptions {
    // Without -noreset the server resets when its last client leaves.
    bool resetsWhenTheLastClientLeaves = false;
    // With a framebuffer folder the screen can be read from its file,
    // without connecting to the server.
    std::string framebufferFolder;
    // Every client's connection and disconnection in the server's output.
    bool logsClients = false;
};

// How often a process took up a connection to the server while it had none:
// 1 for a program that connects once and holds on, more where it let the
// connection go and came back. Read from the server's audit lines, e.g.
// "client 1 connected from local host ( uid=0 gid=0 pid=31782 )" and
// "client 1 disconnected".
int connectionsTakenUp(const std::string& serverLog, pid_t pid)
{
    std::map<int, pid_t> owner;
    int open = 0, takenUp = 0;
    std::istringstream lines(serverLog);
    std::string line;
    while (std::getline(lines, line)) {
        const size_t at = line.find(": client ");
        if (at == std::string::npos)
            continue;
        const int client = std::atoi(line.c_str() + at + 9);
        if (line.find(" connected from ", at) != std::string::npos) {
            const size_t p = line.find("pid=", at);
            owner[client] = p == std::string::npos ? -1 : static_cast<pid_t>(std::atol(line.c_str() + p + 4));
            if (owner[client] == pid && open++ == 0)
                ++takenUp;
        } else if (line.find(" disconnected", at) != std::string::npos) {
            if (owner.count(client) && owner[client] == pid && open > 0)
                --open;
            owner.erase(client);
        }
    }
    return takenUp;
}

// Xvfb on a display number it picks itself, told back through a pipe.
class VirtualScreen {
public:
    // Empty reason: running, on display().
    std::string start(const std::string& folder, const ServerOptions& options = {})
    {
        int fds[2];
        if (pipe(fds) != 0)
            return "no pipe for Xvfb's display number";
        std::vector<std::string> argv = {"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                                         std::to_string(SCREEN_W) + "x" + std::to_string(SCREEN_H) + "x24",
                                         "-nolisten", "tcp"};
        if (!options.resetsWhenTheLastClientLeaves)
            argv.push_back("-noreset");
        if (!options.framebufferFolder.empty()) {
            argv.push_back("-fbdir");
            argv.push_back(options.framebufferFolder);
            m_framebuffer = options.framebufferFolder + "/Xvfb_screen0";
        }
        if (options.logsClients) {
            argv.push_back("-audit");
            argv.push_back("2");
        }
        const bool started = m_server.start(argv, {}, folder + "/xvfb.txt");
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
    // What the server has written so far.
    std::string output() const { return m_server.output(); }
    // The screen as it is now, read from the framebuffer file.
    std::vector<uint32_t> screen(int& width, int& height) const { return readXwd(m_framebuffer, width, height); }

    // True once the server waits for clients in its main loop, asleep in
    // (e)poll: back from the reset that the last client's leaving started,
    // during which it drops a connection that arrives. Read from /proc.
    bool waitUntilWaitingForClients(std::chrono::milliseconds deadline) const
    {
        const std::string proc = "/proc/" + std::to_string(m_server.pid());
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (m_server.running() && std::chrono::steady_clock::now() < end) {
            std::ifstream stat(proc + "/stat");
            std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
            const size_t close = text.rfind(')');
            const char state = close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
            std::ifstream wchanFile(proc + "/wchan");
            std::string wchan;
            std::getline(wchanFile, wchan);
            // Where the kernel hides the function ("0"), sleeping must do.
            const bool known = !wchan.empty() && wchan != "0";
            if (state == 'S' && (!known || wchan.find("poll") != std::string::npos))
                return true;
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }
    // Whatever is left after the deadline the child's own destructor kills.
    ~VirtualScreen()
    {
        m_server.signal(SIGTERM);
        m_server.waitForExit(kServerDeadline);
    }

private:
    ChildProcess m_server;
    std::string m_display;
    std::string m_framebuffer;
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

    ASSERT_TRUE(writeQuartersShow(dir.path()));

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
    std::string first;
    EXPECT_EQ(countWrongPixels(pixels, first), 0) << first;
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

// A bare X server, as under xinit on a kiosk machine: started without
// -noreset, it resets when its last client leaves and drops a connection that
// arrives meanwhile. Nothing else is connected while the player starts: the
// test reads the screen from the server's framebuffer file, and only once the
// frame is up does xdotool connect, to send Escape. Each of the starts in a
// row must have its frame on the screen, never a show played unseen; and,
// from the server's log of its clients, each player must have connected once
// and held on: a player that lets its connection go and comes back loses the
// race against the reset only now and then, but lets go every time.
TEST(PlayerOnBareXvfb, EveryStartInARowHasItsFrameOnTheScreen)
{
    constexpr int STARTS = 5;
    for (const char* program : {"Xvfb", "xdotool"})
        if (!onPath(program))
            GTEST_SKIP() << program << " is not installed (scripts/install-deps installs xvfb, xdotool)";
    TempFolder dir;
    ASSERT_TRUE(dir.valid());
    VirtualScreen screen;
    ServerOptions bare;
    bare.resetsWhenTheLastClientLeaves = true;
    bare.framebufferFolder = dir.path();
    bare.logsClients = true;
    const std::string reason = screen.start(dir.path(), bare);
    if (!reason.empty())
        GTEST_SKIP() << "no X server can be started here: " << reason;
    ASSERT_TRUE(writeQuartersShow(dir.path()));

    std::string record;
    int shown = 0, heldOn = 0;
    for (int start = 1; start <= STARTS; ++start) {
        const std::string name = "start " + std::to_string(start);
        ChildProcess player;
        ASSERT_TRUE(player.start({PLAYER512_PATH, dir.path() + "/show.kscx"},
                                 {{"DISPLAY", screen.display()},
                                  {"SDL_VIDEODRIVER", ""},
                                  {"WAYLAND_DISPLAY", ""},
                                  {"SDL_AUDIODRIVER", "dummy"},
                                  {"ASAN_OPTIONS", asanOptionsWithoutLeakCheck()}},
                                 dir.path() + "/player" + std::to_string(start) + ".txt"));
        const WaitTimer starting;
        // Until the whole screen holds exactly the frame.
        std::string lastScreen = "screen file unreadable";
        bool up = false;
        const auto end = std::chrono::steady_clock::now() + kFrameDeadline;
        while (!up && std::chrono::steady_clock::now() < end && !player.waitForExit(0ms)) {
            std::this_thread::sleep_for(50ms);
            int width = 0, height = 0;
            const std::vector<uint32_t> pixels = screen.screen(width, height);
            if (width == SCREEN_W && height == SCREEN_H) {
                lastScreen.clear();
                up = countWrongPixels(pixels, lastScreen) == 0;
            }
        }
        const double took = starting.report("player512 " + name + ", from its start to its frame on the screen",
                                            kFrameDeadline);
        char line[200];
        if (up) {
            std::snprintf(line, sizeof line, "%s: frame on the screen after %.3f s", name.c_str(), took);
            ++shown;
            EXPECT_TRUE(runTool({"xdotool", "key", "Escape"}, screen.display(), dir.path() + "/xdotool.txt"))
                << name << ": xdotool could not send Escape";
        } else if (player.running()) {
            std::snprintf(line, sizeof line, "%s: no frame on the screen after %.3f s, the player still playing",
                          name.c_str(), took);
            player.signal(SIGTERM);
        } else {
            std::snprintf(line, sizeof line, "%s: no frame, the player ended (%s) after %.3f s", name.c_str(),
                          player.howItEnded().c_str(), took);
        }
        const WaitTimer closing;
        const bool ended = player.waitForExit(kExitDeadline);
        closing.report("player512 " + name + ", from Escape or SIGTERM to its exit", kExitDeadline);
        EXPECT_TRUE(ended) << name << ": still running\n" << player.output();
        // The player's leaving makes the server reset; once it waits for
        // clients again, its log is complete and the next player is not
        // dropped by the test's timing.
        const WaitTimer settling;
        ASSERT_TRUE(screen.waitUntilWaitingForClients(kServerDeadline)) << name << ": the server never came back";
        settling.report(name + ": Xvfb from the player's exit back to waiting for clients", kServerDeadline);
        const int connections = connectionsTakenUp(screen.output(), player.pid());
        heldOn += connections == 1 ? 1 : 0;
        const std::string outcome = line + std::string("; connected ") + std::to_string(connections)
            + (connections == 1 ? " time" : " times") + "\n";
        record += outcome;
        std::printf("[ outcome  ] %s", outcome.c_str());
        std::fflush(stdout);
        if (up)
            EXPECT_EQ(player.howItEnded(), "exit 0") << name << "\n" << player.output();
        else
            record += "  the screen, first differences:\n" + lastScreen + "  the player's output: " + player.output()
                + "\n";
    }
    EXPECT_EQ(shown, STARTS) << record;
    EXPECT_EQ(heldOn, STARTS) << record;
}
