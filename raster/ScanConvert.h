// Integer scan conversion shared by the fixed-point polygon fillers: edge
// set-up in its general and one-row forms, and the triangle and polygon scans
// that walk a counter-clockwise polygon row by row and hand each run on to
// the filler.
#pragma once

#include "raster/FixedPoint.h"

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace scan {

// A filler accepts at most this many vertices; the scan never sees more.
constexpr int MAX_VERTICES = 9;

// Vertices beyond this many pixels from the origin are refused before any
// conversion: the 16.16 differences of two such coordinates still fit in 32
// bits, and the clipper never hands over anything near it.
constexpr float MAX_COORDINATE = 16384.0f;

// A vertex in fixed point: x and y in 16.16 and up to N attributes, each a
// 32-bit word whose differences are taken as signed 32-bit values (16.16
// attributes and 0.32 depth alike).
template <int N>
struct FixedVertex {
    int32_t x;
    int32_t y;
    uint32_t f[N > 0 ? N : 1];
};

// ceil(v) for a 16.16 value, as (v + 0xFFFF) >> 16.
inline int64_t ceilInt(int32_t v) { return (int64_t(v) + 0xFFFF) >> 16; }
// The same ceiling back in 16.16: (v + 0xFFFF) with the low 16 bits cleared.
inline int64_t ceil16(int32_t v) { return ceilInt(v) << 16; }

// The step of a value that changes by diff over the 16.16 distance d > 0 (a
// segment's height or a span's width). Below two units the division is done
// as 2^30 / d first, so that a tiny d cannot overflow it: dx x 2^30 / d
// shifted right by 14 is dx x 2^16 / d within rounding.
inline int64_t stepOver(int64_t diff, int64_t d, bool oneUnit)
{
    if (oneUnit) {
        int64_t g = (int64_t(1) << 30) / d;
        return (diff * g) >> 14;
    }
    return (diff * 65536) / d;
}

// (distance x step) >> 16 in 128 bits, kept modulo 2^32: pre-steps of any
// size can neither overflow nor touch anything but the value they correct.
inline uint32_t prestep(int64_t distance, int64_t step)
{
    __int128 product = static_cast<__int128>(distance) * step;
    return static_cast<uint32_t>(product >> 16);
}

// The same for a step that fits 32 bits and a distance within 2^31 (a run's
// start, however far left it was clamped): the product fits 64 bits.
inline uint32_t prestep32(int64_t distance, int32_t step)
{
    return static_cast<uint32_t>((distance * step) >> 16);
}

inline int32_t wrap32(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(v)); }

// The walk every polygon scan makes, whatever its numbers: the top vertex is
// the first in order with the smallest y, the bottom the first with the
// largest; the left edge follows the vertices forwards from the top and the
// right edge backwards, each to the bottom. setup(edge, p, q) puts an edge on
// the segment from p to q and says whether it spans a row (segments that do
// not are passed over); next(edge) steps it one row down its segment and
// says whether the segment still has rows there. Rows run from
// firstRow(top y) and stop below height or when an edge reaches the bottom;
// span(row, left, right) is called for every row from 0 on.
// rows(row, left, right) may take over the rows that follow within both
// edges' segments: it does for them what the walk would (their spans, the
// edges stepped down) and returns the row after them, or row for none.
template <class Vertex, class Left, class Right, class Setup, class Next, class FirstRow, class Span, class Rows>
void walkPolygon(const Vertex* v, int n, int64_t height, Left& left, Right& right, Setup&& setup, Next&& next,
                 FirstRow&& firstRow, Span&& span, Rows&& rows)
{
    int top = 0;
    int bottom = 0;
    for (int k = 1; k < n; ++k) {
        if (v[k].y < v[top].y)
            top = k;
        if (v[k].y > v[bottom].y)
            bottom = k;
    }
    // Moves an edge on to its next segment that spans a row; false when it
    // would leave the bottom vertex (the polygon is finished).
    auto advance = [&](auto& e, int dir) {
        for (;;) {
            if (e.end == bottom)
                return false;
            const int p = e.end;
            e.end = p + dir >= n ? 0 : (p + dir < 0 ? n - 1 : p + dir);
            if (setup(e, v[p], v[e.end]))
                return true;
        }
    };
    left.end = top;
    right.end = top;
    if (!advance(left, 1) || !advance(right, -1))
        return;
    int64_t row = firstRow(v[top].y);
    for (;;) {
        // Rows only grow: nothing below the target can be drawn.
        if (row >= height)
            return;
        row = rows(row, left, right);
        if (row >= height)
            return;
        if (row >= 0)
            span(static_cast<int>(row), left, right);
        ++row;
        if (!(next(right) || advance(right, -1)) || !(next(left) || advance(left, 1)))
            return;
    }
}

// One edge of the scan: the segment it is on, the rows left on it, x and K
// attributes at the current row and their per-row steps.
template <int K>
struct Edge {
    int end = 0;
    int64_t rows = 0;
    uint32_t x = 0;
    int32_t dx = 0;
    uint32_t f[K > 0 ? K : 1] = {};
    int32_t df[K > 0 ? K : 1] = {};
};

// What a scan hands to its filler for one run, already clamped to the row:
// startsTo(out) writes the attributes at the first drawn pixel, step(k) is
// attribute k's step.
template <int N>
struct Run {
    int row;
    int column;
    int count;
    uint32_t starts[N > 0 ? N : 1];
    int32_t steps[N > 0 ? N : 1];

    int32_t step(int k) const { return steps[k]; }
    // The first N start values (at most four: a filler's batch holds four).
    void startsTo(uint32_t* out) const
    {
        static_assert(N <= 4);
        for (int k = 0; k < N; ++k)
            out[k] = starts[k];
    }
};

// Four attribute words (a triangle scan carries at most four), stepped and
// pre-stepped four at a time where the processor has 128-bit registers.
struct Words4 {
#if defined(__SSE2__)
    __m128i w;
#else
    uint32_t w[4];
#endif

    // The first n words at p, zero after them. Gathered word by word: they
    // were mostly just stored one by one, and a wide load of them would wait
    // for those stores to reach the cache.
    template <int n>
    [[gnu::always_inline]] static Words4 load(const uint32_t* p)
    {
        static_assert(n >= 0 && n <= 4);
        const uint32_t w0 = n > 0 ? p[0] : 0u;
        const uint32_t w1 = n > 1 ? p[1] : 0u;
        const uint32_t w2 = n > 2 ? p[2] : 0u;
        const uint32_t w3 = n > 3 ? p[3] : 0u;
#if defined(__SSE2__)
        return {_mm_setr_epi32(static_cast<int>(w0), static_cast<int>(w1), static_cast<int>(w2), static_cast<int>(w3))};
#else
        return {{w0, w1, w2, w3}};
#endif
    }
    template <int n>
    [[gnu::always_inline]] static Words4 load(const int32_t* p)
    {
        return load<n>(reinterpret_cast<const uint32_t*>(p));
    }
    // All four words at p.
    void store(uint32_t* p) const
    {
#if defined(__SSE2__)
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w);
#else
        for (int k = 0; k < 4; ++k)
            p[k] = w[k];
#endif
    }
    // Word by word with wrap-around.
    Words4 plus(Words4 step) const
    {
#if defined(__SSE2__)
        return {_mm_add_epi32(w, step.w)};
#else
        Words4 r = *this;
        for (int k = 0; k < 4; ++k)
            r.w[k] += step.w[k];
        return r;
#endif
    }
    // Each word plus prestep32(distance, step) of its signed step, for a
    // distance below 2^32: the low word of (distance x step) >> 16.
    Words4 prestepped(uint32_t distance, Words4 steps) const
    {
#if defined(__SSE2__)
        // Unsigned products of the even and the odd words, whose bits 16 to
        // 47 are wanted; a negative step, taken as unsigned, adds distance x
        // 2^32, that is distance << 16 to those bits, which is taken off.
        const __m128i d = _mm_set1_epi32(static_cast<int>(distance));
        const __m128i even = _mm_srli_epi64(_mm_mul_epu32(d, steps.w), 16);
        const __m128i odd = _mm_slli_epi64(_mm_mul_epu32(d, _mm_srli_epi64(steps.w, 32)), 16);
        const __m128i low = _mm_set_epi32(0, -1, 0, -1);
        __m128i offset = _mm_or_si128(_mm_and_si128(even, low), _mm_andnot_si128(low, odd));
        offset = _mm_sub_epi32(offset, _mm_and_si128(_mm_srai_epi32(steps.w, 31), _mm_slli_epi32(d, 16)));
        return {_mm_add_epi32(w, offset)};
#else
        Words4 r = *this;
        for (int k = 0; k < 4; ++k)
            r.w[k] += prestep32(distance, static_cast<int32_t>(steps.w[k]));
        return r;
#endif
    }
};

// The same for a run of a scan with constant steps, whose start values are
// worked out from the left edge only when read (straight into the filler's
// batch, four at a time, not through a copy).
template <int N>
struct ConstantRun {
    int row;
    int column;
    int count;
    uint32_t distance;  // 16.16, from the left edge to the first drawn pixel
    Words4 left;
    Words4 steps;
    const int32_t* stepArray;

    // The start values, four words whatever N (zero past it).
    void startsTo(uint32_t* out) const { left.prestepped(distance, steps).store(out); }
    int32_t step(int k) const { return stepArray[k]; }
};

// The scan of one polygon. PER_SPAN: both edges carry the attributes and each
// run works out its own steps (polygons); otherwise the left edge alone
// carries them and every run uses the triangle's constant steps.
template <int N, bool PER_SPAN>
class Scanner {
public:
    static constexpr int RIGHT = PER_SPAN ? N : 0;

    Scanner(const FixedVertex<N>* vertices, int count, int width, int height, bool skipFirstColumn,
            const int32_t* constantSteps)
        : m_v(vertices), m_n(count), m_width(width), m_height(height), m_skipFirstColumn(skipFirstColumn),
          m_constantSteps(constantSteps)
    {
        if constexpr (!PER_SPAN)
            m_steps = Words4::load<N>(constantSteps);
    }

    // Calls emit(run) for every run of at least one pixel inside the width x
    // height target: a Run<N>, or (constant steps) a ConstantRun<N>.
    template <class Emit>
    void run(Emit&& emit)
    {
        if (m_n < 1 || m_n > MAX_VERTICES)
            return;
        Edge<N> left;
        Edge<RIGHT> right;
        walkPolygon(
            m_v, m_n, m_height, left, right,
            [](auto& e, const FixedVertex<N>& p, const FixedVertex<N>& q) { return setup(e, p, q); },
            [](auto& e) { return stepRow(e); }, [](int32_t y) { return ceilInt(y); },
            [&](int row, const Edge<N>& l, const Edge<RIGHT>& r) { span(row, l, r, emit); },
            [&](int64_t row, Edge<N>& l, Edge<RIGHT>& r) { return rows(row, l, r, emit); });
    }

private:
    // Sets up the segment from p to q; false when it spans no row.
    template <int K>
    static bool setup(Edge<K>& e, const FixedVertex<N>& p, const FixedVertex<N>& q)
    {
        int64_t rows = ceilInt(q.y) - ceilInt(p.y);
        e.rows = rows;
        if (rows <= 0)
            return false;
        int64_t dy = int64_t(q.y) - int64_t(p.y);  // > 0, since the ceilings grow
        bool one = rows == 1;
        int64_t distance = ceil16(p.y) - p.y;  // 0..65535
        int64_t sx = stepOver(int64_t(q.x) - int64_t(p.x), dy, one);
        e.x = static_cast<uint32_t>(p.x) + prestep(distance, sx);
        e.dx = wrap32(sx);
        for (int k = 0; k < K; ++k) {
            int32_t diff = static_cast<int32_t>(q.f[k] - p.f[k]);
            int64_t s = stepOver(diff, dy, one);
            e.f[k] = p.f[k] + prestep(distance, s);
            e.df[k] = wrap32(s);
        }
        return true;
    }

    // One row down the edge's segment; false when the segment has no more.
    template <int K>
    static bool stepRow(Edge<K>& e)
    {
        if (--e.rows <= 0)
            return false;
        e.x += static_cast<uint32_t>(e.dx);
        for (int k = 0; k < K; ++k)
            e.f[k] += static_cast<uint32_t>(e.df[k]);
        return true;
    }

    // The rows before either edge's segment ends (and above height), with
    // the edges' values in locals: a triangle spends most of its scan here.
    // A polygon's rows go one by one.
    template <class Emit>
    int64_t rows(int64_t row, Edge<N>& left, Edge<RIGHT>& right, Emit& emit) const
    {
        if constexpr (PER_SPAN) {
            return row;
        } else {
            int64_t m = (left.rows < right.rows ? left.rows : right.rows) - 1;
            if (m > m_height - row)
                m = m_height - row;
            if (m <= 0)
                return row;
            uint32_t xl = left.x;
            uint32_t xr = right.x;
            Words4 f = Words4::load<N>(left.f);
            const Words4 df = Words4::load<N>(left.df);
            const int64_t end = row + m;
            // Within a segment x never wraps, so its first and last values
            // in the block bound every row's. A block whose runs all start
            // right of column 0 and end within the row needs no clamping:
            // most of a scene's triangles.
            const int64_t lastRows = m - 1;
            const int64_t xlLast = int64_t(int32_t(xl)) + lastRows * left.dx;
            const int64_t xrLast = int64_t(int32_t(xr)) + lastRows * right.dx;
            const int64_t rowEnd = int64_t(m_width) * 65536;
            // The rows of the block, each drawn by draw(row, xl, xr, f).
            auto walk = [&](auto&& draw) {
                for (; row < end; ++row) {
                    draw(row, xl, xr, f);
                    xl += static_cast<uint32_t>(left.dx);
                    xr += static_cast<uint32_t>(right.dx);
                    f = f.plus(df);
                }
            };
            if (row >= 0 && int32_t(xl) > 0 && xlLast > 0 && int32_t(xr) <= rowEnd && xrLast <= rowEnd) {
                walk([&](int64_t y, uint32_t l, uint32_t r, Words4 words) {
                    const int32_t c0 = (static_cast<int32_t>(l) + 0xFFFF) >> 16;
                    const int32_t c1 = (static_cast<int32_t>(r) + 0xFFFF) >> 16;
                    if (c1 > c0)
                        emitConstant(static_cast<int>(y), c0, c1 - c0,
                                     static_cast<uint32_t>(c0 * 65536 - static_cast<int32_t>(l)), words, emit);
                });
            } else {
                walk([&](int64_t y, uint32_t l, uint32_t r, Words4 words) {
                    if (y >= 0)
                        spanConstant(static_cast<int>(y), l, r, words, emit);
                });
            }
            uint32_t words[4];
            f.store(words);
            for (int k = 0; k < N; ++k)
                left.f[k] = words[k];
            left.x = xl;
            left.rows -= m;
            right.x = xr;
            right.rows -= m;
            return row;
        }
    }

    // The pixels from the left edge's column to the right edge's, clamped
    // to the row: false for none; count is the unclamped width.
    bool clamp(int32_t xl, int32_t xr, int64_t& first, int64_t& last, int64_t& count) const
    {
        int64_t c0 = ceilInt(xl);
        int64_t c1 = ceilInt(xr);
        count = c1 - c0;
        if (count <= 0)
            return false;
        if (m_skipFirstColumn && c0 <= 0)
            return false;
        // The run is clamped to the row, whatever the edges say.
        first = c0 < 0 ? 0 : c0;
        last = c1 > m_width ? m_width : c1;
        return last - first > 0;
    }

    // A run of the constant-step scan, from the left edge's words f.
    template <class Emit>
    void spanConstant(int row, uint32_t left, uint32_t right, Words4 f, Emit& emit) const
    {
        static_assert(N <= 4, "a triangle scan carries at most four words");
        const int32_t xl = static_cast<int32_t>(left);
        int64_t first, last, count;
        if (!clamp(xl, static_cast<int32_t>(right), first, last, count))
            return;
        // The distance is below 2^32: first is within the row and xl at
        // least -2^31.
        emitConstant(row, static_cast<int>(first), static_cast<int>(last - first),
                     static_cast<uint32_t>(first * 65536 - xl), f, emit);
    }

    template <class Emit>
    void emitConstant(int row, int column, int count, uint32_t distance, Words4 f, Emit& emit) const
    {
        ConstantRun<N> r;
        r.row = row;
        r.column = column;
        r.count = count;
        r.distance = distance;
        r.left = f;
        r.steps = m_steps;
        r.stepArray = m_constantSteps;
        emit(r);
    }

    template <class Emit>
    void span(int row, const Edge<N>& left, const Edge<RIGHT>& right, Emit& emit) const
    {
        if constexpr (!PER_SPAN) {
            spanConstant(row, left.x, right.x, Words4::load<N>(left.f), emit);
        } else {
            int32_t xl = static_cast<int32_t>(left.x);
            int32_t xr = static_cast<int32_t>(right.x);
            int64_t first, last, count;
            if (!clamp(xl, xr, first, last, count))
                return;
            int64_t distance = first * 65536 - xl;
            Run<N> r;
            r.row = row;
            r.column = static_cast<int>(first);
            r.count = static_cast<int>(last - first);
            for (int k = 0; k < N; ++k) {
                int32_t diff = static_cast<int32_t>(right.f[k] - left.f[k]);
                int64_t s = stepOver(diff, int64_t(xr) - int64_t(xl), count == 1);
                r.starts[k] = left.f[k] + prestep(distance, s);
                r.steps[k] = wrap32(s);
            }
            emit(r);
        }
    }

    const FixedVertex<N>* m_v;
    int m_n;
    int m_width;
    int m_height;
    bool m_skipFirstColumn;
    const int32_t* m_constantSteps;
    Words4 m_steps{};
};

}  // namespace scan
