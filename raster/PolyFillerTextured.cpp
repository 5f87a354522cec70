// The textured fillers' texture binding, and the textured Gouraud, affine and
// colour-textured fillers.
#include "raster/PolyFillerTextured.h"

#include "image2d/CImage32.h"

#include <cstddef>

namespace {

// The masks and shifts must address the image itself: the spans mask every
// texel index with them and read nothing else to stay inside.
bool addressesImage(const TextureBinding& t, int width, int height)
{
    // Each shift is limited to 0..24 before it is used in 1 << shift; any other value fails the
    // binding.
    if (t.shiftU < 0 || t.shiftU > 24 || t.shiftV < 0 || t.shiftV > 24)
        return false;
    // Each size must be a power of two with its mask one less. For example, a 256x128 image needs
    // shiftU 8, shiftV 7, maskU 255 and maskV 127.
    return (1 << t.shiftU) == width && (1 << t.shiftV) == height && t.maskU == width - 1 && t.maskV == height - 1;
}

// The values at a run's first pixel of the fillers that interpolate u and v only.
const auto startUV = [](SpanArgs& a, const uint32_t* start) {
    a.u = static_cast<int32_t>(start[0]);
    a.v = static_cast<int32_t>(start[1]);
};

}  // namespace

void PolyFillerTextured::bindTexture(const TextureBinding& t)
{
    // The texture pointer is recorded before the checks, so a binding that fails still keeps the
    // texture while clearing the ready flag.
    m_pTexture = t.texture;
    if (t.texture == nullptr || t.image == nullptr || t.image->getPixels() == nullptr) {
        m_ready = 0;
        return;
    }
    int width = t.image->getWidth();
    int height = t.image->getHeight();
    if (!addressesImage(t, width, height)) {
        m_ready = 0;
        return;
    }
    // Texels and addressing are replaced only after the image passes the checks. If a check fails,
    // the previous values stay, but the filler is not ready.
    m_pTexels = t.image->getPixels();
    m_texWidth = width;
    m_texHeight = height;
    m_shiftU = t.shiftU;
    m_shiftV = t.shiftV;
    m_maskU = t.maskU;
    m_maskV = t.maskV;
    // The tiled copy counts only when it has pixels and is exactly 256x256. Otherwise m_pTiled is
    // null, and bindTextured turns that into chosen.tiled false.
    bool tiled = t.tiled != nullptr && t.tiled->getPixels() != nullptr && t.tiled->getWidth() == 256 &&
                 t.tiled->getHeight() == 256;
    m_pTiled = tiled ? t.tiled->getPixels() : nullptr;
    m_guardRows = t.image->guardRows() > 0;

    // The spans read the addressing from m_context, so it must mirror these members. Palette and
    // opacity go there through bindCommon.
    m_context.pTiled = m_pTiled;
    m_context.texWidth = m_texWidth;
    m_context.texHeight = m_texHeight;
    m_context.shiftU = m_shiftU;
    m_context.shiftV = m_shiftV;
    m_context.maskU = m_maskU;
    m_context.maskV = m_maskV;
}

bool PolyFillerTextured::bindTextured(const S3DSubMaterial* pMaterial, const MaterialSettings* settings,
                                      const TextureBinding& texture, bool roundOpacity, bool takePalette,
                                      MaterialSettings& chosen)
{
    // There is no early return for an unchanged material, unlike bindUntextured, so every call
    // binds the texture again.
    m_pMaterial = pMaterial;
    if (settings == nullptr) {
        m_ready = 0;
        return false;
    }
    // The order matters: bindCommon sets the ready flag to 1, and bindTexture may then clear it.
    bindCommon(pMaterial, *settings, roundOpacity, takePalette);
    bindTexture(texture);
    if (!m_ready)
        return false;
    // chosen is a copy, so only the span selection sees the adjusted tiled and bilinear flags.
    chosen = *settings;
    chosen.tiled = m_pTiled != nullptr;
    // The bilinear spans read one row past the sample; an image without rows
    // kept past its last one is sampled nearest instead of read outside.
    if (!m_guardRows)
        chosen.bilinear = 0;
    return true;
}

void PolyFillerTexShade::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings,
                                       const TextureBinding& texture)
{
    MaterialSettings chosen;
    // Opacity is rounded and the palette is taken. installSpans may still clear the ready flag
    // when the selection names no table entry.
    if (bindTextured(pMaterial, settings, texture, true, true, chosen))
        installSpans(selectSpan(FillerKind::TexShade, chosen));
}

void PolyFillerTexShade::draw(const float* vertices, int n)
{
    // These spans look intensities up in the palette, so a material without one draws nothing.
    if (!canDraw(n) || m_pPalette == nullptr)
        return;
    // The attributes are u, v and intensity, so with a z-buffer z is index 3. Triangles take the
    // constant-gradient batch path both with and without depth.
    drawRuns<3>(
        vertices, n, n == 3, n == 3, false,
        [&](SpanArgs& a, const int32_t* step) {
            a.texels = m_pTexels;
            a.palette = m_pPalette;
            a.du = step[0];
            a.dv = step[1];
            a.di = step[2];
        },
        [](SpanArgs& a, const uint32_t* start) {
            // The starts are 16.16 values read as signed; a u of 10.5 texels arrives as 688128.
            a.u = static_cast<int32_t>(start[0]);
            a.v = static_cast<int32_t>(start[1]);
            a.i = static_cast<int32_t>(start[2]);
        });
}

void PolyFillerTexAffine::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings,
                                        const TextureBinding& texture)
{
    MaterialSettings chosen;
    // Opacity is truncated and no palette is taken.
    if (bindTextured(pMaterial, settings, texture, false, false, chosen))
        installSpans(selectSpan(FillerKind::TexAffine, chosen));
}

void PolyFillerTexAffine::draw(const float* vertices, int n)
{
    if (!canDraw(n))
        return;
    // Runs starting at column 0 or before are not drawn by this filler.
    drawRuns<2>(
        vertices, n, n == 3, n == 3, true,
        [&](SpanArgs& a, const int32_t* step) {
            a.texels = m_pTexels;
            a.du = step[0];
            a.dv = step[1];
        },
        startUV);
}

void PolyFillerTexColor::applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings,
                                       const TextureBinding& texture)
{
    MaterialSettings chosen;
    if (bindTextured(pMaterial, settings, texture, true, true, chosen))
        installSpans(selectSpan(FillerKind::TexColor, chosen));
}

void PolyFillerTexColor::draw(const float* vertices, int n, int index)
{
    if (!canDraw(n) || m_pPalette == nullptr)
        return;
    // The index is clamped to 0..255: -3 reads entry 0 and 300 reads entry 255.
    m_index = index < 0 ? 0 : (index > 255 ? 255 : index);
    m_colour = m_pPalette[m_index];
    drawRuns<2>(
        vertices, n, n == 3, n == 3, true,
        [&](SpanArgs& a, const int32_t* step) {
            // The colour goes in through setSteps, which runs for every batch and every single
            // run.
            a.texels = m_pTexels;
            a.colour = m_colour;
            a.du = step[0];
            a.dv = step[1];
        },
        startUV);
}
