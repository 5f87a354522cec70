// Where the fillers read the scene's sub-materials, textures and z-buffer:
// setMaterial, setTexture and setZBuffer, each reading the few values the
// fillers need and handing them to the binding that works on those values.
#include "raster/PolyFillerFlat.h"
#include "raster/PolyFillerShade.h"
#include "raster/PolyFillerShadeAlpha.h"
#include "raster/PolyFillerTextured.h"

#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DTexture32.h"
#include "scene3d/ZBuffer.h"

namespace {

MaterialSettings readSettings(const S3DSubMaterial& material)
{
    const S3DMaterialPoly& poly = material.m_poly;
    MaterialSettings s;
    s.palette = poly.m_palette;
    s.mode = poly.m_mode;
    s.blend = poly.m_blend;
    s.opacity = poly.m_opacity;
    s.bilinear = poly.m_bBilinear;
    s.combine = poly.m_map.m_combine;
    return s;
}

TextureBinding readTexture(const S3DTexture32* texture)
{
    TextureBinding t;
    t.texture = texture;
    if (texture != nullptr) {
        t.image = texture->getImage();
        t.tiled = texture->getTiled();
        t.maskU = texture->getMaskU();
        t.maskV = texture->getMaskV();
        t.shiftU = texture->getShiftU();
        t.shiftV = texture->getShiftV();
    }
    return t;
}

// The untextured fillers skip a sub-material that is already bound, before
// reading anything of it.
template <class Filler>
void setUntextured(Filler& filler, const S3DSubMaterial* pMaterial)
{
    if (pMaterial == nullptr) {
        filler.applyMaterial(nullptr, nullptr);
        return;
    }
    if (pMaterial == filler.m_pMaterial)
        return;
    MaterialSettings settings = readSettings(*pMaterial);
    filler.applyMaterial(pMaterial, &settings);
}

// The textured fillers read everything again on every binding.
template <class Filler>
void setTextured(Filler& filler, const S3DSubMaterial* pMaterial)
{
    if (pMaterial == nullptr) {
        filler.applyMaterial(nullptr, nullptr, TextureBinding{});
        return;
    }
    MaterialSettings settings = readSettings(*pMaterial);
    filler.applyMaterial(pMaterial, &settings, readTexture(&pMaterial->m_poly.m_map.m_texture));
}

}  // namespace

void PolyFiller::setZBuffer(ZBuffer* pZBuffer)
{
    if (pZBuffer == nullptr) {
        setZBuffer(false, 0, 0, nullptr);
        return;
    }
    setZBuffer(true, pZBuffer->getWidth(), pZBuffer->getHeight(), pZBuffer->getData());
}

void PolyFillerTextured::setTexture(const S3DTexture32* pTexture) { bindTexture(readTexture(pTexture)); }

void PolyFillerFlat::setMaterial(const S3DSubMaterial* pMaterial) { setUntextured(*this, pMaterial); }
void PolyFillerShade::setMaterial(const S3DSubMaterial* pMaterial) { setUntextured(*this, pMaterial); }
void PolyFillerShadeAlpha::setMaterial(const S3DSubMaterial* pMaterial) { setUntextured(*this, pMaterial); }
void PolyFillerTexShade::setMaterial(const S3DSubMaterial* pMaterial) { setTextured(*this, pMaterial); }
void PolyFillerTexAffine::setMaterial(const S3DSubMaterial* pMaterial) { setTextured(*this, pMaterial); }
void PolyFillerTexColor::setMaterial(const S3DSubMaterial* pMaterial) { setTextured(*this, pMaterial); }
void PolyFillerTexPersp::setMaterial(const S3DSubMaterial* pMaterial) { setTextured(*this, pMaterial); }
