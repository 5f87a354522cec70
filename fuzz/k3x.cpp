// A 3D scene file loaded and linked, then one frame drawn through a small
// view port, as a 3D layer draws it.
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DScene.h"
#include "scene3d/ViewPort.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    S3DScene scene;
    scene.load(StringC(fuzzInputFile(data, size, "input.k3x").c_str()));
    CImage32Buffered image(64, 32);
    ViewPort viewPort;
    viewPort.setZBufferEnabled(scene.isZBufferNeeded() != 0);
    viewPort.clearZBuffer();
    viewPort.setScreen(&image);
    scene.setViewPort(&viewPort);
    scene.setCamera(size % 3);
    scene.update(static_cast<float>(size % 97) * 0.5f);
    scene.prepare();
    scene.render();
    return 0;
}
