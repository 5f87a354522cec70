// The flat, Gouraud and vertex-opacity fillers: material binding and drawing.
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"

void PolyFillerFlat::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings)
{
    bindUntextured(FillerKind::Flat, pMaterial, settings);
}

void PolyFillerFlat::draw(const float* vertices, int n, int index)
{
    // Every colour is read from the bound palette, so a filler without one draws nothing, as it
    // does for a vertex count that canDraw rejects.
    if (!canDraw(n) || m_pPalette == nullptr)
        return;
    // The index is clamped so the palette read stays within entries 0..255: an index of -4 reads
    // entry 0, and 300 reads entry 255.
    m_index = index < 0 ? 0 : (index > 255 ? 255 : index);
    // The colour is looked up once per polygon, so the per-run callback only copies it and the
    // start callback has nothing to set.
    m_colour = m_pPalette[m_index];
    // Without depth there is nothing to interpolate: the polygon scan serves
    // every vertex count.
    drawRuns<0>(
        vertices, n, n == 3, false, false, [&](SpanArgs& a, const int32_t*) { a.colour = m_colour; },
        [](SpanArgs&, const uint32_t*) {});
}

void PolyFillerShade::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings)
{
    bindUntextured(FillerKind::Shade, pMaterial, settings);
}

void PolyFillerShade::draw(const float* vertices, int n)
{
    if (!canDraw(n) || m_pPalette == nullptr)
        return;
    // Runs starting at column 0 or before are not drawn by this filler.
    drawRuns<1>(
        vertices, n, n == 3, n == 3, true,
        [&](SpanArgs& a, const int32_t* step) {
            // The first callback gets each run's steps and the second its start values; index 0 of
            // each is the light, the one attribute these callbacks read.
            a.palette = m_pPalette;
            a.di = step[0];
        },
        [](SpanArgs& a, const uint32_t* start) { a.i = static_cast<int32_t>(start[0]); });
}

void PolyFillerShadeAlpha::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings)
{
    bindUntextured(FillerKind::ShadeAlpha, pMaterial, settings);
}

void PolyFillerShadeAlpha::draw(const float* vertices, int n)
{
    if (!canDraw(n) || m_pPalette == nullptr)
        return;
    drawRuns<2>(
        vertices, n, n == 3, n == 3, true,
        [&](SpanArgs& a, const int32_t* step) {
            a.palette = m_pPalette;
            a.di = step[0];
            // Index 1 is the opacity, which the vertex store holds after the light.
            a.da = step[1];
        },
        [](SpanArgs& a, const uint32_t* start) {
            // Start values arrive unsigned and are kept as signed values in the span arguments.
            a.i = static_cast<int32_t>(start[0]);
            a.a = static_cast<int32_t>(start[1]);
        });
}
