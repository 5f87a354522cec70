// Resources and the render data that draw them.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "support/ImageWriters.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// A 512x256 picture with one colour per quarter row band, top to bottom.
std::vector<uint32_t> bands()
{
    std::vector<uint32_t> pixels(512 * 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 512; ++x)
            pixels[static_cast<size_t>(y) * 512 + x] = 0x00102030u * static_cast<uint32_t>(1 + y / 64);
    return pixels;
}

}  // namespace

TEST(ScriptRessources, ImageFoundInASubfolderIsWrittenIntoItsLayer)
{
    RecordingSink sink;
    TempFolder dir;
    // The script names the picture without its folder and in another case:
    // the search finds it below the script's folder.
    TempFolder::makeFolder("data/maps");
    testdata::writeFile(dir.path() + "/data/maps/pictures.tga", testdata::makeTga24(512, 256, bands(), true));
    TempFolder::makeFile("show.kscx", scriptText({
                                          {"LAYER_DIMENSION", "desc: full 512 256\n"},
                                          {"IMAGE", "file: pic PICTURES.TGA\n"},
                                          {"SCREEN_LAYER", "desc: out full\n"},
                                          {"LAYER_MANAGER", "desc: out 1 0 100 w pic\n"},
                                      }));
    ScriptEngine engine;
    engine.setClockOverride([] { return 10; });
    engine.load("show.kscx");
    for (const Message& m : sink.messages())
        ADD_FAILURE() << m.caption << " " << m.text;
    ASSERT_EQ(engine.getNbImage(), 1);
    ASSERT_EQ(engine.getNbImageData(), 1);
    CImage32* picture = engine.findImageBuffer("pic");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->getWidth(), 512);
    CImage32Buffered out(512, 256);
    engine.render(&out);
    // Row 0 is in the first band, row 255 in the fourth: 0x00102030 * 4.
    EXPECT_EQ(out.getPixels()[0], 0x00102030u);
    EXPECT_EQ(out.getPixels()[255 * 512 + 511], 0x004080C0u);
}

TEST(ScriptRessources, PicturesShareOneBudget)
{
    // A show written by hand: a 2 MB run-length TGA of 8192x8192 named by 40
    // IMAGE lines. Each line decodes its own copy, 256 MB each; together they
    // draw on the budget of one such picture, so the first loads and the
    // other 39 are refused, saying the budget is why, and get no pixels.
    RecordingSink sink;
    TempFolder dir;
    testdata::TgaHeader header;
    header.imageType = 10;  // run-length true colour
    header.width = 8192;
    header.height = 8192;
    testdata::Bytes tga = testdata::makeTgaHeader(header);
    // 8192 * 8192 / 128 packets, each a run of 128 pixels of one colour.
    for (size_t packet = 0; packet < size_t(8192) * 8192 / 128; ++packet) {
        testdata::putU8(tga, 0x80 | 127);
        testdata::putBgr(tga, 0x00123456u);
    }
    testdata::writeFile(dir.path() + "/big.tga", tga);
    std::string images;
    for (int i = 0; i < 40; ++i)
        images += "file: p" + std::to_string(i) + " big.tga\n";
    TempFolder::makeFile("show.kscx", scriptText({{"IMAGE", images}}));
    ScriptEngine engine;
    engine.setClockOverride([] { return 0; });
    engine.load("show.kscx");
    ASSERT_EQ(engine.getNbImage(), 40);
    CImage32* first = engine.findImageBuffer("p0");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->getWidth(), 8192);
    EXPECT_EQ(first->getHeight(), 8192);
    EXPECT_EQ(first->getPixels()[size_t(8192) * 8192 - 1], 0x00123456u);
    for (int i = 1; i < 40; ++i) {
        CImage32* other = engine.findImageBuffer(std::string("p").append(std::to_string(i)).c_str());
        ASSERT_NE(other, nullptr) << i;
        EXPECT_EQ(other->getPixels(), nullptr) << i;
        EXPECT_EQ(other->pixelCount(), 0u) << i;
    }
    ASSERT_EQ(sink.count(), 39u);
    for (const Message& m : sink.messages()) {
        EXPECT_EQ(m.kind, MessageKind::Warning);
        EXPECT_EQ(m.caption, "CImage32FromData");
        EXPECT_EQ(m.text.rfind("too many pictures: cant load file ", 0), 0u) << m.text;
        EXPECT_NE(m.text.find("big.tga, over the show's picture budget"), std::string::npos) << m.text;
    }
}

TEST(ScriptRessources, SmallPicturesAllLoadWithinTheBudget)
{
    // The budget is shared, not a limit per line: a picture of 4096x4096
    // (a quarter of it) four times over fits exactly, a fifth does not.
    RecordingSink sink;
    TempFolder dir;
    testdata::TgaHeader header;
    header.imageType = 10;
    header.width = 4096;
    header.height = 4096;
    testdata::Bytes tga = testdata::makeTgaHeader(header);
    for (size_t packet = 0; packet < size_t(4096) * 4096 / 128; ++packet) {
        testdata::putU8(tga, 0x80 | 127);
        testdata::putBgr(tga, 0x00ABCDEFu);
    }
    testdata::writeFile(dir.path() + "/quarter.tga", tga);
    TempFolder::makeFile("show.kscx", scriptText({{"IMAGE", "file: a quarter.tga\nfile: b quarter.tga\n"
                                                             "file: c quarter.tga\nfile: d quarter.tga\n"
                                                             "file: e quarter.tga\n"}}));
    ScriptEngine engine;
    engine.setClockOverride([] { return 0; });
    engine.load("show.kscx");
    for (const char* name : {"a", "b", "c", "d"}) {
        CImage32* picture = engine.findImageBuffer(name);
        ASSERT_NE(picture, nullptr) << name;
        ASSERT_NE(picture->getPixels(), nullptr) << name;
        EXPECT_EQ(picture->getPixels()[0], 0x00ABCDEFu) << name;
    }
    ASSERT_NE(engine.findImageBuffer("e"), nullptr);
    EXPECT_EQ(engine.findImageBuffer("e")->getPixels(), nullptr);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"too many pictures: cant load file " + dir.path() +
                                                     "/quarter.tga, over the show's picture budget"});
}

TEST(ScriptRessources, ImageOfAnotherSizeIsRefusedByTheBlit)
{
    RecordingSink sink;
    LoadedScript show(scriptText({
        {"LAYER_DIMENSION", "desc: full 512 256\n"},
        {"IMAGE", "file: pic nothing.JPG\n"},
        {"SCREEN_LAYER", "desc: out full\n"},
        {"LAYER_MANAGER", "desc: out 1 0 100 w pic\n"},
    }));
    EXPECT_EQ(sink.count(), 0u);
    show.output.fill(0x00ABCDEF);
    EXPECT_EQ(show.renderAt(10), 0x00ABCDEFu);
    // A JPG gives an empty picture; the same-size blit refuses it, and its
    // refusal is an error that ends the program.
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32FromData");
    EXPECT_EQ(sink.messages()[0].text, "blit: must be same dimensions");
    EXPECT_TRUE(isQuitPosted());
}

TEST(ScriptRessources, SceneFrameLoopsAtThirtyPerSecond)
{
    struct Case {
        int offset, local;
        float frames, expected;
    } cases[] = {
        {1000, 500, 100.0f, 45.0f},  // (1000 + 500) * 0.001 * 30 = 45
        {1000, 500, 40.0f, 5.0f},    // fmod(45, 40)
        {0, 100, 10.0f, 3.0f},       // 3 frames in 100 ms
        {0, 0, 0.0f, 0.0f},          // no frames: the first
        // Before the start the time stays negative (fmod keeps the sign of
        // the time): (-1000 + 0) * 0.03 = -30.
        {-1000, 0, 40.0f, -30.0f},
        {0, -100, 10.0f, -3.0f},
        {-500, 100, 12.0f, 0.0f},    // -12 is a whole loop: -0
        {-5000, 0, 40.0f, -30.0f},   // -150 = -3 * 40 - 30
        {-1000, 0, 0.0f, 0.0f},      // no frames, negative time: still the first
        {-1000, 0, -40.0f, 0.0f},    // a negative count is no frames
        // Extreme times: 4294967294 ms is frame 128849018.82, which is 3221225
        // loops of 40 and 18.82; -4294967296 ms is -128849018.88, so -18.88.
        {2147483647, 2147483647, 40.0f, 18.82f},
        {-2147483647 - 1, -2147483647 - 1, 40.0f, -18.88f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.offset << " + " << c.local << " over " << c.frames);
        EXPECT_FLOAT_EQ(RenderDataDesc::sceneFrame(c.offset, c.local, c.frames), c.expected);
    }
    // Counts that are no number give 0; otherwise the frame keeps the sign of
    // the time and stays within the count (a frame that rounds up to the
    // count is 0).
    const float odd[] = {std::nanf(""), INFINITY, -INFINITY, 1e-30f, 0.1f, 3.0f, 7.3f};
    for (float frames : odd) {
        for (int local : {-2147483647 - 1, -77777, -1, 0, 1, 33, 123456, 2147483647}) {
            const float f = RenderDataDesc::sceneFrame(-1, local, frames);
            EXPECT_FALSE(std::isnan(f)) << frames << " " << local;
            if (!(frames > 0.0f) || !std::isfinite(frames)) {
                EXPECT_EQ(f, 0.0f) << frames << " " << local;
                continue;
            }
            EXPECT_LT(f, frames) << frames << " " << local;
            EXPECT_GE(f, -frames) << frames << " " << local;
            // The time is -1 + local ms: negative up to local 0, positive from 2.
            if (local <= 0)
                EXPECT_LE(f, 0.0f) << frames << " " << local;
            else
                EXPECT_GE(f, 0.0f) << frames << " " << local;
        }
    }
}

TEST(ScriptRessources, RenderDataWithoutBufferWarnWithTheirCaptions)
{
    RecordingSink sink;
    LoadedScript show(scriptText({
        {"LAYER_DIMENSION", "desc: full 512 256\n"},
        {"SCREEN_LAYER", "desc: empty nodim\ndesc: out full\n"},
        {"LAYER_MANAGER", "desc: out 1 0 100 w empty\n"},
    }));
    sink.clear();
    show.renderAt(10);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "SCREEN_LAYER empty :");
    EXPECT_EQ(sink.messages()[0].text, "m_pBuffer NULL");
}
