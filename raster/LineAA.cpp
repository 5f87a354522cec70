// Antialiased lines: clipping, conversion to fixed point and the six workers
// (blend, add, subtract, each with and without depth test), all made from one
// stepper template.
#include "raster/LineAA.h"

#include "image2d/CImage32.h"
#include "image2d/PixelMath.h"
#include "raster/FixedPoint.h"
#include "raster/SpanPixel.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <utility>

namespace {

// Columns and rows a line can reach. The y-major stepper carries x in 14.18
// inside 32 bits, so nothing beyond 16383 pixels is addressable; 16.16 ends
// would overflow a little further out. Larger images get their lines clipped
// to this corner instead of wrapping around.
constexpr int MAX_EXTENT = 16384;

// One unit of the x-major accumulator: a whole row, with weights in 1/255.
constexpr int32_t ROW_UNIT = 16711680;  // 255 x 65536

float clipLimit(int size) { return static_cast<float>(std::min(size, MAX_EXTENT) - 2); }

// NaN stays NaN, for the final check to refuse.
float clampTo(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

bool inside(float v, float hi) { return v >= 1.0f && v <= hi; }

enum class LineOp { Blend, Add, Sub };

// End pixels: red, green and blue only, and the top byte becomes 0. A blend
// weight of 256 (an end exactly on a pixel border and on a row) would make
// 255 - w negative and push a channel out of 0..255, so the blend takes it
// as 255, the weight of a fully covered middle pixel. Add and subtract stay
// in range at 256 and keep it.
template <LineOp OP>
uint32_t endPixel(uint32_t d, uint32_t c, uint32_t w)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        int32_t dc = static_cast<int32_t>((d >> shift) & 0xFFu);
        int32_t cc = static_cast<int32_t>((c >> shift) & 0xFFu);
        int32_t v;
        if constexpr (OP == LineOp::Blend) {
            int32_t wb = static_cast<int32_t>(std::min(w, 255u));
            v = (dc * (255 - wb) + cc * wb) >> 8;
        } else if constexpr (OP == LineOp::Add) {
            v = std::min(255, dc + ((cc * static_cast<int32_t>(w)) >> 8));
        } else {
            v = std::max(0, dc - ((cc * static_cast<int32_t>(w)) >> 8));
        }
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

// Middle pixels: all four bytes, packed, weight 0..255.
template <LineOp OP>
uint32_t middlePixel(uint32_t d, uint32_t c, uint32_t w)
{
    if constexpr (OP == LineOp::Blend)
        return SpanPixel::blend(c, d, w);
    else if constexpr (OP == LineOp::Add)
        return PixelMath::addSaturate(d, PixelMath::scale(c, w));
    else
        return PixelMath::subSaturate(d, PixelMath::scale(c, w));
}

// The z of a middle pixel, kept in 64 bits so that it moves monotonically
// from one end's depth to the other's; the last column may overshoot by less
// than a step, which the clamp keeps from wrapping to the far end.
uint32_t depthOf(int64_t z) { return static_cast<uint32_t>(std::clamp<int64_t>(z, 0, 0xFFFFFFFF)); }

struct Line {
    uint32_t* pixels;
    size_t width;
    const uint32_t* zbuf;  // null: no depth test
    uint32_t colour;
};

// The stepper along the major axis a with minor axis b: for x major a is x
// and the neighbour across is the row below; for y major a is y and the
// neighbour is the column to the right. The depth test is unsigned: the
// z-buffer holds 1/z in 0.32, larger nearer, and depths of half or more
// (anything within two units of the camera) are as near as they look.
template <LineOp OP, bool DEPTH, bool XMAJOR>
void step(const Line& line, float a0, float b0, float a1, float b1, int32_t A0, int32_t B0, int32_t A1, int32_t B1,
          uint32_t Z0, uint32_t Z1)
{
    if (A0 > A1) {
        std::swap(a0, a1);
        std::swap(b0, b1);
        std::swap(A0, A1);
        std::swap(B0, B1);
        std::swap(Z0, Z1);
    }
    auto at = [&](int64_t major, int64_t minor) {
        return XMAJOR ? static_cast<size_t>(minor) * line.width + static_cast<size_t>(major)
                      : static_cast<size_t>(major) * line.width + static_cast<size_t>(minor);
    };
    auto plotEnd = [&](int64_t major, int64_t minor, uint32_t z, uint32_t w) {
        size_t k = at(major, minor);
        if (DEPTH && !(z > line.zbuf[k]))
            return;
        line.pixels[k] = endPixel<OP>(line.pixels[k], line.colour, w);
    };
    auto plotMiddle = [&](size_t k, uint32_t z, uint32_t w) {
        if (DEPTH && !(z > line.zbuf[k]))
            return;
        line.pixels[k] = middlePixel<OP>(line.pixels[k], line.colour, w);
    };

    int64_t da = static_cast<int64_t>(A1) - A0;
    if (da < 0x10000)
        da = 0x10000;
    const int64_t db = static_cast<int64_t>(B1) - B0;
    const int64_t slope = (db * 65536) / da;

    // First end: the pixel nearest A0, covered from A0 to its far border.
    const int64_t Aa = (static_cast<int64_t>(A0) + 0x8000) & ~int64_t{0xFFFF};
    const int64_t ba = B0 + (((Aa - A0) * slope) >> 16);
    {
        const int64_t ca = 0x10000 - ((static_cast<int64_t>(A0) - 0x8000) & 0xFFFF);
        const int64_t f = ba & 0xFFFF;
        plotEnd(Aa >> 16, ba >> 16, Z0, static_cast<uint32_t>((((0x10000 - f) * ca) >> 16) >> 8));
        plotEnd(Aa >> 16, (ba >> 16) + 1, Z0, static_cast<uint32_t>(((f * ca) >> 16) >> 8));
    }
    // Last end: covered from its near border to A1.
    const int64_t Ab = (static_cast<int64_t>(A1) + 0x8000) & ~int64_t{0xFFFF};
    {
        const int64_t bb = B1 + (((Ab - A1) * slope) >> 16);
        const int64_t cb = (static_cast<int64_t>(A1) - 0x8000) & 0xFFFF;
        const int64_t f = bb & 0xFFFF;
        plotEnd(Ab >> 16, bb >> 16, Z1, static_cast<uint32_t>((((0x10000 - f) * cb) >> 16) >> 8));
        plotEnd(Ab >> 16, (bb >> 16) + 1, Z1, static_cast<uint32_t>(((f * cb) >> 16) >> 8));
    }

    const int64_t first = (Aa >> 16) + 1;
    const int64_t last = (Ab >> 16) - 1;
    if (first > last)
        return;
    int64_t dz = 0;
    int64_t z = 0;
    if constexpr (DEPTH) {
        dz = ((static_cast<int64_t>(Z1) - static_cast<int64_t>(Z0)) * 65536) / da;
        z = static_cast<int64_t>(Z0) + dz;
    }

    if constexpr (XMAJOR) {
        // The row and the weight of the row below, in 1/255 of a row, stepped
        // by the float slope. The start is the 16.16 fraction taken as 1/256,
        // so a line may cross a row up to 1/255 of a row early.
        const int64_t bs = ba + slope;
        int64_t r = bs >> 16;
        int32_t acc = static_cast<int32_t>((bs & 0xFFFF) << 8);
        double run = static_cast<double>(a1) - static_cast<double>(a0);
        if (std::fabs(run) < 1.0)
            run = 1.0;
        // The float slope crosses at most one row per column like the 16.16
        // one it stands beside, and never leans the other way: a line whose
        // 16.16 slope rounds to 0 would otherwise drift a row off its pixels.
        int32_t stepAcc = FixedPoint::roundClamped((static_cast<double>(b1) - static_cast<double>(b0)) / run * 16711680.0,
                                                   -ROW_UNIT, ROW_UNIT);
        const bool down = slope >= 0;
        if (down ? stepAcc < 0 : stepAcc > 0)
            stepAcc = 0;
        for (int64_t col = first; col <= last; ++col) {
            const uint32_t f = static_cast<uint32_t>(acc >> 16);
            const size_t k = static_cast<size_t>(r) * line.width + static_cast<size_t>(col);
            const uint32_t zc = DEPTH ? depthOf(z) : 0;
            plotMiddle(k, zc, 255u - f);
            plotMiddle(k + line.width, zc, f);
            acc += stepAcc;
            if (down) {
                if (acc > ROW_UNIT) {
                    acc -= ROW_UNIT;
                    ++r;
                }
            } else if (acc < 0) {
                acc += ROW_UNIT;
                --r;
            }
            if constexpr (DEPTH)
                z += dz;
        }
    } else {
        // x in 14.18, modulo 2^32: the column in the top 14 bits, the weight
        // of the right-hand pixel in the next 8.
        uint32_t acc = static_cast<uint32_t>(ba + slope) * 4u;
        const uint32_t stepAcc = static_cast<uint32_t>(slope) * 4u;
        for (int64_t row = first; row <= last; ++row) {
            const uint32_t f = (acc >> 10) & 0xFFu;
            const size_t k = static_cast<size_t>(row) * line.width + (acc >> 18);
            const uint32_t zc = DEPTH ? depthOf(z) : 0;
            plotMiddle(k, zc, 255u - f);
            plotMiddle(k + 1, zc, f);
            acc += stepAcc;
            if constexpr (DEPTH)
                z += dz;
        }
    }
}

template <LineOp OP, bool DEPTH>
void worker(CImage32* image, const uint32_t* zbuf, float x0, float y0, float x1, float y1, int32_t X0, int32_t Y0,
            int32_t X1, int32_t Y1, uint32_t Z0, uint32_t Z1, uint32_t colour)
{
    const Line line{image->getPixels(), static_cast<size_t>(image->getWidth()), zbuf, colour};
    const int64_t adx = std::abs(static_cast<int64_t>(X1) - X0);
    const int64_t ady = std::abs(static_cast<int64_t>(Y1) - Y0);
    if (adx > ady)
        step<OP, DEPTH, true>(line, x0, y0, x1, y1, X0, Y0, X1, Y1, Z0, Z1);
    else
        step<OP, DEPTH, false>(line, y0, x0, y1, x1, Y0, X0, Y1, X1, Z0, Z1);
}

// Ends already inside the clipping rectangle.
void drawInside(CImage32* image, const uint32_t* zbuf, float x0, float y0, float z0, float x1, float y1, float z1,
                uint32_t colour, int mode)
{
    const int32_t X0 = FixedPoint::fix16(x0);
    const int32_t Y0 = FixedPoint::fix16(y0);
    const int32_t X1 = FixedPoint::fix16(x1);
    const int32_t Y1 = FixedPoint::fix16(y1);
    if (zbuf != nullptr) {
        const uint32_t Z0 = FixedPoint::fix032(z0);
        const uint32_t Z1 = FixedPoint::fix032(z1);
        if (mode == 0)
            lineAABlendZ(image, zbuf, x0, y0, x1, y1, X0, Y0, X1, Y1, Z0, Z1, colour);
        else if (mode == 1)
            lineAAAddZ(image, zbuf, x0, y0, x1, y1, X0, Y0, X1, Y1, Z0, Z1, colour);
        else
            lineAASubZ(image, zbuf, x0, y0, x1, y1, X0, Y0, X1, Y1, Z0, Z1, colour);
        return;
    }
    if (mode == 0)
        lineAABlend(image, x0, y0, x1, y1, X0, Y0, X1, Y1, colour);
    else if (mode == 1)
        lineAAAdd(image, x0, y0, x1, y1, X0, Y0, X1, Y1, colour);
    else
        lineAASub(image, x0, y0, x1, y1, X0, Y0, X1, Y1, colour);
}

}  // namespace

// The products are formed in double and every moved end is stored as a float,
// the precision the ends are handed over in.
int clipLineAA(const CImage32* image, float& x0, float& y0, float& x1, float& y1)
{
    if (image == nullptr || !image->hasPixels())
        return 0;
    const float xmax = clipLimit(image->getWidth());
    const float ymax = clipLimit(image->getHeight());

    if ((x0 < 1.0f && x1 < 1.0f) || (x0 > xmax && x1 > xmax))
        return 0;
    if (!inside(x0, xmax) || !inside(x1, xmax)) {
        const double s = (static_cast<double>(y1) - y0) / (static_cast<double>(x1) - x0);
        const float nx0 = clampTo(x0, 1.0f, xmax);
        const float nx1 = clampTo(x1, 1.0f, xmax);
        const float ny0 = static_cast<float>(y0 + s * (static_cast<double>(nx0) - x0));
        const float ny1 = static_cast<float>(y0 + s * (static_cast<double>(nx1) - x0));
        x0 = nx0;
        y0 = ny0;
        x1 = nx1;
        y1 = ny1;
    }

    if ((y0 < 1.0f && y1 < 1.0f) || (y0 > ymax && y1 > ymax))
        return 0;
    if (inside(x0, xmax) && inside(x1, xmax) && inside(y0, ymax) && inside(y1, ymax))
        return 1;

    const double t = (static_cast<double>(x1) - x0) / (static_cast<double>(y1) - y0);
    const float ny0 = clampTo(y0, 1.0f, ymax);
    const float ny1 = clampTo(y1, 1.0f, ymax);
    const float nx0 = clampTo(static_cast<float>(x0 + t * (static_cast<double>(ny0) - y0)), 1.0f, xmax);
    const float nx1 = clampTo(static_cast<float>(x0 + t * (static_cast<double>(ny1) - y0)), 1.0f, xmax);
    x0 = nx0;
    y0 = ny0;
    x1 = nx1;
    y1 = ny1;
    // Only NaN (or an image too small for any line) gets here outside.
    return inside(x0, xmax) && inside(x1, xmax) && inside(y0, ymax) && inside(y1, ymax) ? 1 : 0;
}

void drawLineAA(CImage32* image, const uint32_t* zbuf, float x0, float y0, float z0, float x1, float y1, float z1,
                uint32_t colour, int mode)
{
    if (clipLineAA(image, x0, y0, x1, y1) == 0)
        return;
    drawInside(image, zbuf, x0, y0, z0, x1, y1, z1, colour, mode);
}

void drawLineAANoClip(CImage32* image, const uint32_t* zbuf, float x0, float y0, float z0, float x1, float y1,
                      float z1, uint32_t colour, int mode)
{
    if (image == nullptr || !image->hasPixels())
        return;
    const float xmax = clipLimit(image->getWidth());
    const float ymax = clipLimit(image->getHeight());
    if (!inside(x0, xmax) || !inside(x1, xmax) || !inside(y0, ymax) || !inside(y1, ymax)) {
        drawLineAA(image, zbuf, x0, y0, z0, x1, y1, z1, colour, mode);
        return;
    }
    drawInside(image, zbuf, x0, y0, z0, x1, y1, z1, colour, mode);
}

void lineAABlend(CImage32* image, float x0, float y0, float x1, float y1, int32_t X0, int32_t Y0, int32_t X1,
                 int32_t Y1, uint32_t colour)
{
    worker<LineOp::Blend, false>(image, nullptr, x0, y0, x1, y1, X0, Y0, X1, Y1, 0, 0, colour);
}

void lineAABlendZ(CImage32* image, const uint32_t* zbuf, float x0, float y0, float x1, float y1, int32_t X0,
                  int32_t Y0, int32_t X1, int32_t Y1, uint32_t Z0, uint32_t Z1, uint32_t colour)
{
    worker<LineOp::Blend, true>(image, zbuf, x0, y0, x1, y1, X0, Y0, X1, Y1, Z0, Z1, colour);
}

void lineAAAdd(CImage32* image, float x0, float y0, float x1, float y1, int32_t X0, int32_t Y0, int32_t X1,
               int32_t Y1, uint32_t colour)
{
    worker<LineOp::Add, false>(image, nullptr, x0, y0, x1, y1, X0, Y0, X1, Y1, 0, 0, colour);
}

void lineAAAddZ(CImage32* image, const uint32_t* zbuf, float x0, float y0, float x1, float y1, int32_t X0,
                int32_t Y0, int32_t X1, int32_t Y1, uint32_t Z0, uint32_t Z1, uint32_t colour)
{
    worker<LineOp::Add, true>(image, zbuf, x0, y0, x1, y1, X0, Y0, X1, Y1, Z0, Z1, colour);
}

void lineAASub(CImage32* image, float x0, float y0, float x1, float y1, int32_t X0, int32_t Y0, int32_t X1,
               int32_t Y1, uint32_t colour)
{
    worker<LineOp::Sub, false>(image, nullptr, x0, y0, x1, y1, X0, Y0, X1, Y1, 0, 0, colour);
}

void lineAASubZ(CImage32* image, const uint32_t* zbuf, float x0, float y0, float x1, float y1, int32_t X0,
                int32_t Y0, int32_t X1, int32_t Y1, uint32_t Z0, uint32_t Z1, uint32_t colour)
{
    worker<LineOp::Sub, true>(image, zbuf, x0, y0, x1, y1, X0, Y0, X1, Y1, Z0, Z1, colour);
}
