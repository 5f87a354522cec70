// The draw manager on draw records built here: its binding, the routine it
// hands out per draw type, culling and the two-sided swap, the flat palette
// index, the clipped path, lines' colours, the sprites' scale, the fallbacks
// for missing values, and frames that allocate nothing.
#include "raster/S3DDrawManager.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DPlaneRecord.h"
#include "scene3d/ViewPort.h"
#include "support/AllocationWatch.h"
#include "support/ChunkBuilder.h"
#include "support/ImageWriters.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace {

constexpr int W = 64;
constexpr int H = 32;

// Palette entries that name their own index.
uint32_t entry(int i) { return 0x00400000u | uint32_t(i); }

// One face and everything its record points at.
struct Face {
    Vec4 screen[3];
    Point3D camera[3];
    Point3D normal[3];
    float light[3] = {0.0f, 0.0f, 0.0f};
    float opacity[3] = {1.0f, 1.0f, 1.0f};
    S3DTexVertex uv[3];
    int front = 1;
    S3DShadingRecord shading;
    S3DFace face;
    S3DFaceDrawRecord record;

    Face(S3DSubMaterial* sub, int type, std::initializer_list<std::pair<float, float>> xy, float w = 0.01f)
    {
        int k = 0;
        for (auto [x, y] : xy) {
            screen[k].set(x, y, w, 0.0f);
            screen[k].setClipFlag(0);
            ++k;
        }
        face.pShading = &shading;
        record.pFace = &face;
        record.pSubMaterial = sub;
        for (int j = 0; j < 3; ++j) {
            shading.pLight[j] = &light[j];
            record.pScreen[j] = &screen[j];
            record.pCamera[j] = &camera[j];
            record.pNormal[j] = &normal[j];
            record.pLight[j] = &light[j];
            record.pOpacity[j] = &opacity[j];
            record.pTexVertex[j] = &uv[j];
        }
        record.pFront = &front;
        record.drawType = type;
    }
    Face(const Face&) = delete;
    Face& operator=(const Face&) = delete;
};

// The worked triangle of the scan conversion, (10.5, 10.2), (5, 20), (20, 20):
// from its 16.16 edges (left starts at 658703 and steps -36780 a row, right
// starts at 738951 and steps 63529) row 11 + k covers the columns from
// ceil(left) to ceil(right) - 1, k = 0 to 8.
std::set<std::pair<int, int>> workedTriangle()
{
    std::set<std::pair<int, int>> pixels;
    for (int k = 0; k < 9; ++k) {
        const int32_t left = 658703 - 36780 * k;
        const int32_t right = 738951 + 63529 * k;
        for (int x = (left + 65535) >> 16; x < (right + 65535) >> 16; ++x)
            pixels.insert({x, 11 + k});
    }
    return pixels;
}

class DrawManager : public ::testing::Test {
protected:
    DrawManager() : image(W, H)
    {
        // 90 degrees on 64 x 32: scale 32, centre (32, 16).
        camera.setProjection(1.5707964f, float(W), float(H), 10.0f, 100000.0f);
        viewPort.setScreen(&image);
        for (int i = 0; i < 256; ++i)
            flat.m_poly.m_palette[i] = entry(i);
        flat.m_poly.m_mode = 100;
        for (int i = 0; i < 256; ++i)
            shade.m_poly.m_palette[i] = 0x00010101u * uint32_t(i);
        manager.setup(&camera, &viewPort);
    }

    uint32_t pixel(int x, int y) const { return image.getPixels()[y * W + x]; }
    // The pixels that are not black.
    std::set<std::pair<int, int>> drawn() const
    {
        std::set<std::pair<int, int>> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (pixel(x, y) != 0)
                    out.insert({x, y});
        return out;
    }
    void clear() { std::fill_n(image.getPixels(), W * H, 0u); }

    RecordingSink sink;
    CImage32Buffered image;
    S3DCamera camera;
    ViewPort viewPort;
    S3DSubMaterial flat;
    S3DSubMaterial shade;
    S3DDrawManager manager;
};

}  // namespace

TEST(DrawManagerRules, FlatPaletteIndex)
{
    struct Case {
        float l0, l1, l2;
        int index;
    } cases[] = {
        {1.0f, 1.0f, 1.0f, 255},  // 254.97
        {0.5f, 0.5f, 0.5f, 127},  // 127.487
        {0.0f, 0.0f, 0.0f, 0},
        {0.2f, 0.3f, 0.1f, 51},   // 50.995
        {1.0f, 0.0f, 0.0f, 85},   // 84.9915
        {2.0f, 2.0f, 2.0f, 510},  // the filler clamps
    };
    for (const Case& c : cases)
        EXPECT_EQ(S3DDrawManager::flatIndex(c.l0, c.l1, c.l2), c.index) << c.l0 << " " << c.l1 << " " << c.l2;
}

TEST(DrawManagerRules, SpriteDepthFactor)
{
    // Distance 100 of a scale of 200: half size; at the scale or beyond: none.
    EXPECT_FLOAT_EQ(S3DDrawManager::spriteDepthFactor(0.01f, 200.0f), 0.5f);
    EXPECT_LE(S3DDrawManager::spriteDepthFactor(0.01f, 100.0f), 0.0f);
    EXPECT_LT(S3DDrawManager::spriteDepthFactor(0.005f, 100.0f), 0.0f);
}

TEST(DrawManagerRules, LineColour)
{
    struct Case {
        uint32_t colour;
        int lit;
        float l0, l1;
        int offset;
        int channel, invert;
        float c0, c1;
        uint32_t expected;
    } cases[] = {
        // Unlit, unweighted: the layer's colour.
        {0x00FFFFFF, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, 0.0f, 0x00FFFFFF},
        // Lighting 0 and offset 0: black, which draws nothing.
        {0x00FFFFFF, 1, 0.0f, 0.0f, 0, 0, 0, 0.0f, 0.0f, 0},
        // e = round(127.5) = 128 (halves to even) + 10 = 138: 255 x 138 >> 8 = 137.
        {0x00FFFFFF, 1, 0.5f, 0.5f, 10, 0, 0, 0.0f, 0.0f, 0x00898989},
        // Fully lit with an offset is held at 255: 0x80 x 255 >> 8 = 0x7F.
        {0x00804020, 1, 1.0f, 1.0f, 40, 0, 0, 0.0f, 0.0f, 0x007F3F1F},
        // Channel 0.25 each: round(63.75) = 64, inverted 191: 255 x 191 >> 8 = 190.
        {0x00FF00FF, 0, 0.0f, 0.0f, 0, 1, 1, 0.25f, 0.25f, 0x00BE00BE},
        {0x00FF00FF, 0, 0.0f, 0.0f, 0, 1, 0, 0.25f, 0.25f, 0x003F003F},
        // A negative offset darkens each channel to 0 without touching its
        // neighbours.
        {0x00FFFFFF, 1, 0.0f, 0.0f, -50, 0, 0, 0.0f, 0.0f, 0},
        // The top byte of the layer's colour is not a channel.
        {0xFF000010, 0, 0.0f, 0.0f, 0, 0, 0, 0.0f, 0.0f, 0x00000010},
    };
    for (const Case& c : cases)
        EXPECT_EQ(S3DDrawManager::lineColour(c.colour, c.lit, c.l0, c.l1, c.offset, c.channel, c.invert, c.c0, c.c1),
                  c.expected)
            << std::hex << c.colour << std::dec << " lit " << c.lit << " offset " << c.offset;
}

TEST(DrawManagerRules, RoutineChoice)
{
    S3DDrawManager m;
    const std::pair<int, S3DFaceListRoutine> types[] = {
        {DRAW_TYPE_SHADE, &S3DDrawManager::drawFacesShade},
        {DRAW_TYPE_SHADE_ALPHA, &S3DDrawManager::drawFacesShadeAlpha},
        {DRAW_TYPE_TEX_SHADE, &S3DDrawManager::drawFacesTexShade},
        {DRAW_TYPE_SOFT_SELECTION, &S3DDrawManager::drawFacesSoftSelection},
        {DRAW_TYPE_TEX_AFFINE, &S3DDrawManager::drawFacesTexAffine},
        {DRAW_TYPE_TEX_PERSP, &S3DDrawManager::drawFacesTexPersp},
        {DRAW_TYPE_FLAT, &S3DDrawManager::drawFacesFlat},
        {DRAW_TYPE_TEX_COLOR, &S3DDrawManager::drawFacesTexColor},
        {DRAW_TYPE_NONE, &S3DDrawManager::drawNothing},
        {7, &S3DDrawManager::drawFacesShade},
    };
    S3DFaceDrawRecord a, b;
    S3DFaceDrawRecord* list[] = {&a, &b};
    for (auto [type, routine] : types) {
        a.drawType = type;
        b.drawType = type;
        EXPECT_EQ(m.getDrawFaceFunction(a), routine) << type;
        // A list of one type gets that type's batch routine, except soft
        // selection and unknown types, which are drawn face by face.
        const bool batch = type != DRAW_TYPE_SOFT_SELECTION && type != 7;
        EXPECT_EQ(m.getDrawFaceListFunction(list, 2), batch ? routine : &S3DDrawManager::drawFacesMixed) << type;
    }
    a.drawType = DRAW_TYPE_FLAT;
    b.drawType = DRAW_TYPE_SHADE;
    EXPECT_EQ(m.getDrawFaceListFunction(list, 2), &S3DDrawManager::drawFacesMixed);
    EXPECT_EQ(m.getDrawFaceListFunction(list, 0), &S3DDrawManager::drawFacesShade);
    EXPECT_EQ(m.getDrawLineFunction(nullptr, 0), &S3DDrawManager::drawLines);
    EXPECT_EQ(m.getDrawVertexSpriteFunction(nullptr, 0), &S3DDrawManager::drawVertexSprites);
    EXPECT_EQ(m.getDrawSortedListFunction(), &S3DDrawManager::drawSortedList);
    EXPECT_EQ(m.getDrawFaceShade(), &S3DDrawManager::drawFaceShade);
    EXPECT_EQ(m.getDrawFaceFlat(), &S3DDrawManager::drawFaceFlat);
}

TEST_F(DrawManager, SetupReportsWhatIsMissingAndKeepsItsBindings)
{
    ViewPort noScreen;
    manager.setup(nullptr, &viewPort);
    manager.setup(&camera, nullptr);
    EXPECT_EQ(manager.m_pScreen, &image);
    manager.setup(&camera, &noScreen);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"pCamera NULL", "pViewPort NULL", "pScreen NULL"}));
    EXPECT_EQ(sink.messages()[0].caption, "S3DDrawManager warning:");
    EXPECT_EQ(manager.m_pScreen, nullptr);
    EXPECT_EQ(manager.m_pZBufferData, nullptr);
}

TEST_F(DrawManager, FlatFaceCoversTheWorkedTriangleInItsPaletteEntry)
{
    Face f(&flat, DRAW_TYPE_FLAT, {{10.5f, 10.2f}, {5.0f, 20.0f}, {20.0f, 20.0f}});
    f.light[0] = f.light[1] = f.light[2] = 0.5f;
    S3DFaceDrawRecord* list[] = {&f.record};
    S3DDrawManager::drawFacesFlat(manager, list, 1);
    EXPECT_EQ(drawn(), workedTriangle());
    EXPECT_EQ(pixel(11, 11), entry(127));
    EXPECT_EQ(pixel(19, 19), entry(127));
    // The flat face wrote its depth: the float 0.01 (0.0099999998) in 0.32
    // is 42949672.0.
    EXPECT_EQ(viewPort.getZBuffer()->getData()[19 * W + 19], 42949672u);
}

TEST_F(DrawManager, BackFacesAreCulledOrSwappedByTheirSides)
{
    // Wound the other way round: only the swap makes it a front face.
    for (int twoSided : {0, 1}) {
        for (int front : {1, 0}) {
            clear();
            viewPort.clearZBuffer();
            flat.m_poly.m_bTwoSided = twoSided;
            Face f(&flat, DRAW_TYPE_FLAT, {{20.0f, 20.0f}, {5.0f, 20.0f}, {10.5f, 10.2f}});
            f.front = front;
            f.light[0] = 1.0f;
            S3DFaceDrawRecord* list[] = {&f.record};
            S3DDrawManager::drawFacesFlat(manager, list, 1);
            if (twoSided && !front)
                EXPECT_EQ(drawn(), workedTriangle());
            else
                EXPECT_TRUE(drawn().empty()) << "two-sided " << twoSided << " front " << front;
        }
    }
    flat.m_poly.m_bTwoSided = 0;
}

TEST_F(DrawManager, SwappedBackFaceCarriesEveryAttributeToItsSlot)
{
    S3DSubMaterial sub;
    S3DChannelRef opacity;
    opacity.m_bEnabled = 1;
    opacity.m_bInvert = 1;
    sub.m_poly.m_pVertexOpacity = &opacity;
    sub.m_poly.m_bTwoSided = 1;
    Face f(&sub, DRAW_TYPE_SHADE_ALPHA, {{20.0f, 20.0f}, {5.0f, 20.0f}, {10.5f, 10.2f}});
    f.screen[2].z = 0.02f;
    f.front = 0;
    const float light[3] = {0.25f, 0.5f, 1.0f};
    const float op[3] = {0.0f, 0.5f, 0.75f};
    for (int j = 0; j < 3; ++j) {
        f.light[j] = light[j];
        f.opacity[j] = op[j];
    }
    S3DFaceDrawRecord* list[] = {&f.record};
    S3DDrawManager::drawFacesShadeAlpha(manager, list, 1);
    // Slot k holds vertex 2 - k: its position, light x 255 and 255 minus
    // its own opacity x 255.
    for (int k = 0; k < 3; ++k) {
        const int j = 2 - k;
        const float* slot = manager.m_vShadeAlpha + k * 5;
        EXPECT_EQ(slot[0], f.screen[j].x) << k;
        EXPECT_EQ(slot[1], f.screen[j].y) << k;
        EXPECT_EQ(slot[2], f.screen[j].z) << k;
        EXPECT_EQ(slot[3], light[j] * 255.0f) << k;
        EXPECT_EQ(slot[4], 255.0f - op[j] * 255.0f) << k;
    }
}

TEST_F(DrawManager, ACulledFaceBindsNoMaterial)
{
    Face f(&flat, DRAW_TYPE_FLAT, {{10.5f, 10.2f}, {5.0f, 20.0f}, {20.0f, 20.0f}});
    f.front = 0;
    S3DDrawManager::drawFaceFlat(manager, &f.record);
    EXPECT_EQ(manager.m_fillerFlat.m_pMaterial, nullptr);
    f.front = 1;
    S3DDrawManager::drawFaceFlat(manager, &f.record);
    EXPECT_EQ(manager.m_fillerFlat.m_pMaterial, &flat);
    EXPECT_EQ(drawn(), workedTriangle());
}

TEST_F(DrawManager, FlaggedFacesGoThroughTheClipper)
{
    // In camera space at z = 100 a point (x, y) lands on (32 + 0.32 x,
    // 16 - 0.32 y). The first face is whole but flagged, the second lies
    // behind the camera, the third is drawn from its projection.
    Face clipped(&flat, DRAW_TYPE_FLAT, {{-999.0f, -999.0f}, {-999.0f, -999.0f}, {-999.0f, -999.0f}});
    clipped.screen[1].setClipFlag(1);
    clipped.camera[0] = Point3D(-75.0f, 25.0f, 100.0f);   // (8, 8)
    clipped.camera[1] = Point3D(-87.5f, 0.0f, 100.0f);   // (4, 16)
    clipped.camera[2] = Point3D(-50.0f, 0.0f, 100.0f);   // (16, 16)
    Face behind(&flat, DRAW_TYPE_FLAT, {{1.0f, 1.0f}, {1.0f, 30.0f}, {60.0f, 30.0f}});
    for (int j = 0; j < 3; ++j) {
        behind.screen[j].setClipFlag(1);
        behind.camera[j] = Point3D(float(j), 0.0f, -50.0f);
    }
    Face plain(&flat, DRAW_TYPE_FLAT, {{50.0f, 2.0f}, {40.0f, 12.0f}, {60.0f, 12.0f}});
    S3DFaceDrawRecord* list[] = {&clipped.record, &behind.record, &plain.record};
    S3DDrawManager::drawFacesFlat(manager, list, 3);
    bool left = false, right = false;
    for (auto [x, y] : drawn()) {
        if (x >= 4 && x <= 16 && y >= 8 && y <= 16)
            left = true;
        else if (x >= 40 && x <= 60 && y >= 2 && y <= 12)
            right = true;
        else
            ADD_FAILURE() << "pixel outside both faces at " << x << ", " << y;
    }
    EXPECT_TRUE(left);
    EXPECT_TRUE(right);
    EXPECT_EQ(pixel(10, 14), entry(0));
}

TEST_F(DrawManager, DepthOrderFollowsTheZBuffer)
{
    // The near face (1/z 0.02) first, then a far one over it: the near one
    // stays in front where they overlap.
    Face nearFace(&flat, DRAW_TYPE_FLAT, {{10.5f, 10.2f}, {5.0f, 20.0f}, {20.0f, 20.0f}}, 0.02f);
    nearFace.light[0] = nearFace.light[1] = nearFace.light[2] = 1.0f;
    Face farFace(&flat, DRAW_TYPE_FLAT, {{2.0f, 2.0f}, {2.0f, 30.0f}, {40.0f, 30.0f}}, 0.01f);
    S3DFaceDrawRecord* list[] = {&nearFace.record, &farFace.record};
    S3DDrawManager::drawFacesFlat(manager, list, 2);
    for (auto [x, y] : workedTriangle())
        EXPECT_EQ(pixel(x, y), entry(255)) << x << ", " << y;
    EXPECT_EQ(pixel(3, 28), entry(0));
}

TEST_F(DrawManager, SortedListsDrawFacesThroughTheirOwnRoutines)
{
    Face a(&flat, DRAW_TYPE_FLAT, {{10.5f, 10.2f}, {5.0f, 20.0f}, {20.0f, 20.0f}});
    a.record.drawFace = manager.getDrawFaceFlat();
    a.light[0] = 1.0f;
    Face b(&shade, DRAW_TYPE_TEX_AFFINE, {{50.0f, 2.0f}, {40.0f, 12.0f}, {60.0f, 12.0f}});
    b.record.drawFace = &S3DDrawRoutines::drawFaceNone;
    S3DLineDrawRecord line;
    line.drawLine = &S3DDrawRoutines::drawLineNone;
    S3DSortEntry entries[] = {{&b.record, SORT_KIND_FACE, nullptr},
                              {&line, SORT_KIND_LINE, nullptr},
                              {&a.record, 9, nullptr},
                              {&a.record, SORT_KIND_FACE, nullptr}};
    S3DSortEntry* list[] = {&entries[0], &entries[1], &entries[2], &entries[3]};
    S3DDrawManager::drawSortedList(manager, list, 4);
    EXPECT_EQ(drawn(), workedTriangle());
    EXPECT_EQ(pixel(11, 11), entry(85));

    // A mixed face list: the textured face draws nothing there either.
    clear();
    viewPort.clearZBuffer();
    S3DFaceDrawRecord* faces[] = {&b.record, &a.record};
    ASSERT_EQ(manager.getDrawFaceListFunction(faces, 2), &S3DDrawManager::drawFacesMixed);
    manager.getDrawFaceListFunction(faces, 2)(manager, faces, 2);
    EXPECT_EQ(drawn(), workedTriangle());
}

TEST_F(DrawManager, MissingValuesFallBack)
{
    // Every optional pointer of the records left null, and sub-materials
    // whose channel references are null.
    S3DSubMaterial sub;
    sub.m_poly.m_mode = 0;
    for (int i = 0; i < 256; ++i)
        sub.m_poly.m_palette[i] = 0x00010101u * uint32_t(i);
    sub.m_line.m_bLit = 1;
    sub.m_line.m_lightOffset = 255;
    sub.m_sprite.m_bLit = 1;
    Face f(&sub, DRAW_TYPE_SHADE_ALPHA, {{10.5f, 10.2f}, {5.0f, 20.0f}, {20.0f, 20.0f}});
    for (int j = 0; j < 3; ++j) {
        f.record.pLight[j] = nullptr;
        f.record.pOpacity[j] = nullptr;
        f.record.pTexVertex[j] = nullptr;
        f.record.pNormal[j] = nullptr;
    }
    f.record.pFront = nullptr;
    f.face.pShading = nullptr;
    S3DFaceDrawRecord* list[] = {&f.record};
    for (auto routine : {&S3DDrawManager::drawFacesShade, &S3DDrawManager::drawFacesShadeAlpha,
                         &S3DDrawManager::drawFacesTexShade, &S3DDrawManager::drawFacesTexAffine,
                         &S3DDrawManager::drawFacesTexPersp, &S3DDrawManager::drawFacesTexColor,
                         &S3DDrawManager::drawFacesFlat, &S3DDrawManager::drawFacesSoftSelection,
                         &S3DDrawManager::drawFacesMixed})
        routine(manager, list, 1);
    // Unlit and opaque: the Gouraud face is drawn in palette entry 0 with an
    // opacity of 255 (nothing but black); the slots say so.
    EXPECT_EQ(manager.m_vShadeAlpha[3], 0.0f);
    EXPECT_EQ(manager.m_vShadeAlpha[4], 255.0f);

    // A record without a sub-material draws nothing.
    f.record.pSubMaterial = nullptr;
    S3DDrawManager::drawFacesFlat(manager, list, 1);
    S3DDrawManager::drawFacesShade(manager, list, 1);
    EXPECT_TRUE(drawn().empty());

    S3DLineDrawRecord line;
    line.pSubMaterial = &sub;
    line.pScreen[0] = &f.screen[0];
    line.pScreen[1] = &f.screen[2];
    S3DLineDrawRecord* lines[] = {&line, nullptr};
    S3DDrawManager::drawLines(manager, lines, 2);
    S3DSpriteDrawRecord sprite;
    sprite.pSubMaterial = &sub;
    S3DSpriteDrawRecord* sprites[] = {&sprite, nullptr};
    S3DDrawManager::drawVertexSprites(manager, sprites, 2);
    EXPECT_EQ(sink.count(), 0u);
}

namespace {

// A 16 x 16 white picture in a sprite layer, and sprites at chosen places.
class Sprites : public DrawManager {
protected:
    Sprites()
    {
        std::vector<uint32_t> white(16 * 16, 0x00FFFFFF);
        path = folder.write("dot.bmp", testdata::makeBmp24(16, 16, white));
        sub.m_sprite.m_image.setName(path.c_str());
        sub.m_sprite.m_image.open();
        sub.m_sprite.m_bLit = 0;
        sub.m_sprite.m_depthScale = 200.0f;
        sub.m_sprite.m_zMode = 0;
        for (int i = 0; i < 5; ++i) {
            screen[i].set(6.0f + 12.0f * float(i), 16.0f, 0.01f, 0.0f);
            records[i].pSubMaterial = &sub;
            records[i].pScreen = &screen[i];
            list[i] = &records[i];
        }
    }
    // The pixels drawn within 6 columns of sprite i's centre.
    int countAround(int i) const
    {
        int n = 0;
        for (auto [x, y] : drawn())
            if (x >= 6 + 12 * i - 6 && x < 6 + 12 * i + 6)
                ++n;
        return n;
    }

    ScratchFolder folder;
    std::string path;
    S3DSubMaterial sub;
    Vec4 screen[5];
    S3DSpriteDrawRecord records[5];
    S3DSpriteDrawRecord* list[5];
};

}  // namespace

TEST_F(Sprites, TheFactorScalesEachSprite)
{
    ASSERT_NE(sub.m_sprite.m_image.getCurrent(), nullptr);
    // Distance 100 of a depth scale of 200: s = 0.5, 8 x 8 pixels; a factor
    // of 0.5 makes it 4 x 4; a factor of 0 or below skips the sprite; so
    // does 1/z < 0 and a distance beyond the depth scale.
    const float half = 0.5f, none = 0.0f;
    records[1].pFactor = &half;
    records[2].pFactor = &none;
    screen[3].z = -0.01f;
    screen[4].z = 0.004f;
    S3DDrawManager::drawVertexSprites(manager, list, 5);
    EXPECT_EQ(countAround(0), 64);
    EXPECT_EQ(countAround(1), 16);
    EXPECT_EQ(countAround(2), 0);
    EXPECT_EQ(countAround(3), 0);
    EXPECT_EQ(countAround(4), 0);
    // Added in white: the pixels are white, and sprites never write depth.
    EXPECT_EQ(pixel(6, 16), 0x00FFFFFFu);
    EXPECT_EQ(viewPort.getZBuffer()->getData()[16 * W + 6], 0u);
}

TEST_F(Sprites, AMissingImageEndsTheList)
{
    S3DSubMaterial empty;
    records[4].pSubMaterial = &empty;
    records[2].bVisible = 0;
    S3DDrawManager::drawVertexSprites(manager, list, 5);
    EXPECT_EQ(countAround(0), 64);
    EXPECT_EQ(countAround(1), 64);
    EXPECT_EQ(countAround(2), 0);
    EXPECT_EQ(countAround(3), 64);

    clear();
    std::swap(list[0], list[4]);
    S3DDrawManager::drawVertexSprites(manager, list, 5);
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Sprites, DepthTestedSpritesHideBehindNearerPixels)
{
    sub.m_sprite.m_zMode = 1;
    // 1/z 0.02 in 0.32 is nearer than the sprite's 0.01 on the left half of
    // sprite 0 (columns 2 to 5).
    uint32_t* z = viewPort.getZBuffer()->getData();
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < 6; ++x)
            z[y * W + x] = 85899346u;
    S3DDrawManager::drawVertexSprites(manager, list, 1);
    EXPECT_EQ(countAround(0), 32);
    EXPECT_EQ(pixel(5, 16), 0u);
    EXPECT_EQ(pixel(6, 16), 0x00FFFFFFu);
}

TEST_F(DrawManager, AFrameAllocatesNothing)
{
    if (!AllocationWatch::available())
        GTEST_SKIP() << "needs AddressSanitizer";
    Face a(&flat, DRAW_TYPE_FLAT, {{10.5f, 10.2f}, {5.0f, 20.0f}, {20.0f, 20.0f}});
    Face b(&shade, DRAW_TYPE_SHADE, {{50.0f, 2.0f}, {40.0f, 12.0f}, {60.0f, 12.0f}});
    b.screen[0].setClipFlag(1);
    b.camera[0] = Point3D(0.0f, 0.0f, 5.0f);
    b.camera[1] = Point3D(20.0f, 0.0f, 100.0f);
    b.camera[2] = Point3D(0.0f, 20.0f, 100.0f);
    S3DFaceDrawRecord* flats[] = {&a.record};
    S3DFaceDrawRecord* shades[] = {&b.record};
    AllocationWatch watch;
    manager.setup(&camera, &viewPort);
    S3DDrawManager::drawFacesFlat(manager, flats, 1);
    S3DDrawManager::drawFacesShade(manager, shades, 1);
    S3DDrawManager::drawFaceShade(manager, &b.record);
    EXPECT_EQ(watch.total(), 0u);
}

namespace {

// A line record from (10, 20) to (30, 20) on an edge between two faces, in
// white, blended, unlit.
class Lines : public DrawManager {
protected:
    Lines()
    {
        sub.m_line.m_blend = 0;
        sub.m_line.m_bLit = 0;
        sub.m_line.m_color = 0x00FFFFFF;
        ends[0].set(10.0f, 20.0f, 0.25f, 0.0f);
        ends[1].set(30.0f, 20.0f, 0.25f, 0.0f);
        ends[0].setClipFlag(0);
        ends[1].setClipFlag(0);
        edge.pFace = &faces[0];
        edge.pFace2 = &faces[1];
        edge.bShared = 1;
        record.pEdge = &edge;
        record.pSubMaterial = &sub;
        for (int j = 0; j < 2; ++j) {
            record.pScreen[j] = &ends[j];
            record.pCamera[j] = &camera3[j];
            record.pLight[j] = &light[j];
        }
    }
    void draw()
    {
        S3DLineDrawRecord* list[] = {&record};
        S3DDrawManager::drawLines(manager, list, 1);
    }

    S3DSubMaterial sub;
    S3DFace faces[2];
    S3DEdge edge;
    Vec4 ends[2];
    Point3D camera3[2];
    float light[2] = {0.0f, 0.0f};
    S3DLineDrawRecord record;
};

}  // namespace

TEST_F(Lines, AnEdgeShowsWhenAFaceBesideItFacesTheCamera)
{
    struct Case {
        int front0, front1, shared, allEdges;
        bool shows;
    } cases[] = {
        {1, 0, 1, 0, true},  {0, 1, 1, 0, true},  {0, 0, 1, 0, false}, {0, 1, 0, 0, false},
        {1, 0, 0, 0, true},  {0, 0, 1, 1, true},  {0, 0, 0, 1, true},
    };
    for (const Case& c : cases) {
        clear();
        faces[0].bFront = c.front0;
        faces[1].bFront = c.front1;
        edge.bShared = c.shared;
        sub.m_line.m_bAllEdges = c.allEdges;
        draw();
        // Blended at weight 255 over black: floor(255 x 255 / 256) = 254.
        EXPECT_EQ(pixel(20, 20), c.shows ? 0x00FEFEFEu : 0u)
            << c.front0 << c.front1 << " shared " << c.shared << " all " << c.allEdges;
    }
    // A record without an edge always shows; one not visible never does.
    clear();
    record.pEdge = nullptr;
    draw();
    EXPECT_EQ(pixel(20, 20), 0x00FEFEFEu);
    clear();
    record.bVisible = 0;
    draw();
    EXPECT_TRUE(drawn().empty());
}

TEST_F(Lines, ABlackLineIsNotDrawn)
{
    faces[0].bFront = 1;
    sub.m_line.m_bLit = 1;
    sub.m_line.m_lightOffset = 0;
    sub.m_line.m_blend = 2;
    // Subtracting black would change nothing anyway; start from grey to see
    // that nothing at all is written.
    std::fill_n(image.getPixels(), W * H, 0x00808080u);
    draw();
    for (int i = 0; i < W * H; ++i)
        ASSERT_EQ(image.getPixels()[i], 0x00808080u) << i;
    // Lit by 0.5 at both ends: e = 128, 255 x 128 >> 8 = 127 subtracted at
    // full weight (127 x 255 >> 8 = 126).
    light[0] = light[1] = 0.5f;
    draw();
    EXPECT_EQ(pixel(20, 20), 0x00020202u);
}

TEST_F(Lines, TheDepthTestIsUnsigned)
{
    faces[0].bFront = 1;
    uint32_t* z = viewPort.getZBuffer()->getData();
    std::fill_n(z, W * H, 0x7FFFFFFFu);
    // 1/z 0.75 is 0xC0000000: nearer than 0x7FFFFFFF unsigned (and not as a
    // signed number). 0.25 + a bias of 0.25 is 0x80000000: nearer too.
    ends[0].z = ends[1].z = 0.75f;
    draw();
    EXPECT_EQ(pixel(20, 20), 0x00FEFEFEu);
    clear();
    ends[0].z = ends[1].z = 0.25f;
    draw();
    EXPECT_EQ(pixel(20, 20), 0u);
    sub.m_line.m_zBias = 0.25f;
    draw();
    EXPECT_EQ(pixel(20, 20), 0x00FEFEFEu);
    // Lines never write the z-buffer.
    EXPECT_EQ(z[20 * W + 20], 0x7FFFFFFFu);
}

TEST_F(Lines, AFlaggedEndGoesThroughTheClipper)
{
    faces[0].bFront = 1;
    // From (0, 0, 100), the middle of the view, to a point behind the
    // camera: the clipper keeps the part up to the near plane.
    ends[1].setClipFlag(1);
    camera3[0] = Point3D(0.0f, 0.0f, 100.0f);
    camera3[1] = Point3D(0.0f, -100.0f, -100.0f);
    draw();
    EXPECT_NE(pixel(32, 18), 0u);
    EXPECT_EQ(pixel(20, 20), 0u);
    // Both ends behind: nothing.
    clear();
    camera3[0] = Point3D(0.0f, 0.0f, -100.0f);
    draw();
    EXPECT_TRUE(drawn().empty());
}

TEST_F(DrawManager, TextureCoordinatesInTexels)
{
    S3DSubMaterial sub;
    sub.m_poly.m_map.m_texWidth = 256.0f;
    sub.m_poly.m_map.m_texHeight = 128.0f;
    Face f(&sub, DRAW_TYPE_TEX_AFFINE, {{10.5f, 10.2f}, {5.0f, 20.0f}, {20.0f, 20.0f}});
    f.uv[0] = {0.25f, 0.75f};
    f.uv[1] = {1.0f, 0.0f};
    f.uv[2] = {0.5f, 0.5f};
    f.normal[0] = Point3D(0.0f, 0.0f, 1.0f);
    f.normal[1] = Point3D(1.0f, -1.0f, 0.0f);
    f.normal[2] = Point3D(-0.5f, 0.5f, 0.0f);
    S3DFaceDrawRecord* list[] = {&f.record};
    auto slots = [&](S3DFaceListRoutine routine) {
        routine(manager, list, 1);
        std::vector<std::pair<float, float>> out;
        for (int k = 0; k < 3; ++k)
            out.push_back({manager.m_vTexture[k * 5 + 3], manager.m_vTexture[k * 5 + 4]});
        return out;
    };
    using UV = std::vector<std::pair<float, float>>;
    // u x W and (1 - v) x H.
    EXPECT_EQ(slots(&S3DDrawManager::drawFacesTexAffine), (UV{{64.0f, 32.0f}, {256.0f, 128.0f}, {128.0f, 64.0f}}));
    // The UV noise needs the transform: without it nothing moves.
    sub.m_poly.m_map.m_bNoise = 1;
    sub.m_poly.m_map.m_noiseAmount = 5.0f;
    EXPECT_EQ(slots(&S3DDrawManager::drawFacesTexPersp), (UV{{64.0f, 32.0f}, {256.0f, 128.0f}, {128.0f, 64.0f}}));
    sub.m_poly.m_map.m_bNoise = 0;
    // The transform: u' = 2u + 0.5, v' = v - u.
    sub.m_poly.m_map.m_bUVTransform = 1;
    sub.m_poly.m_map.m_uvA = 2.0f;
    sub.m_poly.m_map.m_uvE = 0.5f;
    sub.m_poly.m_map.m_uvC = -1.0f;
    EXPECT_EQ(slots(&S3DDrawManager::drawFacesTexColor), (UV{{256.0f, 64.0f}, {640.0f, 256.0f}, {384.0f, 128.0f}}));
    sub.m_poly.m_map.m_bUVTransform = 0;
    // The environment map reads the normals: (0, 0, 1) is the centre.
    sub.m_poly.m_map.m_bEnvMap = 1;
    EXPECT_EQ(slots(&S3DDrawManager::drawFacesTexAffine), (UV{{128.0f, 64.0f}, {256.0f, 128.0f}, {64.0f, 32.0f}}));
    // The textured Gouraud store holds the same, then the light.
    f.light[1] = 0.5f;
    S3DDrawManager::drawFacesTexShade(manager, list, 1);
    EXPECT_EQ(manager.m_vTexShade[6 + 3], 256.0f);
    EXPECT_EQ(manager.m_vTexShade[6 + 4], 128.0f);
    EXPECT_EQ(manager.m_vTexShade[6 + 5], 127.5f);
}

TEST_F(Sprites, SoftSelectionShowsThePositiveSideAndMarksItsCut)
{
    // A triangle at z = 100: (0, 25) -> (32, 8), (-50, -25) -> (16, 24),
    // (50, -25) -> (48, 24); the user plane x >= 0 keeps its right half.
    // The cut of edge 1-2 at t = 0.5, (0, -25) -> (32, 24), gets the mark at
    // scale (1 - 0.5) x 0.2: 1.6 pixels, the one pixel (32, 24), below the
    // filled rows. The cut at vertex 0 has weight 1.0: scale 0, no mark.
    S3DPlaneRecord view;
    view.m_bEnabled = 1;
    view.m_plane.set(1.0f, 0.0f, 0.0f, 0.0f);
    view.m_sprite.m_image.setName(path.c_str());
    view.m_sprite.m_image.open();
    shade.m_poly.m_pSoftSelectionView = &view;
    Face f(&shade, DRAW_TYPE_SOFT_SELECTION, {{32.0f, 8.0f}, {16.0f, 24.0f}, {48.0f, 24.0f}});
    f.camera[0] = Point3D(0.0f, 25.0f, 100.0f);
    f.camera[1] = Point3D(-50.0f, -25.0f, 100.0f);
    f.camera[2] = Point3D(50.0f, -25.0f, 100.0f);
    f.light[0] = f.light[1] = f.light[2] = 1.0f;
    S3DFaceDrawRecord* list[] = {&f.record};
    S3DDrawManager::drawFacesSoftSelection(manager, list, 1);
    // Added at opacity 1.0, a weight of 255: 255 x 255 >> 8 = 254.
    EXPECT_EQ(pixel(32, 24), 0x00FEFEFEu);
    int right = 0;
    for (auto [x, y] : drawn()) {
        EXPECT_GE(x, 32) << x << ", " << y;
        if (y < 24) {
            EXPECT_EQ(pixel(x, y), 0x00FFFFFFu);
            ++right;
        }
    }
    // Half of the triangle's 256 pixels, give or take its edges.
    EXPECT_GT(right, 100);
    EXPECT_LT(right, 160);
    shade.m_poly.m_pSoftSelectionView = nullptr;
}
