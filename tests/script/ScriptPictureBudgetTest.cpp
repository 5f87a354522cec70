// The pictures a show loads draw on one budget of pixels, whatever loads
// them: IMAGE lines, textures of a 3D scene's materials, images of a 2D
// scene, video frames. Shows written by hand name large run-length TGA files
// (a few MB on disk, 256 MB decoded) many times over; the first picture that
// does not fit is refused before it is decoded, saying so, and the show
// plays on.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "image2d/S2DImage.h"
#include "image2d/S2DImageSource.h"
#include "image2d/S2DScene.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DScene.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "script/ScriptRessource.h"
#include "support/AviWriter.h"
#include "support/ImageWriters.h"
#include "support/K3xBuilder.h"
#include "support/LoadedScript.h"
#include "support/ResidentMemory.h"
#include "support/S2DSceneBuilder.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string bytesOf(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// The default camera sits at the origin looking down -z with a 90 degree
// view: on 512 x 256 a point (x, y, -d) lands at (256 - 256 x / d,
// 128 - 256 y / d).
K3xVec3 worldOf(float sx, float sy, float d) { return {(256.0f - sx) * d / 256.0f, (128.0f - sy) * d / 256.0f, -d}; }

// A screen square at depth 100, as two front faces, its texture over it.
K3xTriObject square(const std::string& name, uint16_t material, float x0, float y0, float side)
{
    const float x1 = x0 + side, y1 = y0 + side;
    K3xTriObject o;
    o.node = k3xNode(name);
    o.materialId = material;
    o.vertices = {worldOf(x0, y0, 100.0f), worldOf(x0, y1, 100.0f), worldOf(x1, y1, 100.0f),
                  worldOf(x1, y0, 100.0f)};
    o.uvs = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    o.faces = {{0, 1, 2}, {0, 2, 3}};
    o.faceUVs = o.faces;
    return o;
}

// Perspective-textured: a pixel is the texel itself.
K3xMaterial texturedMaterial(const std::string& name, const std::string& texture)
{
    K3xMaterial m;
    m.name = name;
    K3xPolygonLayer p;
    p.mode = 201;
    K3xMap map;
    map.texture = texture;
    p.texture = map;
    m.subMaterials[0].polygons = p;
    return m;
}

// Square i of a grid of ten columns of 40-pixel squares, 50 pixels apart.
constexpr float SIDE = 40.0f;
float squareLeft(int i) { return 10.0f + static_cast<float>(i % 10) * 50.0f; }
float squareTop(int i) { return 10.0f + static_cast<float>(i / 10) * 50.0f; }

// One square per material, each textured with its own file name.
K3xScene squaresScene(const std::vector<std::string>& textures)
{
    K3xScene s;
    s.frames = 100;
    s.cameras = {K3xCamera{}};
    for (size_t i = 0; i < textures.size(); ++i) {
        s.materials.push_back(texturedMaterial("m" + std::to_string(i), textures[i]));
        s.triObjects.push_back(square("q" + std::to_string(i), static_cast<uint16_t>(i), squareLeft(int(i)),
                                   squareTop(int(i)), SIDE));
    }
    return s;
}

bool hasPixels(const S3DTexture32& texture) { return texture.getImage() && texture.getImage()->hasPixels(); }

const S3DTexture32& textureOf(S3DScene& scene, int material)
{
    return scene.getMaterial(material)->getSubMaterial(0)->m_poly.m_map.m_texture;
}

}  // namespace

TEST(PictureBudget, TexturesBeyondTheBudgetAreRefusedAndTheShowPlaysOn)
{
    // A texture of 8192 x 8192 takes the whole budget: the first material
    // gets it, every other one the reader's warning and no texture; a
    // textured face without texture draws nothing.
    struct Case {
        int materials;
        int files;  // the materials name file i % files
    };
    for (const Case c : {Case{8, 8}, Case{50, 1}}) {
        SCOPED_TRACE(testing::Message() << c.materials << " materials, " << c.files << " files");
        RecordingSink sink;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<uint32_t> colours;
        for (int f = 0; f < c.files; ++f) {
            colours.push_back(0x00203040u + static_cast<uint32_t>(f) * 0x00100804u);
            files.emplace_back("big" + std::to_string(f) + ".tga", bytesOf(testdata::makeOneColourTga(8192, colours.back())));
        }
        std::vector<std::string> textures;
        for (int i = 0; i < c.materials; ++i)
            textures.push_back("big" + std::to_string(i % c.files) + ".tga");
        files.emplace_back("scene.k3x", bytesOf(k3xFile(squaresScene(textures))));

        const long startKb = testdata::statusKb("VmRSS");
        const bool peakKnown = testdata::resetPeakResident();
        {
            LoadedScript show(sceneScript("scene.k3x"), files);
            files.clear();
            RenderData3DDesc* desc = show.engine.find3DDesc("d3");
            ASSERT_NE(desc, nullptr);
            S3DScene* scene = desc->getScene();
            ASSERT_NE(scene, nullptr);
            ASSERT_EQ(scene->getNbMaterial(), c.materials);

            ASSERT_TRUE(hasPixels(textureOf(*scene, 0)));
            EXPECT_EQ(textureOf(*scene, 0).getImage()->getWidth(), 8192);
            EXPECT_EQ(textureOf(*scene, 0).getMaskU(), 8191);
            for (int i = 1; i < c.materials; ++i)
                EXPECT_FALSE(hasPixels(textureOf(*scene, i))) << "material " << i;
            ASSERT_EQ(sink.count(), size_t(c.materials - 1));
            for (size_t k = 0; k < sink.count(); ++k) {
                const Message& m = sink.messages()[k];
                EXPECT_EQ(m.kind, MessageKind::Warning);
                EXPECT_EQ(m.caption, "CImage32FromData");
                EXPECT_EQ(m.text.rfind("too many pictures: cant load file ", 0), 0u) << m.text;
                EXPECT_NE(m.text.find("picture budget"), std::string::npos) << m.text;
                const std::string file = textures[k + 1];
                EXPECT_NE(m.text.find(file), std::string::npos) << m.text << " for " << file;
            }

            for (int t : {0, 1000, 2500}) {
                SCOPED_TRACE(t);
                show.renderAt(t);
                EXPECT_EQ(show.output.getPixels()[static_cast<int>(squareTop(0) + 20) * 512 +
                                                  static_cast<int>(squareLeft(0) + 20)] & 0x00FFFFFFu,
                          colours[0]);
                for (int i = 1; i < c.materials; ++i)
                    EXPECT_EQ(show.output.getPixels()[static_cast<int>(squareTop(i) + 20) * 512 +
                                                      static_cast<int>(squareLeft(i) + 20)],
                              0u)
                        << "square " << i;
            }
            EXPECT_FALSE(isQuitPosted());
            EXPECT_EQ(sink.count(), size_t(c.materials - 1));
        }
        // One picture of 256 MB is held at a time; the rest of the process
        // (and the sanitizer's own bookkeeping) stays well below 144 MB.
        const long peakKb = testdata::statusKb(peakKnown ? "VmHWM" : "VmRSS");
        std::printf("%d materials, %d files: resident %ld kB before the show, %s %ld kB\n", c.materials, c.files,
                    startKb, peakKnown ? "peak" : "after", peakKb);
        ASSERT_GT(peakKb, 0);
        // What the show added to the test program's own memory.
        EXPECT_LT(peakKb - startKb, 400L * 1024);
    }
}

TEST(PictureBudget, EveryKindOfPictureDrawsOnTheOneBudget)
{
    // Four pictures of 4096 x 4096, a quarter of the budget each, as three
    // IMAGE lines and a 2D scene image, fill it exactly. After them a 2D
    // scene image of 2 x 2, a video of 8 x 8 frames and a texture of 2 x 2
    // find nothing left.
    RecordingSink sink;
    const std::string quarter = bytesOf(testdata::makeOneColourTga(4096, 0x00ABCDEFu));
    const std::string small = bytesOf(testdata::makeBmp24(2, 2, std::vector<uint32_t>(4, 0x00112233u)));
    testdata::AviContent video;
    video.width = 8;
    video.height = 8;
    for (int k = 0; k < 3; ++k)
        video.frames.push_back(testdata::aviFrame24(8, 8, std::vector<uint32_t>(64, 0x00405060u)));

    s2dtest::Scene scene2D;
    s2dtest::Image quarterImage;
    quarterImage.colorFile = "quarter.tga";
    s2dtest::Image smallImage;
    smallImage.colorFile = "small.bmp";
    s2dtest::Image videoImage;
    videoImage.colorFile = "clip.avi";
    scene2D.images = {quarterImage, smallImage, videoImage};

    K3xScene scene3D = squaresScene({"small.bmp"});

    LoadedScript show(scriptText({
                          {"LAYER_DIMENSION", "desc: full 512 256\n"},
                          {"IMAGE", "file: a quarter.tga\nfile: b quarter.tga\nfile: c quarter.tga\n"},
                          {"2D", "file: flat flat.s2d\n"},
                          {"3D", "file: s scene.k3x\n"},
                          {"SCREEN_LAYER", "desc: out full\n"},
                          {"3D_DESC", "desc: d3 s full NULL 0 0\n"},
                          {"LAYER_MANAGER", "desc: out 1 0 100000 w d3\n"},
                      }),
                      {{"quarter.tga", quarter},
                       {"small.bmp", small},
                       {"clip.avi", bytesOf(testdata::makeAvi(video))},
                       {"flat.s2d", bytesOf(scene2D.bytes())},
                       {"scene.k3x", bytesOf(k3xFile(scene3D))}});

    for (const char* name : {"a", "b", "c"}) {
        CImage32* picture = show.engine.findImageBuffer(name);
        ASSERT_NE(picture, nullptr) << name;
        ASSERT_TRUE(picture->hasPixels()) << name;
        EXPECT_EQ(picture->getPixels()[0], 0x00ABCDEFu) << name;
    }
    ScriptRessource2D* flat = show.engine.findRessource2D("flat");
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(flat->getScene(), nullptr);
    ASSERT_EQ(flat->getScene()->getNbImage(), 3);
    ASSERT_NE(flat->getScene()->getImage(0)->getColor().getImage(), nullptr);
    EXPECT_EQ(flat->getScene()->getImage(0)->getColor().getImage()->getWidth(), 4096);
    EXPECT_FALSE(flat->getScene()->getImage(1)->getColor().getImage() &&
                 flat->getScene()->getImage(1)->getColor().getImage()->hasPixels());
    EXPECT_EQ(flat->getScene()->getImage(2)->getColor().getImage(), nullptr);

    S3DScene* scene = show.engine.find3DDesc("d3")->getScene();
    ASSERT_NE(scene, nullptr);
    ASSERT_EQ(scene->getNbMaterial(), 1);
    EXPECT_FALSE(hasPixels(textureOf(*scene, 0)));

    // In the order the show loads them: the 2D scene's small picture and its
    // video, then the second texture. The video is passed over with a
    // warning: the show goes on.
    ASSERT_EQ(sink.count(), 3u);
    EXPECT_EQ(sink.messages()[0].caption, "CImage32FromData");
    EXPECT_EQ(sink.messages()[0].text, "too many pictures: cant load file small.bmp, over the show's picture budget");
    EXPECT_EQ(sink.messages()[1].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[1].caption, "CAvi error");
    EXPECT_EQ(sink.messages()[1].text, "too many pictures: can't open file clip.avi, over the show's picture budget");
    EXPECT_EQ(sink.messages()[2].caption, "CImage32FromData");
    EXPECT_NE(sink.messages()[2].text.find("small.bmp"), std::string::npos) << sink.messages()[2].text;
    for (const Message& m : sink.messages())
        EXPECT_EQ(m.kind, MessageKind::Warning) << m.text;
    EXPECT_FALSE(isQuitPosted());

    // The face whose texture was refused draws nothing.
    show.renderAt(0);
    EXPECT_EQ(show.output.getPixels()[30 * 512 + 30], 0u);
}
