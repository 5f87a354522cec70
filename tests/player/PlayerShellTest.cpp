/*
 * Drives a PlayerShell through whole frames. start loads a script or none, pumpEvents and the send
 * helpers hand it SDL events, frameStep draws one frame into the display's back buffer, and screen
 * copies that buffer out for checking. markBackBuffer fills the buffer with MARK before a frame,
 * so any pixel still MARK afterwards was not written by that frame. Files go into the fixture's
 * TempFolder and every shown message into its RecordingSink. Together they check what is drawn,
 * which messages appear, how scripts and folders are found, how keys, drops and window events act,
 * and how a close or Escape ends the loop through loopOnce.
 */
#include "core/Messages.h"
#include "player/BitmapFont.h"
#include "player/PlayerShell.h"
#include "script/ScriptEngine.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Its top byte is set, unlike any colour a frame writes here, so it cannot be mistaken for drawn
// black or red.
constexpr uint32_t MARK = 0xA5123456;
// Red as the back buffer holds it, 0x00RRGGBB; the unscaled build copies it unchanged.
constexpr uint32_t RED = 0x00FF0000;
// A uniform picture scaled bilinearly loses a little to the truncated
// weights. At the screen's centre (320, 240): dU = 52852 and dV = 50412 in
// 16.16, so texel (255, 127) with fractions fx = 4024, fy = 3968 of 4096;
// weights (4096-fx)(4096-fy)>>16 = 0, fx(4096-fy)>>16 = 7,
// (4096-fx)fy>>16 = 4, fx*fy>>16 = 243, summing to 254; 255 * 254 >> 8 = 253.
constexpr uint32_t ZOOMED_RED = 253u << 16;
// Green loses the same two steps as red, 255 to 253, one byte lower.
constexpr uint32_t ZOOMED_GREEN = 253u << 8;

// A script that fills the 512x256 output with one colour for the whole show.
std::string fillScript(int r, int g, int b)
{
    // The colour follows "c" as three decimals, so fillScript(255, 0, 0) ends its manager line in
    // "c 255 0 0".
    return scriptText({
        {"LAYER_DIMENSION", "desc: full 512 256\n"},
        {"SCREEN_LAYER", "desc: screen full\n"},
        {"LAYER_MANAGER", "desc: screen 1 0 1000000 c " + std::to_string(r) + " " + std::to_string(g) + " "
                              + std::to_string(b) + "\n"},
    });
}

// Each test gets a fresh folder for its files and a sink for its messages; a count of zero means
// the shell showed nothing.
class ShellFixture : public ::testing::Test {
protected:
    // Takes the events the window has sent so far.
    static void pumpEvents(PlayerShell& shell)
    {
        // Drains the whole queue, so the events the window sent on creation reach the shell before
        // isActive is checked or a frame is drawn.
        SDL_Event event;
        while (SDL_PollEvent(&event))
            shell.handleEvent(event);
    }

    // Fills the whole back buffer with MARK, to see what a frame writes.
    static void markBackBuffer(PlayerShell& shell)
    {
        // The back buffer is width by height words with no padding, as every index here is y *
        // width + x.
        DirectDrawDisplay& display = shell.getDisplay();
        uint32_t* pixels = display.lock();
        ASSERT_NE(pixels, nullptr);
        for (int i = 0; i < display.getWidth() * display.getHeight(); ++i)
            pixels[i] = MARK;
        display.unlock();
    }

    // A copy of the back buffer after the last frame.
    static std::vector<uint32_t> screen(PlayerShell& shell)
    {
        DirectDrawDisplay& display = shell.getDisplay();
        uint32_t* pixels = display.lock();
        std::vector<uint32_t> copy;
        // A released display gives no pointer, and the copy then stays empty.
        if (pixels)
            copy.assign(pixels, pixels + display.getWidth() * display.getHeight());
        display.unlock();
        return copy;
    }

    static void sendKey(PlayerShell& shell, SDL_Keycode key)
    {
        // Zeroed first, so everything besides the key code, such as modifiers, is zero.
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        shell.handleEvent(event);
    }

    static void sendDrop(PlayerShell& shell, Uint32 type, const char* file)
    {
        SDL_Event event{};
        event.type = type;
        // Copied with SDL_strdup, as in SDL's own drop events, whose file string the receiver
        // releases with SDL_free.
        event.drop.file = file ? SDL_strdup(file) : nullptr;
        shell.handleEvent(event);
    }

    static void sendWindowEvent(PlayerShell& shell, Uint8 what)
    {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        // Carries the shell's own window ID, as SDL's window events do.
        event.window.windowID = shell.getWindow().getId();
        event.window.event = what;
        shell.handleEvent(event);
    }

    TempFolder m_folder;
    RecordingSink m_sink;
};

}  // namespace

TEST_F(ShellFixture, WithoutAScriptTheScaledPictureIsBlackAndNoLineIsDrawn)
{
    PlayerShell shell(DISPLAY_640);
    // No file was made in the folder, so an empty name finds no script and no engine is made.
    ASSERT_TRUE(shell.start(""));
    EXPECT_EQ(shell.getScriptEngine(), nullptr);
    pumpEvents(shell);
    EXPECT_TRUE(shell.isActive());
    // The frame-rate line is asked for, yet without a script nothing draws it: the cells at (10,
    // 30) stay MARK.
    shell.toggleFps();
    markBackBuffer(shell);
    shell.frameStep();
    std::vector<uint32_t> pixels = screen(shell);
    ASSERT_EQ(pixels.size(), 640u * 480u);
    // The picture covers x 2.6 to 637.4 and y 73.6 to 406.4.
    EXPECT_EQ(pixels[240 * 640 + 320], 0u);
    // (10, 100) is right of 2.6 and below 73.6, so it lies inside the picture and is black too.
    EXPECT_EQ(pixels[100 * 640 + 10], 0u);
    // The rest of the screen is never written, and without a script there
    // is no frame-rate line.
    EXPECT_EQ(pixels[0], MARK);
    EXPECT_EQ(pixels[479 * 640 + 639], MARK);
    EXPECT_EQ(pixels[30 * 640 + 10], MARK);
    EXPECT_EQ(pixels[33 * 640 + 12], MARK);
    EXPECT_EQ(m_sink.count(), 0u);
}

TEST_F(ShellFixture, ScriptLoadsFromItsOwnFolderAndTheFolderComesBack)
{
    // The script sits in a subfolder and is loaded from there by its bare name, and the current
    // folder is compared with the earlier one as soon as start returns.
    TempFolder::makeFile("shows/demo.kscx", fillScript(255, 0, 0));
    std::filesystem::path before = std::filesystem::current_path();
    PlayerShell shell(DISPLAY_640);
    ASSERT_TRUE(shell.start("shows/demo.kscx"));
    ASSERT_NE(shell.getScriptEngine(), nullptr);
    EXPECT_EQ(std::filesystem::current_path(), before);
    // Loaded by its bare name from its folder: no "Can't open file".
    EXPECT_EQ(m_sink.count(), 0u);
    pumpEvents(shell);
    markBackBuffer(shell);
    shell.frameStep();
    std::vector<uint32_t> pixels = screen(shell);
    // The centre is the zoomed red, 253 rather than 255, as worked out above.
    EXPECT_EQ(pixels[240 * 640 + 320], ZOOMED_RED);
    // The picture, 512 x 1.24 by 256 x 1.30 centred on (320, 240), covers
    // x 2.56 to 637.44 and y 73.6 to 406.4: columns 3 to 637, rows 74 to 406.
    EXPECT_EQ(pixels[240 * 640 + 2], MARK);
    // Each pair straddles an edge, outside MARK and inside written: 2.56 puts the first column at
    // 3 and 637.44 the last at 637.
    EXPECT_NE(pixels[240 * 640 + 3], MARK);
    EXPECT_NE(pixels[240 * 640 + 637], MARK);
    EXPECT_EQ(pixels[240 * 640 + 638], MARK);
    EXPECT_EQ(pixels[73 * 640 + 320], MARK);
    EXPECT_NE(pixels[74 * 640 + 320], MARK);
    EXPECT_NE(pixels[406 * 640 + 320], MARK);
    EXPECT_EQ(pixels[407 * 640 + 320], MARK);
    EXPECT_EQ(pixels[0], MARK);
}

TEST_F(ShellFixture, UnscaledBuildRendersIntoRows64To319WithBlackBorders)
{
    TempFolder::makeFile("demo.kscx", fillScript(255, 0, 0));
    PlayerShell shell(DISPLAY_512);
    // The folder's only script is found from an empty name.
    ASSERT_TRUE(shell.start(""));  // the folder's only script
    ASSERT_NE(shell.getScriptEngine(), nullptr);
    pumpEvents(shell);
    markBackBuffer(shell);
    shell.frameStep();
    std::vector<uint32_t> pixels = screen(shell);
    // 384 rows less the picture's 256 leave 128, split 64 above and 64 below, so the picture fills
    // rows 64 to 319 unscaled.
    ASSERT_EQ(pixels.size(), 512u * 384u);
    EXPECT_EQ(pixels[63 * 512 + 100], MARK);
    // The picture's first row, first column and last row are black, while column 511 is red.
    EXPECT_EQ(pixels[64 * 512 + 100], 0u);   // first row of the picture
    EXPECT_EQ(pixels[65 * 512 + 100], RED);
    EXPECT_EQ(pixels[200 * 512 + 0], 0u);    // first column
    EXPECT_EQ(pixels[200 * 512 + 1], RED);
    EXPECT_EQ(pixels[200 * 512 + 511], RED);
    EXPECT_EQ(pixels[318 * 512 + 100], RED);
    EXPECT_EQ(pixels[319 * 512 + 100], 0u);  // last row
    EXPECT_EQ(pixels[320 * 512 + 100], MARK);
    EXPECT_EQ(m_sink.count(), 0u);
}

TEST_F(ShellFixture, FrameRateLineAtTheBuildsPlaceWithTheClock)
{
    struct Case {
        const DisplaySettings* settings;
        int x;
        int y;
    };
    // The 640 build writes the line at (10, 30), in the MARK area above the scaled picture; the
    // 512 build at (10, 70), inside its picture rows 64 to 319.
    const Case cases[] = {{&DISPLAY_640, 10, 30}, {&DISPLAY_512, 10, 70}};
    TempFolder::makeFile("demo.kscx", fillScript(0, 0, 255));
    for (const Case& c : cases) {
        PlayerShell shell(*c.settings);
        ASSERT_TRUE(shell.start("demo.kscx"));
        ASSERT_NE(shell.getScriptEngine(), nullptr);
        // The script clock is fixed at 1234 so the line's second number is known.
        shell.getScriptEngine()->setClockOverride([] { return 1234; });
        pumpEvents(shell);
        sendKey(shell, SDLK_F9);
        EXPECT_TRUE(shell.isShowingFps());
        markBackBuffer(shell);
        shell.frameStep();
        // The first count: one frame, the last count at tick 0 long ago.
        EXPECT_EQ(shell.getFps(), 1.0f);
        const std::string line = "fps: 1 1234";
        const int width = c.settings->width;
        std::vector<uint32_t> expected(static_cast<size_t>(width) * 100, MARK);
        // The expected cells are drawn by the same font routine, white on black, into a MARK
        // buffer with the same row stride; only the 11 cells of 6 by 8 pixels, 66 columns, are
        // compared.
        BitmapFont::drawText(expected.data(), width, 100, width, line.c_str(), c.x, c.y, 0xFFFFFF, 0);
        std::vector<uint32_t> pixels = screen(shell);
        for (int row = 0; row < 8; ++row)
            for (int column = 0; column < 6 * static_cast<int>(line.size()); ++column) {
                size_t at = static_cast<size_t>(c.y + row) * static_cast<size_t>(width) + c.x + column;
                ASSERT_EQ(pixels[at], expected[at]) << column << "," << row;
            }
        // 'I' hides it again: the next frame leaves the old text (640) or
        // draws the picture over it (512).
        sendKey(shell, SDLK_i);
        EXPECT_FALSE(shell.isShowingFps());
    }
}

TEST_F(ShellFixture, ShowClosesAtTheFirstFrameAfter285000Ms)
{
    TempFolder::makeFile("demo.kscx", fillScript(0, 255, 0));
    PlayerShell shell(DISPLAY_640);
    ASSERT_TRUE(shell.start("demo.kscx"));
    // At exactly 285000 ms the show runs on; one millisecond later the frame asks the window to
    // close.
    int clock = 285000;
    shell.getScriptEngine()->setClockOverride([&] { return clock; });
    pumpEvents(shell);
    shell.frameStep();
    EXPECT_FALSE(shell.getWindow().takeClose());
    clock = 285001;
    shell.frameStep();
    // The close is acted on by the loop: window gone, display released, the
    // loop ends with exit code 0.
    EXPECT_TRUE(shell.getWindow().exists());
    // loopOnce acts on the pending close and returns false for the loop to end.
    EXPECT_FALSE(shell.loopOnce());
    EXPECT_FALSE(shell.getWindow().exists());
    EXPECT_FALSE(shell.getDisplay().hasBackBuffer());
    EXPECT_TRUE(isQuitPosted());
    EXPECT_EQ(quitExitCode(), 0);
}

TEST_F(ShellFixture, EscapeEndsTheProgramWithExitCode0)
{
    PlayerShell shell(DISPLAY_512);
    ASSERT_TRUE(shell.start(""));
    pumpEvents(shell);
    // Escape only asks: the window stays until loopOnce handles it.
    sendKey(shell, SDLK_ESCAPE);
    EXPECT_TRUE(shell.getWindow().exists());
    EXPECT_FALSE(shell.loopOnce());
    EXPECT_EQ(quitExitCode(), 0);
    EXPECT_FALSE(shell.getWindow().exists());
}

TEST_F(ShellFixture, F12SwitchesBetweenFullScreenAndWindow)
{
    PlayerShell shell(DISPLAY_640);
    ASSERT_TRUE(shell.start(""));
    // DISPLAY_640 starts full screen, and each F12 flips it at once.
    EXPECT_TRUE(shell.getDisplay().isFullScreen());
    sendKey(shell, SDLK_F12);
    EXPECT_FALSE(shell.getDisplay().isFullScreen());
    sendKey(shell, SDLK_F12);
    EXPECT_TRUE(shell.getDisplay().isFullScreen());
    // The events the switches sent are pumped before a frame, and that frame shows no message.
    pumpEvents(shell);
    shell.frameStep();
    EXPECT_EQ(m_sink.count(), 0u);
}

TEST_F(ShellFixture, OnlyTheFirstDroppedFileCountsAndOnlyAScriptIsLoaded)
{
    TempFolder::makeFile("first.kscx", fillScript(255, 0, 0));
    // Its name has the extension in capitals and a further .bak, yet the second drop below still
    // loads it.
    TempFolder::makeFile("shows/second.KSCX.bak", fillScript(0, 255, 0));
    PlayerShell shell(DISPLAY_640);
    ASSERT_TRUE(shell.start("first.kscx"));
    pumpEvents(shell);

    // Within one drop from DROPBEGIN to DROPCOMPLETE only the first file is used: picture.bmp
    // gives one Information message and the script after it is ignored.
    sendDrop(shell, SDL_DROPBEGIN, nullptr);
    sendDrop(shell, SDL_DROPFILE, "picture.bmp");
    sendDrop(shell, SDL_DROPFILE, "shows/second.KSCX.bak");
    sendDrop(shell, SDL_DROPCOMPLETE, nullptr);
    ASSERT_EQ(m_sink.count(), 1u);
    EXPECT_EQ(m_sink.messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(m_sink.messages()[0].caption, "Varnoth:");
    EXPECT_EQ(m_sink.messages()[0].text, "Can't load File: picture.bmp");
    shell.frameStep();
    EXPECT_EQ(screen(shell)[240 * 640 + 320], ZOOMED_RED);  // the show goes on

    // Now the script comes first and replaces the running show; the picture after it adds no
    // message, so the count stays at one.
    sendDrop(shell, SDL_DROPBEGIN, nullptr);
    sendDrop(shell, SDL_DROPFILE, "shows/second.KSCX.bak");
    sendDrop(shell, SDL_DROPFILE, "picture.bmp");
    sendDrop(shell, SDL_DROPCOMPLETE, nullptr);
    EXPECT_EQ(m_sink.count(), 1u);
    shell.frameStep();
    EXPECT_EQ(screen(shell)[240 * 640 + 320], ZOOMED_GREEN);  // replaced
}

TEST_F(ShellFixture, MinimisedStopsDrawingLosingFocusDoesNot)
{
    PlayerShell shell(DISPLAY_640);
    ASSERT_TRUE(shell.start(""));
    pumpEvents(shell);
    EXPECT_TRUE(shell.isActive());
    // Losing focus keeps drawing; only minimising stops it, and restoring brings it back.
    sendWindowEvent(shell, SDL_WINDOWEVENT_FOCUS_LOST);
    EXPECT_TRUE(shell.isActive());
    sendWindowEvent(shell, SDL_WINDOWEVENT_MINIMIZED);
    EXPECT_FALSE(shell.isActive());
    sendWindowEvent(shell, SDL_WINDOWEVENT_RESTORED);
    EXPECT_TRUE(shell.isActive());
}

TEST_F(ShellFixture, AFailedLockSkipsTheFrameQuietly)
{
    PlayerShell shell(DISPLAY_640);
    ASSERT_TRUE(shell.start(""));
    // A released display makes lock fail, and frameStep then skips the frame with no message and
    // no quit.
    shell.getDisplay().release();
    shell.frameStep();
    EXPECT_EQ(m_sink.count(), 0u);
    EXPECT_FALSE(isQuitPosted());
}

TEST_F(ShellFixture, ScriptThatCannotBeOpenedStillGivesAnEngine)
{
    PlayerShell shell(DISPLAY_640);
    // The message names only missing.kscx, cut at the comma, and an engine is made all the same.
    ASSERT_TRUE(shell.start("missing.kscx, other"));
    EXPECT_NE(shell.getScriptEngine(), nullptr);
    ASSERT_GE(m_sink.count(), 1u);
    EXPECT_EQ(m_sink.messages()[0].caption, "ScriptEngine :");
    EXPECT_EQ(m_sink.messages()[0].text, "Can't open file : missing.kscx");
    // An empty name loads nothing but leaves the earlier engine in place.
    EXPECT_FALSE(shell.loadScript(""));
    EXPECT_NE(shell.getScriptEngine(), nullptr);
}

TEST_F(ShellFixture, AScriptInAFolderThatIsNotThereLoadsNothing)
{
    // The current folder holds a show of the same name; it is another show.
    TempFolder::makeFile("show.kscx", fillScript(255, 0, 0));
    PlayerShell shell(DISPLAY_640);
    // The folder is missing, so nothing loads, and a Warning names the folder with its trailing
    // slash; the show of the same name in the current folder is not taken instead.
    ASSERT_TRUE(shell.start("/no/such/folder/show.kscx"));
    EXPECT_EQ(shell.getScriptEngine(), nullptr);
    ASSERT_EQ(m_sink.count(), 1u);
    EXPECT_EQ(m_sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(m_sink.messages()[0].caption, "Varnoth:");
    EXPECT_EQ(m_sink.messages()[0].text,
              "Can't load File: /no/such/folder/show.kscx: the folder /no/such/folder/ does not exist");
    // A relative folder that is not there, written the Windows way.
    m_sink.clear();
    // A backslash also ends the folder part, and the folder is named as written, missing\.
    EXPECT_FALSE(shell.loadScript("missing\\show.kscx"));
    EXPECT_EQ(shell.getScriptEngine(), nullptr);
    ASSERT_EQ(m_sink.count(), 1u);
    EXPECT_EQ(m_sink.messages()[0].text, "Can't load File: missing\\show.kscx: the folder missing\\ does not exist");
    // Nothing plays: the picture stays black.
    pumpEvents(shell);
    markBackBuffer(shell);
    shell.frameStep();
    // With no engine the centre of the picture stays black.
    EXPECT_EQ(screen(shell)[240 * 640 + 320], 0u);
    EXPECT_FALSE(isQuitPosted());
}

TEST_F(ShellFixture, AFolderGivenAsTheScriptIsNamedAsOne)
{
    TempFolder::makeFile("shows/show.kscx", fillScript(255, 0, 0));
    PlayerShell shell(DISPLAY_640);
    // A folder is refused by name even though it holds a script.
    ASSERT_TRUE(shell.start("shows"));
    EXPECT_EQ(shell.getScriptEngine(), nullptr);
    ASSERT_EQ(m_sink.count(), 1u);
    EXPECT_EQ(m_sink.messages()[0].caption, "Varnoth:");
    EXPECT_EQ(m_sink.messages()[0].text, "Can't load File: shows is a folder, not a script");
    m_sink.clear();
    // An absolute folder path with a trailing slash is refused too, the path given back as
    // written.
    EXPECT_FALSE(shell.loadScript((m_folder.path() + "/shows/").c_str()));
    ASSERT_EQ(m_sink.count(), 1u);
    EXPECT_EQ(m_sink.messages()[0].text, "Can't load File: " + m_folder.path() + "/shows/ is a folder, not a script");
    // The same folder's script itself still loads.
    m_sink.clear();
    EXPECT_TRUE(shell.loadScript("shows/show.kscx"));
    EXPECT_NE(shell.getScriptEngine(), nullptr);
    EXPECT_EQ(m_sink.count(), 0u);
}
