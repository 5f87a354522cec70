// Drawing of a 2D scene sprite.
#include "image2d/S2DSprite.h"

#include "image2d/S2DCamera.h"
#include "image2d/S2DImage.h"

#include <cmath>

void S2DSprite::draw(CImage32* target, const S2DCamera& camera) const
{
    if (!m_pImage)
        return;
    Point3D euler;
    m_node.getRotation().getEuler(euler);
    float x = 0.0f;
    float y = 0.0f;
    camera.project(m_node.getPosition(), x, y);
    // A camera whose fov has fallen to 0 sends sprites off to no position.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    const Point3D& scale = m_node.getScale();
    const Point3D& pivot = m_node.getPivot();
    m_pImage->draw(target, x, y, scale.x, scale.y, pivot.x, pivot.y, euler.z);
}
