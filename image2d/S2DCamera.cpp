// The 2D scene's camera: its tracks, its view and the placing of sprites.
#include "image2d/S2DCamera.h"

#include "animation/TrackManager.h"
#include "core/MemoryReader.h"
#include "image2d/CImage32.h"

#include <cmath>

namespace {

float heldValue(TrackManagerFloat* pHolder, float t)
{
    TrackFloat* pTrack = pHolder->getTrack();
    return pTrack ? pTrack->getValue(t) : 0.0f;
}

}  // namespace

S2DCamera::S2DCamera()
{
    // The view starts from its defaults: a camera whose fov and view size
    // never change still places sprites.
    computeProjection();
}

S2DCamera::~S2DCamera()
{
    delete m_pFovTrack;
    delete m_pRollTrack;
}

void S2DCamera::load(MemoryReader& reader)
{
    delete m_pFovTrack;
    m_pFovTrack = new TrackManagerFloat;
    m_pFovTrack->createTrackFromMemory(reader);
    delete m_pRollTrack;
    m_pRollTrack = new TrackManagerFloat;
    m_pRollTrack->createTrackFromMemory(reader);
}

void S2DCamera::computeProjection()
{
    m_centerX = m_width / 2.0f;
    m_centerY = m_height / 2.0f;
    const float c = static_cast<float>(1.0 / std::tan(static_cast<double>(m_fov / 2.0f * 0.017453292f)));
    // The y scale takes the whole height, as in the 3D camera.
    m_scaleX = c * m_width / 2.0f;
    m_scaleY = c * m_height;
}

void S2DCamera::setViewSize(float width, float height)
{
    if (width == m_width && height == m_height)
        return;
    m_width = width;
    m_height = height;
    computeProjection();
}

void S2DCamera::setFov(float fov)
{
    if (fov == m_fov)
        return;
    m_fov = fov;
    computeProjection();
}

void S2DCamera::update(float t)
{
    m_node.update(t);
    m_target.m_node.update(t);
    if (m_pFovTrack)
        setFov(heldValue(m_pFovTrack, t));
    if (m_pRollTrack)
        m_roll = heldValue(m_pRollTrack, t);
}

void S2DCamera::prepare(const CImage32& image)
{
    setViewSize(static_cast<float>(image.getWidth()), static_cast<float>(image.getHeight()));

    const Matrix eyeMatrix = m_node.getMatrix();
    const Matrix targetMatrix = m_target.m_node.getMatrix();
    const Point3D eye(eyeMatrix.m[3][0], eyeMatrix.m[3][1], eyeMatrix.m[3][2]);
    Point3D d(targetMatrix.m[3][0] - eye.x, targetMatrix.m[3][1] - eye.y, targetMatrix.m[3][2] - eye.z);
    // A line of sight (nearly) along z is tipped up: the default camera,
    // eye on target, then looks straight up.
    if (std::fabs(d.y) <= 0.2f && std::fabs(d.x) <= 0.2f)
        d.y = 0.2f;
    m_viewMatrix.setCameraAlong(eye.x, eye.y, eye.z, d.x, d.y, d.z, m_roll);
}

void S2DCamera::project(const Point3D& point, float& screenX, float& screenY) const
{
    const Point3D c = m_viewMatrix.transformPoint(point);
    if (c.z == 0.0f) {
        // Level with the eye: the centre, also when a fov of 0 has made the
        // scales infinite (0 times infinity would be no number at all).
        screenX = m_centerX;
        screenY = m_centerY;
        return;
    }
    const float iz = 1.0f / c.z;
    screenX = iz * c.x * m_scaleX + m_centerX;
    screenY = m_centerY - iz * c.y * m_scaleY;
}
