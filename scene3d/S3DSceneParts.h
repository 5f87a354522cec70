// Internal to the scene's sources: the two element headers of a camera, the
// eye (the camera itself) and its target, a walk over every element whose
// parent is resolved and whose matrix is rebuilt each frame, and one over
// every owner of modifiers.
#pragma once

#include "scene3d/S3DCamera.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DScene.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DWSModifier.h"
#include "scene3d/S3DTriObject.h"

inline S3DElement& cameraEye(S3DCamera& camera)
{
    return camera;
}

inline S3DElement& cameraTarget(S3DCamera& camera)
{
    return camera.getTarget();
}

template <class Visit>
void S3DScene::forEachElement(Visit visit)
{
    for (int i = 0; i < m_nbTriObject; ++i)
        visit(static_cast<S3DElement&>(m_pTriObject[i]));
    for (int i = 0; i < m_nbDummy; ++i)
        visit(static_cast<S3DElement&>(m_pDummy[i]));
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            visit(m_pShape[i]->m_element);
    for (int i = 0; i < m_nbWSModifier; ++i)
        visit(static_cast<S3DElement&>(m_pWSModifier[i]));
    for (int i = 0; i < m_nbLight; ++i)
        visit(static_cast<S3DElement&>(m_pLight[i]));
    for (int i = 0; i < m_nbCamera; ++i) {
        visit(cameraEye(m_pCamera[i]));
        visit(cameraTarget(m_pCamera[i]));
    }
}

// Every owner of modifiers, tri-objects then shapes, with its element.
template <class Visit>
void S3DScene::forEachModifierHolder(Visit visit)
{
    for (int i = 0; i < m_nbTriObject; ++i)
        visit(static_cast<S3DModifierHolder&>(m_pTriObject[i]), static_cast<S3DElement&>(m_pTriObject[i]));
    for (int i = 0; i < m_nbShape; ++i)
        if (m_pShape[i])
            visit(static_cast<S3DModifierHolder&>(*m_pShape[i]), m_pShape[i]->m_element);
}
