// The polygon layer of a sub-material: how its faces are drawn (mode,
// blend, opacity, sides, filtering), the three colours behind its 256-entry
// shading palette, and its texture maps.
#pragma once

#include "core/Point3D.h"
#include "scene3d/S3DMaterialMap.h"

#include <cstdint>

class ChunkFileReader;
class S3DChannelRef;
class S3DPlaneRecord;
class TrackManagerFloat;
class TrackManagerPoint3D;

class S3DMaterialPoly {
public:
    S3DMaterialPoly() = default;
    ~S3DMaterialPoly();
    S3DMaterialPoly(const S3DMaterialPoly&) = delete;
    S3DMaterialPoly& operator=(const S3DMaterialPoly&) = delete;

    // Drawn, and with mode 20, a blend or an opacity below 1 transparent;
    // a layer whose polygons are not drawn is neither.
    bool isOpaque() const;
    bool isTransparent() const;

    // Every setter marks the palette for rebuilding when the value changes.
    void setOpacity(float opacity);
    void setColorAmbient(float r, float g, float b);
    void setColorDiffuse(float r, float g, float b);
    void setColorSpecular(float r, float g, float b);

    void update(float time);
    // Palette (when drawn), then the main map's size and UV matrix.
    void prepare();
    // Rebuilds the palette when it is marked dirty, and clears the mark.
    void buildPalette();

    // Children 1 (parameters) and 100 (tracks) of the layer's chunk.
    void load(ChunkFileReader& chunk);

    int m_bDirty = 1;
    int m_bInvertPalette = 0;
    // Indexed by light intensity 0..255: 255 fully lit, 0 grazing.
    uint32_t m_palette[256] = {};
    int m_bPoly = 0;
    int m_bTwoSided = 0;
    int m_mode = 0;
    int m_blend = 0;
    float m_opacity = 1.0f;
    int m_bBilinear = 0;
    int m_unused16 = 0;
    Point3D m_colorAmbient{0.0f, 0.0f, 0.0f};
    Point3D m_colorDiffuse{1.0f, 1.0f, 1.0f};
    Point3D m_colorSpecular{0.0f, 0.0f, 0.0f};
    float m_unused20 = 0.8f;
    float m_specularPower = 20.0f;
    S3DMaterialMap m_map;
    // Loaded and kept up to date by nobody; nothing draws it.
    S3DMaterialMap m_map2;
    TrackManagerFloat* m_pOpacityTrack = nullptr;
    TrackManagerPoint3D* m_pAmbientTrack = nullptr;
    TrackManagerPoint3D* m_pDiffuseTrack = nullptr;
    TrackManagerPoint3D* m_pSpecularTrack = nullptr;
    // Bound when the object using the material is linked.
    S3DChannelRef* m_pVertexOpacity = nullptr;
    S3DPlaneRecord* m_pSoftSelectionView = nullptr;

private:
    void loadParameters(ChunkFileReader& chunk);
    void loadTracks(ChunkFileReader& chunk);
};
