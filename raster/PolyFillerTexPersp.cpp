// The perspective-textured filler: the same scan as the fixed-point fillers,
// in floats, interpolating u/z, v/z and 1/z for the spans to divide.
//
// Precision, the same on every machine: every value is a single-precision
// float and every operation is rounded to single precision (no wider
// intermediates, no fused multiply-add).
#include "raster/PolyFillerTextured.h"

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
    PerspScan(const PerspVertex* v, int n) : m_v(v), m_n(n)
    {
        for (int k = 1; k < n; ++k) {
            if (v[k].y < v[m_top].y)
                m_top = k;
            if (v[k].y > v[m_bottom].y)
                m_bottom = k;
        }
    }

    template <class Emit>
    void run(int width, int height, Emit&& emit)
    {
        PerspEdge left;
        PerspEdge right;
        left.end = m_top;
        right.end = m_top;
        if (!advance(left, 1) || !advance(right, -1))
            return;
        // The vertices are within range, so the first row is a modest integer.
        int64_t row = FixedPoint::roundToInt(std::ceil(m_v[m_top].y));
        for (;;) {
            if (row >= height)
                return;
            if (row >= 0)
                span(static_cast<int>(row), width, left, right, emit);
            ++row;
            if (!stepEdge(right, -1) || !stepEdge(left, 1))
                return;
        }
    }

private:
    int nextIndex(int k, int dir) const
    {
        k += dir;
        return k >= m_n ? 0 : (k < 0 ? m_n - 1 : k);
    }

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

    bool advance(PerspEdge& e, int dir) const
    {
        for (;;) {
            if (e.end == m_bottom)
                return false;
            int p = e.end;
            e.end = nextIndex(p, dir);
            if (setup(e, m_v[p], m_v[e.end]))
                return true;
        }
    }

    bool stepEdge(PerspEdge& e, int dir) const
    {
        e.rows -= 1.0f;
        if (e.rows > 0.0f) {
            e.x += e.dx;
            e.w += e.dw;
            e.uw += e.duw;
            e.vw += e.dvw;
            return true;
        }
        return advance(e, dir);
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
    int m_top = 0;
    int m_bottom = 0;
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
