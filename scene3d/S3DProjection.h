// Small rules the camera and its frustum share.
#pragma once

#include <cmath>

namespace S3DProjection {

// cot(fov / 2), formed in double like the rest of the shows' maths. A field
// of view of 0 (a fov holder without a track) gives infinity; projection
// flags what that produces.
inline float cotHalf(float fov)
{
    return static_cast<float>(1.0 / std::tan(static_cast<double>(fov * 0.5f)));
}

// Nothing nearer than 1.0 is drawn; a distance that is not a number counts
// as that limit too, so a damaged file cannot turn the near test off.
inline float clampNear(float nearDistance) { return nearDistance >= 1.0f ? nearDistance : 1.0f; }

}  // namespace S3DProjection
