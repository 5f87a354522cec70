// The filler of Gouraud faces: a palette entry by interpolated intensity.
#pragma once

#include "raster/PolyFiller.h"

class PolyFillerShade : public PolyFiller {
public:
    void setMaterial(const S3DSubMaterial* pMaterial) override;
    void applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings);

    // vertices: n x (x, y, 1/z, intensity 0..255).
    void draw(const float* vertices, int n);
};
