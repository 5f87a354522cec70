// What the scene asks of every shape kind (plain point shapes, particles,
// sprites): the shape table holds them through this base. The element header
// comes first so that lookups and parent links treat a shape like any other
// element.
#pragma once

#include "scene3d/S3DElement.h"

class ChunkFileReader;
class S3DCamera;

class S3DShape {
public:
    virtual ~S3DShape() = default;
    // The rest of a shape record, after its kind byte.
    virtual void load(ChunkFileReader& record) = 0;
    virtual void update(float time, S3DCamera* camera) = 0;
    virtual void prepare(S3DCamera* camera) = 0;

    S3DElement m_element;
};
