// Internal to the scene's sources: the two element headers of a camera, the
// eye (the camera itself) and its target.
#pragma once

#include "scene3d/S3DCamera.h"

inline S3DElement& cameraEye(S3DCamera& camera)
{
    return camera;
}

inline S3DElement& cameraTarget(S3DCamera& camera)
{
    return camera.getTarget();
}
