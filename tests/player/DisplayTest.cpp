#include "core/Messages.h"
#include "player/BitmapFont.h"
#include "player/DirectDrawDisplay.h"
#include "player/PlayerWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A window of the dummy video driver whose destruction is noted, as the
// shell notes it to end its loop.
class DisplayFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_window.create("test", 640, 480, false));
        m_window.setDestroyHandler([this] {
            ++m_destroyed;
            m_display.release();
        });
    }

    RecordingSink m_sink;
    PlayerWindow m_window;
    DirectDrawDisplay m_display;
    int m_destroyed = 0;
};

constexpr uint32_t WHITE = 0xFFFFFF;
constexpr uint32_t BLACK = 0x000000;
constexpr uint32_t MARK = 0xA5123456;

}  // namespace

TEST_F(DisplayFixture, WindowedLockGivesAZeroedBufferOfWidthTimesHeight)
{
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, false));
    EXPECT_EQ(m_sink.count(), 0u);
    EXPECT_FALSE(m_display.isFullScreen());
    uint32_t* pixels = m_display.lock();
    ASSERT_NE(pixels, nullptr);
    // Pitch is width x 4 bytes: the last pixel is word 640 * 480 - 1.
    for (size_t i = 0; i < 640u * 480u; ++i)
        ASSERT_EQ(pixels[i], 0u) << i;
    pixels[479 * 640 + 639] = 0x00FF00FF;
    m_display.unlock();
    m_display.present();
    EXPECT_EQ(m_display.lock(), pixels);
    EXPECT_EQ(pixels[479 * 640 + 639], 0x00FF00FFu);
    m_display.unlock();
    EXPECT_EQ(m_sink.count(), 0u);
    EXPECT_EQ(m_destroyed, 0);
}

TEST_F(DisplayFixture, FullScreenAndTwoTogglesComeBackWithFreshSurfaces)
{
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, true));
    EXPECT_TRUE(m_display.isFullScreen());
    EXPECT_EQ(m_display.getColorMode(), 32);
    uint32_t* pixels = m_display.lock();
    ASSERT_NE(pixels, nullptr);
    pixels[0] = MARK;
    m_display.unlock();
    m_display.present();

    m_display.toggleFullScreen();
    EXPECT_FALSE(m_display.isFullScreen());
    m_display.toggleFullScreen();
    EXPECT_TRUE(m_display.isFullScreen());
    pixels = m_display.lock();
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(pixels[0], 0u);  // the earlier contents are gone
    m_display.unlock();
    m_display.present();
    EXPECT_EQ(m_sink.count(), 0u);
    EXPECT_EQ(m_destroyed, 0);
}

TEST_F(DisplayFixture, SetUpFailuresShowTheirTextAndDestroyTheWindow)
{
    struct Case {
        const char* name;
        int bitsPerPixel;
        int desktopBitsPerPixel;
        bool fullScreen;
        bool secondDisplay;
        const char* text;
    };
    const Case cases[] = {
        {"16-bit mode", 16, 32, true, false, "SetDisplayMode FAILED"},
        // The dummy driver's desktop is 8-8-8: no 15- or 16-bit green mask.
        {"16-bit desktop", 32, 16, false, false, "Color mode not supported"},
        // A window can hold only one renderer.
        {"second display", 32, 32, false, true, "Create PrimarySurface FAILED"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        PlayerWindow window;
        ASSERT_TRUE(window.create("test", 640, 480, false));
        DirectDrawDisplay first;
        DirectDrawDisplay display;
        int destroyed = 0;
        window.setDestroyHandler([&] {
            ++destroyed;
            display.release();
            first.release();
        });
        if (c.secondDisplay) {
            ASSERT_TRUE(first.create(&window, 640, 480, 32, 32, false));
        }
        EXPECT_FALSE(display.create(&window, 640, 480, c.bitsPerPixel, c.desktopBitsPerPixel, c.fullScreen));
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].caption, "directDrawError");
        EXPECT_EQ(sink.messages()[0].text, c.text);
        EXPECT_EQ(destroyed, 1);
        EXPECT_FALSE(window.exists());
        EXPECT_TRUE(isQuitPosted());
        EXPECT_EQ(display.lock(), nullptr);
    }
}

TEST(Display, WithoutAWindowTheCooperativeLevelFails)
{
    RecordingSink sink;
    DirectDrawDisplay display;
    EXPECT_FALSE(display.create(nullptr, 640, 480, 32, 32, true));
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "directDrawError");
    EXPECT_EQ(sink.messages()[0].text, "SetCooperativeLevel FAILED");
}

TEST_F(DisplayFixture, UnlockWithoutLockIsADisplayError)
{
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, false));
    m_display.unlock();
    ASSERT_EQ(m_sink.count(), 1u);
    EXPECT_EQ(m_sink.messages()[0].caption, "directDrawError");
    EXPECT_EQ(m_sink.messages()[0].text, "unlock");
    EXPECT_EQ(m_destroyed, 1);
    EXPECT_FALSE(m_window.exists());
    // Released with the window: a lock fails and the frame would be skipped.
    EXPECT_EQ(m_display.lock(), nullptr);
    m_display.restore();
    m_display.present();
    EXPECT_EQ(m_sink.count(), 1u);
}

TEST(Display, ColorModeFromTheGreenMask)
{
    EXPECT_EQ(DirectDrawDisplay::colorModeFromGreenMask(0x03E0), 15);  // 5-5-5
    EXPECT_EQ(DirectDrawDisplay::colorModeFromGreenMask(0x07E0), 16);  // 5-6-5
    EXPECT_EQ(DirectDrawDisplay::colorModeFromGreenMask(0xFF00), 0);
    EXPECT_EQ(DirectDrawDisplay::colorModeFromGreenMask(0x00F0), 0);
}

TEST_F(DisplayFixture, TextIsWhiteOnBlackInSixByEightCells)
{
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, false));
    uint32_t* pixels = m_display.lock();
    ASSERT_NE(pixels, nullptr);
    for (size_t i = 0; i < 640u * 480u; ++i)
        pixels[i] = MARK;
    m_display.drawText("1", 10, 30);
    // The glyph of '1', 5 columns by 7 rows, in a cell with one free column
    // on the right and one free row below.
    const char* picture[8] = {
        "..#...",
        ".##...",
        "..#...",
        "..#...",
        "..#...",
        "..#...",
        ".###..",
        "......",
    };
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 6; ++column)
            EXPECT_EQ(pixels[(30 + row) * 640 + 10 + column], picture[row][column] == '#' ? WHITE : BLACK)
                << column << "," << row;
    // Nothing outside the cell is touched.
    EXPECT_EQ(pixels[30 * 640 + 9], MARK);
    EXPECT_EQ(pixels[30 * 640 + 16], MARK);
    EXPECT_EQ(pixels[29 * 640 + 10], MARK);
    EXPECT_EQ(pixels[38 * 640 + 10], MARK);

    // The frame-rate line: 12 characters, 72 pixels wide, opaque throughout.
    m_display.drawText("fps: 25 1234", 10, 70);
    for (int column = 0; column < 72; ++column) {
        uint32_t p = pixels[77 * 640 + 10 + column];
        EXPECT_EQ(p, BLACK) << column;
    }
    EXPECT_EQ(pixels[70 * 640 + 82], MARK);
    // A space is a black cell.
    for (int row = 0; row < 8; ++row)
        EXPECT_EQ(pixels[(70 + row) * 640 + 10 + 4 * 6 + 2], BLACK) << row;
    m_display.unlock();
    EXPECT_EQ(m_sink.count(), 0u);
}

TEST_F(DisplayFixture, TextIsClippedToTheBackBuffer)
{
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, false));
    uint32_t* pixels = m_display.lock();
    ASSERT_NE(pixels, nullptr);
    // Hanging over every edge; the sanitizers catch any write outside.
    m_display.drawText("88888888", 636, 476);
    m_display.drawText("88888888", -20, -5);
    m_display.drawText("x", 2000000000, 2000000000);
    m_display.drawText("x", -2000000000, 100);
    // '8' has ink in its top-left corner column 1, row 0.
    EXPECT_EQ(pixels[476 * 640 + 637], WHITE);
    EXPECT_EQ(pixels[476 * 640 + 636], BLACK);
    // The cell starting at x = -20 + 3 * 6 = -2 reaches columns 0 to 3.
    EXPECT_EQ(pixels[2 * 640 + 0], BLACK);
    m_display.unlock();
}

TEST(BitmapFont, EveryPrintableCharacterHasInkButTheSpace)
{
    for (char c = ' '; c <= '~'; ++c) {
        int count = 0;
        for (int y = 0; y < BitmapFont::GLYPH_HEIGHT; ++y)
            for (int x = 0; x < BitmapFont::GLYPH_WIDTH; ++x)
                count += BitmapFont::ink(c, x, y);
        if (c == ' ') {
            EXPECT_EQ(count, 0);
        } else {
            EXPECT_GT(count, 0) << c;
        }
    }
    // Outside the range: drawn as '?'.
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(BitmapFont::ink('\x01', x, y), BitmapFont::ink('?', x, y));
    EXPECT_FALSE(BitmapFont::ink('8', 5, 0));
    EXPECT_FALSE(BitmapFont::ink('8', 0, 7));
}
