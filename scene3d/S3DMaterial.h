// A material of a scene: a named array of sub-materials, each the polygon,
// line and sprite layers and the opacity map of one kind of surface. Objects
// name a material by index, faces a sub-material within it.
#pragma once

#include "core/StringC.h"
#include "scene3d/S3DMaterialLayers.h"
#include "scene3d/S3DMaterialMap.h"
#include "scene3d/S3DMaterialPoly.h"

#include <cstdint>

class ChunkFileReader;

class S3DSubMaterial {
public:
    S3DSubMaterial() = default;
    ~S3DSubMaterial() = default;
    S3DSubMaterial(const S3DSubMaterial&) = delete;
    S3DSubMaterial& operator=(const S3DSubMaterial&) = delete;

    // Record 201: name, polygon, line and sprite layers, opacity map.
    void load(ChunkFileReader& chunk);
    // Polygon layer, line layer, sprite layer, opacity map.
    void update(float time);
    // The polygon layer, then the opacity map's size and UV matrix.
    void prepare();
    bool isVisible() const { return true; }

    StringC m_name = "NULL";
    S3DMaterialPoly m_poly;
    S3DMaterialLine m_line;
    S3DMaterialSprite m_sprite;
    S3DMaterialMap m_opacityMap;
};

class S3DMaterial {
public:
    S3DMaterial() = default;
    ~S3DMaterial();
    S3DMaterial(const S3DMaterial&) = delete;
    S3DMaterial& operator=(const S3DMaterial&) = delete;

    // Record 131: the name (101) and the sub-material list (200).
    void load(ChunkFileReader& chunk);
    void update(float time);
    void prepare();

    // Sub-materials by what their layers draw, to size the draw lists.
    int countOpaque() const;
    int countTransparent() const;
    int countLine() const;
    int countSprite() const;

    // Sub-materials a record may make. The bound is there for memory only
    // (a sub-material takes about 2 KB, so 8 MB at most per material). No
    // authored scene comes near it; a larger stated count is damage, cut
    // here with a warning.
    static constexpr uint32_t MAX_NB_SUBMATERIAL = 4096;

    // Null when index is outside the array.
    S3DSubMaterial* getSubMaterial(int index) const;

    StringC m_name = "NULL";
    uint32_t m_nbSubMaterial = 0;
    S3DSubMaterial* m_pSubMaterial = nullptr;

private:
    void loadSubMaterials(ChunkFileReader& chunk);
};
