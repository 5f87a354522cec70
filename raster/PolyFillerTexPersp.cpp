// The perspective-textured filler: the same scan as the fixed-point fillers,
// in floats, interpolating u/z, v/z and 1/z for the spans to divide.
//
// Precision, the same on every machine: every value is a single-precision
// float and every operation is rounded to single precision (no wider
// intermediates, no fused multiply-add).
#include "raster/PolyFillerTextured.h"
#include "raster/ScanConvert.h"

#include <cmath>
#include <cstddef>

namespace {

struct PerspVertex {
    float x, y, w, uw, vw;
};

struct PerspEdge {
    int end = 0;
    float rows = 0.0f;
    float x = 0.0f, dx = 0.0f;
    float w = 0.0f, dw = 0.0f;
    float uw = 0.0f, duw = 0.0f;
    float vw = 0.0f, dvw = 0.0f;
};

class PerspScan {
public:
    PerspScan(const PerspVertex* v, int n) : m_v(v), m_n(n) {}

    template <class Emit>
    void run(int width, int height, Emit&& emit)
    {
        PerspEdge left;
        PerspEdge right;
        scan::walkPolygon(
            m_v, m_n, height, left, right, &setup, &stepRow,
            // The vertices are within range, so the first row is a modest
            // integer.
            [](float y) { return int64_t(FixedPoint::roundToInt(std::ceil(y))); },
            [&](int row, const PerspEdge& l, const PerspEdge& r) { span(row, width, l, r, emit); },
            [](int64_t row, const PerspEdge&, const PerspEdge&) { return row; });
    }

private:
    static bool setup(PerspEdge& e, const PerspVertex& p, const PerspVertex& q)
    {
        float top = std::ceil(p.y);
        e.rows = std::ceil(q.y) - top;
        if (!(e.rows > 0.0f))
            return false;
        float dy = q.y - p.y;
        float pre = top - p.y;
        e.dx = (q.x - p.x) / dy;
        e.dw = (q.w - p.w) / dy;
        e.duw = (q.uw - p.uw) / dy;
        e.dvw = (q.vw - p.vw) / dy;
        e.x = p.x + pre * e.dx;
        e.w = p.w + pre * e.dw;
        e.uw = p.uw + pre * e.duw;
        e.vw = p.vw + pre * e.dvw;
        return true;
    }

    // One row down the edge's segment; false when the segment has no more.
    static bool stepRow(PerspEdge& e)
    {
        e.rows -= 1.0f;
        if (!(e.rows > 0.0f))
            return false;
        e.x += e.dx;
        e.w += e.dw;
        e.uw += e.duw;
        e.vw += e.dvw;
        return true;
    }

    template <class Emit>
    static void span(int row, int width, const PerspEdge& left, const PerspEdge& right, Emit& emit)
    {
        // A far edge (a near-flat segment) can run to huge values or an
        // infinity; the conversion saturates it and the run is clamped.
        int64_t c0 = FixedPoint::roundToInt(std::ceil(left.x));
        int64_t c1 = FixedPoint::roundToInt(std::ceil(right.x));
        if (c1 - c0 <= 0)
            return;
        int64_t first = c0 < 0 ? 0 : c0;
        int64_t last = c1 > width ? width : c1;
        if (last - first <= 0)
            return;
        float span = right.x - left.x;
        SpanArgs a;
        a.dqw = (right.w - left.w) / span;
        a.dqu = (right.uw - left.uw) / span;
        a.dqv = (right.vw - left.vw) / span;
        float pre = static_cast<float>(first) - left.x;
        a.qw = left.w + pre * a.dqw;
        a.qu = left.uw + pre * a.dqu;
        a.qv = left.vw + pre * a.dqv;
        a.count = static_cast<int>(last - first);
        emit(row, static_cast<int>(first), a);
    }

    const PerspVertex* m_v;
    int m_n;
};

}  // namespace

void PolyFillerTexPersp::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings,
                                       const TextureBinding& texture)
{
    MaterialSettings chosen;
    if (bindTextured(pMaterial, settings, texture, false, false, chosen))
        installSpans(selectSpan(FillerKind::TexPersp, chosen));
}

void PolyFillerTexPersp::draw(const float* vertices, int n)
{
    if (!canDraw(n))
        return;
    PerspVertex v[scan::MAX_VERTICES];
    for (int k = 0; k < n; ++k) {
        const float* p = vertices + k * 5;
        if (!coordinateInRange(p[0]) || !coordinateInRange(p[1]))
            return;
        v[k] = PerspVertex{p[0], p[1], p[2], p[3] * p[2], p[4] * p[2]};
    }
    if (n == 3) {
        TriangleGradients area;
        if (!area.set(vertices, vertices + 5, vertices + 10))
            return;
    }
    bool depth = m_pZBuffer != nullptr;
    PerspScan(v, n).run(m_width, m_height, [&](int row, int column, SpanArgs& a) {
        size_t at = static_cast<size_t>(row) * static_cast<size_t>(m_width) + static_cast<size_t>(column);
        a.dst = m_pDest + at;
        a.texels = m_pTexels;
        if (depth) {
            a.zbuf = m_pZBuffer + at;
            m_spanZ(m_context, a);
        } else {
            m_span(m_context, a);
        }
    });
}
