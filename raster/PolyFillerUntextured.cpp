// The flat, Gouraud and vertex-opacity fillers: material binding and drawing.
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"

#include <cstddef>

namespace {

inline size_t offsetOf(int row, int column, int width)
{
    return static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
}

}  // namespace

void PolyFillerFlat::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings)
{
    bindUntextured(FillerKind::Flat, pMaterial, settings);
}

void PolyFillerFlat::draw(const float* vertices, int n, int index)
{
    if (!canDraw(n) || m_pPalette == nullptr)
        return;
    m_index = index < 0 ? 0 : (index > 255 ? 255 : index);
    m_colour = m_pPalette[m_index];
    if (m_pZBuffer != nullptr) {
        SpanArgs& a = m_args;
        scanPolygon<0, true>(vertices, n, n == 3, false, [&](const scan::Run<1>& r) {
            size_t at = offsetOf(r.row, r.column, m_width);
            a.dst = m_pDest + at;
            a.zbuf = m_pZBuffer + at;
            a.count = r.count;
            a.colour = m_colour;
            a.z = r.start[0];
            a.dz = r.step[0];
            m_spanZ(m_context, a);
        });
    } else {
        // Without depth there is nothing to interpolate: the polygon scan
        // serves every vertex count.
        SpanArgs& a = m_args;
        scanPolygon<0, false>(vertices, n, false, false, [&](const scan::Run<0>& r) {
            a.dst = m_pDest + offsetOf(r.row, r.column, m_width);
            a.count = r.count;
            a.colour = m_colour;
            m_span(m_context, a);
        });
    }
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
    if (m_pZBuffer != nullptr) {
        SpanArgs& a = m_args;
        scanPolygon<1, true>(vertices, n, n == 3, true, [&](const scan::Run<2>& r) {
            size_t at = offsetOf(r.row, r.column, m_width);
            a.dst = m_pDest + at;
            a.zbuf = m_pZBuffer + at;
            a.palette = m_pPalette;
            a.count = r.count;
            a.i = static_cast<int32_t>(r.start[0]);
            a.di = r.step[0];
            a.z = r.start[1];
            a.dz = r.step[1];
            m_spanZ(m_context, a);
        });
    } else {
        SpanArgs& a = m_args;
        scanPolygon<1, false>(vertices, n, n == 3, true, [&](const scan::Run<1>& r) {
            a.dst = m_pDest + offsetOf(r.row, r.column, m_width);
            a.palette = m_pPalette;
            a.count = r.count;
            a.i = static_cast<int32_t>(r.start[0]);
            a.di = r.step[0];
            m_span(m_context, a);
        });
    }
}

void PolyFillerShadeAlpha::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings)
{
    bindUntextured(FillerKind::ShadeAlpha, pMaterial, settings);
}

void PolyFillerShadeAlpha::draw(const float* vertices, int n)
{
    if (!canDraw(n) || m_pPalette == nullptr)
        return;
    if (m_pZBuffer != nullptr) {
        SpanArgs& a = m_args;
        scanPolygon<2, true>(vertices, n, n == 3, true, [&](const scan::Run<3>& r) {
            size_t at = offsetOf(r.row, r.column, m_width);
            a.dst = m_pDest + at;
            a.zbuf = m_pZBuffer + at;
            a.palette = m_pPalette;
            a.count = r.count;
            a.i = static_cast<int32_t>(r.start[0]);
            a.di = r.step[0];
            a.a = static_cast<int32_t>(r.start[1]);
            a.da = r.step[1];
            a.z = r.start[2];
            a.dz = r.step[2];
            m_spanZ(m_context, a);
        });
    } else {
        SpanArgs& a = m_args;
        scanPolygon<2, false>(vertices, n, n == 3, true, [&](const scan::Run<2>& r) {
            a.dst = m_pDest + offsetOf(r.row, r.column, m_width);
            a.palette = m_pPalette;
            a.count = r.count;
            a.i = static_cast<int32_t>(r.start[0]);
            a.di = r.step[0];
            a.a = static_cast<int32_t>(r.start[1]);
            a.da = r.step[1];
            m_span(m_context, a);
        });
    }
}
