// The draw manager of a scene that has been given none: every list is
// linked against routines that draw nothing, so a scene loads, links and
// runs its frames without pixels.
#pragma once

#include "scene3d/S3DDrawRecords.h"

class S3DNoDraw : public S3DDrawRoutines {
public:
    S3DFaceListRoutine getDrawFaceFunction(const S3DFaceDrawRecord&) override { return &drawFaces; }
    S3DFaceListRoutine getDrawFaceListFunction(S3DFaceDrawRecord* const*, int) override { return &drawFaces; }
    S3DLineListRoutine getDrawLineFunction(S3DLineDrawRecord* const*, int) override { return &drawLines; }
    S3DSpriteListRoutine getDrawVertexSpriteFunction(S3DSpriteDrawRecord* const*, int) override
    {
        return &drawSprites;
    }
    S3DSortedListRoutine getDrawSortedListFunction() override { return &drawSorted; }
    S3DFaceRoutine getDrawFaceShade() override { return &drawFaceNone; }
    S3DFaceRoutine getDrawFaceFlat() override { return &drawFaceNone; }

private:
    static void drawFaces(S3DDrawRoutines&, S3DFaceDrawRecord* const*, int) {}
    static void drawLines(S3DDrawRoutines&, S3DLineDrawRecord* const*, int) {}
    static void drawSprites(S3DDrawRoutines&, S3DSpriteDrawRecord* const*, int) {}
    static void drawSorted(S3DDrawRoutines&, S3DSortEntry* const*, int) {}
};
