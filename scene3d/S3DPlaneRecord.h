// A clipping plane an object takes from the first face of another object
// every frame, with the sprite drawn where the plane cuts; the first one of
// an object is the soft-selection display of its sub-materials.
#pragma once

#include "core/StringC.h"
#include "scene3d/S3DMaterialLayers.h"
#include "scene3d/Vec4.h"

#include <cstdint>

class ChunkFileReader;
class S3DTriObject;

class S3DPlaneRecord {
public:
    // Chunks 1 enabled, 2 kept, 3 object name, 4 sprite layer.
    void load(ChunkFileReader& chunk);

    int32_t m_bEnabled = 0;
    StringC m_name{"NULL"};
    int32_t m_unused2 = 0;
    S3DMaterialSprite m_sprite;
    Vec4 m_plane;
    // Bound when the scene is linked.
    S3DTriObject* m_pObject = nullptr;
};
