// Speed of the 2D pixel routines on 512x256 frames: our fast forms, their
// portable references, the pixman operation doing the same work where one
// exists, and memcpy of the same bytes, all in one process on the same
// images. After the runs a table gives each routine in ns per pixel and its
// ratios to pixman and to memcpy.
#include "core/Random.h"
#include "image2d/BlitTable.h"
#include "image2d/CImage32.h"
#include "image2d/FxEmboss.h"
#include "image2d/FxHVBlur.h"
#include "image2d/FxRadial.h"
#include "image2d/RotationSpans.h"
#include "image2d/SimdTable.h"
#include "image2d/ZoomLoops.h"

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;
constexpr int64_t kPixels = int64_t(kWidth) * kHeight;

uint32_t randomPixel()
{
    uint32_t p = 0;
    for (int i = 0; i < 4; ++i)
        p |= static_cast<uint32_t>(Random::next() & 0xFF) << (8 * i);
    return p;
}

// The frames every benchmark works on: a source, a destination, an alpha map
// and a layer for the effects, filled once with the same seeded pixels.
struct Frames {
    CImage32Buffered source{kWidth, kHeight};
    CImage32Buffered destination{kWidth, kHeight};
    CImage32Buffered map{kWidth, kHeight};
    CImage32Buffered layer{kWidth, kHeight};

    Frames()
    {
        Random::seed(12);
        for (CImage32* image : {&source, &destination, &map, &layer})
            for (size_t i = 0; i < image->pixelCount(); ++i)
                image->getPixels()[i] = randomPixel();
    }
};

Frames& frames()
{
    static Frames f;
    return f;
}

void finish(benchmark::State& state)
{
    state.SetItemsProcessed(state.iterations() * kPixels);
    state.SetBytesProcessed(state.iterations() * kPixels * 4);
}

// --- memcpy of one frame's bytes -------------------------------------------

void memcpyFrame(benchmark::State& state)
{
    Frames& f = frames();
    for (auto _ : state) {
        std::memcpy(f.destination.getPixels(), f.source.getPixels(), kPixels * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    finish(state);
}

// --- our blits, fast and reference -----------------------------------------

void blitBench(benchmark::State& state, const char* name, bool fast, float alpha)
{
    Frames& f = frames();
    const BlitEntry* e = findBlit(name);
    BlitFunction run = fast ? e->run : e->reference;
    for (auto _ : state) {
        run(&f.source, &f.destination, alpha, &f.map);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// --- pixman ----------------------------------------------------------------

struct PixmanImage {
    pixman_image_t* image = nullptr;
    explicit PixmanImage(pixman_image_t* i) : image(i) {}
    ~PixmanImage()
    {
        if (image)
            pixman_image_unref(image);
    }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
};

pixman_image_t* wrap(CImage32& image, pixman_format_code_t format)
{
    return pixman_image_create_bits(format, kWidth, kHeight, image.getPixels(), kWidth * 4);
}

// What weights the source in a pixman composite: nothing, a constant mask of
// the given opacity, or the alpha map as a component-alpha mask (each
// channel of the map weights the same channel of the source, as our map
// blits do).
constexpr double kNoMask = -1.0;
constexpr double kMapMask = -2.0;

// op from a source (a8r8g8b8 or x8r8g8b8) with that mask into an a8r8g8b8
// destination.
void pixmanBench(benchmark::State& state, pixman_op_t op, pixman_format_code_t sourceFormat, double maskOpacity)
{
    Frames& f = frames();
    PixmanImage source(wrap(f.source, sourceFormat));
    PixmanImage destination(wrap(f.destination, PIXMAN_a8r8g8b8));
    std::unique_ptr<PixmanImage> mask;
    if (maskOpacity == kMapMask) {
        mask = std::make_unique<PixmanImage>(wrap(f.map, PIXMAN_a8r8g8b8));
        pixman_image_set_component_alpha(mask->image, 1);
    } else if (maskOpacity >= 0.0) {
        pixman_color_t colour = {0xFFFF, 0xFFFF, 0xFFFF, static_cast<uint16_t>(maskOpacity * 65535.0)};
        mask = std::make_unique<PixmanImage>(pixman_image_create_solid_fill(&colour));
    }
    for (auto _ : state) {
        pixman_image_composite32(op, source.image, mask ? mask->image : nullptr, destination.image, 0, 0, 0, 0, 0, 0,
                                 kWidth, kHeight);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// The frame zoom of the 640x480 display: the 512x256 frame scaled by 1.24 x
// 1.30 with bilinear filtering into the middle of a 640x480 screen. Timed per
// pixel of the 512x256 frame, like everything else here.
constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 480;
constexpr float kZoomX = 1.24f;
constexpr float kZoomY = 1.30f;

CImage32Buffered& screen()
{
    static CImage32Buffered s(kScreenWidth, kScreenHeight);
    return s;
}

// Through blitZoom as the player calls it, or its loop's one-pixel reference.
void ourFrameZoom(benchmark::State& state, bool fast)
{
    Frames& f = frames();
    ZoomArgs args;
    args.x = kScreenWidth * 0.5f;
    args.y = kScreenHeight * 0.5f;
    args.sx = kZoomX;
    args.sy = kZoomY;
    ZoomLoopFn reference = zoomLoop(ZoomLoopId::CopyBilinear).reference;
    for (auto _ : state) {
        if (fast)
            f.source.blitZoom(&screen(), args.x, args.y, kZoomX, kZoomY, 0, nullptr, 1.0f, 1);
        else
            reference(f.source, &screen(), args);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// A zoom loop drawing the frame by 1.24 x 1.30 about the middle of a frame
// of the same size, which it covers entirely.
void zoomLoopBench(benchmark::State& state, const char* name, bool fast, float alpha)
{
    Frames& f = frames();
    const ZoomLoop* loop = findZoomLoop(name);
    ZoomArgs args;
    args.x = kWidth * 0.5f;
    args.y = kHeight * 0.5f;
    args.sx = kZoomX;
    args.sy = kZoomY;
    args.alpha = alpha;
    args.alphaMap = &f.map;
    ZoomLoopFn run = fast ? loop->run : loop->reference;
    for (auto _ : state) {
        run(f.source, &f.destination, args);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// A span routine filling every row of a frame with the frame turned by 30
// degrees and magnified twice about its middle, which keeps every read
// inside the picture: the per-pixel cost of the rotation blitter's rows.
void rotationSpanBench(benchmark::State& state, const char* name, bool fast)
{
    Frames& f = frames();
    const RotationSpan* span = findRotationSpan(name);
    RotationSpanFn run = fast ? span->run : span->reference;
    RotationSpanContext context;
    context.setImages(&f.destination, &f.source, &f.map);
    context.alpha = 77;
    const double angle = 30.0 * 3.14159265358979323846 / 180.0;
    const double c = std::cos(angle) * 0.5 * 65536.0;
    const double s = std::sin(angle) * 0.5 * 65536.0;
    context.du = static_cast<int32_t>(c);
    context.dv = static_cast<int32_t>(s);
    for (auto _ : state) {
        for (int y = 0; y < kHeight; ++y) {
            const double x0 = -0.5 * kWidth;
            const double y0 = y - 0.5 * kHeight;
            context.u = static_cast<int32_t>(kWidth * 0.5 * 65536.0 + x0 * c - y0 * s);
            context.v = static_cast<int32_t>(kHeight * 0.5 * 65536.0 + x0 * s + y0 * c);
            run(context, f.destination.getPixels() + int64_t(y) * kWidth, kWidth);
        }
        benchmark::ClobberMemory();
    }
    finish(state);
}

// pixman's bilinear scaling transform over the same destination rectangle,
// on one of its own fast paths: an a8r8g8b8 source (outside it transparent,
// as our zoom reads zeros past the picture) or an x8r8g8b8 one whose edges
// are repeated (PAD). An x8r8g8b8 source without a repeat mode has none and
// takes pixman's general path, several times slower.
void pixmanFrameZoom(benchmark::State& state, pixman_format_code_t sourceFormat, pixman_repeat_t repeat)
{
    Frames& f = frames();
    PixmanImage source(wrap(f.source, sourceFormat));
    pixman_image_set_repeat(source.image, repeat);
    PixmanImage destination(pixman_image_create_bits(PIXMAN_a8r8g8b8, kScreenWidth, kScreenHeight,
                                                     screen().getPixels(), kScreenWidth * 4));
    pixman_transform_t transform;
    pixman_transform_init_scale(&transform, pixman_double_to_fixed(1.0 / kZoomX), pixman_double_to_fixed(1.0 / kZoomY));
    pixman_image_set_transform(source.image, &transform);
    pixman_image_set_filter(source.image, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    const int width = static_cast<int>(kWidth * kZoomX);
    const int height = static_cast<int>(kHeight * kZoomY);
    const int left = (kScreenWidth - width) / 2;
    const int top = (kScreenHeight - height) / 2;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_SRC, source.image, nullptr, destination.image, 0, 0, 0, 0, left, top,
                                 width, height);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// --- pixel operations ------------------------------------------------------

void pixelOpBench(benchmark::State& state, const char* name, bool fast)
{
    Frames& f = frames();
    const FastPathEntry* e = findFastPath(name);
    FastPathRun run = fast ? e->fast : e->reference;
    FastPathParams params;
    params.colour = 0x40302010u;
    for (auto _ : state) {
        run(f.layer, params);
        benchmark::ClobberMemory();
    }
    finish(state);
}

// --- effects ---------------------------------------------------------------

void blurBench(benchmark::State& state, int size, int direction, bool fast)
{
    Frames& f = frames();
    FxHVBlur blur(kWidth, kHeight);
    blur.setScreen(&f.layer);
    blur.setSize(size);
    blur.m_direction = direction;
    blur.m_mode = FxHVBlur::MODE_REPLACE;
    for (auto _ : state) {
        fast ? blur.apply() : blur.applyReference();
        benchmark::ClobberMemory();
    }
    finish(state);
}

void radialBench(benchmark::State& state, int mode, bool fast)
{
    Frames& f = frames();
    FxRadial radial(kWidth, kHeight);
    radial.setScreen(&f.layer);
    radial.m_mode = mode;
    for (auto _ : state) {
        fast ? radial.apply() : radial.applyReference();
        benchmark::ClobberMemory();
    }
    finish(state);
}

void embossBench(benchmark::State& state, int mode, bool fast)
{
    Frames& f = frames();
    FxEmboss emboss(kWidth, kHeight);
    emboss.setScreen(&f.layer);
    emboss.setStrength(200);
    emboss.m_mode = mode;
    for (auto _ : state) {
        fast ? emboss.apply() : emboss.applyReference();
        benchmark::ClobberMemory();
    }
    finish(state);
}

// --- the summary -----------------------------------------------------------

// One line of the table: our fast form, its reference, and the pixman
// benchmark doing the same work (empty where pixman has none).
struct Row {
    std::string label;
    std::string ours;
    std::string reference;
    std::string pixman;
};

std::vector<Row>& rows()
{
    static std::vector<Row> r;
    return r;
}

void add(const std::string& name, const std::function<void(benchmark::State&)>& body)
{
    benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMicrosecond);
}

// Registers our fast form and its reference under one label.
void addPair(const std::string& label, const std::string& pixman,
             const std::function<void(benchmark::State&, bool)>& body)
{
    add("ours/" + label, [body](benchmark::State& s) { body(s, true); });
    add("reference/" + label, [body](benchmark::State& s) { body(s, false); });
    rows().push_back({label, "ours/" + label, "reference/" + label, pixman});
}

void registerAll()
{
    add("memcpy", memcpyFrame);
    add("pixman/ADD", [](benchmark::State& s) { pixmanBench(s, PIXMAN_OP_ADD, PIXMAN_a8r8g8b8, kNoMask); });
    add("pixman/ADD constant mask",
        [](benchmark::State& s) { pixmanBench(s, PIXMAN_OP_ADD, PIXMAN_a8r8g8b8, 0.3); });
    add("pixman/ADD component-alpha map",
        [](benchmark::State& s) { pixmanBench(s, PIXMAN_OP_ADD, PIXMAN_a8r8g8b8, kMapMask); });
    add("pixman/SRC", [](benchmark::State& s) { pixmanBench(s, PIXMAN_OP_SRC, PIXMAN_a8r8g8b8, kNoMask); });
    // Our blends weight an opaque source by a constant: pixman's OVER from an
    // x8r8g8b8 source through a solid mask is the same work.
    add("pixman/OVER x888 constant mask",
        [](benchmark::State& s) { pixmanBench(s, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, 0.3); });
    add("pixman/OVER x888 mask 0.5",
        [](benchmark::State& s) { pixmanBench(s, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, 0.5); });
    add("pixman/OVER x888 component-alpha map",
        [](benchmark::State& s) { pixmanBench(s, PIXMAN_OP_OVER, PIXMAN_x8r8g8b8, kMapMask); });
    add("pixman/bilinear zoom 8888",
        [](benchmark::State& s) { pixmanFrameZoom(s, PIXMAN_a8r8g8b8, PIXMAN_REPEAT_NONE); });
    add("pixman/bilinear zoom x888 PAD",
        [](benchmark::State& s) { pixmanFrameZoom(s, PIXMAN_x8r8g8b8, PIXMAN_REPEAT_PAD); });

    struct BlitCase {
        const char* name;
        float alpha;
        const char* pixman;
    };
    const BlitCase blits[] = {
        {"blit", 1.0f, "pixman/SRC"},
        {"blitTransDiv", 0.5f, "pixman/OVER x888 mask 0.5"},
        {"blitAlpha", 0.3f, "pixman/OVER x888 constant mask"},
        {"blitAlphaMap", 0.0f, "pixman/OVER x888 component-alpha map"},
        {"blitTransAdd", 1.0f, "pixman/ADD"},
        {"blitAlphaTransAdd", 0.3f, "pixman/ADD constant mask"},
        {"blitAlphaTransAddMap", 0.0f, "pixman/ADD component-alpha map"},
        // pixman cannot subtract: its ADD is the nearest work.
        {"blitTransSub", 1.0f, "pixman/ADD"},
        {"blitAlphaTransSub", 0.3f, "pixman/ADD constant mask"},
        {"blitAlphaTransSubMap", 0.0f, "pixman/ADD component-alpha map"},
    };
    for (const BlitCase& b : blits) {
        const char* name = b.name;
        const float alpha = b.alpha;
        addPair(name, b.pixman, [name, alpha](benchmark::State& s, bool fast) { blitBench(s, name, fast, alpha); });
    }

    addPair("frame zoom 640x480", "pixman/bilinear zoom 8888", ourFrameZoom);
    // The same two of ours against pixman's other fast path.
    rows().push_back({"frame zoom 640x480", "ours/frame zoom 640x480", "reference/frame zoom 640x480",
                      "pixman/bilinear zoom x888 PAD"});
    struct ZoomCase {
        const char* name;
        float alpha;
    };
    const ZoomCase zooms[] = {{"blitZoomCopy", 1.0f}, {"blitZoomAddBilinear", 1.0f}, {"blitZoomBlend", 0.3f},
                              {"blitZoomBlendBilinear", 0.3f}, {"blitZoomSubAlphaMap", 1.0f}};
    for (const ZoomCase& z : zooms) {
        const char* name = z.name;
        const float alpha = z.alpha;
        addPair(name, "", [name, alpha](benchmark::State& s, bool fast) { zoomLoopBench(s, name, fast, alpha); });
    }
    struct SpanCase {
        const char* name;
        const char* label;
    };
    const SpanCase spans[] = {{"spanCopy", "rotate 30 copy"},
                              {"spanCopyBilinear", "rotate 30 copy bilinear"},
                              {"spanAddBilinear", "rotate 30 add bilinear"},
                              {"spanBlendAlphaMapBilinear", "rotate 30 blend map bilinear"}};
    for (const SpanCase& span : spans) {
        const char* name = span.name;
        addPair(span.label, "", [name](benchmark::State& s, bool fast) { rotationSpanBench(s, name, fast); });
    }

    for (const char* name : {"invert", "fill", "addColor", "subColor", "doubleIntensity", "maskPixel", "toGrey",
                             "greyToRed"})
        addPair(name, "", [name](benchmark::State& s, bool fast) { pixelOpBench(s, name, fast); });

    for (int direction : {0, 1}) {
        for (int size : {16, 10, 64}) {
            std::string label = std::string("FxHVBlur ") + (direction ? "columns" : "rows") + " size " +
                                std::to_string(size);
            addPair(label, "",
                    [size, direction](benchmark::State& s, bool fast) { blurBench(s, size, direction, fast); });
        }
    }
    for (int mode : {1, 0})
        addPair("FxRadial mode " + std::to_string(mode), "",
                [mode](benchmark::State& s, bool fast) { radialBench(s, mode, fast); });
    for (int mode : {0, 1})
        addPair("FxEmboss mode " + std::to_string(mode), "",
                [mode](benchmark::State& s, bool fast) { embossBench(s, mode, fast); });
}

// Keeps each benchmark's time per frame for the summary, and prints as usual.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // CPU time per iteration in nanoseconds, whatever the display
            // unit: on a shared machine it leaves out the time the process
            // waited for its core.
            // With repetitions the fastest is kept: the speed of a shared
            // machine drifts, and interleaved repetitions give each routine
            // and its pixman counterpart the same chances.
            double seconds = run.cpu_accumulated_time / static_cast<double>(run.iterations);
            const double ns = seconds * 1e9 / static_cast<double>(kPixels);
            auto [it, first] = m_nsPerPixel.emplace(run.benchmark_name(), ns);
            if (!first)
                it->second = std::min(it->second, ns);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void printSummary() const
    {
        auto find = [this](const std::string& name) {
            auto it = m_nsPerPixel.find(name);
            return it == m_nsPerPixel.end() ? -1.0 : it->second;
        };
        auto cell = [](double v) {
            char text[32];
            if (v < 0.0)
                std::snprintf(text, sizeof text, "%10s", "-");
            else
                std::snprintf(text, sizeof text, "%10.3f", v);
            return std::string(text);
        };
        const double copy = find("memcpy");
        std::printf("\n512x256 frames, CPU ns per pixel (ratios: ours / pixman, ours / memcpy; below 1 is faster)\n");
        std::printf("%-28s %10s %10s %10s %10s %10s %10s  %s\n", "routine", "ours", "reference", "pixman", "memcpy",
                    "/pixman", "/memcpy", "pixman operation");
        for (const Row& row : rows()) {
            const double ours = find(row.ours);
            const double reference = find(row.reference);
            const double pixman = row.pixman.empty() ? -1.0 : find(row.pixman);
            if (ours < 0.0)
                continue;
            std::printf("%-28s %s %s %s %s %s %s  %s\n", row.label.c_str(), cell(ours).c_str(),
                        cell(reference).c_str(), cell(pixman).c_str(), cell(copy).c_str(),
                        cell(pixman > 0.0 ? ours / pixman : -1.0).c_str(),
                        cell(copy > 0.0 ? ours / copy : -1.0).c_str(),
                        row.pixman.empty() ? "" : row.pixman.substr(7).c_str());
        }
    }

private:
    std::map<std::string, double> m_nsPerPixel;
};

}  // namespace

int main(int argc, char** argv)
{
    registerAll();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
