// The zoom loops: every axis-aligned scaled draw of an image, one loop per
// operation and sampling (and depth test for the 3D sprites), listed by name.
// blitZoom picks one of them; the 3D sprite code and the tests reach them
// directly through this table.
#pragma once

#include "image2d/CImage32.h"

#include <cstdint>
#include <span>
#include <string_view>

// The depth buffer as the zoom loops read it: one unsigned 32-bit entry per
// destination pixel (1/z in fixed point, larger is nearer, 0 cleared), rows of
// `width` entries. The 3D view port owns the real one and hands out this view.
struct ZBufferView {
    const uint32_t* entries = nullptr;
    int width = 0;
    int height = 0;
};

// Everything a loop takes besides source and destination. Each loop reads only
// what its kind needs: alpha (constant-opacity loops), alphaMap (map loops),
// zbuffer and z (depth-tested loops).
struct ZoomArgs {
    float x = 0.0f;
    float y = 0.0f;
    float sx = 1.0f;
    float sy = 1.0f;
    float alpha = 1.0f;
    const CImage32* alphaMap = nullptr;
    const ZBufferView* zbuffer = nullptr;
    uint32_t z = 0;
};

using ZoomLoopFn = void (*)(const CImage32& source, CImage32* destination, const ZoomArgs& args);

enum class ZoomExtra { None, Alpha, AlphaMap, ZTest };

struct ZoomLoop {
    const char* name;
    ZoomLoopFn run;        // the fast form, used by blitZoom and the sprites
    ZoomLoopFn reference;  // the one-pixel loop it must match
    bool bilinear;
    ZoomExtra extra;
};

// In table order.
enum class ZoomLoopId {
    Copy,
    CopyBilinear,
    Average,
    AverageBilinear,
    Blend,
    BlendBilinear,
    BlendAlphaMap,
    Add,
    AddBilinear,
    AddAlpha,
    AddBilinearAlpha,
    AddAlphaMap,
    Sub,
    SubBilinear,
    SubAlpha,
    SubBilinearAlpha,
    SubAlphaMap,
    AddZTest,
    AddBilinearZTest,
    SubZTest,
    SubBilinearZTest,
    Count
};

std::span<const ZoomLoop> zoomLoops();
const ZoomLoop& zoomLoop(ZoomLoopId id);
// nullptr for an unknown name.
const ZoomLoop* findZoomLoop(std::string_view name);
