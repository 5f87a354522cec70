// The sample show's scenes: the 3D world (a lit, textured, animated scene
// with modifiers, shapes and particles) and the 2D sprite scene that plays a
// clip, with the values the end-to-end tests work from.
#pragma once

#include "support/K3xBuilder.h"

#include <string>

namespace SampleScene {

// The world loops over 8 seconds of 30 frames.
constexpr int WORLD_FRAMES = 240;
constexpr int CLIP_FRAMES = 300;
// The video, used as a 3D texture and played by the 2D scene: square
// frames whose colour steps through CLIP_COUNT hues at 30 per second.
constexpr int CLIP_SIZE = 128;
constexpr int CLIP_COUNT = 16;
uint32_t clipColour(int frame);

// The still camera "Camera02" looks from (0, 0, CLOSE_EYE_Z) at the origin
// with a 90 degree view: on 512 x 256 a point (x, y, z) lands near
// (256 - 256 x / (CLOSE_EYE_Z - z), 128 - 256 y / (CLOSE_EYE_Z - z)).
constexpr float CLOSE_EYE_Z = 400.0f;

// The particle stream "Stream": a path of STREAM_POINTS points on a line
// in the plane z = 0 at height STREAM_Y, from x = STREAM_FROM_X to
// x = -STREAM_FROM_X; its path points are also fixed particles, and its
// STREAM_PARTICLES random particles start every STREAM_INTERVAL and run the
// path in STREAM_PERIOD (times of 30 per scene frame, no spread).
constexpr int STREAM_POINTS = 5;
constexpr float STREAM_Y = 90.0f;
constexpr float STREAM_FROM_X = 200.0f;
constexpr int STREAM_PARTICLES = 8;
constexpr float STREAM_INTERVAL = 450.0f;
constexpr float STREAM_PERIOD = 3600.0f;
// The spark each vertex sprite draws: a square of white, added, scaled by
// 1 - distance / SPARK_DEPTH_SCALE (and by a particle's weight).
constexpr int SPARK_SIZE = 8;
constexpr float SPARK_DEPTH_SCALE = 1000.0f;

// The small form has meshes of a few faces, for the small copy of the show.
K3xScene world(bool small = false);

// Writes data/scenes/world.k3x, data/scenes/clip.s2d and the textures
// (data/textures) below folder; the divisor shrinks the pictures as the
// sample show's small copy does (any divisor above 1 also writes the small
// world and a clip of two frames). False on a write error.
bool write(const std::string& folder, int pictureDivisor);

}  // namespace SampleScene
