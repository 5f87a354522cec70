// The scene object that carries nothing but a transform: a parent for others
// and a point the effect controllers can move.
#pragma once

#include "scene3d/S3DElement.h"

class ChunkFileReader;

struct S3DDummy : S3DElement {
    // The dummy record: chunk 1 holds the node record.
    void load(ChunkFileReader& record);
};
