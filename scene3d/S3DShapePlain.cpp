// The plain point shape: its working points are its loaded points.
#include "scene3d/S3DShapePlain.h"

#include "scene3d/S3DMaterial.h"

#include <cstring>

void S3DShapePlain::prepare(S3DCamera* camera)
{
    if (!beginPrepare(camera))
        return;
    transformAndProject(camera);
}

void S3DShapePlain::makeWorking()
{
    if (m_pDeformed || m_nbPoint <= 0)
        return;
    allocateWorking(m_nbPoint);
    m_pSource = m_pPoint;
    m_bOwnsSource = false;
    // Without modifiers the deformed points stay this copy.
    for (int i = 0; i < m_nbWorking; ++i)
        m_pDeformed[i] = m_pPoint[i];
}

void S3DShapePlain::setup(S3DDrawRoutines& drawManager)
{
    // A shape of no points has no lists (there would be -1 lines).
    if (!getFirstSubMaterial() || m_nbPoint <= 0)
        return;
    makeWorking();
    if (m_pPointWeight) {
        m_softSelection.create("softSelection", m_nbWorking);
        std::memcpy(m_softSelection.m_pValues, m_pPointWeight, sizeof(float) * size_t(m_nbWorking));
    }
    prepareShape();
    buildLineList(drawManager);
    buildSpriteList(drawManager, nullptr, 0);
}
