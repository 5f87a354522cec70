// The plain point shape: its working points are its loaded points.
#include "scene3d/S3DShapePlain.h"

#include "scene3d/S3DMaterial.h"

#include <cstring>

void S3DShapePlain::prepare(S3DCamera* camera)
{
    if (!beginPrepare(camera))
        return;
    // Without modifiers the deformed points stay the copy made at setup.
    transformAndProject(camera);
}

void S3DShapePlain::setup(S3DDrawRoutines& drawManager)
{
    // A shape of no points has no lists (there would be -1 lines).
    if (!getFirstSubMaterial() || m_nbPoint <= 0)
        return;
    allocateWorking(m_nbPoint);
    m_pSource = m_pPoint;
    m_bOwnsSource = false;
    for (int i = 0; i < m_nbWorking; ++i)
        m_pDeformed[i] = m_pPoint[i];
    if (m_pPointWeight) {
        m_pSoftSelection = new float[size_t(m_nbWorking)];
        std::memcpy(m_pSoftSelection, m_pPointWeight, sizeof(float) * size_t(m_nbWorking));
    }
    prepareShape();
    buildLineList(drawManager);
    buildSpriteList(drawManager, nullptr, 0);
}
