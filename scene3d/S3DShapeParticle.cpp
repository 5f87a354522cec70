// A particle's time to phase.
#include "scene3d/S3DShapeParticle.h"

#include <climits>
#include <cmath>

namespace {

// Completed periods; an age of billions of periods stops counting at
// INT_MAX rather than overflowing the conversion.
int countCycles(double periods)
{
    if (!(periods < double(INT_MAX)))
        return INT_MAX;
    return static_cast<int>(periods);
}

}  // namespace

void S3DShapeParticle::setTime(float t)
{
    m_time = t;
    float age = t - m_start;
    if (!(t >= m_start) || !(m_period > 0.0f) || !std::isfinite(m_rate) ||
        !std::isfinite(age)) {
        m_bActive = 0;
        m_phase = -1.0f;
        m_cycle = 0;
        return;
    }
    m_bActive = 1;
    m_cycle = countCycles(double(age * m_rate));
    if (age >= m_period)
        age = std::fmod(age, m_period);
    m_phase = age * m_rate;
}
