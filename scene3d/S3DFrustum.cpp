// The view frustum's planes from the field of view and the view size.
#include "scene3d/S3DFrustum.h"

#include "scene3d/S3DProjection.h"

#include <cmath>

void S3DFrustum::set(float fov, float width, float height, float nearDistance, float farDistance)
{
    // The size is stored first because setFov reads m_width and m_height to build the focal
    // lengths and side planes.
    m_width = width;
    m_height = height;
    setNear(nearDistance);
    setFar(farDistance);
    setFov(fov);
}

void S3DFrustum::setFov(float fov)
{
    m_fov = fov;
    const float cot = S3DProjection::cotHalf(fov);
    // focalX is cot times half the width and focalY cot times the full height, so a 512 x 256 view
    // gets equal focal lengths, 256 cot each.
    m_focalX = cot * m_width * 0.5f;
    m_focalY = cot * m_height;
    // Slightly narrower than the screen, so that what the clippers cut
    // projects just inside it.
    const float a = static_cast<float>(std::atan2(static_cast<double>(m_width * 0.5f), static_cast<double>(m_focalX))) - 0.0001f;
    const float b = static_cast<float>(std::atan2(static_cast<double>(m_height * 0.5f), static_cast<double>(m_focalY))) - 0.0001f;
    const float cosA = static_cast<float>(std::cos(static_cast<double>(a)));
    const float sinA = static_cast<float>(std::sin(static_cast<double>(a)));
    const float cosB = static_cast<float>(std::cos(static_cast<double>(b)));
    const float sinB = static_cast<float>(std::sin(static_cast<double>(b)));
    // Each side normal points inward: for the left plane, cosA*x + sinA*z is zero at x = -z*tan(a)
    // and grows as x moves right.
    m_left.set(cosA, 0.0f, sinA, 0.0f);
    m_right.set(-cosA, 0.0f, sinA, 0.0f);
    m_bottom.set(0.0f, cosB, sinB, 0.0f);
    m_top.set(0.0f, -cosB, sinB, 0.0f);
}

void S3DFrustum::setNear(float nearDistance)
{
    m_near = S3DProjection::clampNear(nearDistance);
    // The near plane keeps the clamped distance as its w, so a request of 0.5 gives (0, 0, 1, 1).
    m_nearPlane.set(0.0f, 0.0f, 1.0f, m_near);
}

void S3DFrustum::setFar(float farDistance)
{
    m_far = farDistance;
    m_farPlane.set(0.0f, 0.0f, -1.0f, m_far);
}
