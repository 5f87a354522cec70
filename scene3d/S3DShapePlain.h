// A polyline through the loaded points, drawn as segments between
// consecutive points with a sprite at every point.
#pragma once

#include "scene3d/S3DShape.h"

class S3DShapePlain : public S3DShape {
public:
    S3DShapePlain() : S3DShape(1) {}

    void prepare(S3DCamera* camera) override;
    // The loaded points become the working points; without a material or a
    // sub-material nothing is built, since nothing could ever be drawn.
    void setup(S3DDrawRoutines& drawManager) override;
};
