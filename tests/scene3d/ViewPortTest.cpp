// The layer's render target: sizes refused and kept, the z-buffer dropped,
// remade and always handed out clear.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "scene3d/ViewPort.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Returns false when there are no entries, so an empty buffer never counts as clear; the entry
// count is taken in size_t so width times height cannot overflow int.
bool allZero(const ZBuffer& zb)
{
    const uint32_t* d = zb.getData();
    return d && std::all_of(d, d + size_t(zb.getWidth()) * size_t(zb.getHeight()), [](uint32_t v) { return v == 0; });
}

// Fills every entry with one nonzero pattern, so a later check can tell whether setSize or clear
// rewrote the memory or left it alone.
void scribble(ZBuffer& zb)
{
    std::fill_n(zb.getData(), size_t(zb.getWidth()) * size_t(zb.getHeight()), 0xDEADBEEFu);
}

}  // namespace

// A default ZBuffer is 512 by 256 and already zeroed; asking again for the size it has keeps both
// the pointer and the scribbled contents, and only clear zeroes them.
TEST(ZBufferTest, StartsAtTheFrameSizeClearedAndKeepsItsEntriesForTheSameSize)
{
    ZBuffer zb;
    EXPECT_EQ(zb.getWidth(), 512);
    EXPECT_EQ(zb.getHeight(), 256);
    EXPECT_TRUE(allZero(zb));
    scribble(zb);
    const uint32_t* before = zb.getData();
    zb.setSize(512, 256);
    EXPECT_EQ(zb.getData(), before);
    EXPECT_EQ(zb.getData()[7], 0xDEADBEEFu);
    zb.clear();
    EXPECT_TRUE(allZero(zb));
}

TEST(ZBufferTest, AReallocatedBufferIsClear)
{
    ZBuffer zb;
    scribble(zb);
    // A different size gives new entries, and they are zeroed, so nothing scribbled before
    // survives.
    zb.setSize(64, 32);
    EXPECT_EQ(zb.getWidth(), 64);
    EXPECT_EQ(zb.getHeight(), 32);
    EXPECT_TRUE(allZero(zb));
}

TEST(ZBufferTest, AnUnusableSizeLeavesNoEntries)
{
    // Zero width, negative height and 32768 by 32768 (2^30 entries) are all refused, each leaving
    // a null buffer and an empty view.
    for (auto [w, h] : {std::pair{0, 10}, std::pair{10, -1}, std::pair{1 << 15, 1 << 15}}) {
        ZBuffer zb;
        zb.setSize(w, h);
        EXPECT_EQ(zb.getData(), nullptr);
        const ZBufferView view = zb.getView();
        EXPECT_EQ(view.entries, nullptr);
        EXPECT_EQ(view.width, 0);
        // clear on a buffer with no entries is called only to show that it returns without
        // touching memory.
        zb.clear();
    }
}

// The view shares the buffer's own pointer and size, so a write through one is seen through the
// other.
TEST(ZBufferTest, TheZoomLoopsViewIsTheBufferItself)
{
    ZBuffer zb;
    zb.setSize(16, 8);
    zb.getData()[3] = 42;
    const ZBufferView view = zb.getView();
    EXPECT_EQ(view.entries, zb.getData());
    EXPECT_EQ(view.width, 16);
    EXPECT_EQ(view.height, 8);
    EXPECT_EQ(view.entries[3], 42u);
}

// Members are built in declaration order, so the sink exists before the view port and outlives it,
// catching every message the view port sends.
class ViewPortTest : public ::testing::Test {
protected:
    RecordingSink sink;
    ViewPort viewPort;
};

TEST_F(ViewPortTest, StartsEmpty)
{
    EXPECT_EQ(viewPort.getWidth(), 0);
    EXPECT_EQ(viewPort.getHeight(), 0);
    EXPECT_EQ(viewPort.getScreen(), nullptr);
    EXPECT_EQ(viewPort.getZBuffer(), nullptr);
    // Depth testing starts enabled even though there is no buffer until a size is set.
    EXPECT_EQ(viewPort.isZBufferEnabled(), 1);
}

TEST_F(ViewPortTest, RefusedSizesWarnAndKeepEverything)
{
    viewPort.setScreen(32, 16);
    ZBuffer* zb = viewPort.getZBuffer();
    struct Case {
        int w, h;
        const char* text;
    };
    // Width is checked before height: the -3 by -3 case reports only the width message.
    for (const Case& c : {Case{0, 5, "setScreen: width <= 0"}, Case{-3, -3, "setScreen: width <= 0"},
                          Case{5, 0, "setScreen: height <= 0"}}) {
        sink.clear();
        viewPort.setScreen(c.w, c.h);
        ASSERT_EQ(sink.count(), 1u);
        EXPECT_EQ(sink.messages()[0].caption, "ViewPort Warning !");
        EXPECT_EQ(sink.messages()[0].text, c.text);
        EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
        EXPECT_EQ(viewPort.getWidth(), 32);
        EXPECT_EQ(viewPort.getHeight(), 16);
        // A refused size changes neither the size nor the z-buffer; the pointer stays the one made
        // for 32 by 16.
        EXPECT_EQ(viewPort.getZBuffer(), zb);
    }
}

TEST_F(ViewPortTest, ANewSizeMakesAClearZBufferOfThatSizeAndTheSameSizeKeepsIt)
{
    viewPort.setScreen(32, 16);
    ZBuffer* zb = viewPort.getZBuffer();
    ASSERT_NE(zb, nullptr);
    EXPECT_EQ(zb->getWidth(), 32);
    EXPECT_EQ(zb->getHeight(), 16);
    EXPECT_TRUE(allZero(*zb));
    scribble(*zb);
    // Setting the same size again keeps the same buffer, scribbled entries included, while a new
    // size gives a zeroed one.
    viewPort.setScreen(32, 16);
    EXPECT_EQ(viewPort.getZBuffer(), zb);
    viewPort.setScreen(512, 256);
    ASSERT_NE(viewPort.getZBuffer(), nullptr);
    EXPECT_EQ(viewPort.getZBuffer()->getWidth(), 512);
    EXPECT_TRUE(allZero(*viewPort.getZBuffer()));
    EXPECT_EQ(sink.count(), 0u);
}

// The 64 by 8 image sets the size; the empty image is still stored as the screen, but its size is
// refused with one warning and the width stays 64.
TEST_F(ViewPortTest, TheImageIsTakenEvenWhenItsSizeIsRefused)
{
    viewPort.setScreen(32, 16);
    CImage32Buffered image(64, 8);
    viewPort.setScreen(&image);
    EXPECT_EQ(viewPort.getScreen(), &image);
    EXPECT_EQ(viewPort.getWidth(), 64);
    EXPECT_EQ(viewPort.getZBuffer()->getHeight(), 8);
    CImage32Buffered empty;
    viewPort.setScreen(&empty);
    EXPECT_EQ(viewPort.getScreen(), &empty);
    EXPECT_EQ(viewPort.getWidth(), 64);
    EXPECT_EQ(sink.count(), 1u);
}

TEST_F(ViewPortTest, WithoutDepthTestThereIsNoZBufferUntilEnabledAndResized)
{
    viewPort.setScreen(32, 16);
    // Disabling drops the buffer; resizing while disabled makes none, and clearZBuffer then has
    // nothing to clear.
    viewPort.setZBufferEnabled(0);
    EXPECT_EQ(viewPort.getZBuffer(), nullptr);
    viewPort.setScreen(64, 16);
    EXPECT_EQ(viewPort.getZBuffer(), nullptr);
    viewPort.clearZBuffer();
    // Re-enabling does not remake the buffer, and neither does repeating the current 64 by 16;
    // only a size change does.
    viewPort.setZBufferEnabled(1);
    EXPECT_EQ(viewPort.getZBuffer(), nullptr);
    viewPort.setScreen(64, 16);
    EXPECT_EQ(viewPort.getZBuffer(), nullptr);
    viewPort.setScreen(64, 32);
    ASSERT_NE(viewPort.getZBuffer(), nullptr);
    EXPECT_TRUE(allZero(*viewPort.getZBuffer()));
}

TEST_F(ViewPortTest, ClearZBufferEmptiesEveryEntry)
{
    viewPort.setScreen(8, 4);
    scribble(*viewPort.getZBuffer());
    viewPort.clearZBuffer();
    EXPECT_TRUE(allZero(*viewPort.getZBuffer()));
}

// The depth-tested sprites of the zoom loops read the view port's own
// buffer: a cleared entry lets a sprite draw, a nearer one (larger 1/z)
// hides it.
TEST_F(ViewPortTest, DepthTestedSpritesReadTheLayersZBuffer)
{
    // On a layer of zeros the sprite's one pixel, stretched to 4 by 2 around the layer's centre,
    // would land on every pixel; the z-buffer decides which pixels keep it.
    CImage32Buffered layer(4, 2), sprite(1, 1);
    sprite.getPixels()[0] = 0x00404040;
    viewPort.setScreen(&layer);
    // The buffer is cleared first so every entry except entry 1 is zero, which lets the sprite
    // draw.
    viewPort.clearZBuffer();
    ZBuffer* zb = viewPort.getZBuffer();
    // Entry 1 holds 200, larger than the sprite's 100, so pixel 1 is hidden and stays 0 while
    // pixels 0 and 7 take the sprite colour.
    zb->getData()[1] = 200;
    const ZBufferView view = zb->getView();
    ZoomArgs a;
    a.x = 2.0f;
    a.y = 1.0f;
    a.sx = 4.0f;
    a.sy = 2.0f;
    a.zbuffer = &view;
    a.z = 100;
    zoomLoop(ZoomLoopId::AddZTest).run(sprite, &layer, a);
    EXPECT_EQ(layer.getPixels()[0], 0x00404040u);
    EXPECT_EQ(layer.getPixels()[1], 0u);
    EXPECT_EQ(layer.getPixels()[4 + 3], 0x00404040u);
}
