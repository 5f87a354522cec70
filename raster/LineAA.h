// Antialiased lines of one colour: the edges of meshes whose material has a
// line layer. Two pixels per step along the major axis, weighted by the
// line's distance to each; the end pixels weighted by how much of them the
// segment covers.
#pragma once

#include <cstdint>

class CImage32;

// Clips the segment to [1, width - 2] x [1, height - 2] in place, so that both
// pixels of every pair the workers write lie inside the image. 0 when nothing
// is left (NaN ends included), else 1 with all four values inside.
int clipLineAA(const CImage32* image, float& x0, float& y0, float& x1, float& y1);

// Mode 0 blends by coverage, 1 adds, any other value subtracts. z0 and z1 are
// the ends' 1/z. With z-buffer entries (same size and layout as the image) a
// pixel is drawn only where the line is nearer than the entry; the entries
// are never written. Null skips the depth test.
void drawLineAA(CImage32* image, const uint32_t* zbuf, float x0, float y0, float z0, float x1, float y1,
                float z1, uint32_t colour, int mode);

// The same for ends the caller knows to lie inside [1, width - 2] x
// [1, height - 2] (vertices without their clip flag). Ends that break that
// promise are clipped after all rather than written past the image.
void drawLineAANoClip(CImage32* image, const uint32_t* zbuf, float x0, float y0, float z0, float x1, float y1,
                      float z1, uint32_t colour, int mode);

// The six workers, one per mode and depth test. The float ends give the
// x-major step; the 16.16 ends (X, Y) and the 0.32 depths (Z) position the
// pixels. The ends must lie inside the clipping rectangle.
void lineAABlend(CImage32* image, float x0, float y0, float x1, float y1, int32_t X0, int32_t Y0, int32_t X1,
                 int32_t Y1, uint32_t colour);
void lineAABlendZ(CImage32* image, const uint32_t* zbuf, float x0, float y0, float x1, float y1, int32_t X0,
                  int32_t Y0, int32_t X1, int32_t Y1, uint32_t Z0, uint32_t Z1, uint32_t colour);
void lineAAAdd(CImage32* image, float x0, float y0, float x1, float y1, int32_t X0, int32_t Y0, int32_t X1,
               int32_t Y1, uint32_t colour);
void lineAAAddZ(CImage32* image, const uint32_t* zbuf, float x0, float y0, float x1, float y1, int32_t X0,
                int32_t Y0, int32_t X1, int32_t Y1, uint32_t Z0, uint32_t Z1, uint32_t colour);
void lineAASub(CImage32* image, float x0, float y0, float x1, float y1, int32_t X0, int32_t Y0, int32_t X1,
               int32_t Y1, uint32_t colour);
void lineAASubZ(CImage32* image, const uint32_t* zbuf, float x0, float y0, float x1, float y1, int32_t X0,
                int32_t Y0, int32_t X1, int32_t Y1, uint32_t Z0, uint32_t Z1, uint32_t colour);
