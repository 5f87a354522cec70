#include "core/Messages.h"
#include "player/BitmapFont.h"
#include "player/DirectDrawDisplay.h"
#include "player/PlayerWindow.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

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

TEST(Display, ThePictureFillsTheScreenKeepingItsShape)
{
    struct Case {
        int screenWidth, screenHeight;
        int x, y, width, height;
        float scale;
    };
    const Case cases[] = {
        {640, 480, 0, 0, 640, 480, 1.0f},       // the window itself
        {1024, 768, 0, 0, 1024, 768, 1.6f},     // same shape, larger
        {1280, 1024, 0, 32, 1280, 960, 2.0f},   // taller: bars above and below
        {1920, 1080, 240, 0, 1440, 1080, 2.25f},  // wider: bars left and right
        {800, 400, 133, 0, 533, 400, 400.0f / 480.0f},  // 533.33 rounds down
        {0, 480, 0, 0, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.screenWidth) + "x" + std::to_string(c.screenHeight));
        PresentRect r = fitPicture(c.screenWidth, c.screenHeight, 640, 480);
        EXPECT_EQ(r.x, c.x);
        EXPECT_EQ(r.y, c.y);
        EXPECT_EQ(r.width, c.width);
        EXPECT_EQ(r.height, c.height);
        EXPECT_FLOAT_EQ(r.scale, c.scale);
    }
}

namespace {

// Each way of presenting, forced as a user would force it, on a window of the
// dummy driver, whose surface is where both end up.
class PresentPathFixture : public DisplayFixture, public ::testing::WithParamInterface<PresentPath> {
protected:
    void SetUp() override
    {
        setenv("PLAYER_PRESENT", GetParam() == PresentPath::Renderer ? "renderer" : "surface", 1);
        DisplayFixture::SetUp();
    }
    void TearDown() override { unsetenv("PLAYER_PRESENT"); }

    // The window's pixel at (x, y), without the unused top byte.
    uint32_t screenPixel(int x, int y)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(m_window.getSdlWindow());
        if (!surface || x < 0 || y < 0 || x >= surface->w || y >= surface->h)
            return 0xDEADBEEF;
        EXPECT_EQ(surface->format->BytesPerPixel, 4);
        const auto* row = static_cast<const unsigned char*>(surface->pixels) + size_t(y) * surface->pitch;
        uint32_t p;
        std::memcpy(&p, row + size_t(x) * 4, 4);
        return p & 0xFFFFFFu;
    }

    // Scaled pixels go through the bilinear zoom, whose weights are truncated
    // and may sum to a little under one: each channel within 3 of the colour.
    static bool near(uint32_t a, uint32_t b)
    {
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = int(a >> shift & 0xFF) - int(b >> shift & 0xFF);
            if (d < -3 || d > 3)
                return false;
        }
        return true;
    }

    void presentFrame(uint32_t (*pixel)(int x, int y))
    {
        uint32_t* pixels = m_display.lock();
        ASSERT_NE(pixels, nullptr);
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x)
                pixels[y * 640 + x] = pixel(x, y);
        m_display.unlock();
        m_display.present();
    }
};

uint32_t pattern(int x, int y)
{
    // Every channel varies, and the top byte is junk the screen must not mind.
    return 0xA5000000u | uint32_t(x & 0xFF) << 16 | uint32_t(y & 0xFF) << 8 | uint32_t((x * 7 + y * 13) & 0xFF);
}

// Left half red, right half blue: far from the seam scaling keeps each colour.
uint32_t halves(int x, int)
{
    return x < 320 ? 0x00FF0000u : 0x000000FFu;
}

}  // namespace

TEST_P(PresentPathFixture, TheWindowShowsTheFrameExactly)
{
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, false));
    EXPECT_EQ(m_display.getPresentPath(), GetParam());
    presentFrame(pattern);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x)
            ASSERT_EQ(screenPixel(x, y), pattern(x, y) & 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(m_sink.count(), 0u);
}

TEST_P(PresentPathFixture, FullScreenAndOtherShapesKeepTheAspectRatio)
{
    // The dummy driver's desktop is 1024x768: the same shape, scaled by 1.6.
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, true));
    presentFrame(halves);
    int width = 0;
    int height = 0;
    SDL_GetWindowSize(m_window.getSdlWindow(), &width, &height);
    ASSERT_EQ(width, 1024);
    ASSERT_EQ(height, 768);
    EXPECT_PRED2(near, screenPixel(5, 5), 0xFF0000u);
    EXPECT_PRED2(near, screenPixel(500, 700), 0xFF0000u);
    EXPECT_PRED2(near, screenPixel(530, 100), 0x0000FFu);
    EXPECT_PRED2(near, screenPixel(1018, 762), 0x0000FFu);

    // Back in a window that is then made wider than the picture: black bars
    // left and right of a picture 533 pixels wide from x = 133.
    m_display.toggleFullScreen();
    ASSERT_FALSE(m_display.isFullScreen());
    SDL_SetWindowSize(m_window.getSdlWindow(), 800, 400);
    presentFrame(halves);
    EXPECT_EQ(screenPixel(60, 200), 0u);
    EXPECT_EQ(screenPixel(130, 10), 0u);
    EXPECT_PRED2(near, screenPixel(140, 200), 0xFF0000u);
    EXPECT_PRED2(near, screenPixel(390, 200), 0xFF0000u);
    EXPECT_PRED2(near, screenPixel(420, 200), 0x0000FFu);
    EXPECT_PRED2(near, screenPixel(660, 390), 0x0000FFu);
    EXPECT_EQ(screenPixel(670, 200), 0u);
    EXPECT_EQ(screenPixel(799, 399), 0u);
    EXPECT_EQ(m_sink.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Display, PresentPathFixture, ::testing::Values(PresentPath::Surface, PresentPath::Renderer),
                         [](const ::testing::TestParamInfo<PresentPath>& info) {
                             return info.param == PresentPath::Renderer ? std::string("Renderer")
                                                                        : std::string("Surface");
                         });

TEST_F(DisplayFixture, WithoutAHardwareRendererTheWindowsSurfaceIsUsed)
{
    // The dummy driver has only SDL's software renderer.
    unsetenv("PLAYER_PRESENT");
    ASSERT_TRUE(m_display.create(&m_window, 640, 480, 32, 32, false));
    EXPECT_EQ(m_display.getPresentPath(), PresentPath::Surface);
}
