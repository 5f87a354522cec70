// The rotation blitter: the picture as a textured quadrilateral, turned and
// scaled about its centre, clipped to the destination and scan-converted in
// fixed point, each row filled by the span routine chosen once per call.
#include "image2d/RotationSpans.h"

#include <algorithm>
#include <cmath>

using namespace Resample;

namespace {

// ceil of a 16.16 value, as an integer.
int64_t ceil16(int64_t value) { return (value + 65535) >> 16; }

bool fitsInt32(__int128 value) { return value >= INT32_MIN && value <= INT32_MAX; }
bool fitsInt64(__int128 value) { return value >= INT64_MIN && value <= INT64_MAX; }

// The 16.16 step of a value over a distance d (16.16, positive). Over a
// single row or pixel d may be tiny, so the quotient is taken as a multiply
// by the reciprocal 2^30 / d, which cannot overflow the way diff << 16 / d
// would when the division rounds towards a huge value.
bool fixedSlope(int64_t diff, int64_t d, bool single, int64_t& slope)
{
    __int128 s = single ? (__int128(diff) * ((int64_t(1) << 30) / d)) >> 14 : (__int128(diff) << 16) / d;
    if (!fitsInt64(s))
        return false;
    slope = static_cast<int64_t>(s);
    return true;
}

// value + (fraction * slope) >> 16: a start moved on from an edge to the
// first sampled row or pixel.
bool preStep(int64_t value, int64_t fraction, int64_t slope, int64_t& out)
{
    __int128 r = __int128(value) + ((__int128(fraction) * slope) >> 16);
    if (!fitsInt64(r))
        return false;
    out = static_cast<int64_t>(r);
    return true;
}

// One Sutherland-Hodgman stage: keeps the side of the boundary that is
// inside (on the boundary counts as inside) and inserts a vertex where an
// edge crosses it, exact on the boundary, the other values interpolated.
int clipStage(const PolygonVertex* in, int n, PolygonVertex* out, bool onY, float boundary, bool keepGreater)
{
    auto coord = [onY](const PolygonVertex& p) { return onY ? p.y : p.x; };
    auto inside = [&](const PolygonVertex& p) { return keepGreater ? !(coord(p) < boundary) : !(coord(p) > boundary); };
    int m = 0;
    for (int i = 0; i < n; ++i) {
        const PolygonVertex& q = in[i];
        const PolygonVertex& r = in[(i + 1) % n];
        bool qIn = inside(q);
        if (qIn)
            out[m++] = q;
        if (qIn != inside(r)) {
            double e = (double(boundary) - coord(q)) / (double(coord(r)) - coord(q));
            auto lerp = [e](float a, float b) { return static_cast<float>((1.0 - e) * a + e * b); };
            PolygonVertex p{lerp(q.x, r.x), lerp(q.y, r.y), lerp(q.u, r.u), lerp(q.v, r.v)};
            (onY ? p.y : p.x) = boundary;
            out[m++] = p;
        }
    }
    return m;
}

}  // namespace

int ClipRect::clipPolygon(const PolygonVertex* polygon, int count, PolygonVertex* out) const
{
    // Each stage at most doubles the count: 4, 8, 16, 32, 64.
    PolygonVertex a[MAX_VERTICES];
    PolygonVertex b[MAX_VERTICES];
    if (count < 0 || count > 4)
        return 0;
    int n = clipStage(polygon, count, a, false, xmin, true);
    n = clipStage(a, n, b, false, xmax, false);
    n = clipStage(b, n, a, true, ymin, true);
    n = clipStage(a, n, out, true, ymax, false);
    return n < 3 ? 0 : n;
}

void RotationSpanContext::reset() { *this = RotationSpanContext(); }

void RotationSpanContext::setImages(CImage32* dst, const CImage32* sourceImage, const CImage32* map)
{
    destination = dst;
    source = sourceImage;
    alphaMap = map;
    src = readableOf(sourceImage);
    this->map = readableOf(map);
    stride = sourceImage ? sourceImage->getWidth() : 0;
}

void RotationSpanContext::selectSpanFunction(int count, const ScanVertex* vertices, int mode, float opacity,
                                             int bilinear)
{
    nbVertex = count;
    pVertex = vertices;
    alpha = PixelMath::opacityWeight(opacity);
    // The second routine of each pair in the table is the bilinear one.
    int bi = bilinear != 0 ? 1 : 0;
    RotationSpanId id;
    if (alphaMap)
        id = mode == 1 ? RotationSpanId::AddAlphaMap : mode == 3 ? RotationSpanId::SubAlphaMap : RotationSpanId::BlendAlphaMap;
    else if (mode == 1)
        id = opacity == 1.0f ? RotationSpanId::Add : RotationSpanId::AddAlpha;
    else if (mode == 3)
        id = opacity == 1.0f ? RotationSpanId::Sub : RotationSpanId::SubAlpha;
    else if (opacity == 0.5f)
        id = RotationSpanId::Average;
    else if (opacity == 1.0f)
        id = RotationSpanId::Copy;
    else
        id = RotationSpanId::Blend;
    span = &rotationSpan(static_cast<RotationSpanId>(static_cast<int>(id) + bi));
    scanConvert();
}

// Moves an edge walker on to the next edge that covers at least one row,
// from the vertex where its last edge ended; false at the bottom vertex.
bool RotationSpanContext::startEdge(RotationEdge& edge, int direction) const
{
    for (int guard = 0; guard <= nbVertex; ++guard) {
        if (edge.vertex == bottom)
            return false;
        int next = edge.vertex + direction;
        if (next < first)
            next = last;
        else if (next > last)
            next = first;
        const ScanVertex& p = pVertex[edge.vertex];
        const ScanVertex& q = pVertex[next];
        int64_t rows = ceil16(q.y) - ceil16(p.y);
        edge.vertex = next;
        if (rows <= 0)
            continue;
        int64_t dy = int64_t(q.y) - p.y;
        bool single = rows == 1;
        int64_t fraction = (ceil16(p.y) << 16) - p.y;
        if (!fixedSlope(int64_t(q.x) - p.x, dy, single, edge.dx) || !fixedSlope(int64_t(q.u) - p.u, dy, single, edge.du)
            || !fixedSlope(int64_t(q.v) - p.v, dy, single, edge.dv) || !preStep(p.x, fraction, edge.dx, edge.x)
            || !preStep(p.u, fraction, edge.du, edge.u) || !preStep(p.v, fraction, edge.dv, edge.v))
            return false;
        edge.rows = static_cast<int>(rows);
        return true;
    }
    return false;
}

void RotationSpanContext::drawRow()
{
    // Walker B runs along the left side of a picture drawn the right way
    // round; a mirrored one has its sides swapped and no span is positive.
    int64_t left = edgeB.x;
    int64_t right = edgeA.x;
    int64_t xl = ceil16(left);
    int64_t xr = ceil16(right);
    if (xr - xl <= 0)
        return;
    bool single = xr - xl == 1;
    int64_t width = right - left;
    int64_t spanDu = 0;
    int64_t spanDv = 0;
    if (!fixedSlope(edgeA.u - edgeB.u, width, single, spanDu) || !fixedSlope(edgeA.v - edgeB.v, width, single, spanDv))
        return;
    // Rounding in the edge steps can put an end a fraction outside the
    // clipped polygon; the span never leaves the destination row.
    xl = std::max<int64_t>(xl, 0);
    xr = std::min<int64_t>(xr, destination->getWidth());
    int64_t count = xr - xl;
    if (count <= 0)
        return;
    int64_t fraction = (xl << 16) - left;
    int64_t su = 0;
    int64_t sv = 0;
    if (!preStep(edgeB.u, fraction, spanDu, su) || !preStep(edgeB.v, fraction, spanDv, sv))
        return;
    if (!fitsInt32(su) || !fitsInt32(sv) || !fitsInt32(spanDu) || !fitsInt32(spanDv))
        return;
    u = static_cast<int32_t>(su);
    v = static_cast<int32_t>(sv);
    du = static_cast<int32_t>(spanDu);
    dv = static_cast<int32_t>(spanDv);

    // The words the span will read, bounded by its two ends.
    int shift = span->bilinear ? 4 : 0;
    int fb = span->bilinear ? 12 : 16;
    int64_t u0 = u >> shift;
    int64_t v0 = v >> shift;
    int64_t u1 = u0 + (count - 1) * (du >> shift);
    int64_t v1 = v0 + (count - 1) * (dv >> shift);
    if (!fitsInt32(u1) || !fitsInt32(v1))
        return;
    int64_t first = std::min(v0, v1) >> fb;
    int64_t lastRow = std::max(v0, v1) >> fb;
    int64_t lo = first * stride + (std::min(u0, u1) >> fb);
    int64_t hi = lastRow * stride + (std::max(u0, u1) >> fb);
    bool inside = src.covers(lo, hi + (span->bilinear ? stride + 1 : 0))
                  && (span->weight != Weight::Map || map.covers(lo, hi));
    (inside ? span->run : span->runGuarded)(*this, pDestRow + xl, static_cast<int>(count));
}

void RotationSpanContext::scanConvert()
{
    if (!destination || !destination->hasPixels() || !span || nbVertex < 3 || !pVertex)
        return;
    first = 0;
    last = nbVertex - 1;
    top = 0;
    bottom = 0;
    for (int i = 1; i < nbVertex; ++i) {
        if (pVertex[i].y < pVertex[top].y)
            top = i;
        if (pVertex[i].y > pVertex[bottom].y)
            bottom = i;
    }
    int64_t row = ceil16(pVertex[top].y);
    edgeA = RotationEdge();
    edgeB = RotationEdge();
    edgeA.vertex = top;
    edgeB.vertex = top;
    if (!startEdge(edgeA, -1) || !startEdge(edgeB, +1))
        return;
    int64_t height = destination->getHeight();
    int64_t rowWidth = destination->getWidth();
    for (;;) {
        // The clipped polygon keeps every row inside the destination; the
        // test only guards against a vertex rounded past its last row.
        if (row >= 0 && row < height) {
            pDestRow = destination->getPixels() + row * rowWidth;
            drawRow();
        }
        ++row;
        if (--edgeA.rows == 0) {
            if (!startEdge(edgeA, -1))
                break;
        } else {
            edgeA.x += edgeA.dx;
            edgeA.u += edgeA.du;
            edgeA.v += edgeA.dv;
        }
        if (--edgeB.rows == 0) {
            if (!startEdge(edgeB, +1))
                break;
        } else {
            edgeB.x += edgeB.dx;
            edgeB.u += edgeB.du;
            edgeB.v += edgeB.dv;
        }
    }
}

void CImage32::blitRotation(CImage32* destination, float angle, float x, float y, float sx, float sy, int mode,
                            const CImage32* alphaMap, float alpha, int bilinear) const
{
    if (alphaMap && (alphaMap->getWidth() != m_width || alphaMap->getHeight() != m_height)) {
        warning("blitRotation src and alpha map dimensions are different");
        return;
    }
    if (!destination || !hasPixels() || !destination->hasPixels())
        return;
    if (!std::isfinite(angle) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(sx) || !std::isfinite(sy))
        return;
    // A zero scale collapses the quadrilateral: nothing to draw.
    if (sx == 0.0f || sy == 0.0f)
        return;
    double w = m_width;
    double h = m_height;
    double hw = (w / (1.0 / sx)) * 0.5;
    double hh = (h / (1.0 / sy)) * 0.5;
    double c = std::cos(-static_cast<double>(angle));
    double s = std::sin(-static_cast<double>(angle));

    // Bottom-left, bottom-right, top-right, top-left of the unturned picture.
    const double corners[4][4] = {{-hw, hh, 0.0, h}, {hw, hh, w, h}, {hw, -hh, w, 0.0}, {-hw, -hh, 0.0, 0.0}};
    PolygonVertex quad[4];
    for (int i = 0; i < 4; ++i) {
        double cu = corners[i][0];
        double cv = corners[i][1];
        double px = x + cu * c - cv * s;
        double py = y + cu * s + cv * c;
        // Far beyond any destination the clipping would lose all precision.
        if (!(std::fabs(px) < 1.0e9) || !(std::fabs(py) < 1.0e9))
            return;
        quad[i] = PolygonVertex{static_cast<float>(px), static_cast<float>(py), static_cast<float>(corners[i][2]),
                                static_cast<float>(corners[i][3])};
    }

    ClipRect clip{0.0f, static_cast<float>(destination->getWidth()), 0.0f,
                  static_cast<float>(destination->getHeight())};
    PolygonVertex clipped[ClipRect::MAX_VERTICES];
    int n = clip.clipPolygon(quad, 4, clipped);
    if (n == 0)
        return;
    ScanVertex scan[ClipRect::MAX_VERTICES];
    for (int i = 0; i < n; ++i) {
        const PolygonVertex& p = clipped[i];
        if (!toFixed(p.x, 65536.0, scan[i].x) || !toFixed(p.y, 65536.0, scan[i].y)
            || !toFixed(p.u, 65536.0, scan[i].u) || !toFixed(p.v, 65536.0, scan[i].v))
            return;
    }
    RotationSpanContext context;
    context.reset();
    context.setImages(destination, this, alphaMap);
    context.selectSpanFunction(n, scan, mode, alpha, bilinear);
}

void CImage32::blitRotationPivot(CImage32* destination, float angle, float px, float py, float x, float y, float sx,
                                 float sy, int mode, const CImage32* alphaMap, float alpha, int bilinear) const
{
    double pu = static_cast<double>(px) * m_width * sx;
    double pv = static_cast<double>(py) * m_height * sy;
    double c = std::cos(static_cast<double>(angle));
    double s = std::sin(static_cast<double>(angle));
    double cx = x - pu * c - pv * s;
    double cy = y + pu * s - pv * c;
    if (!(std::fabs(cx) < 3.0e38) || !(std::fabs(cy) < 3.0e38))
        return;
    blitRotation(destination, angle, static_cast<float>(cx), static_cast<float>(cy), sx, sy, mode, alphaMap, alpha,
                 bilinear);
}
