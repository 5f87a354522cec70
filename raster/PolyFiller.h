// The base of the polygon fillers: the bound target, palette, z-buffer and
// material, the span routines chosen for the material, and the conversion of
// float vertices into the fixed-point scans.
#pragma once

#include "raster/FixedPoint.h"
#include "raster/ScanConvert.h"
#include "raster/SpanSelection.h"
#include "raster/SpanTypes.h"

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CImage32;
class S3DSubMaterial;
class ZBuffer;

class PolyFiller {
public:
    PolyFiller() = default;
    virtual ~PolyFiller() = default;
    PolyFiller(const PolyFiller&) = delete;
    PolyFiller& operator=(const PolyFiller&) = delete;

    // Binds palette, opacity, texture and span routines from the sub-material
    // (null: not ready). The only virtual operation.
    virtual void setMaterial(const S3DSubMaterial* pMaterial) = 0;

    void setDestination(const CImage32* pDestination);
    // The z-buffer of the view port: its entries, width and height, or none
    // (present false). A size other than the target's binds none.
    void setZBuffer(bool present, int width, int height, uint32_t* pEntries);
    // Binds the view port's z-buffer, or none (null).
    void setZBuffer(ZBuffer* pZBuffer);

    static void warning(const char* text);

    bool isReady() const { return m_ready != 0; }
    SpanFn span() const { return m_span; }
    SpanFn spanZ() const { return m_spanZ; }
    const SpanContext& spanContext() const { return m_context; }

    // Installs a pair of span routines directly (used by tests to watch the
    // scan; a material binding replaces them) and sets the ready flag.
    void setSpans(SpanFn span, SpanFn spanZ, const uint32_t* pPalette);

    // Member names follow the system's own class; the draw manager and the
    // spans' tests read them.
    uint32_t* m_pDest = nullptr;
    const uint32_t* m_pPalette = nullptr;
    uint32_t* m_pZBuffer = nullptr;
    int m_width = 0;
    int m_height = 0;
    const S3DSubMaterial* m_pMaterial = nullptr;
    int m_ready = 0;

    // The material opacity x 255, as the spans read it (also in m_context).
    int m_opacity = 0;

protected:
    // Chooses and installs the pair named by the selection; clears the ready
    // flag when either routine is missing from the span table.
    void installSpans(const char* name);
    // Binds the common part of a material: identity, ready flag, palette
    // (unless the filler's spans use none), opacity (truncated or rounded x
    // 255, clamped to 0..255).
    void bindCommon(const S3DSubMaterial* identity, const MaterialSettings& settings, bool roundOpacity,
                    bool takePalette = true);

    // The binding of the untextured fillers: an unchanged material is not
    // read again; without settings the filler is not ready; otherwise the
    // common part (opacity truncated) and the spans the selection names.
    void bindUntextured(FillerKind kind, const S3DSubMaterial* pMaterial, const MaterialSettings* settings);

    bool canDraw(int n) const { return m_ready != 0 && m_pDest != nullptr && n >= 3 && n < 10; }

    SpanFn m_span = nullptr;
    SpanFn m_spanZ = nullptr;
    SpanContext m_context;
    // The argument block of every run: each draw sets, for every run, all the
    // fields its spans read, so the block is cleared once here and not for
    // each polygon or run (clearing it cost more than a small triangle's
    // edge set-up).
    SpanArgs m_args;

    // Converts n float vertices of stride floats (x, y, w, then A attributes)
    // into fixed point and scans them, calling emit(run) for each run (a
    // scan::Run<N>, or a scan::ConstantRun<N> for a triangle); with depth the
    // last attribute is z (0.32) from w. triangle: use the constant gradients
    // of the three vertices (n must be 3).
    // Returns without drawing for a vertex out of range, a NaN, or a triangle
    // of zero area.
    template <int A, bool DEPTH, class Emit>
    void scanPolygon(const float* v, int n, bool triangle, bool skipFirstColumn, Emit&& emit) const;

    // Scans with A attributes and hands every run to the spans: the depth
    // twin (z as the last attribute) where there is a z-buffer, the plain
    // routine otherwise. setSteps(args, step) fills what the filler's spans
    // read besides the position, the length, the depth and the values at the
    // first pixel, which setStart(args, start) fills. A triangle scanned with
    // its constant steps goes to the batch form in batches of runs, whose
    // start values keep the scan's order (the family's, startOrder); a
    // polygon's runs, whose steps differ, go one by one.
    template <int A, class SetSteps, class SetStart>
    void drawRuns(const float* v, int n, bool triangleWithDepth, bool triangleWithout, bool skipFirstColumn,
                  SetSteps&& setSteps, SetStart&& setStart)
    {
        if (m_pZBuffer != nullptr)
            drawScan<A, true>(v, n, triangleWithDepth, skipFirstColumn, setSteps, setStart);
        else
            drawScan<A, false>(v, n, triangleWithout, skipFirstColumn, setSteps, setStart);
    }

    template <int A, bool DEPTH, class SetSteps, class SetStart>
    void drawScan(const float* v, int n, bool triangle, bool skipFirstColumn, SetSteps& setSteps, SetStart& setStart)
    {
        constexpr int N = A + (DEPTH ? 1 : 0);
        SpanArgs& a = m_args;
        const SpanRunsFn runs = DEPTH ? m_runsZ : m_runs;
        if (triangle && n == 3 && runs != nullptr) {
            int count = 0;
            bool stepsKept = false;
            int32_t shared[N > 0 ? N : 1] = {};
            auto flush = [&] {
                setSteps(a, shared);
                a.dst = m_pDest;
                a.zbuf = m_pZBuffer;
                if constexpr (DEPTH)
                    a.dz = shared[A];
                runs(m_context, a, m_batch, count);
                count = 0;
            };
            scanPolygon<A, DEPTH>(v, n, true, skipFirstColumn, [&](const auto& r) {
                if (!stepsKept) {
                    stepsKept = true;
                    for (int k = 0; k < N; ++k)
                        shared[k] = r.step(k);
                }
                if (count == BATCH)
                    flush();
                SpanRunStart& s = m_batch[count++];
                s.offset = static_cast<uint32_t>(r.row) * static_cast<uint32_t>(m_width) + static_cast<uint32_t>(r.column);
                s.count = r.count;
                // The scan's values are in the family's order already.
                r.startsTo(s.start);
            });
            if (count > 0)
                flush();
            return;
        }
        scanPolygon<A, DEPTH>(v, n, triangle, skipFirstColumn, [&](const auto& r) {
            const size_t at = static_cast<size_t>(r.row) * static_cast<size_t>(m_width) + static_cast<size_t>(r.column);
            uint32_t start[4];
            int32_t step[N > 0 ? N : 1];
            r.startsTo(start);
            for (int k = 0; k < N; ++k)
                step[k] = r.step(k);
            a.dst = m_pDest + at;
            a.count = r.count;
            setSteps(a, step);
            setStart(a, start);
            if constexpr (DEPTH) {
                a.zbuf = m_pZBuffer + at;
                a.z = start[A];
                a.dz = step[A];
                m_spanZ(m_context, a);
            } else {
                m_span(m_context, a);
            }
        });
    }

    // The batch forms of the installed routines; null when the routines were
    // installed directly, whose runs then go one by one.
    SpanRunsFn m_runs = nullptr;
    SpanRunsFn m_runsZ = nullptr;
    // The runs of a triangle gathered for the batch form.
    static constexpr int BATCH = 64;
    SpanRunStart m_batch[BATCH];
};

// Edge-case policy shared by the float-to-fixed conversions: a coordinate must
// be finite and within scan::MAX_COORDINATE.
inline bool coordinateInRange(float c)
{
    return std::fabs(c) < scan::MAX_COORDINATE;  // false for NaN
}

// The constant gradients of a triangle: k = 65536 / ((y1 - y2)(x0 - x2) -
// (y0 - y2)(x1 - x2)), A = (y1 - y2) k, B = (y0 - y2) k. Precision, the same
// on every machine: the denominator and products are formed in double from the
// float vertices, k, A and B are then stored in single precision, and each
// step (q0 - q2) A - (q1 - q2) B is formed in double again and rounded once.
// False for a triangle of zero area (or a NaN), which has no gradients.
struct TriangleGradients {
    float a = 0.0f;
    float b = 0.0f;

    bool set(const float* v0, const float* v1, const float* v2)
    {
        double d = (double(v1[1]) - v2[1]) * (double(v0[0]) - v2[0]) -
                   (double(v0[1]) - v2[1]) * (double(v1[0]) - v2[0]);
        if (!std::isfinite(d) || d == 0.0)
            return false;
        float k = static_cast<float>(65536.0 / d);
        a = static_cast<float>((double(v1[1]) - v2[1]) * k);
        b = static_cast<float>((double(v0[1]) - v2[1]) * k);
        return std::isfinite(a) && std::isfinite(b);
    }
    // Per-pixel step of an attribute, 16.16.
    int32_t step(float q0, float q1, float q2) const
    {
        return FixedPoint::roundToInt((double(q0) - q2) * a - (double(q1) - q2) * b);
    }
    // Per-pixel step of 1/z in 0.32: the same value times 65536 once more.
    int32_t stepZ(float w0, float w1, float w2) const
    {
        return FixedPoint::roundToInt(((double(w0) - w2) * a - (double(w1) - w2) * b) * 65536.0);
    }
};

// One vertex (x, y, 1/z, then A attributes) into 16.16: false, converting
// nothing further, for a coordinate out of range or a NaN. Two values at a
// time in the SSE2 registers where every value of the pair is within the
// int32 range, with the rounding of the scalar conversion; FixedPoint::fix16
// otherwise.
template <int A>
inline bool toFixed(const float* p, int32_t& x, int32_t& y, uint32_t* f)
{
#if defined(__SSE2__)
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    if ((_mm_movemask_ps(_mm_cmplt_ps(_mm_and_ps(xy, absMask), _mm_set1_ps(scan::MAX_COORDINATE))) & 3) != 3)
        return false;
    const __m128d scale = _mm_set1_pd(65536.0);
    // Coordinates within MAX_COORDINATE are far inside the int32 range.
    const __m128i xyFixed = _mm_cvtpd_epi32(_mm_mul_pd(_mm_cvtps_pd(xy), scale));
    x = _mm_cvtsi128_si32(xyFixed);
    y = _mm_cvtsi128_si32(_mm_srli_si128(xyFixed, 4));
    int j = 0;
    for (; j + 1 < A; j += 2) {
        const __m128 pair = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 3 + j)));
        const __m128d scaled = _mm_mul_pd(_mm_cvtps_pd(pair), scale);
        const __m128d magnitude = _mm_and_pd(scaled, _mm_castsi128_pd(_mm_set1_epi64x(0x7FFFFFFFFFFFFFFFll)));
        if (_mm_movemask_pd(_mm_cmplt_pd(magnitude, _mm_set1_pd(2147483647.0))) == 3) {
            const __m128i fixedPair = _mm_cvtpd_epi32(scaled);
            f[j] = static_cast<uint32_t>(_mm_cvtsi128_si32(fixedPair));
            f[j + 1] = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(fixedPair, 4)));
        } else {
            f[j] = static_cast<uint32_t>(FixedPoint::fix16(p[3 + j]));
            f[j + 1] = static_cast<uint32_t>(FixedPoint::fix16(p[4 + j]));
        }
    }
    for (; j < A; ++j)
        f[j] = static_cast<uint32_t>(FixedPoint::fix16(p[3 + j]));
    return true;
#else
    if (!coordinateInRange(p[0]) || !coordinateInRange(p[1]))
        return false;
    x = FixedPoint::fix16(p[0]);
    y = FixedPoint::fix16(p[1]);
    for (int j = 0; j < A; ++j)
        f[j] = static_cast<uint32_t>(FixedPoint::fix16(p[3 + j]));
    return true;
#endif
}

template <int A, bool DEPTH, class Emit>
void PolyFiller::scanPolygon(const float* v, int n, bool triangle, bool skipFirstColumn, Emit&& emit) const
{
    constexpr int N = A + (DEPTH ? 1 : 0);
    constexpr int STRIDE = 3 + A;
    if (n < 3 || n > scan::MAX_VERTICES)
        return;
    scan::FixedVertex<N> fixed[scan::MAX_VERTICES];
    for (int k = 0; k < n; ++k) {
        const float* p = v + k * STRIDE;
        if (!toFixed<A>(p, fixed[k].x, fixed[k].y, fixed[k].f))
            return;
        if constexpr (DEPTH)
            fixed[k].f[A] = FixedPoint::fix032(p[2]);
    }
    if (triangle && n == 3) {
        TriangleGradients g;
        if (!g.set(v, v + STRIDE, v + 2 * STRIDE))
            return;
        int32_t steps[N > 0 ? N : 1] = {};
        for (int j = 0; j < A; ++j)
            steps[j] = g.step(v[3 + j], v[STRIDE + 3 + j], v[2 * STRIDE + 3 + j]);
        if constexpr (DEPTH)
            steps[A] = g.stepZ(v[2], v[STRIDE + 2], v[2 * STRIDE + 2]);
        scan::Scanner<N, false>(fixed, n, m_width, m_height, skipFirstColumn, steps).run(emit);
    } else {
        if (n == 3) {
            // A triangle of zero area is never drawn, whichever scan serves it.
            TriangleGradients g;
            if (!g.set(v, v + STRIDE, v + 2 * STRIDE))
                return;
        }
        scan::Scanner<N, true>(fixed, n, m_width, m_height, skipFirstColumn, nullptr).run(emit);
    }
}
