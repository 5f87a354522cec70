// The sample show's world seen through its still camera: a modifier's
// displacement shows on screen where its object projects and nowhere else,
// and a symmetric object seen head-on covers a symmetric patch of screen.
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DModifierAxis.h"
#include "scene3d/S3DScene.h"
#include "scene3d/S3DTriObject.h"
#include "script/RenderData.h"
#include "script/ScriptEngine.h"
#include "support/TempFolder.h"
#include "tools/SampleScene.h"
#include "tools/SampleShow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

// The still camera's segment, where no scene controller runs: what the
// test sets on the scene stays as set.
constexpr int CLOSE = 51000;
constexpr int WIDTH = 512, HEIGHT = 256;

struct Show {
    TempFolder dir;
    ScriptEngine engine;
    CImage32Buffered output{WIDTH, HEIGHT};
    int clock = 0;

    // No music: nothing but the frames runs.
    Show()
    {
        EXPECT_TRUE(SampleShow::write(dir.path()));
        engine.setClockOverride([this] { return clock; });
        engine.load((dir.path() + "/sample.kscx").c_str());
    }

    std::vector<uint32_t> frameAt(int t)
    {
        clock = t;
        engine.render(&output);
        const uint32_t* p = output.getPixels();
        std::vector<uint32_t> frame(p, p + WIDTH * HEIGHT);
        for (uint32_t& c : frame)
            c &= 0x00FFFFFFu;
        return frame;
    }
    S3DScene* world() { return engine.find3DDesc("Close") ? engine.find3DDesc("Close")->getScene() : nullptr; }
};

struct Box {
    float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
    void add(float x, float y)
    {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
    }
    void add(const Box& b)
    {
        add(b.left, b.top);
        add(b.right, b.bottom);
    }
    // With a pixel's tolerance for the edges of the fill.
    bool holds(int x, int y) const { return x >= left - 1.0f && x <= right + 1.0f && y >= top - 1.0f && y <= bottom + 1.0f; }
};

// Where the object's vertices, as the last frame deformed them, land on the
// screen: each through its node's world matrix and the camera's projection.
Box screenBox(const S3DTriObject& object, const S3DCamera& camera)
{
    Box box;
    for (int i = 0; i < object.m_nbVertex; ++i) {
        const Point3D world = object.m_node.getStoredMatrix().transformPoint(object.m_pVertex[i]);
        float x = 0.0f, y = 0.0f;
        camera.projectPoint(world, x, y);
        box.add(x, y);
    }
    return box;
}

int red(uint32_t c) { return static_cast<int>((c >> 16) & 0xFF); }
int green(uint32_t c) { return static_cast<int>((c >> 8) & 0xFF); }
int blue(uint32_t c) { return static_cast<int>(c & 0xFF); }
// The blob is lit green, ambient light included; nothing else near the
// centre of the still camera's view has green standing out so far.
bool isBlob(uint32_t c) { return green(c) > red(c) + 40 && green(c) > blue(c) + 40; }

std::string firstMessage(const RecordingSink& sink)
{
    return sink.count() ? sink.messages()[0].caption + " " + sink.messages()[0].text : std::string();
}

}  // namespace

// The column stands straight as the scene is read (its bend angle 0, and
// nothing drives it on the still layer). Bent by 60 degrees, the same
// frame changes inside the box the column covers, straight or bent, and
// nowhere else: the video it wears casts nothing and lights nothing.
TEST(SampleSceneView, ABendShowsOnScreenOnlyWhereTheColumnProjects)
{
    RecordingSink sink;
    Show show;
    S3DScene* world = show.world();
    ASSERT_NE(world, nullptr);
    auto* bend = dynamic_cast<S3DModifierAxis*>(world->findModifier("Column", S3DModifier::TYPE_BEND));
    S3DTriObject* column = world->findTriObject("Column");
    S3DCamera* camera = world->findCamera("Camera02");
    ASSERT_NE(bend, nullptr);
    ASSERT_NE(column, nullptr);
    ASSERT_NE(camera, nullptr);
    ASSERT_EQ(bend->m_first, 0.0f);

    const int t = CLOSE + 700;
    const std::vector<uint32_t> straight = show.frameAt(t);
    Box box = screenBox(*column, *camera);
    bend->m_first = 60.0f;
    const std::vector<uint32_t> bent = show.frameAt(t);
    const Box bentBox = screenBox(*column, *camera);
    box.add(bentBox);
    bend->m_first = 0.0f;
    // The same frame again, as read: the difference is the bend's alone.
    ASSERT_EQ(show.frameAt(t), straight);

    // The bend moves the column's top: the boxes differ.
    const Box straightBox = screenBox(*column, *camera);
    EXPECT_GT(std::fabs(bentBox.left - straightBox.left) + std::fabs(bentBox.right - straightBox.right) +
                  std::fabs(bentBox.top - straightBox.top) + std::fabs(bentBox.bottom - straightBox.bottom),
              4.0f)
        << straightBox.left << "," << straightBox.top << " - " << straightBox.right << "," << straightBox.bottom << " / "
        << bentBox.left << "," << bentBox.top << " - " << bentBox.right << "," << bentBox.bottom;
    // The column is well inside the frame, so the box is a fair test.
    EXPECT_GT(box.left, 2.0f);
    EXPECT_LT(box.right, WIDTH - 3.0f);
    EXPECT_LT(box.right - box.left, WIDTH / 4.0f);

    int inside = 0, outside = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            const size_t i = static_cast<size_t>(y) * WIDTH + x;
            if (straight[i] == bent[i])
                continue;
            if (box.holds(x, y))
                ++inside;
            else
                ++outside;
        }
    EXPECT_EQ(outside, 0) << "box " << box.left << "," << box.top << " - " << box.right << "," << box.bottom;
    // The top of a 26-wide column leaves its place: hundreds of pixels.
    EXPECT_GT(inside, 200);
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}

// At the still layer's first frame the blob is a sphere (its morph weight
// 0), its mesh symmetric about its own x = 0 plane, and the camera on that
// plane looks along it: each row of its silhouette is symmetric about the
// column its centre projects to. A span from c - a to c + a fills columns
// ceil(c - a) to ceil(c + a) - 1, so the first and last columns sum to
// 2c within a pixel. The rows are those above the crate's top
// (y = -16 at depth 290 at most: row 142 or lower), where nothing stands
// before the blob.
TEST(SampleSceneView, TheBlobSeenHeadOnIsSymmetricAboutItsCentreColumn)
{
    RecordingSink sink;
    Show show;
    S3DScene* world = show.world();
    ASSERT_NE(world, nullptr);
    const std::vector<uint32_t> frame = show.frameAt(CLOSE);
    S3DCamera* camera = world->findCamera("Camera02");
    ASSERT_NE(camera, nullptr);
    float cx = 0.0f, cy = 0.0f;
    camera->projectPoint(Point3D(0.0f, -20.0f, 130.0f), cx, cy);
    // On the camera's axis plane x = 0: the middle of the screen.
    EXPECT_NEAR(cx, 256.0f, 1e-3f);

    // The first and last blob columns of a row near the centre (-1 for none).
    auto blobColumns = [&](int y, int& first, int& last) {
        first = -1;
        last = -1;
        for (int x = 196; x < 316; ++x)
            if (isBlob(frame[static_cast<size_t>(y) * WIDTH + x])) {
                if (first < 0)
                    first = x;
                last = x;
            }
    };
    // The sphere's top, y = 8 at depth 270: row 128 - 256 x 8 / 270 = 120.4.
    int rows = 0;
    for (int y = 122; y <= 139; ++y) {
        int first, last;
        blobColumns(y, first, last);
        ASSERT_GE(first, 0) << "row " << y;
        ++rows;
        EXPECT_NEAR(first + last, 2.0f * cx, 1.0f) << "row " << y << ": " << first << " to " << last;
    }
    EXPECT_EQ(rows, 18);
    // Row 139 is y = -11.6 near depth 270, 8.4 above the centre, where the
    // sphere is sqrt(28^2 - 8.4^2) = 26.7 wide either side, 25 pixels (24
    // between the facets' corners): more than 20 either side.
    int first, last;
    blobColumns(139, first, last);
    EXPECT_LT(first, 256 - 20);
    EXPECT_GT(last, 256 + 20);
    EXPECT_EQ(sink.count(), 0u) << firstMessage(sink);
}
