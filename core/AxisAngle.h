// A rotation as a unit axis and an angle in radians: the form in which
// rotation keys and node records keep their rotations.
#pragma once

struct AxisAngle {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float angle = 0.0f;
};
