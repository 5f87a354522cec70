// A show whose 2D layer plays a sprite scene: an AVI clip, a TGA sprite and
// a turned BMP sprite, with pixels checked at chosen times.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/S2DScene.h"
#include "image2d/S2DSprite.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "script/ScriptRessource.h"
#include "support/AviWriter.h"
#include "support/ImageWriters.h"
#include "support/S2DSceneBuilder.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const float HALF_SQRT2 = 0.7071068f;
const uint32_t CLIP[4] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFFFF};
const uint32_t TILE = 0x00204060;
const uint32_t LEFT = 0x00AA0000;
const uint32_t RIGHT = 0x0000BB00;

std::vector<uint32_t> solid(int w, int h, uint32_t colour) { return std::vector<uint32_t>(size_t(w) * h, colour); }

// 32 x 16, its left half LEFT and its right half RIGHT.
std::vector<uint32_t> halves()
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            pixels.push_back(x < 16 ? LEFT : RIGHT);
    return pixels;
}

struct Show {
    RecordingSink sink;
    TempFolder dir;
    ScriptEngine engine;
    CImage32Buffered output{512, 256};
    int clock = 0;

    Show()
    {
        testdata::AviContent clip;
        clip.width = 8;
        clip.height = 8;
        for (uint32_t colour : CLIP)
            clip.frames.push_back(testdata::aviFrame24(8, 8, solid(8, 8, colour)));
        testdata::writeFile(dir.path() + "/clip.avi", testdata::makeAvi(clip));
        testdata::writeFile(dir.path() + "/tile.tga", testdata::makeTga24(16, 16, solid(16, 16, TILE), false));
        testdata::writeFile(dir.path() + "/bar.bmp", testdata::makeBmp24(32, 16, halves()));

        s2dtest::Scene scene;
        scene.frames = 300;
        for (const char* file : {"clip.avi", "tile.tga", "bar.bmp"}) {
            s2dtest::Image image;
            image.name = file;
            image.colorFile = file;
            scene.images.push_back(image);
        }
        scene.sprites = {0, 1, 2};
        testdata::writeFile(dir.path() + "/sprites.s2d", scene.bytes());

        TempFolder::makeFile("show.kscx", scriptText({
                                              {"LAYER_DIMENSION", "desc: full 512 256\n"},
                                              {"2D", "file: sprites sprites.s2d\n"},
                                              {"SCREEN_LAYER", "desc: out full\n"},
                                              {"2D_DESC", "desc: layer2d sprites full unused 0 0\n"},
                                              {"LAYER_MANAGER", "desc: out 1 0 100000 w layer2d\n"},
                                          }));
        engine.setClockOverride([this] { return clock; });
        engine.load("show.kscx");
        engine.start();
    }

    void renderAt(int t)
    {
        clock = t;
        output.fill(0);
        engine.render(&output);
    }
    uint32_t pixel(int x, int y) const { return output.getPixels()[y * 512 + x]; }
};

}  // namespace

TEST(Script2DLayer, PlaysAClipATgaAndATurnedBmp)
{
    Show show;
    for (const Message& m : show.sink.messages())
        ADD_FAILURE() << m.caption << " " << m.text;
    ScriptRessource2D* resource = show.engine.findRessource2D("sprites");
    ASSERT_NE(resource, nullptr);
    S2DScene* scene = resource->getScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getNbSprite(), 3);

    // The file places no sprite; the test does. The default camera looks
    // straight up (+y) from the origin, so a world point (x, 256, z) lands
    // on the screen at (256 + x, 128 + z). Centres on half pixels keep the
    // edges off pixel boundaries.
    scene->getSprite(0)->m_node.setPosition(-155.5f, 256, 0.5f);  // clip at (100.5, 128.5)
    scene->getSprite(1)->m_node.setPosition(0.5f, 256, 0.5f);     // tile at (256.5, 128.5)
    scene->getSprite(2)->m_node.setPosition(150.5f, 256, -49.5f); // bar at (406.5, 78.5)
    // A quarter turn: the bar stands 16 wide and 32 tall, its left half
    // (LEFT) below the centre and its right half above.
    scene->getSprite(2)->m_node.setRotation(Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2));

    // Scene frame = t * 0.03, looped over 300 frames; the clip shows the
    // frame truncated, modulo its 4 frames.
    struct Case {
        int t;
        int clipFrame;
    };
    const Case cases[] = {{0, 0}, {50, 1}, {80, 2}, {120, 3}, {140, 0}, {10050, 1}, {10080, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        show.renderAt(c.t);
        // The clip, 8 x 8 on (100.5, 128.5): columns 97 to 104, rows 125 to 132.
        EXPECT_EQ(show.pixel(100, 128), CLIP[c.clipFrame]);
        EXPECT_EQ(show.pixel(97, 125), CLIP[c.clipFrame]);
        EXPECT_EQ(show.pixel(104, 132), CLIP[c.clipFrame]);
        EXPECT_EQ(show.pixel(96, 128), 0u);
        EXPECT_EQ(show.pixel(105, 128), 0u);
        EXPECT_EQ(show.pixel(100, 124), 0u);
        // The tile, 16 x 16 on (256.5, 128.5): columns 249 to 264, rows 121 to 136.
        EXPECT_EQ(show.pixel(256, 128), TILE);
        EXPECT_EQ(show.pixel(249, 121), TILE);
        EXPECT_EQ(show.pixel(264, 136), TILE);
        EXPECT_EQ(show.pixel(248, 128), 0u);
        EXPECT_EQ(show.pixel(265, 128), 0u);
        // The turned bar on (406.5, 78.5): x 398.5 to 414.5, y 62.5 to 94.5.
        EXPECT_EQ(show.pixel(406, 86), LEFT);
        EXPECT_EQ(show.pixel(406, 70), RIGHT);
        EXPECT_EQ(show.pixel(400, 92), LEFT);
        EXPECT_EQ(show.pixel(412, 64), RIGHT);
        EXPECT_EQ(show.pixel(406, 60), 0u);
        EXPECT_EQ(show.pixel(406, 96), 0u);
        // Where the unturned bar (x 390.5 to 422.5, y 70.5 to 86.5) would
        // be, and the turned one is not.
        EXPECT_EQ(show.pixel(392, 78), 0u);
        EXPECT_EQ(show.pixel(420, 78), 0u);
    }
    EXPECT_EQ(show.sink.count(), 0u);
}

TEST(Script2DLayer, DescTakesTheSceneAndTheCameraOfItsLine)
{
    Show show;
    const RenderDataDesc* desc = show.engine.find2DOr3DDesc("layer2d");
    ASSERT_NE(desc, nullptr);
    const auto* desc2D = dynamic_cast<const RenderData2DDesc*>(desc);
    ASSERT_NE(desc2D, nullptr);
    EXPECT_EQ(desc2D->getScene(), show.engine.findRessource2D("sprites")->getScene());
    // Unmoved, every sprite is drawn centred, the bar last and on top:
    // columns 240 to 271, the left half up to 255.
    show.renderAt(0);
    EXPECT_EQ(show.pixel(250, 128), LEFT);
    EXPECT_EQ(show.pixel(255, 128), LEFT);
    EXPECT_EQ(show.pixel(256, 128), RIGHT);
    EXPECT_EQ(show.pixel(239, 128), 0u);
}

TEST(Script2DLayer, ResourceNamedNullIsAnEmptySceneWithoutMessage)
{
    // "NULL" names no file; a name found nowhere is read as an empty file,
    // which has no camera.
    RecordingSink sink;
    TempFolder dir;
    TempFolder::makeFile("show.kscx", scriptText({
                                          {"LAYER_DIMENSION", "desc: full 512 256\n"},
                                          {"2D", "file: none NULL\nfile: lost lost.s2d\n"},
                                          {"SCREEN_LAYER", "desc: out full\n"},
                                          {"2D_DESC", "desc: a none full x 0 0\ndesc: b lost full x 0 0\n"},
                                          {"LAYER_MANAGER", "desc: out 1 0 100 w a\ndesc: out 2 0 100 w b\n"},
                                      }));
    ScriptEngine engine;
    engine.setClockOverride([] { return 10; });
    engine.load("show.kscx");
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "S2DScene :");
    EXPECT_EQ(sink.messages()[0].text, "loadCamera: no camera found");
    ASSERT_NE(engine.findRessource2D("none")->getScene(), nullptr);
    EXPECT_EQ(engine.findRessource2D("none")->getScene()->getNbCamera(), 0);
    CImage32Buffered output(512, 256);
    output.fill(0x00123456);
    engine.render(&output);
    EXPECT_EQ(output.getPixels()[128 * 512 + 256], 0x00123456u);
    EXPECT_EQ(sink.count(), 1u);
}
