// A material of a scene: a named array of sub-materials, each the polygon,
// line and sprite layers and the opacity map of one kind of surface. Objects
// name a material by index, faces a sub-material within it.
#pragma once

#include "core/StringC.h"
#include "scene3d/S3DMaterialLayers.h"
#include "scene3d/S3DMaterialMap.h"
#include "scene3d/S3DMaterialPoly.h"

#include <cstdint>
#include <vector>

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
    // What linking points a sub-material at (the object's references and
    // first plane), taken from another: a sub-material made for a writer
    // after linking starts where the shared one stood.
    void takeLinksFrom(const S3DSubMaterial& other);

    StringC m_name = "NULL";
    S3DMaterialPoly m_poly;
    S3DMaterialLine m_line;
    S3DMaterialSprite m_sprite;
    S3DMaterialMap m_opacityMap;
};

// The stated count is the material's sub-material count: faces and writers
// name theirs at an index modulo it. What the material holds follows its
// records, not that count: the sub-materials the records filled (and always
// the first, which shapes draw with) are in an array of their own; every other
// index shares one sub-material with the defaults, until a writer asks for it
// by index (an effect controller) and it gets one of its own. A frame reads
// and updates each held sub-material once, never each index.
class S3DMaterial {
public:
    S3DMaterial() = default;
    ~S3DMaterial();
    S3DMaterial(const S3DMaterial&) = delete;
    S3DMaterial& operator=(const S3DMaterial&) = delete;

    // Record 131: the name (101) and the sub-material list (200).
    void load(ChunkFileReader& chunk);
    // Every held sub-material once.
    void update(float time);
    void prepare();

    // Sub-materials by what their layers draw, to size the draw lists. The
    // shared one has the defaults and draws nothing, so it counts for none.
    int countOpaque() const;
    int countTransparent() const;
    int countLine() const;
    int countSprite() const;

    // `count` sub-materials, the first `filled` of them (and the first in
    // any case) in the array for records to fill; the rest share one.
    void createSubMaterials(uint32_t count, uint32_t filled);

    // Null when index is outside [0, count). An index that no record filled
    // and no writer took gives the shared sub-material: read it, never write
    // it.
    S3DSubMaterial* getSubMaterial(int index) const;
    // For a writer that names one sub-material by index: the one at index,
    // given storage of its own first when it was the shared one; then
    // `shared` is set to the shared one it replaces (else null). Null when
    // index is outside [0, count).
    S3DSubMaterial* takeSubMaterial(int index, const S3DSubMaterial** shared = nullptr);

    // The held sub-materials, each once: the array in index order, those
    // taken by writers in index order, then the shared one when some index
    // uses it.
    uint32_t getNbHeld() const;
    S3DSubMaterial* getHeld(uint32_t i) const;
    // Length of m_pSubMaterial.
    uint32_t getNbFilled() const { return m_nbFilled; }

    StringC m_name = "NULL";
    // The stated count.
    uint32_t m_nbSubMaterial = 0;
    // Sub-materials 0 to getNbFilled() - 1; null when the count is 0.
    S3DSubMaterial* m_pSubMaterial = nullptr;

private:
    void loadSubMaterials(ChunkFileReader& chunk);
    void freeSubMaterials();

    struct Taken {
        uint32_t index;
        S3DSubMaterial* subMaterial;  // owned
    };

    uint32_t m_nbFilled = 0;
    // Sorted by index; grows only when a writer is bound, before any frame.
    std::vector<Taken> m_taken;
    // Null when the array covers every index.
    S3DSubMaterial* m_pShared = nullptr;
};
