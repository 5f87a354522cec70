// How a filler calls its span routines: one argument block per run and the
// few values of the filler that the spans read (opacity, texture layout).
// Every span of every family has the same type, so a filler keeps two plain
// pointers (without and with depth test) and the per-pixel loops make no
// decisions about blending, sampling or depth.
#pragma once

#include <cstdint>

// What a span reads from its filler besides the argument block. The filler
// keeps one, fills it when a material (and texture) is bound, and hands it to
// every span it calls.
struct SpanContext {
    // Material opacity x 255; Blend, AddOpacity and SubOpacity weight with it.
    // Must lie in 0..255.
    uint32_t opacity = 0;
    // The texture's 256x256 tiled copy (65536 words), read only by the tiled
    // spans; null when the texture has none (the tiled spans are then never
    // chosen).
    const uint32_t* pTiled = nullptr;
    // Size of the texture's current image, both powers of two, and the masks
    // and shifts that address it. The bilinear spans read the texel to the
    // right of and the row below a sample without wrapping, so the texels
    // must come from an image with readable words past its last row (the
    // zeroed guard rows of an owned image).
    int32_t texWidth = 0;
    int32_t texHeight = 0;
    int32_t shiftU = 8;
    int32_t shiftV = 8;
    int32_t maskU = 256;
    int32_t maskV = 256;
};

// One horizontal run. A span reads only the fields of its family (the table
// in SpanTable.h says which family a routine belongs to):
//   Flat          dst, count, colour                  (+ zbuf, z, dz)
//   Shade         dst, palette, count, i, di          (+ zbuf, z, dz)
//   ShadeAlpha    dst, palette, count, i, di, a, da   (+ zbuf, z, dz)
//   TexShade      dst, texels, palette, count, u, v, i, du, dv, di (+ zbuf, z, dz)
//   TexAffine     dst, texels, count, u, v, du, dv    (+ zbuf, z, dz)
//   TexColor      dst, texels, colour, count, u, v, du, dv (+ zbuf, z, dz)
//   TexPersp      dst, texels, count, qu, qv, qw, dqu, dqv, dqw (+ zbuf;
//                 depth comes from qw and dqw, z and dz are not read)
// The fields in parentheses are read only by the depth-tested forms. All
// values belong to the run's first pixel; the spans only add the steps.
struct SpanArgs {
    uint32_t* dst = nullptr;   // first pixel of the run
    uint32_t* zbuf = nullptr;  // z-buffer entry of that same pixel
    int count = 0;             // pixels in the run, at least 1

    const uint32_t* texels = nullptr;   // current texture image (rows of texWidth words)
    const uint32_t* palette = nullptr;  // 256 entries; entry k is intensity k
    uint32_t colour = 0;                // one 0xXXRRGGBB word for the whole run

    // 16.16 fixed point, signed: u, v in texels, i intensity, a alpha (x 255).
    int32_t u = 0;
    int32_t v = 0;
    int32_t i = 0;
    int32_t a = 0;
    int32_t du = 0;
    int32_t dv = 0;
    int32_t di = 0;
    int32_t da = 0;

    // 1/z in unsigned 0.32 (larger is nearer) and its signed per-pixel step,
    // added with wrap-around.
    uint32_t z = 0;
    int32_t dz = 0;

    // Perspective spans: u/z, v/z, 1/z at the first pixel and their per-pixel
    // increments, as the perspective filler interpolates them.
    float qu = 0.0f;
    float qv = 0.0f;
    float qw = 0.0f;
    float dqu = 0.0f;
    float dqv = 0.0f;
    float dqw = 0.0f;
};

// A span routine. It keeps no state and checks nothing: count >= 1, dst (and
// zbuf for the depth-tested forms) valid for count words, texels/palette/
// pTiled bound as its family needs.
using SpanFn = void (*)(const SpanContext& context, const SpanArgs& args);

// Where one run of a batch starts: its first pixel as an offset from the
// batch's target (and z-buffer) origin, its length, and the values at that
// pixel in the order of the family's filler: its attributes as it
// interpolates them, then z (startOrder in SpanTable.h). Everything else
// (steps, texels, palette, colour) is the batch's.
struct SpanRunStart {
    uint32_t offset = 0;
    int count = 0;
    uint32_t start[4] = {};
};

// The runs of one triangle in one call: every run shares the steps, so the
// set-up of a run is done once for all of them. common holds the origins in
// dst and zbuf and the shared fields; each run is drawn exactly as the span
// routine of the same row draws it from an argument block with that run's
// fields. Not for the perspective family, whose runs are handed over one by
// one.
using SpanRunsFn = void (*)(const SpanContext& context, const SpanArgs& common, const SpanRunStart* runs, int count);
