// A sprite of a 2D scene: a node that places one image of the scene.
#pragma once

#include "scene3d/S3DElement.h"

#include <cstdint>

class CImage32;
class S2DCamera;
class S2DImage;

class S2DSprite : public S3DElement {
public:
    // The file places nothing: the node keeps its defaults, in full mode.
    S2DSprite() { m_node.setMatrixMode(S3DNodeTransform::MODE_FULL); }

    // The image at the node's projected position, with the node's scale and
    // pivot, turned by the z Euler angle of its rotation; nothing without image.
    void draw(CImage32* target, const S2DCamera& camera) const;

    int32_t m_imageIndex = 0;
    S2DImage* m_pImage = nullptr;  // not owned; null when the index names no image
};
