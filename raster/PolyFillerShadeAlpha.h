// The filler of Gouraud faces with a per-vertex opacity.
#pragma once

#include "raster/PolyFiller.h"

class PolyFillerShadeAlpha : public PolyFiller {
public:
    void setMaterial(const S3DSubMaterial* pMaterial) override;
    void applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings);

    // vertices: n x (x, y, 1/z, intensity 0..255, alpha 0..255).
    void draw(const float* vertices, int n);
};
