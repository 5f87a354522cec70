// The base of the textured fillers: the bound texture, its texels, its tiled
// copy and the size, masks and shifts by which the spans address it.
#pragma once

#include "raster/PolyFiller.h"

class S3DTexture32;

// A texture as the fillers take it: the texture itself, its current image and
// tiled copy (either may be null), and the masks and shifts it addresses the
// image with.
struct TextureBinding {
    const S3DTexture32* texture = nullptr;
    const CImage32* image = nullptr;
    const CImage32* tiled = nullptr;
    int maskU = 255;
    int maskV = 255;
    int shiftU = 8;
    int shiftV = 8;
};

class PolyFillerTextured : public PolyFiller {
public:
    PolyFillerTextured() = default;

    // Binds the texture of the material's map; a texture without image or
    // pixels leaves the filler not ready. Never sets the ready flag.
    void setTexture(const S3DTexture32* pTexture);
    // The same once the texture has been read.
    void bindTexture(const TextureBinding& texture);

    const S3DTexture32* m_pTexture = nullptr;
    const uint32_t* m_pTexels = nullptr;
    const uint32_t* m_pTiled = nullptr;
    int m_texWidth = 0;
    int m_texHeight = 0;
    // Never used for drawing while no texture is bound: a filler without
    // texels is not ready.
    int m_shiftU = 8;
    int m_shiftV = 8;
    int m_maskU = 256;
    int m_maskV = 256;

protected:
    // Reads the common part and the texture of a textured material, in the
    // order palette, opacity, texture; then the tiled flag of the settings is
    // whether the bound texture has a tiled copy. False when not ready.
    bool bindTextured(const S3DSubMaterial* pMaterial, const MaterialSettings* settings, const TextureBinding& texture,
                      bool roundOpacity, bool takePalette, MaterialSettings& chosen);
    // Whether the bound image keeps readable rows past its last one, which the
    // bilinear spans read.
    bool m_guardRows = false;
};

class PolyFillerTexShade : public PolyFillerTextured {
public:
    void setMaterial(const S3DSubMaterial* pMaterial) override;
    void applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings, const TextureBinding& texture);
    // vertices: n x (x, y, 1/z, u, v, intensity), u and v in texels.
    void draw(const float* vertices, int n);
};

class PolyFillerTexAffine : public PolyFillerTextured {
public:
    void setMaterial(const S3DSubMaterial* pMaterial) override;
    void applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings, const TextureBinding& texture);
    // vertices: n x (x, y, 1/z, u, v).
    void draw(const float* vertices, int n);
};

class PolyFillerTexColor : public PolyFillerTextured {
public:
    void setMaterial(const S3DSubMaterial* pMaterial) override;
    void applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings, const TextureBinding& texture);
    // vertices: n x (x, y, 1/z, u, v); index: the palette entry of the face.
    void draw(const float* vertices, int n, int index);

    int m_index = 0;
    uint32_t m_colour = 0;
};

class PolyFillerTexPersp : public PolyFillerTextured {
public:
    void setMaterial(const S3DSubMaterial* pMaterial) override;
    void applyMaterial(const S3DSubMaterial* pMaterial, const MaterialSettings* settings, const TextureBinding& texture);
    // vertices: n x (x, y, 1/z, u, v); the spans interpolate u/z, v/z and 1/z.
    void draw(const float* vertices, int n);
};
