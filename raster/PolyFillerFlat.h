// The filler of flat faces: one palette colour per polygon.
#pragma once

#include "raster/PolyFiller.h"

class PolyFillerFlat : public PolyFiller {
public:
    void setMaterial(const S3DSubMaterial* pMaterial) override;
    // setMaterial after the sub-material has been read (settings null: none).
    void applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings);

    // vertices: n x (x, y, 1/z); index: the palette entry of the face.
    void draw(const float* vertices, int n, int index);

    int m_index = 0;
    uint32_t m_colour = 0;
};
