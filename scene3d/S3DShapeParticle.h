// One particle of a particle shape: when it starts, how long a run along the
// path takes, how heavy its sprite is, and where on the path it is now.
// Times count 30 per scene frame.
#pragma once

#include "core/Point3D.h"

class S3DShapeParticle {
public:
    // Before its start a particle is inactive with phase -1; from its start on
    // it loops along the path for ever. A period that is not above 0, or a
    // time that makes no number (NaN, or an age that does), leaves it inactive
    // instead of dividing by zero or converting a NaN.
    void setTime(float t);

    float m_factor = 0.0f;
    float m_weight = 1.0f;
    float m_start = 0.0f;
    float m_period = 10000.0f;
    float m_rate = 0.0f;
    float m_time = -1.0f;
    int m_bActive = 0;
    float m_phase = -1.0f;
    int m_index = 0;
    int m_group = 0;
    int m_cycle = 0;
    Point3D m_offset;
};
