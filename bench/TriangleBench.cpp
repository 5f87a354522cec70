// Triangles per second of the polygon fillers at 512x256 with the depth test,
// by size (8, 64 and 2000 pixels) and fill (flat, Gouraud, bilinear texture
// with Gouraud shading), and, when OSMesa was found at build time, the same
// triangles drawn by Mesa's llvmpipe on one thread in the same run. After the
// runs a table sets the fastest time of each side against the other.
//
// The two sides shade a texel differently, and the names say so: ours
// subtracts the shade colour from the bilinear texel per channel, clamped at
// 0 (the filler's one textured-shaded copy span), while llvmpipe multiplies
// the texel by the interpolated colour (GL_MODULATE). The textured triangles
// are drawn at three texel:pixel ratios along their legs: 1:1, where the
// 256-bit spans read a window of texels instead of gathering, 2:1 (minified)
// and 1:2 (magnified).
#include "core/Random.h"
#include "image2d/CImage32.h"
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerTextured.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DTexture32.h"
#include "scene3d/ZBuffer.h"

#include <benchmark/benchmark.h>

#ifdef PLAYER_BENCH_OSMESA
#include <GL/gl.h>
#include <GL/osmesa.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 512;
constexpr int kHeight = 256;
constexpr int kTexSize = 256;

enum class Fill { Flat, Gouraud, Textured };
enum class Side { Ours, Llvmpipe };

// What each side draws: the textured fills differ in how the shade colour
// meets the texel.
const char* fillName(Fill f, Side side)
{
    switch (f) {
    case Fill::Flat:
        return "flat";
    case Fill::Gouraud:
        return "gouraud";
    case Fill::Textured:
        return side == Side::Ours ? "bilinear_texel_minus_gouraud" : "bilinear_texel_times_gouraud_GL_MODULATE";
    }
    return "";
}

// Texels per pixel along each leg of a textured triangle.
enum class Scale { OneToOne, Minified, Magnified };
float texelsPerPixel(Scale s) { return s == Scale::Minified ? 2.0f : s == Scale::Magnified ? 0.5f : 1.0f; }
const char* scaleRatio(Scale s) { return s == Scale::Minified ? "2:1" : s == Scale::Magnified ? "1:2" : "1:1"; }

struct Case {
    Fill fill;
    int pixels;
    int count;
    Scale scale = Scale::OneToOne;
};
constexpr Case kCases[] = {
    {Fill::Flat, 8, 10000},
    {Fill::Flat, 64, 10000},
    {Fill::Flat, 2000, 1000},
    {Fill::Gouraud, 8, 10000},
    {Fill::Gouraud, 64, 10000},
    {Fill::Gouraud, 2000, 1000},
    {Fill::Textured, 8, 10000},
    {Fill::Textured, 64, 10000},
    {Fill::Textured, 2000, 1000},
    {Fill::Textured, 8, 10000, Scale::Minified},
    {Fill::Textured, 64, 10000, Scale::Minified},
    {Fill::Textured, 2000, 1000, Scale::Minified},
    {Fill::Textured, 8, 10000, Scale::Magnified},
    {Fill::Textured, 64, 10000, Scale::Magnified},
    {Fill::Textured, 2000, 1000, Scale::Magnified},
};

// One vertex as both sides take it: screen x and y, 1/z (larger is nearer),
// texel coordinates and a palette intensity.
struct Vertex {
    float x, y, w, u, v, i;
};

// Right triangles of the given area, legs along the axes in either of two
// orientations, anywhere on the frame but its first column (the Gouraud
// fillers leave runs that start there), at random depths so that about
// half of the later triangles fail the depth test where they overlap. The
// texture runs along the legs at the given texels per pixel (it repeats).
std::vector<Vertex> makeTriangles(int pixels, int count, float texelsPerPixel = 1.0f)
{
    Random::seed(28u + static_cast<uint32_t>(pixels));
    auto uniform = [](float lo, float hi) {
        return lo + (hi - lo) * static_cast<float>(Random::next()) / 32768.0f;
    };
    float leg = std::sqrt(2.0f * static_cast<float>(pixels));
    float texLeg = leg * texelsPerPixel;
    std::vector<Vertex> out;
    out.reserve(static_cast<size_t>(count) * 3);
    for (int t = 0; t < count; ++t) {
        float x = uniform(1.0f, kWidth - 1.0f - leg);
        float y = uniform(0.0f, kHeight - 1.0f - leg);
        float w = uniform(0.1f, 0.8f);
        float u = uniform(0.0f, kTexSize);
        float v = uniform(0.0f, kTexSize);
        float i0 = uniform(16.0f, 240.0f);
        Vertex a{x, y, w, u, v, i0};
        Vertex b{x, y + leg, w + 0.05f, u, v + texLeg, uniform(16.0f, 240.0f)};
        Vertex c{x + leg, y, w + 0.1f, u + texLeg, v, uniform(16.0f, 240.0f)};
        if (t & 1) {
            // The other half of the square (same area, the hypotenuse on the
            // left), wound the same way: the scan draws one winding only.
            a = {x + leg, y + leg, w, u + texLeg, v + texLeg, i0};
            std::swap(b, c);
        }
        out.push_back(a);
        out.push_back(b);
        out.push_back(c);
    }
    return out;
}

uint32_t randomTexel()
{
    uint32_t p = 0xFF000000u;
    for (int k = 0; k < 3; ++k)
        p |= static_cast<uint32_t>(Random::next() & 0xFF) << (8 * k);
    return p;
}

// The grey ramp the Gouraud intensities index, as both sides colour them.
uint32_t paletteEntry(int i) { return 0xFF000000u | uint32_t(i) * 0x010101u; }

// The fillers as the draw manager binds them: a real sub-material (with its
// texture and palette), the frame and the z-buffer.
struct Ours {
    CImage32Buffered frame{kWidth, kHeight};
    CImage32Buffered texture{kTexSize, kTexSize};
    ZBuffer zbuffer;
    S3DSubMaterial material;
    PolyFillerFlat flat;
    PolyFillerShade shade;
    PolyFillerTexShade texShade;
    std::vector<float> flatVerts, shadeVerts, texVerts;

    Ours()
    {
        Random::seed(7);
        for (size_t k = 0; k < texture.pixelCount(); ++k)
            texture.getPixels()[k] = randomTexel();
        for (int i = 0; i < 256; ++i)
            material.m_poly.m_palette[i] = paletteEntry(i);
        material.m_poly.m_bBilinear = 1;
        material.m_poly.m_map.m_texture.setImage(&texture);
        zbuffer.setSize(kWidth, kHeight);
        for (PolyFiller* f : {static_cast<PolyFiller*>(&flat), static_cast<PolyFiller*>(&shade),
                              static_cast<PolyFiller*>(&texShade)}) {
            f->setMaterial(&material);
            f->setDestination(&frame);
            f->setZBuffer(&zbuffer);
        }
    }

    // The vertices in each filler's form: (x, y, 1/z), then the intensity,
    // or u, v and the intensity.
    void load(const std::vector<Vertex>& tris)
    {
        flatVerts.clear();
        shadeVerts.clear();
        texVerts.clear();
        for (const Vertex& p : tris) {
            flatVerts.insert(flatVerts.end(), {p.x, p.y, p.w});
            shadeVerts.insert(shadeVerts.end(), {p.x, p.y, p.w, p.i});
            texVerts.insert(texVerts.end(), {p.x, p.y, p.w, p.u, p.v, p.i});
        }
    }

    void drawBatch(Fill fill, int count)
    {
        std::fill(frame.getPixels(), frame.getPixels() + frame.pixelCount(), 0u);
        zbuffer.clear();
        switch (fill) {
        case Fill::Flat:
            for (int t = 0; t < count; ++t)
                flat.draw(flatVerts.data() + t * 9, 3, 200);
            break;
        case Fill::Gouraud:
            for (int t = 0; t < count; ++t)
                shade.draw(shadeVerts.data() + t * 12, 3);
            break;
        case Fill::Textured:
            for (int t = 0; t < count; ++t)
                texShade.draw(texVerts.data() + t * 18, 3);
            break;
        }
    }

    bool ready() const { return flat.isReady() && shade.isReady() && texShade.isReady(); }
};

Ours& ours()
{
    static Ours s;
    return s;
}

// Pixels whose depth a batch wrote (entries other than the cleared value):
// both sides must cover the same pixels for the times to compare.
template <class T>
int64_t drawnPixels(const T* depth, size_t n, T cleared)
{
    int64_t drawn = 0;
    for (size_t k = 0; k < n; ++k)
        drawn += depth[k] != cleared ? 1 : 0;
    return drawn;
}

void runOurs(benchmark::State& state, Case c)
{
    Ours& s = ours();
    if (!s.ready()) {
        state.SkipWithError("a filler is not ready");
        return;
    }
    s.load(makeTriangles(c.pixels, c.count, texelsPerPixel(c.scale)));
    s.drawBatch(c.fill, c.count);
    int64_t covered = drawnPixels<uint32_t>(s.zbuffer.getData(), size_t(kWidth) * kHeight, 0u);
    if (covered == 0) {
        state.SkipWithError("nothing drawn");
        return;
    }
    for (auto _ : state) {
        s.drawBatch(c.fill, c.count);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * c.count);
    state.counters["Mpix/s"] =
        benchmark::Counter(double(state.iterations()) * c.count * c.pixels * 1e-6, benchmark::Counter::kIsRate);
    state.counters["covered"] = double(covered);
}

#ifdef PLAYER_BENCH_OSMESA
// llvmpipe through OSMesa: one thread, a 512x256 RGBA buffer with a 24-bit
// depth buffer, fixed-function vertex arrays.
struct Mesa {
    OSMesaContext context = nullptr;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(size_t(kWidth) * kHeight * 4);
    std::vector<uint32_t> texels = std::vector<uint32_t>(size_t(kTexSize) * kTexSize);
    std::vector<float> positions, texCoords;
    std::vector<uint32_t> colours;
    GLuint texture = 0;
    std::string renderer;

    Mesa()
    {
        // Read when the context is made: rasterise on the calling thread.
        setenv("LP_NUM_THREADS", "0", 1);
        context = OSMesaCreateContextExt(OSMESA_RGBA, 24, 0, 0, nullptr);
        if (context == nullptr || !OSMesaMakeCurrent(context, buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight)) {
            context = nullptr;
            return;
        }
        renderer = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
        glViewport(0, 0, kWidth, kHeight);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glDisable(GL_CULL_FACE);
        glDisable(GL_DITHER);
        glEnable(GL_DEPTH_TEST);
        // Ours passes where 1/z >= the stored value; here z = 1 - 2w.
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClearDepth(1.0);
        glClearColor(0, 0, 0, 0);

        // The same texels as ours, sampled bilinearly, repeated, no mipmaps.
        Random::seed(7);
        for (uint32_t& t : texels)
            t = randomTexel();
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kTexSize, kTexSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
        glEnableClientState(GL_VERTEX_ARRAY);
    }

    ~Mesa()
    {
        if (context != nullptr)
            OSMesaDestroyContext(context);
    }

    // Pixel centres: GL samples at +0.5, our scan at the integer coordinate.
    void load(const std::vector<Vertex>& tris)
    {
        positions.clear();
        texCoords.clear();
        colours.clear();
        for (const Vertex& p : tris) {
            positions.insert(positions.end(), {(p.x + 0.5f) / (kWidth / 2.0f) - 1.0f,
                                               1.0f - (p.y + 0.5f) / (kHeight / 2.0f), 1.0f - 2.0f * p.w});
            texCoords.insert(texCoords.end(), {p.u / kTexSize, p.v / kTexSize});
            colours.push_back(paletteEntry(static_cast<int>(p.i)));
        }
        glVertexPointer(3, GL_FLOAT, 0, positions.data());
        glTexCoordPointer(2, GL_FLOAT, 0, texCoords.data());
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, colours.data());
    }

    void setFill(Fill fill)
    {
        if (fill == Fill::Flat) {
            glShadeModel(GL_FLAT);
            glDisableClientState(GL_COLOR_ARRAY);
            glColor4ub(200, 200, 200, 255);
        } else {
            glShadeModel(GL_SMOOTH);
            glEnableClientState(GL_COLOR_ARRAY);
        }
        if (fill == Fill::Textured) {
            glEnable(GL_TEXTURE_2D);
            glEnableClientState(GL_TEXTURE_COORD_ARRAY);
        } else {
            glDisable(GL_TEXTURE_2D);
            glDisableClientState(GL_TEXTURE_COORD_ARRAY);
        }
    }

    void drawBatch(int count)
    {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glDrawArrays(GL_TRIANGLES, 0, count * 3);
        glFinish();
    }
};

Mesa& mesa()
{
    static Mesa s;
    return s;
}

void runMesa(benchmark::State& state, Case c)
{
    Mesa& m = mesa();
    if (m.context == nullptr) {
        state.SkipWithError("no OSMesa context");
        return;
    }
    OSMesaMakeCurrent(m.context, m.buffer.data(), GL_UNSIGNED_BYTE, kWidth, kHeight);
    m.load(makeTriangles(c.pixels, c.count, texelsPerPixel(c.scale)));
    m.setFill(c.fill);
    // The cleared depth as this driver stores it, then the pixels a batch
    // changes from it.
    GLint width = 0, height = 0, bytes = 0;
    void* depth = nullptr;
    int64_t covered = 0;
    glClear(GL_DEPTH_BUFFER_BIT);
    glFinish();
    if (OSMesaGetDepthBuffer(m.context, &width, &height, &bytes, &depth) && depth != nullptr && bytes == 4) {
        const uint32_t* entries = static_cast<const uint32_t*>(depth);
        uint32_t cleared = entries[0];
        m.drawBatch(c.count);
        covered = drawnPixels<uint32_t>(entries, size_t(width) * size_t(height), cleared);
    }
    for (auto _ : state) {
        m.drawBatch(c.count);
        benchmark::ClobberMemory();
    }
    state.SetLabel(m.renderer);
    state.SetItemsProcessed(state.iterations() * c.count);
    state.counters["Mpix/s"] =
        benchmark::Counter(double(state.iterations()) * c.count * c.pixels * 1e-6, benchmark::Counter::kIsRate);
    state.counters["covered"] = double(covered);
}
#endif

std::string caseName(Side side, const Case& c)
{
    std::string name = std::string(side == Side::Ours ? "ours" : "llvmpipe") + "/" + fillName(c.fill, side) + "/";
    if (c.fill == Fill::Textured)
        name += std::string("texel:pixel=") + scaleRatio(c.scale) + "/";
    return name + std::to_string(c.pixels) + "px/" + std::to_string(c.count);
}

// Keeps the fastest repetition of each benchmark for the summary: on a
// shared machine the fastest is the one least disturbed by others.
class FastestReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0)
                continue;
            // CPU time: both sides run on this one thread, and on a shared
            // machine it leaves out the time the process waited for its core.
            double ms = run.cpu_accumulated_time / static_cast<double>(run.iterations) * 1e3;
            auto [it, added] = m_fastestMs.emplace(run.run_name.function_name, ms);
            if (!added)
                it->second = std::min(it->second, ms);
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // One row per case; the fill column names the two sides' operations
    // where they differ ("ours vs llvmpipe").
    static std::string rowName(const Case& c)
    {
        if (c.fill != Fill::Textured)
            return fillName(c.fill, Side::Ours);
        return std::string("tex-gouraud vs tex*gouraud ") + scaleRatio(c.scale);
    }

    void printSummary() const
    {
        std::printf("\n%dx%d, depth tested and written, fastest repetition, CPU ms per batch\n", kWidth, kHeight);
        std::printf("%-34s %6s %6s %10s %10s %8s %12s %12s\n", "fill (ours vs llvmpipe), texel:pixel", "pixels",
                    "tris", "ours ms", "llvmpipe", "ratio", "ours Mtri/s", "ours Mpix/s");
        for (const Case& c : kCases) {
            auto o = m_fastestMs.find(caseName(Side::Ours, c));
            if (o == m_fastestMs.end())
                continue;
            auto m = m_fastestMs.find(caseName(Side::Llvmpipe, c));
            double mesaMs = m == m_fastestMs.end() ? 0.0 : m->second;
            double seconds = o->second * 1e-3;
            std::printf("%-34s %6d %6d %10.3f %10.3f %8.2f %12.2f %12.1f\n", rowName(c).c_str(), c.pixels, c.count,
                        o->second, mesaMs, mesaMs > 0.0 ? mesaMs / o->second : 0.0, c.count / seconds * 1e-6,
                        double(c.count) * c.pixels / seconds * 1e-6);
        }
        std::printf("ratio: llvmpipe's time over ours (4 or more: ours in a quarter of the time)\n");
        std::printf("tex-gouraud: ours, max(0, bilinear texel - palette shade) per channel;\n"
                    "tex*gouraud: llvmpipe, bilinear texel times the interpolated colour (GL_MODULATE)\n");
    }

private:
    std::map<std::string, double> m_fastestMs;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const Case& c : kCases) {
        benchmark::RegisterBenchmark(caseName(Side::Ours, c).c_str(), [c](benchmark::State& s) { runOurs(s, c); })
            ->Unit(benchmark::kMillisecond);
#ifdef PLAYER_BENCH_OSMESA
        benchmark::RegisterBenchmark(caseName(Side::Llvmpipe, c).c_str(), [c](benchmark::State& s) { runMesa(s, c); })
            ->Unit(benchmark::kMillisecond);
#endif
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    FastestReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printSummary();
    benchmark::Shutdown();
    return 0;
}
