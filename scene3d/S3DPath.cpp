// Path sizing and the spline evaluation.
#include "scene3d/S3DPath.h"

#include <cmath>

void S3DPath::setSize(int count)
{
    if (count <= 0)
        return;
    delete[] m_pPoints;
    m_pPoints = new Point3D[size_t(count)];
    m_count = count;
    // One point has no step; it is never divided by (see evaluate).
    m_step = count > 1 ? 1.0f / float(count - 1) : 0.0f;
}

void S3DPath::setPoint(int index, const Point3D& point)
{
    if (index < 0 || index >= m_count)
        return;
    m_pPoints[index] = point;
}

Point3D S3DPath::evaluate(float t, int& segment, float& fraction) const
{
    segment = 0;
    fraction = 0.0f;
    if (m_count <= 0)
        return Point3D();
    if (m_count == 1 || !(t > 0.0f))
        return m_pPoints[0];
    if (t >= 1.0f) {
        segment = m_count - 1;
        return m_pPoints[m_count - 1];
    }
    // 0 < t < 1 here, so t / step lies in [0, count - 1]; rounding can only
    // bring it onto count - 1, which the clamp below keeps on the last segment.
    int s = static_cast<int>(std::floor(t / m_step));
    if (s > m_count - 2)
        s = m_count - 2;
    const float u = (t - float(s) * m_step) / m_step;
    segment = s;
    fraction = u;

    const Point3D& p0 = m_pPoints[s > 0 ? s - 1 : 0];
    const Point3D& p1 = m_pPoints[s];
    const Point3D& p2 = m_pPoints[s + 1];
    const Point3D& p3 = m_pPoints[s + 2 < m_count ? s + 2 : m_count - 1];

    const float u2 = u * u;
    const float u3 = u2 * u;
    const float h1 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h2 = u3 - 2.0f * u2 + u;
    const float h3 = 3.0f * u2 - 2.0f * u3;
    const float h4 = u3 - u2;
    auto blend = [&](float a0, float a1, float a2, float a3) {
        return a1 * h1 + (a2 - a0) * 0.5f * h2 + a2 * h3 + (a3 - a1) * 0.5f * h4;
    };
    return Point3D(blend(p0.x, p1.x, p2.x, p3.x), blend(p0.y, p1.y, p2.y, p3.y), blend(p0.z, p1.z, p2.z, p3.z));
}
