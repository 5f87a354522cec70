// The rotation blitter's pieces: the clip rectangle, the scan converter's
// context and the span routines that fill one row of the turned picture, one
// routine per operation and sampling, listed by name for the blitter and the tests.
#pragma once

#include "image2d/CImage32.h"
#include "image2d/ResampleOps.h"

#include <cstdint>
#include <span>
#include <string_view>

// A corner of the picture on the destination (x, y) with its source texel
// position (u, v), before clipping.
struct PolygonVertex {
    float x;
    float y;
    float u;
    float v;
};

// The same four values in 16.16 fixed point, for the scan converter.
struct ScanVertex {
    int32_t x;
    int32_t y;
    int32_t u;
    int32_t v;
};

// Clipping of a convex polygon to a rectangle (a vertex on a boundary is inside).
struct ClipRect {
    // Room for any polygon of four input vertices: each of the four stages at
    // most doubles the count, and a convex one gains at most one per stage.
    static constexpr int MAX_VERTICES = 64;

    float xmin;
    float xmax;
    float ymin;
    float ymax;

    // Clips against the left, right, top and bottom boundaries in turn and
    // writes the result to out (MAX_VERTICES entries); returns its count, 0
    // when nothing is left. count must not pass 4.
    int clipPolygon(const PolygonVertex* polygon, int count, PolygonVertex* out) const;
};

struct RotationSpanContext;
struct RotationSpan;

// Fills count destination pixels from dst on, sampling from the context's
// span state (u, v at the first pixel, du, dv per pixel, 16.16).
using RotationSpanFn = void (*)(RotationSpanContext& context, uint32_t* dst, int count);

struct RotationSpan {
    const char* name;
    RotationSpanFn run;         // every read inside the readable words; the fast form
    RotationSpanFn runGuarded;  // reads outside them give 0
    RotationSpanFn reference;   // the one-pixel form of run, which run must match
    bool bilinear;
    Resample::Weight weight;
};

// One edge of the polygon as the scan converter walks it, all 16.16.
struct RotationEdge {
    int vertex = 0;  // the vertex where the current edge ends
    int64_t x = 0;
    int64_t u = 0;
    int64_t v = 0;
    int64_t dx = 0;
    int64_t du = 0;
    int64_t dv = 0;
    int rows = 0;  // rows left on the current edge
};

// The state of one blitRotation call. It owns nothing.
struct RotationSpanContext {
    CImage32* destination = nullptr;
    const CImage32* source = nullptr;
    const CImage32* alphaMap = nullptr;
    int nbVertex = 0;
    const ScanVertex* pVertex = nullptr;
    RotationEdge edgeA;  // walks backwards through the vertices
    RotationEdge edgeB;  // walks forwards
    int top = 0;
    int bottom = 0;
    int first = 0;
    int last = 0;
    int32_t u = 0;
    int32_t v = 0;
    int32_t du = 0;
    int32_t dv = 0;
    uint32_t alpha = 0;  // the opacity as an integer weight 0..255
    const RotationSpan* span = nullptr;
    uint32_t* pDestRow = nullptr;
    // What the span routines read, with the source's row stride.
    Resample::Readable src;
    Resample::Readable map;
    int64_t stride = 0;

    void reset();
    // Sets destination, source and map together with what the spans read.
    void setImages(CImage32* dst, const CImage32* source, const CImage32* alphaMap);
    // Computes the integer opacity, picks the span routine and scan-converts.
    void selectSpanFunction(int nbVertex, const ScanVertex* vertices, int mode, float alpha, int bilinear);
    void scanConvert();

private:
    bool startEdge(RotationEdge& edge, int direction) const;
    void drawRow();
};

// In table order.
enum class RotationSpanId {
    Copy,
    CopyBilinear,
    Average,
    AverageBilinear,
    Blend,
    BlendBilinear,
    Add,
    AddBilinear,
    AddAlpha,
    AddBilinearAlpha,
    Sub,
    SubBilinear,
    SubAlpha,
    SubBilinearAlpha,
    AddAlphaMap,
    AddAlphaMapBilinear,
    SubAlphaMap,
    SubAlphaMapBilinear,
    BlendAlphaMap,
    BlendAlphaMapBilinear,
    Count
};

std::span<const RotationSpan> rotationSpans();
const RotationSpan& rotationSpan(RotationSpanId id);
// nullptr for an unknown name.
const RotationSpan* findRotationSpan(std::string_view name);
