// The 2D sprite scene: its file read from bytes written by hand and from the
// builder, the camera that places sprites, image opacity and video frames,
// and damaged or odd files handled without harm.
#include "animation/TrackManager.h"
#include "core/MemoryReader.h"
#include "core/Messages.h"
#include "image2d/CAvi.h"
#include "image2d/CImage32.h"
#include "image2d/S2DCamera.h"
#include "image2d/S2DImage.h"
#include "image2d/S2DScene.h"
#include "image2d/S2DSprite.h"
#include "support/AllocationWatch.h"
#include "support/AviWriter.h"
#include "support/DamagedFiles.h"
#include "support/ImageWriters.h"
#include "support/S2DSceneBuilder.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

const float HALF_SQRT2 = 0.7071068f;

void loadBytes(S2DScene& scene, const std::vector<uint8_t>& bytes)
{
    MemoryReader reader;
    reader.setData(bytes.data(), bytes.size());
    scene.load(reader);
}

uint32_t pixelAt(const CImage32& image, int x, int y) { return image.getPixels()[y * image.getWidth() + x]; }

// A picture of w x h whose pixel (x, y) is base + x * 0x10 + y * 0x1000.
std::vector<uint32_t> ramp(int w, int h, uint32_t base)
{
    std::vector<uint32_t> pixels;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels.push_back(base + uint32_t(x) * 0x10u + uint32_t(y) * 0x1000u);
    return pixels;
}

std::vector<uint32_t> solid(int w, int h, uint32_t colour) { return std::vector<uint32_t>(size_t(w) * h, colour); }

// One sprite showing one image.
s2dtest::Scene oneSprite(const s2dtest::Image& image)
{
    s2dtest::Scene scene;
    scene.sprites = {0};
    scene.images = {image};
    return scene;
}

}  // namespace

TEST(S2DScene, ReadsAFileWrittenByHand)
{
    // 30 frames; one sprite of image 0; one camera (fov linear, one key of
    // 90 degrees; roll linear, one key of 0); one image "img", blend code 2,
    // no colour file, bilinear, no mask, opacity linear from -0.5 at frame 0
    // to 1.7 at frame 10.
    const std::vector<uint8_t> file = {
        0x1E, 0x00,                                      // frames 30
        0x01, 0x00, 0x00, 0x00,                          // 1 sprite: image 0
        0x01, 0x00,                                      // 1 camera
        0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xB4, 0x42,  // fov: linear, 1 key, (0, 90.0)
        0x01, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  // roll: linear, 1 key, (0, 0.0)
        0x01, 0x00,                                      // 1 image
        'i', 'm', 'g', 0x00,                             // name
        0x02,                                            // blend code 2: subtractive
        'N', 'U', 'L', 'L', 0x00,                        // colour file
        0x01,                                            // bilinear
        'N', 'U', 'L', 'L', 0x00,                        // mask file
        0x00,                                            // unused
        0x01, 0x02, 0x00,                                // opacity: linear, 2 keys
        0x00, 0x00, 0x00, 0x00, 0x00, 0xBF,              // (0, -0.5)
        0x0A, 0x00, 0x9A, 0x99, 0xD9, 0x3F,              // (10, 1.7)
    };
    RecordingSink sink;
    S2DScene scene;
    loadBytes(scene, file);
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(scene.getNbFrames(), 30);
    ASSERT_EQ(scene.getNbSprite(), 1);
    ASSERT_EQ(scene.getNbCamera(), 1);
    ASSERT_EQ(scene.getNbImage(), 1);
    S2DImage* image = scene.getImage(0);
    EXPECT_EQ(scene.getSprite(0)->m_pImage, image);
    EXPECT_EQ(scene.getSprite(0)->m_node.getMatrixMode(), 1);
    EXPECT_STREQ(image->getName().getName(), "img");
    EXPECT_EQ(image->getBlend(), 3);
    EXPECT_EQ(image->getBilinear(), 1);
    EXPECT_EQ(image->getColor().getImage(), nullptr);
    EXPECT_EQ(image->getOpacity(), 1.0f);
    scene.update(0.0f);
    EXPECT_EQ(image->getOpacity(), 0.0f);
    EXPECT_EQ(scene.getCamera(0)->getFov(), 90.0f);
    scene.update(10.0f);
    EXPECT_EQ(image->getOpacity(), 1.0f);
    // An image without colour file draws nothing.
    CImage32Buffered target(512, 256);
    target.fill(0x00808080);
    scene.draw(&target);
    EXPECT_EQ(pixelAt(target, 256, 128), 0x00808080u);
}

TEST(S2DScene, DefaultCameraCentresSprites)
{
    // The node values the file leaves at their defaults, and eye and target
    // at the origin: every sprite is drawn centred, at scale 1, unturned. A
    // 4 x 2 picture centred on (256, 128) covers columns 254 to 257 and rows
    // 127 and 128.
    RecordingSink sink;
    TempFolder dir;
    testdata::writeFile(dir.path() + "/ramp.bmp", testdata::makeBmp24(4, 2, ramp(4, 2, 0x00400000)));
    s2dtest::Image image;
    image.colorFile = "ramp.bmp";
    S2DScene scene;
    loadBytes(scene, oneSprite(image).bytes());
    EXPECT_EQ(sink.count(), 0u);

    S2DCamera& camera = *scene.getCamera(0);
    EXPECT_EQ(camera.getCenterX(), 256.0f);
    EXPECT_EQ(camera.getCenterY(), 128.0f);
    EXPECT_NEAR(camera.getScaleX(), 256.0, 1e-3);
    EXPECT_NEAR(camera.getScaleY(), 256.0, 1e-3);
    scene.update(0.0f);
    CImage32Buffered target(512, 256);
    scene.draw(&target);
    for (int y = 126; y <= 129; ++y) {
        for (int x = 253; x <= 258; ++x) {
            const bool inside = x >= 254 && x <= 257 && y >= 127 && y <= 128;
            const uint32_t expected = inside ? 0x00400000u + uint32_t(x - 254) * 0x10u + uint32_t(y - 127) * 0x1000u : 0u;
            EXPECT_EQ(pixelAt(target, x, y), expected) << x << "," << y;
        }
    }
}

TEST(S2DScene, CameraScaleAndCentreFollowTheTargetAndTheFov)
{
    S2DCamera camera;
    CImage32Buffered small(320, 200);
    camera.prepare(small);
    EXPECT_EQ(camera.getCenterX(), 160.0f);
    EXPECT_EQ(camera.getCenterY(), 100.0f);
    EXPECT_NEAR(camera.getScaleX(), 160.0, 1e-3);
    EXPECT_NEAR(camera.getScaleY(), 200.0, 1e-3);
    // 60 degrees: cot(30 degrees) = sqrt(3).
    camera.setFov(60.0f);
    EXPECT_NEAR(camera.getScaleX(), 160.0 * std::sqrt(3.0), 1e-2);
    EXPECT_NEAR(camera.getScaleY(), 200.0 * std::sqrt(3.0), 1e-2);

    // Looking along +z from (0, 0, -100) at a point of the plane z = 0:
    // d = (0, 0, 100) is tipped to (0, 0.2, 100) first, so the view is a
    // hair off the axis; (25, 0, 0) lands about a quarter scale right.
    S2DCamera side;
    side.m_node.setPosition(0, 0, -100);
    CImage32Buffered full(512, 256);
    side.prepare(full);
    float x = 0, y = 0;
    side.project(Point3D(25, 0, 0), x, y);
    EXPECT_NEAR(x, 256.0 + 25.0 / 100.0 * 256.0, 0.1);
    EXPECT_NEAR(y, 128.0, 0.6);
}

TEST(S2DScene, SetCameraTakesTheIndexModuloTheCount)
{
    struct Case {
        int cameras;
        int index;
        int expected;
    };
    // Negative indices count from the end instead of naming a camera before the list.
    const Case cases[] = {{2, 5, 1}, {2, 0, 0}, {2, 2, 0}, {3, 7, 1}, {2, -1, 1}, {3, -5, 1}, {3, -3, 0}, {1, -2147483647 - 1, 0}};
    for (const Case& c : cases) {
        s2dtest::Scene file;
        file.cameras.resize(size_t(c.cameras));
        S2DScene scene;
        loadBytes(scene, file.bytes());
        scene.setCamera(c.index);
        EXPECT_EQ(scene.getCurrentCamera(), c.expected) << c.cameras << " " << c.index;
        CImage32Buffered target(64, 32);
        scene.draw(&target);
    }
}

TEST(S2DScene, NoCameraWarnsOnceAndDrawsNothing)
{
    RecordingSink sink;
    TempFolder dir;
    testdata::writeFile(dir.path() + "/white.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00FFFFFF)));
    s2dtest::Image image;
    image.colorFile = "white.bmp";
    s2dtest::Scene file = oneSprite(image);
    file.cameras.clear();
    S2DScene scene;
    loadBytes(scene, file.bytes());
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "S2DScene :");
    EXPECT_EQ(sink.messages()[0].text, "loadCamera: no camera found");
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    // The images are still read.
    EXPECT_EQ(scene.getNbImage(), 1);
    ASSERT_NE(scene.getImage(0)->getColor().getImage(), nullptr);
    CImage32Buffered target(512, 256);
    for (float t : {0.0f, 5.0f, 10.0f}) {
        scene.setCamera(3);
        scene.update(t);
        scene.draw(&target);
    }
    EXPECT_EQ(pixelAt(target, 256, 128), 0u);
    EXPECT_EQ(sink.count(), 1u);
}

TEST(S2DScene, BlendCodesAndClampedOpacities)
{
    struct Case {
        uint8_t code;
        s2dtest::Track opacity;
        int blend;
        float opacity0;  // at frame 0
        float opacity10; // at frame 10
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Case cases[] = {
        {2, s2dtest::Track::linear({{0, -0.5f}, {10, 1.7f}}), 3, 0.0f, 1.0f},
        {1, s2dtest::Track::linear({{0, 0.25f}, {10, 0.75f}}), 1, 0.25f, 0.75f},
        {0, s2dtest::Track::constant(nan), 0, 0.0f, 0.0f},
        {7, s2dtest::Track::unknownType(), 0, 0.0f, 0.0f},  // a holder without track
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        s2dtest::Image image;
        image.blendCode = c.code;
        image.opacity = c.opacity;
        S2DScene scene;
        loadBytes(scene, oneSprite(image).bytes());
        S2DImage& loaded = *scene.getImage(0);
        EXPECT_EQ(loaded.getBlend(), c.blend);
        scene.update(0.0f);
        EXPECT_EQ(loaded.getOpacity(), c.opacity0);
        scene.update(10.0f);
        EXPECT_EQ(loaded.getOpacity(), c.opacity10);
    }
}

TEST(S2DScene, SubtractiveImageWithClampedOpacityDrawsNothingThenEverything)
{
    // Blend code 2, opacity -0.5 then 1.7: subtractive at opacity 0 (nothing
    // drawn), then at 1 (d - s per channel).
    TempFolder dir;
    testdata::writeFile(dir.path() + "/grey.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00102030)));
    s2dtest::Image image;
    image.colorFile = "grey.bmp";
    image.blendCode = 2;
    image.opacity = s2dtest::Track::linear({{0, -0.5f}, {10, 1.7f}});
    RecordingSink sink;
    S2DScene scene;
    loadBytes(scene, oneSprite(image).bytes());
    CImage32Buffered target(512, 256);
    target.fill(0x00808080);
    scene.update(0.0f);
    scene.draw(&target);
    EXPECT_EQ(pixelAt(target, 256, 128), 0x00808080u);
    scene.update(10.0f);
    scene.draw(&target);
    EXPECT_EQ(pixelAt(target, 256, 128), 0x00706050u);
    EXPECT_EQ(pixelAt(target, 200, 128), 0x00808080u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(S2DScene, VideoShowsTheFrameOfTheTruncatedTime)
{
    // Five frames of one colour each; time 12.9 shows frame 12 mod 5 = 2.
    RecordingSink sink;
    TempFolder dir;
    const uint32_t colours[5] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0x00FFFF00, 0x0000FFFF};
    testdata::AviContent video;
    video.width = 4;
    video.height = 4;
    for (uint32_t colour : colours)
        video.frames.push_back(testdata::aviFrame24(4, 4, solid(4, 4, colour)));
    testdata::writeFile(dir.path() + "/clip.AVI", testdata::makeAvi(video));
    s2dtest::Image image;
    image.colorFile = "clip.AVI";
    S2DScene scene;
    loadBytes(scene, oneSprite(image).bytes());
    EXPECT_EQ(sink.count(), 0u);
    S2DImageSource& source = scene.getImage(0)->getColor();
    ASSERT_NE(source.getAvi(), nullptr);
    ASSERT_EQ(source.getAvi()->getNbFrame(), 5);
    ASSERT_NE(source.getImage(), nullptr);
    EXPECT_EQ(source.getImage()->getPixels()[0], colours[0]);

    struct Case {
        float t;
        int frame;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A negative time (a layer written before its scene's start) shows the
    // first frame, whatever the loop would give.
    const Case cases[] = {{12.9f, 2},  {12.0f, 2}, {13.0f, 3},   {0.99f, 0},   {-0.5f, 0},    {4.2f, 4},
                          {nan, 0},    {3.0e9f, 2147483647 % 5}, {-1.0f, 0},  {-3.0f, 0},    {-12.9f, 0},
                          {-3.0e9f, 0}, {-INFINITY, 0}};
    for (const Case& c : cases) {
        scene.update(c.t);
        ASSERT_NE(source.getImage(), nullptr);
        EXPECT_EQ(source.getImage()->getPixels()[5], colours[c.frame]) << c.t;
    }
    scene.update(12.9f);
    CImage32Buffered target(512, 256);
    scene.draw(&target);
    EXPECT_EQ(pixelAt(target, 256, 128), colours[2]);
}

TEST(S2DScene, ImageIndicesOutsideTheListAreSkipped)
{
    // Three images; sprites of index 65535, 3 and 2: only the last is drawn.
    RecordingSink sink;
    TempFolder dir;
    testdata::writeFile(dir.path() + "/a.bmp", testdata::makeBmp24(2, 2, solid(2, 2, 0x00010101)));
    s2dtest::Scene file;
    for (int i = 0; i < 3; ++i) {
        s2dtest::Image image;
        image.colorFile = "a.bmp";
        image.blendCode = 1;
        file.images.push_back(image);
    }
    file.sprites = {65535, 3, 2};
    S2DScene scene;
    loadBytes(scene, file.bytes());
    EXPECT_EQ(scene.getSprite(0)->m_pImage, nullptr);
    EXPECT_EQ(scene.getSprite(1)->m_pImage, nullptr);
    EXPECT_EQ(scene.getSprite(2)->m_pImage, scene.getImage(2));
    CImage32Buffered target(512, 256);
    scene.update(0.0f);
    scene.draw(&target);
    // Additive: one sprite adds 0x010101 once.
    EXPECT_EQ(pixelAt(target, 256, 128), 0x00010101u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(S2DScene, TruncatedAndOverstatedFilesLoadWhatTheyHold)
{
    RecordingSink sink;
    TempFolder dir;
    testdata::writeFile(dir.path() + "/a.bmp", testdata::makeBmp24(2, 2, solid(2, 2, 0x00010101)));
    s2dtest::Image image;
    image.colorFile = "a.bmp";
    image.opacity = s2dtest::Track::linear({{0, 0.5f}, {10, 1.0f}});
    s2dtest::Scene file = oneSprite(image);
    file.sprites = {0, 0, 1};
    file.cameras.resize(2);
    const std::vector<uint8_t> whole = file.bytes();
    // Every prefix: no crash, no read past the data, and a frame drawn.
    for (size_t n = 0; n <= whole.size(); ++n) {
        S2DScene scene;
        loadBytes(scene, file.truncated(n));
        scene.setCamera(1);
        scene.update(3.0f);
        CImage32Buffered target(64, 32);
        scene.draw(&target);
    }
    // Counts that ask for more records than the bytes left can hold make
    // nothing, and nothing after them is read.
    {
        s2dtest::Scene overstated = file;
        overstated.spriteCount = 60000;
        const std::vector<uint8_t> bytes = overstated.bytes();
        S2DScene scene;
        {
            AllocationWatch heap;
            loadBytes(scene, bytes);
            if (AllocationWatch::available()) {
                EXPECT_LT(heap.largest(), 4096u);
            }
        }
        EXPECT_EQ(scene.getNbSprite(), 0);
        EXPECT_EQ(scene.getNbCamera(), 0);
        EXPECT_EQ(scene.getNbImage(), 0);
    }
    {
        s2dtest::Scene overstated = file;
        overstated.imageCount = 65535;
        S2DScene scene;
        loadBytes(scene, overstated.bytes());
        EXPECT_EQ(scene.getNbSprite(), 3);
        EXPECT_EQ(scene.getNbCamera(), 2);
        EXPECT_EQ(scene.getNbImage(), 0);
        EXPECT_EQ(scene.getSprite(0)->m_pImage, nullptr);
    }
    // A file that cannot be read is an empty scene.
    sink.clear();
    S2DScene missing;
    missing.load("no such file.s2d");
    EXPECT_EQ(missing.getNbSprite(), 0);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "loadCamera: no camera found");
}

TEST(S2DScene, AMaskAtLeastAsLargeAsThePictureIsUsed)
{
    // The mask is the alpha map, read at the picture's texel index. One at
    // least as large as the picture is handed to the blitters; a smaller
    // one is left out with one warning for that picture, which is then drawn
    // with its opacity.
    TempFolder dir;
    testdata::writeFile(dir.path() + "/colour.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00204060)));
    struct Case {
        const char* mask;
        int w, h;
        bool used;
    };
    const Case cases[] = {
        {"same.bmp", 8, 8, true},     {"taller.bmp", 8, 12, true}, {"wider.bmp", 16, 8, true},
        {"bigger.bmp", 16, 16, true}, {"small.bmp", 2, 2, false},  {"narrow.bmp", 4, 8, false},
        {"short.bmp", 8, 7, false},   {"flat.bmp", 32, 2, false},
    };
    for (const Case& c : cases) {
        testdata::writeFile(dir.path() + "/" + c.mask, testdata::makeBmp24(c.w, c.h, solid(c.w, c.h, 0x00000000)));
        RecordingSink sink;
        s2dtest::Image image;
        image.name = "sprite";
        image.colorFile = "colour.bmp";
        image.maskFile = c.mask;
        S2DScene scene;
        loadBytes(scene, oneSprite(image).bytes());
        EXPECT_EQ(scene.getImage(0)->usableMask() != nullptr, c.used) << c.mask;
        for (float t : {0.0f, 1.0f, 2.0f}) {
            CImage32Buffered target(512, 256);
            target.fill(0x00FFFFFF);
            scene.update(t);
            scene.draw(&target);
            // A black mask keeps the destination, as 255 * (255 - 0) / 256 =
            // 254 per channel; no mask copies the picture.
            EXPECT_EQ(pixelAt(target, 256, 128), c.used ? 0x00FEFEFEu : 0x00204060u) << c.mask;
        }
        if (c.used) {
            EXPECT_EQ(sink.count(), 0u) << c.mask;
        } else {
            ASSERT_EQ(sink.count(), 1u) << c.mask;
            EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
            EXPECT_EQ(sink.messages()[0].caption, "S2DScene :");
            EXPECT_EQ(sink.messages()[0].text, "loadImage: mask smaller than picture: sprite");
        }
    }
}

TEST(S2DScene, MasksAreCheckedPerPictureAndByTheRotationBlitter)
{
    RecordingSink sink;
    TempFolder dir;
    testdata::writeFile(dir.path() + "/colour.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00204060)));
    testdata::writeFile(dir.path() + "/same.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00000000)));
    testdata::writeFile(dir.path() + "/small.bmp", testdata::makeBmp24(2, 2, solid(2, 2, 0x00000000)));
    testdata::writeFile(dir.path() + "/taller.bmp", testdata::makeBmp24(8, 9, solid(8, 9, 0x00000000)));
    // Two pictures with a small mask warn once each, one with none or a
    // fitting mask not at all.
    s2dtest::Scene file;
    for (const char* mask : {"small.bmp", "NULL", "small.bmp", "same.bmp"}) {
        s2dtest::Image image;
        image.name = std::string("with ") + mask;
        image.colorFile = "colour.bmp";
        image.maskFile = mask;
        file.images.push_back(image);
    }
    file.sprites = {0, 1, 2, 3, 0};
    S2DScene scene;
    loadBytes(scene, file.bytes());
    CImage32Buffered target(512, 256);
    scene.update(0.0f);
    scene.draw(&target);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"loadImage: mask smaller than picture: with small.bmp",
                                                      "loadImage: mask smaller than picture: with small.bmp"}));

    // Turned, a same-size mask weighs the picture; the rotation blitter
    // takes none of another size and draws nothing then.
    for (const char* mask : {"same.bmp", "taller.bmp"}) {
        sink.clear();
        s2dtest::Image image;
        image.colorFile = "colour.bmp";
        image.maskFile = mask;
        S2DScene turned;
        loadBytes(turned, oneSprite(image).bytes());
        turned.getSprite(0)->m_node.setRotation(Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2));
        CImage32Buffered white(512, 256);
        white.fill(0x00FFFFFF);
        turned.update(0.0f);
        turned.draw(&white);
        const bool same = std::string(mask) == "same.bmp";
        EXPECT_EQ(pixelAt(white, 256, 128), same ? 0x00FEFEFEu : 0x00FFFFFFu) << mask;
        if (same) {
            EXPECT_EQ(sink.count(), 0u);
        } else {
            EXPECT_EQ(sink.texts(), std::vector<std::string>{"blitRotation src and alpha map dimensions are different"});
        }
    }
}

TEST(S2DScene, SourcesWithoutPixelsDrawNothing)
{
    // A colour file that is not there, a video without frames, a mask that
    // is not there: the files' own errors, then frames without harm.
    RecordingSink sink;
    TempFolder dir;
    testdata::writeFile(dir.path() + "/colour.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00204060)));
    testdata::writeFile(dir.path() + "/empty.avi", {'R', 'I', 'F', 'F'});
    s2dtest::Scene file;
    s2dtest::Image missing;
    missing.colorFile = "missing.bmp";
    s2dtest::Image video;
    video.colorFile = "empty.avi";
    s2dtest::Image noMask;
    noMask.colorFile = "colour.bmp";
    noMask.maskFile = "missing.tga";
    file.images = {missing, video, noMask};
    file.sprites = {0, 1, 2};
    S2DScene scene;
    loadBytes(scene, file.bytes());
    EXPECT_GE(sink.count(), 3u);
    clearQuit();
    EXPECT_EQ(scene.getImage(1)->getColor().getImage(), nullptr);
    EXPECT_EQ(scene.getImage(2)->usableMask(), nullptr);
    CImage32Buffered target(512, 256);
    for (float t : {0.0f, 7.5f}) {
        scene.update(t);
        scene.draw(&target);
    }
    // Only the picture with the missing mask is drawn, as without mask.
    EXPECT_EQ(pixelAt(target, 256, 128), 0x00204060u);
}

TEST(S2DScene, FovOfZeroDrawsWithoutHarm)
{
    // A fov holder without track gives 0 degrees: the scales are infinite.
    // A sprite level with the eye still lands on the centre; one elsewhere
    // has no finite position and is not drawn.
    RecordingSink sink;
    TempFolder dir;
    testdata::writeFile(dir.path() + "/colour.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00204060)));
    s2dtest::Image image;
    image.colorFile = "colour.bmp";
    s2dtest::Scene file = oneSprite(image);
    file.cameras[0].fov = s2dtest::Track::unknownType();
    file.sprites = {0, 0};
    S2DScene scene;
    loadBytes(scene, file.bytes());
    scene.update(0.0f);
    EXPECT_EQ(scene.getCamera(0)->getFov(), 0.0f);
    EXPECT_TRUE(std::isinf(scene.getCamera(0)->getScaleX()));
    scene.getSprite(1)->m_node.setPosition(10, 50, 0);
    CImage32Buffered target(512, 256);
    scene.draw(&target);
    EXPECT_EQ(pixelAt(target, 256, 128), 0x00204060u);
    int drawn = 0;
    for (size_t i = 0; i < target.pixelCount(); ++i)
        drawn += target.getPixels()[i] != 0;
    EXPECT_EQ(drawn, 64);
}

TEST(S2DScene, FrameAllocatesNothing)
{
    RecordingSink sink;
    TempFolder dir;
    testdata::AviContent video;
    video.width = 4;
    video.height = 4;
    for (uint32_t colour : {0x00FF0000u, 0x0000FF00u})
        video.frames.push_back(testdata::aviFrame24(4, 4, solid(4, 4, colour)));
    testdata::writeFile(dir.path() + "/clip.avi", testdata::makeAvi(video));
    testdata::writeFile(dir.path() + "/colour.bmp", testdata::makeBmp24(8, 8, solid(8, 8, 0x00204060)));
    s2dtest::Scene file;
    s2dtest::Image clip;
    clip.colorFile = "clip.avi";
    clip.opacity = s2dtest::Track::linear({{0, 0.0f}, {10, 1.0f}});
    s2dtest::Image masked;
    masked.colorFile = "colour.bmp";
    masked.maskFile = "colour.bmp";
    masked.bilinear = 1;
    file.images = {clip, masked};
    file.sprites = {0, 1, 1};
    file.cameras.resize(2);
    file.cameras[1].fov = s2dtest::Track::linear({{0, 60.0f}, {10, 80.0f}});
    S2DScene scene;
    loadBytes(scene, file.bytes());
    scene.getSprite(2)->m_node.setRotation(Quaternion(0, 0, HALF_SQRT2, HALF_SQRT2));
    CImage32Buffered target(512, 256);
    AllocationWatch heap;
    for (int frame = 0; frame < 4; ++frame) {
        scene.setCamera(frame);
        scene.update(float(frame) * 2.5f);
        scene.draw(&target);
    }
    if (AllocationWatch::available()) {
        EXPECT_EQ(heap.total(), 0u);
    }
    EXPECT_EQ(sink.count(), 0u);
}

// A file whose counts lie, or that ends inside a record, keeps what it holds
// and says so once, naming the file; the same file whole says nothing.
TEST(S2DScene, DamageIsSaidOnceAndWhatWasReadIsKept)
{
    TempFolder dir;
    s2dtest::Image image;
    image.name = "img";
    image.opacity = s2dtest::Track::linear({{0, 0.5f}, {10, 1.0f}});
    s2dtest::Scene file = oneSprite(image);
    file.frames = 30;
    file.sprites = {0, 0, 1};
    file.cameras.resize(2);
    const std::vector<uint8_t> whole = file.bytes();

    // A linear track stating more keys than it holds: count 9, one key.
    s2dtest::Track lyingTrack = s2dtest::Track::linear({{0, 0.5f}});
    lyingTrack.body[0] = 9;
    s2dtest::Scene lyingOpacity = file;
    lyingOpacity.images[0].opacity = lyingTrack;
    s2dtest::Scene lyingFov = file;
    lyingFov.cameras[1].fov = lyingTrack;
    s2dtest::Scene manySprites = file;
    manySprites.spriteCount = 60000;
    s2dtest::Scene manyImages = file;
    manyImages.imageCount = 65535;

    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int sprites, cameras, images;  // as read
    };
    const Case cases[] = {
        {"sprite count beyond the file", manySprites.bytes(), 0, 0, 0},
        {"image count beyond the file", manyImages.bytes(), 3, 2, 0},
        {"cut inside the last opacity track", file.truncated(whole.size() - 3), 3, 2, 1},
        {"opacity key count beyond the file", lyingOpacity.bytes(), 3, 2, 1},
        {"fov key count beyond the file", lyingFov.bytes(), 3, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedFiles::expect();
        testdata::writeFile("damaged.s2d", c.bytes);
        RecordingSink sink;
        S2DScene scene;
        scene.load("damaged.s2d");
        // The damage is said once, at the end of the load. Reading past the
        // damage may make a track of an unknown type or without keys, which
        // its own messages say.
        std::vector<Message> damage;
        for (const Message& m : sink.messages())
            if (m.text.find("damaged file!") != std::string::npos)
                damage.push_back(m);
        ASSERT_EQ(damage.size(), 1u) << ::testing::PrintToString(sink.texts());
        EXPECT_EQ(damage[0].caption, "S2DScene :");
        EXPECT_EQ(damage[0].text, "damaged file! fileName: damaged.s2d");
        EXPECT_EQ(sink.messages().back().text, damage[0].text);
        const size_t loadMessages = sink.count();
        EXPECT_EQ(scene.getNbFrames(), 30);
        EXPECT_EQ(scene.getNbSprite(), c.sprites);
        EXPECT_EQ(scene.getNbCamera(), c.cameras);
        EXPECT_EQ(scene.getNbImage(), c.images);
        if (c.images == 1) {
            EXPECT_STREQ(scene.getImage(0)->getName().getName(), "img");
        }
        scene.setCamera(1);
        scene.update(2.0f);
        CImage32Buffered target(64, 32);
        scene.draw(&target);
        EXPECT_LE(sink.count(), loadMessages + 1) << ::testing::PrintToString(sink.texts());
    }
    testdata::writeFile("whole.s2d", whole);
    RecordingSink sink;
    S2DScene scene;
    scene.load("whole.s2d");
    EXPECT_EQ(scene.getNbImage(), 1);
    EXPECT_EQ(sink.count(), 0u) << ::testing::PrintToString(sink.texts());
}
