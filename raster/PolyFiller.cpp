// Binding of the polygon fillers: target, z-buffer, and the common part of a
// material (palette, opacity, span routines).
#include "raster/PolyFiller.h"

#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "raster/SpanTable.h"

#include <string_view>

void PolyFiller::warning(const char* text) { showWarning("PolyFiller warning:", text); }

void PolyFiller::setDestination(const CImage32* pDestination)
{
    if (pDestination == nullptr) {
        warning("setDestination: pDestination NULL");
        return;
    }
    if (pDestination->getWidth() <= 0 || pDestination->getHeight() <= 0) {
        warning("setDestination: bad dimension");
        return;
    }
    m_width = pDestination->getWidth();
    m_height = pDestination->getHeight();
    m_pDest = pDestination->getPixels();
    if (m_pDest == nullptr)
        warning("setDestination: m_pDest NULL");
}

void PolyFiller::setZBuffer(bool present, int width, int height, uint32_t* pEntries)
{
    m_pZBuffer = nullptr;
    if (!present)
        return;
    if (width != m_width || height != m_height) {
        warning("setZBuffer: dimension different");
        return;
    }
    m_pZBuffer = pEntries;
    if (m_pZBuffer == nullptr)
        warning("setZBuffer: m_pZBuffer NULL");
}

void PolyFiller::setSpans(SpanFn span, SpanFn spanZ, const uint32_t* pPalette)
{
    m_span = span;
    m_spanZ = spanZ;
    m_runs = nullptr;
    m_runsZ = nullptr;
    m_pPalette = pPalette;
    m_ready = (span != nullptr && spanZ != nullptr) ? 1 : 0;
}

void PolyFiller::installSpans(const char* name)
{
    m_span = nullptr;
    m_spanZ = nullptr;
    m_runs = nullptr;
    m_runsZ = nullptr;
    // One row of the span table holds the routine and its depth-tested twin;
    // looking it up builds no string, so a binding allocates nothing.
    const SpanEntry* entry = name != nullptr ? findSpanEntry(name) : nullptr;
    if (entry != nullptr && std::string_view(entry->name) == name) {
        m_span = chosenSpan(*entry, false);
        m_spanZ = chosenSpan(*entry, true);
        m_runs = chosenRuns(*entry, false);
        m_runsZ = chosenRuns(*entry, true);
    }
    if (m_span == nullptr || m_spanZ == nullptr)
        m_ready = 0;
}

void PolyFiller::bindUntextured(FillerKind kind, const S3DSubMaterial* pMaterial, const MaterialSettings* settings)
{
    if (pMaterial != nullptr && pMaterial == m_pMaterial)
        return;
    m_pMaterial = pMaterial;
    if (settings == nullptr) {
        m_ready = 0;
        return;
    }
    bindCommon(pMaterial, *settings, false);
    installSpans(selectSpan(kind, *settings));
}

void PolyFiller::bindCommon(const S3DSubMaterial* identity, const MaterialSettings& settings, bool roundOpacity,
                            bool takePalette)
{
    m_pMaterial = identity;
    m_ready = 1;
    if (takePalette)
        m_pPalette = settings.palette;
    // Opacity x 255, the product formed in double; an opacity outside [0, 1]
    // (or a NaN) still gives a weight the spans can use.
    double product = static_cast<double>(settings.opacity) * 255.0;
    m_opacity = roundOpacity ? FixedPoint::roundClamped(product, 0, 255) : FixedPoint::truncClamped(product, 0, 255);
    m_context.opacity = static_cast<uint32_t>(m_opacity);
}
