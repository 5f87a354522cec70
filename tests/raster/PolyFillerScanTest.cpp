// The fillers' scan conversion, watched through a recording span: edge steps
// and starts, rows and columns of a worked triangle, the vertex-order and
// row rules, and the degenerate and hostile inputs that must draw nothing or
// stay inside the target.
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"
#include "raster/PolyFillerTextured.h"
#include "raster/SpanTable.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "RecordingSpan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

// A target in memory of its own (no guard rows), so that any write outside
// it is caught, and a z-buffer of the same size.
struct Target {
    Target(int w, int h) : width(w), height(h), pixels(size_t(w) * h, 0), depth(size_t(w) * h, 0)
    {
        image.setPixelData(w, h, pixels.data());
    }
    int width;
    int height;
    std::vector<uint32_t> pixels;
    std::vector<uint32_t> depth;
    CImage32External image;
};

struct Rows {
    int row;
    int first;
    int last;
};

std::vector<Rows> rowsOf(const std::vector<recording::Call>& calls)
{
    std::vector<Rows> r;
    for (const auto& c : calls)
        r.push_back({c.row, c.column, c.column + c.count - 1});
    return r;
}

bool operator==(const Rows& a, const Rows& b) { return a.row == b.row && a.first == b.first && a.last == b.last; }

// The worked triangle, counter-clockwise on the screen.
const float TRIANGLE_FLAT[] = {10.5f, 10.2f, 0.5f, 5.0f, 20.0f, 0.5f, 20.0f, 20.0f, 0.5f};

// Worked out from the edge rules: left edge x = 658703 - 36780 k, right edge
// x = 738951 + 63529 k on row 11 + k; columns ceil(left) to ceil(right) - 1.
const std::vector<Rows> TRIANGLE_ROWS = {
    {11, 11, 11}, {12, 10, 12}, {13, 9, 13}, {14, 9, 14}, {15, 8, 15},
    {16, 8, 16},  {17, 7, 17},  {18, 7, 18}, {19, 6, 19},
};

class FillerScan : public ::testing::Test {
protected:
    FillerScan() : target(64, 32)
    {
        for (int k = 0; k < 256; ++k)
            palette[k] = 0x010101u * static_cast<uint32_t>(k);
        recording::reset(target.pixels.data(), target.depth.data(), target.width);
    }

    template <class Filler>
    void bind(Filler& filler, bool depth)
    {
        filler.setDestination(&target.image);
        filler.setZBuffer(depth, target.width, target.height, target.depth.data());
        filler.setSpans(recording::span, recording::spanZ, palette);
    }

    RecordingSink sink;
    Target target;
    uint32_t palette[256];
};

TEST_F(FillerScan, WorkedTriangleRowsColumnsAndEdgeStarts)
{
    PolyFillerFlat flat;
    bind(flat, false);
    flat.draw(TRIANGLE_FLAT, 3, 7);
    EXPECT_EQ(rowsOf(recording::calls()), TRIANGLE_ROWS);
    for (const auto& c : recording::calls()) {
        EXPECT_FALSE(c.depth);
        EXPECT_EQ(c.args.colour, 0x070707u);
    }

    // The same rows through the triangle scan with depth; the edges are the
    // worked ones whatever the scan.
    recording::reset(target.pixels.data(), target.depth.data(), target.width);
    PolyFillerFlat depth;
    bind(depth, true);
    depth.draw(TRIANGLE_FLAT, 3, 300);
    EXPECT_EQ(rowsOf(recording::calls()), TRIANGLE_ROWS);
    for (const auto& c : recording::calls()) {
        EXPECT_TRUE(c.depth);
        EXPECT_EQ(c.args.colour, palette[255]);  // the index is clamped
        EXPECT_EQ(c.args.z, 0x80000000u);        // 1/z = 0.5 everywhere
        EXPECT_EQ(c.args.dz, 0);
        EXPECT_EQ(c.args.zbuf - target.depth.data(), c.args.dst - target.pixels.data());
    }
}

TEST_F(FillerScan, ConstantIntensityStepAndSpanStarts)
{
    // Intensities 255, 0, 255: 17.0 per pixel along x. The left edge runs
    // from 255 towards 0 over 9 rows: step trunc(-255 x 65536 x 65536 /
    // 642253) = -1705272, start 16711680 + (52429 x step) >> 16 = 15347457.
    // Row 11 starts at column 11, (720896 - 658703) x 17 further on; row 12
    // at column 10 from the next left values.
    const float v[] = {10.5f, 10.2f, 0.5f, 255.0f, 5.0f, 20.0f, 0.5f, 0.0f, 20.0f, 20.0f, 0.5f, 255.0f};
    PolyFillerShade shade;
    bind(shade, false);
    shade.draw(v, 3);
    ASSERT_EQ(rowsOf(recording::calls()), TRIANGLE_ROWS);
    for (const auto& c : recording::calls())
        EXPECT_EQ(c.args.di, 1114112);
    EXPECT_EQ(recording::calls()[0].args.i, 16404738);
    EXPECT_EQ(recording::calls()[1].args.i, 14210614);
}

// A run cut at column 0 starts its values the whole way in from the left
// edge (distances of 4.9 to 9.4 pixels here), and steps to the left
// (negative) must pre-step as exactly as steps to the right: the triangle
// above moved 15 pixels left, with u rising along x, v and i falling and 1/z
// constant, each value's left edge worked out from the edge rules.
TEST_F(FillerScan, RunsCutAtTheLeftEdgeStartFromTheirEdgeValues)
{
    // x, y, 1/z, u, v, i. Along x: du = (15 - 0) / 15 = +1, dv = (0 - 255) /
    // 15 = -17, di = (0 - 255) / 15 = -17 per pixel, dz = 0.
    const float v[] = {-4.5f, 10.2f, 0.25f, 30.0f, 0.0f,   200.0f, -10.0f, 20.0f, 0.5f,
                       0.0f,  255.0f, 255.0f, 5.0f, 20.0f, 0.5f,  15.0f,  0.0f,  0.0f};
    PolyFillerTexShade filler;
    bind(filler, true);
    filler.draw(v, 3);

    // Left edge: x = -324337 - 36780 k on row 11 + k; the right edge (x =
    // -244089 + 63529 k) passes column 0 on row 15, the first with a run.
    // Each value q of the edge: step trunc((q1 - q0) x 65536 / 642253),
    // start q0 + (52429 x step) >> 16.
    auto edge = [](int64_t q0, int64_t q1, int k) {
        const int64_t step = (q1 - q0) * 65536 / 642253;
        return q0 + ((52429 * step) >> 16) + k * step;
    };
    const std::vector<recording::Call>& calls = recording::calls();
    ASSERT_EQ(calls.size(), 5u);
    for (int k = 4; k <= 8; ++k) {
        const recording::Call& c = calls[static_cast<size_t>(k - 4)];
        SCOPED_TRACE(k);
        EXPECT_EQ(c.row, 11 + k);
        EXPECT_EQ(c.column, 0);
        const int64_t distance = 324337 + 36780 * int64_t(k);  // from the edge to column 0
        EXPECT_EQ(c.args.du, 65536);
        EXPECT_EQ(c.args.dv, -17 * 65536);
        EXPECT_EQ(c.args.di, -17 * 65536);
        EXPECT_EQ(c.args.dz, 0);
        EXPECT_EQ(c.args.u, static_cast<int32_t>(edge(30 * 65536, 0, k) + distance));
        EXPECT_EQ(c.args.v, static_cast<int32_t>(edge(0, 255 * 65536, k) - 17 * distance));
        EXPECT_EQ(c.args.i, static_cast<int32_t>(edge(200 * 65536, 255 * 65536, k) - 17 * distance));
        EXPECT_EQ(c.args.z, static_cast<uint32_t>(edge(int64_t(1) << 30, int64_t(1) << 31, k)));
    }
}

TEST_F(FillerScan, PolygonScanMatchesTheTriangleRows)
{
    // Four vertices (a repeated corner makes a zero-length edge) go through
    // the polygon scan with per-span gradients: same rows, and the intensity
    // step of each run is worked out from its two edges.
    const float v[] = {10.5f, 10.2f, 0.5f, 255.0f, 5.0f,  20.0f, 0.5f, 0.0f,
                       20.0f, 20.0f, 0.5f, 255.0f, 20.0f, 20.0f, 0.5f, 255.0f};
    PolyFillerShade shade;
    bind(shade, false);
    shade.draw(v, 4);
    ASSERT_EQ(rowsOf(recording::calls()), TRIANGLE_ROWS);
    // Row 11: left x 658703, i 15347457; right x 738951, i 16711680 (the
    // right edge keeps 255). Count 1: g = 2^30 / 80248 = 13380, step =
    // (1364223 x 13380) >> 14 = 1114093.
    EXPECT_EQ(recording::calls()[0].args.di, 1114093);
    EXPECT_EQ(recording::calls()[0].args.i, 15347457 + int32_t((int64_t(1114093) * 62193) >> 16));
}

// The triangle scan takes the rows within both edges' segments in blocks;
// its rows must be the polygon scan's, whose walk goes row by row, for the
// same edges: the middle vertex on either side, a flat top or bottom, and
// triangles that leave the target above, below and at either side.
TEST_F(FillerScan, TriangleRowsAreThePolygonScanRows)
{
    struct Case {
        const char* what;
        float x0, y0, x1, y1, x2, y2;
    };
    const Case cases[] = {
        {"middle vertex left", 30.3f, 2.2f, 4.7f, 15.5f, 40.1f, 27.8f},
        {"middle vertex right", 20.6f, 1.4f, 12.2f, 29.3f, 50.9f, 9.7f},
        {"flat top", 5.5f, 3.0f, 25.25f, 21.5f, 45.75f, 3.0f},
        {"flat bottom", 30.0f, 4.5f, 10.5f, 20.0f, 52.0f, 20.0f},
        {"one row", 3.0f, 7.1f, 2.0f, 8.4f, 9.0f, 7.6f},
        {"above the target", 20.2f, -13.6f, 6.4f, 12.3f, 41.8f, 2.9f},
        {"below the target", 33.3f, 18.8f, 9.9f, 47.2f, 58.5f, 25.4f},
        {"past both sides", -20.5f, 2.5f, 30.0f, 30.5f, 90.25f, 8.5f},
        {"right vertex below", 10.1f, 5.3f, 20.7f, 44.4f, 48.2f, 36.6f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const float triangle[] = {c.x0, c.y0, 0.5f, c.x1, c.y1, 0.5f, c.x2, c.y2, 0.5f};
        // The same edges with the last vertex repeated: a zero-length edge
        // the walk passes over.
        const float polygon[] = {c.x0, c.y0, 0.5f, c.x1, c.y1, 0.5f, c.x2, c.y2, 0.5f, c.x2, c.y2, 0.5f};
        PolyFillerFlat flat;
        bind(flat, true);
        recording::reset(target.pixels.data(), target.depth.data(), target.width);
        flat.draw(triangle, 3, 9);
        const std::vector<Rows> triangleRows = rowsOf(recording::calls());
        recording::reset(target.pixels.data(), target.depth.data(), target.width);
        flat.draw(polygon, 4, 9);
        const std::vector<Rows> polygonRows = rowsOf(recording::calls());
        EXPECT_FALSE(triangleRows.empty());
        EXPECT_EQ(triangleRows, polygonRows);
    }
}

TEST_F(FillerScan, ClockwiseTriangleDrawsNothing)
{
    const float v[] = {10.5f, 10.2f, 0.5f, 20.0f, 20.0f, 0.5f, 5.0f, 20.0f, 0.5f};
    for (bool depth : {false, true}) {
        PolyFillerFlat flat;
        bind(flat, depth);
        flat.draw(v, 3, 1);
    }
    EXPECT_TRUE(recording::calls().empty());
}

TEST_F(FillerScan, FirstRowIsTheCeilingOfTheTop)
{
    struct Case {
        float top;
        int row;
    };
    for (Case c : {Case{10.0f, 10}, Case{10.01f, 11}}) {
        recording::reset(target.pixels.data(), target.depth.data(), target.width);
        // A flat top: the first row already has a run.
        const float v[] = {5.0f, c.top, 0.5f, 5.0f, 20.0f, 0.5f, 20.0f, c.top, 0.5f};
        PolyFillerFlat flat;
        bind(flat, false);
        flat.draw(v, 3, 1);
        ASSERT_FALSE(recording::calls().empty());
        EXPECT_EQ(recording::calls().front().row, c.row) << c.top;
        EXPECT_EQ(recording::calls().back().row, 19);
    }
}

TEST_F(FillerScan, EdgeOfOneRowAndTinyHeight)
{
    // Height 0.001 pixel across row 11: the one-row form, g = 2^30 / 66.
    // Left edge: step (-327680 x g) >> 14 = -325376300, x = 655360 + (33 x
    // step) >> 16 = 491520 (7.5); right edge 983039 (just under 15).
    const float v[] = {10.0f, 10.9995f, 0.5f, 5.0f, 11.0005f, 0.5f, 20.0f, 11.0005f, 0.5f};
    PolyFillerFlat flat;
    bind(flat, false);
    flat.draw(v, 3, 1);
    EXPECT_EQ(rowsOf(recording::calls()), (std::vector<Rows>{{11, 8, 14}}));
}

TEST_F(FillerScan, DegeneratePolygonsDrawNothing)
{
    const std::vector<std::vector<float>> cases = {
        {10.0f, 10.2f, 0.5f, 5.0f, 10.8f, 0.5f, 20.0f, 10.9f, 0.5f},  // within one row
        {10.0f, 10.0f, 0.5f, 15.0f, 15.0f, 0.5f, 20.0f, 20.0f, 0.5f},  // zero area
        {10.0f, 10.0f, 0.5f, 10.0f, 10.0f, 0.5f, 10.0f, 10.0f, 0.5f},  // one point
    };
    for (const auto& v : cases) {
        for (bool depth : {false, true}) {
            PolyFillerFlat flat;
            bind(flat, depth);
            flat.draw(v.data(), 3, 1);
            PolyFillerShade shade;
            bind(shade, depth);
            const float s[] = {v[0], v[1], v[2], 10.0f, v[3], v[4], v[5], 20.0f, v[6], v[7], v[8], 30.0f};
            shade.draw(s, 3);
        }
    }
    EXPECT_TRUE(recording::calls().empty());
}

TEST_F(FillerScan, SharedTopAndVertexCounts)
{
    // Two vertices share the smallest y: the first in order is the top and
    // the flat top edge spans no row.
    const float quad[] = {5.0f, 10.0f, 0.5f, 5.0f, 20.0f, 0.5f, 15.0f, 20.0f, 0.5f, 15.0f, 10.0f, 0.5f};
    PolyFillerFlat flat;
    bind(flat, false);
    flat.draw(quad, 4, 1);
    ASSERT_EQ(recording::calls().size(), 10u);
    EXPECT_EQ(recording::calls().front().row, 10);
    EXPECT_EQ(recording::calls().front().column, 5);
    EXPECT_EQ(recording::calls().front().count, 10);

    // A filler takes up to 9 vertices: 9 on a circle draw, 10 draw nothing.
    float ring[30];
    for (int k = 0; k < 10; ++k) {
        double a = -k * 2.0 * M_PI / 9.0;
        ring[3 * k] = static_cast<float>(30.0 + 12.0 * std::cos(a));
        ring[3 * k + 1] = static_cast<float>(16.0 + 12.0 * std::sin(a));
        ring[3 * k + 2] = 0.5f;
    }
    recording::reset(target.pixels.data(), target.depth.data(), target.width);
    flat.draw(ring, 10, 1);
    EXPECT_TRUE(recording::calls().empty());
    flat.draw(ring, 9, 1);
    EXPECT_FALSE(recording::calls().empty());
}

TEST_F(FillerScan, GouraudFillersSkipRunsFromColumnZero)
{
    // A triangle from x = -4: the flat and textured Gouraud fillers clamp the
    // run to column 0, the Gouraud filler leaves such a run out altogether.
    const float flatV[] = {2.0f, 2.0f, 0.5f, -4.0f, 12.0f, 0.5f, 12.0f, 12.0f, 0.5f};
    const float shadeV[] = {2.0f, 2.0f, 0.5f, 9.0f, -4.0f, 12.0f, 0.5f, 9.0f, 12.0f, 12.0f, 0.5f, 9.0f};
    PolyFillerFlat flat;
    bind(flat, false);
    flat.draw(flatV, 3, 1);
    int flatFromZero = 0;
    for (const auto& c : recording::calls())
        flatFromZero += c.column == 0;
    EXPECT_GT(flatFromZero, 0);

    recording::reset(target.pixels.data(), target.depth.data(), target.width);
    PolyFillerShade shade;
    bind(shade, false);
    shade.draw(shadeV, 3);
    ASSERT_FALSE(recording::calls().empty());
    for (const auto& c : recording::calls())
        EXPECT_GT(c.column, 0);

    // A left edge on x = 0 itself: every run starts at column 0, so the
    // flat filler draws rows 3 to 11 from there (row 2 is the apex, of no
    // width) and the Gouraud filler none.
    const float onZeroFlat[] = {0.0f, 2.0f, 0.5f, 0.0f, 12.0f, 0.5f, 10.0f, 12.0f, 0.5f};
    const float onZeroShade[] = {0.0f, 2.0f, 0.5f, 9.0f, 0.0f, 12.0f, 0.5f, 9.0f, 10.0f, 12.0f, 0.5f, 9.0f};
    recording::reset(target.pixels.data(), target.depth.data(), target.width);
    flat.draw(onZeroFlat, 3, 1);
    ASSERT_EQ(recording::calls().size(), 9u);
    for (const auto& c : recording::calls())
        EXPECT_EQ(c.column, 0);
    recording::reset(target.pixels.data(), target.depth.data(), target.width);
    shade.draw(onZeroShade, 3);
    EXPECT_TRUE(recording::calls().empty());
}

TEST_F(FillerScan, DepthStepFollowsTheTriangleGradients)
{
    // 1/z 0.5 at the top, 0.25 at both bottom corners: constant along x.
    const float v[] = {10.5f, 10.2f, 0.5f, 5.0f, 20.0f, 0.25f, 20.0f, 20.0f, 0.25f};
    PolyFillerFlat flat;
    bind(flat, true);
    flat.draw(v, 3, 1);
    ASSERT_EQ(recording::calls().size(), 9u);
    for (const auto& c : recording::calls())
        EXPECT_EQ(c.args.dz, 0);
    // Left edge z: 2^31 falling by 2^30 over the 642253-unit height.
    int64_t step = (-(int64_t(1) << 30) * 65536) / 642253;
    uint32_t z = 0x80000000u + static_cast<uint32_t>((52429 * step) >> 16);
    EXPECT_EQ(recording::calls()[0].args.z, z);

    // 1/z rising to the right: 0.25 more over the 15 pixels of the base.
    const float w[] = {10.5f, 10.2f, 0.25f, 5.0f, 20.0f, 0.25f, 20.0f, 20.0f, 0.5f};
    recording::reset(target.pixels.data(), target.depth.data(), target.width);
    flat.draw(w, 3, 1);
    ASSERT_FALSE(recording::calls().empty());
    EXPECT_NEAR(recording::calls()[0].args.dz, 0.25 / 15.0 * 4294967296.0, 64.0);
}

TEST_F(FillerScan, PerspectiveFillerFloatScan)
{
    const float v[] = {10.5f, 10.2f, 0.5f, 0.0f, 0.0f, 5.0f,  20.0f, 0.5f, 0.0f, 64.0f,
                       20.0f, 20.0f, 0.5f, 64.0f, 64.0f};
    PolyFillerTexPersp persp;
    bind(persp, false);
    persp.draw(v, 3);
    ASSERT_EQ(rowsOf(recording::calls()), TRIANGLE_ROWS);
    for (const auto& c : recording::calls()) {
        EXPECT_FLOAT_EQ(c.args.qw, 0.5f);
        EXPECT_FLOAT_EQ(c.args.dqw, 0.0f);
        // u x w grows by 64 x 0.5 over the 15 pixels of the base.
        EXPECT_NEAR(c.args.dqu, 32.0f / 15.0f, 1e-4);
    }
    // Row 19 starts at column 6. On that row u is 0 on the left edge (x =
    // 5 + 5.5 / 9.8) and 64 x 8.8 / 9.8 on the right edge (x = 20 - 9.5 /
    // 9.8), linear between them.
    double left = 5.0 + 5.5 / 9.8;
    double right = 20.0 - 9.5 / 9.8;
    double u = 64.0 * 8.8 / 9.8 * (6.0 - left) / (right - left);
    EXPECT_NEAR(recording::calls().back().args.qu / 0.5f, u, 1e-3);

    recording::reset(target.pixels.data(), target.depth.data(), target.width);
    const float cw[] = {10.5f, 10.2f, 0.5f, 0.0f, 0.0f, 20.0f, 20.0f, 0.5f, 64.0f, 64.0f,
                        5.0f,  20.0f, 0.5f, 0.0f, 64.0f};
    persp.draw(cw, 3);
    EXPECT_TRUE(recording::calls().empty());
}

TEST_F(FillerScan, WithoutZBufferTheUntestedSpansAreUsed)
{
    PolyFillerFlat flat;
    bind(flat, false);
    flat.draw(TRIANGLE_FLAT, 3, 1);
    PolyFillerShadeAlpha alpha;
    bind(alpha, false);
    const float v[] = {10.5f, 10.2f, 0.5f, 255.0f, 128.0f, 5.0f,  20.0f, 0.5f,
                       0.0f,  64.0f, 20.0f, 20.0f, 0.5f, 255.0f, 255.0f};
    alpha.draw(v, 3);
    ASSERT_EQ(recording::calls().size(), 18u);
    for (const auto& c : recording::calls()) {
        EXPECT_FALSE(c.depth);
        EXPECT_EQ(c.args.zbuf, nullptr);
    }
}

TEST_F(FillerScan, NothingIsDrawnUnlessReadyAndBound)
{
    PolyFillerFlat unbound;
    unbound.setSpans(recording::span, recording::spanZ, palette);
    unbound.draw(TRIANGLE_FLAT, 3, 1);  // no destination
    PolyFillerFlat notReady;
    notReady.setDestination(&target.image);
    notReady.draw(TRIANGLE_FLAT, 3, 1);
    PolyFillerFlat noPalette;
    bind(noPalette, false);
    noPalette.setSpans(recording::span, recording::spanZ, nullptr);
    noPalette.draw(TRIANGLE_FLAT, 3, 1);
    PolyFillerFlat cleared;
    bind(cleared, false);
    cleared.applyMaterial(nullptr, nullptr);
    cleared.draw(TRIANGLE_FLAT, 3, 1);
    EXPECT_TRUE(recording::calls().empty());
    EXPECT_EQ(sink.count(), 0u);
}

// Real spans on a small target: whatever the coordinates, every write stays
// inside the pixels and the z-buffer (the target has no guard rows; the
// sanitizer sees any write past it), and vertices out of range or NaN draw
// nothing.
TEST_F(FillerScan, HostileCoordinatesStayInsideTheTarget)
{
    SpanFn copy = findSpan("spanShadeCopy");
    SpanFn copyZ = findSpan("spanShadeCopyZ");
    SpanFn flatCopy = findSpan("spanFlatCopy");
    SpanFn flatCopyZ = findSpan("spanFlatCopyZ");
    ASSERT_TRUE(copy && copyZ && flatCopy && flatCopyZ);

    struct Case {
        const char* what;
        float v[9];
        bool draws;
    };
    const float big = 16000.0f;
    const Case cases[] = {
        {"covers the target and far beyond", {-big, -big, 0.5f, -big, big, 0.5f, big, 0.0f, 0.5f}, true},
        {"needle across the target", {-big, 1.0f, 0.5f, 10.0f, 30.0f, 0.5f, big, 3.0f, 0.5f}, true},
        {"beyond the fixed-point range", {-1e9f, -1e9f, 0.5f, -1e9f, 1e9f, 0.5f, 1e9f, 0.0f, 0.5f}, false},
        {"infinite", {0.0f, 0.0f, 0.5f, -INFINITY, 40.0f, 0.5f, 40.0f, 20.0f, 0.5f}, false},
        {"NaN x", {10.0f, 2.0f, 0.5f, NaN, 20.0f, 0.5f, 30.0f, 20.0f, 0.5f}, false},
        {"NaN y", {10.0f, NaN, 0.5f, 5.0f, 20.0f, 0.5f, 30.0f, 20.0f, 0.5f}, false},
        {"sliver two units high", {0.0f, 4.99999f, 0.5f, -big, 5.00001f, 0.5f, big, 5.00001f, 0.5f}, true},
    };
    for (const Case& c : cases) {
        for (bool depth : {false, true}) {
            Target t(16, 8);
            PolyFillerFlat flat;
            flat.setDestination(&t.image);
            flat.setZBuffer(depth, t.width, t.height, t.depth.data());
            flat.setSpans(flatCopy, flatCopyZ, palette);
            flat.draw(c.v, 3, 200);
            int drawn = 0;
            for (uint32_t p : t.pixels)
                drawn += p != 0;
            if (c.draws)
                EXPECT_GT(drawn, 0) << c.what;
            else
                EXPECT_EQ(drawn, 0) << c.what;

            // The same through the polygon scan of the Gouraud filler, with
            // a NaN and a huge intensity that must not reach a conversion.
            Target s(16, 8);
            PolyFillerShade shade;
            shade.setDestination(&s.image);
            shade.setZBuffer(depth, s.width, s.height, s.depth.data());
            shade.setSpans(copy, copyZ, palette);
            const float q[] = {c.v[0], c.v[1], c.v[2], NaN,     c.v[3], c.v[4], c.v[5], 1e30f,
                               c.v[6], c.v[7], c.v[8], -1e30f, c.v[6], c.v[7], c.v[8], 3.0f};
            shade.draw(q, 4);
            shade.draw(q, 3);
        }
    }
    // The whole-target triangle fills every pixel of the flat filler.
    Target t(16, 8);
    PolyFillerFlat flat;
    flat.setDestination(&t.image);
    flat.setSpans(flatCopy, flatCopyZ, palette);
    flat.draw(cases[0].v, 3, 200);
    for (uint32_t p : t.pixels)
        EXPECT_EQ(p, palette[200]);
}

TEST_F(FillerScan, BindingMessages)
{
    PolyFillerFlat flat;
    flat.setDestination(nullptr);
    CImage32Buffered empty;
    flat.setDestination(&empty);
    flat.setDestination(&target.image);
    flat.setZBuffer(true, 10, 10, target.depth.data());
    EXPECT_EQ(flat.m_pZBuffer, nullptr);
    flat.setZBuffer(true, target.width, target.height, nullptr);
    flat.setZBuffer(true, target.width, target.height, target.depth.data());
    EXPECT_EQ(flat.m_pZBuffer, target.depth.data());
    flat.setZBuffer(false, 0, 0, nullptr);
    EXPECT_EQ(flat.m_pZBuffer, nullptr);
    EXPECT_EQ(sink.texts(), (std::vector<std::string>{"setDestination: pDestination NULL", "setDestination: bad dimension",
                                                      "setZBuffer: dimension different",
                                                      "setZBuffer: m_pZBuffer NULL"}));
    for (const auto& m : sink.messages())
        EXPECT_EQ(m.caption, "PolyFiller warning:");
}

}  // namespace
