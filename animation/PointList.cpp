#include "animation/PointList.h"

#include <new>

PointList::~PointList()
{
    for (int i = 0; i < m_owned.getNb(); ++i)
        delete m_owned.getAs<CurvePoint>(i);
}

void PointList::reserve(int n)
{
    if (m_owned.getCapacity() < n)
        m_owned.reserve(n);
    // The ordered array gets its room too: grown 40 at a time it would copy
    // itself over and over for a recording of many samples.
    if (m_ordered.getCapacity() < n)
        m_ordered.reserve(n);
    if (m_index.getCapacity() < n)
        m_index.reserve(n);
}

bool PointList::addPoint(float x, float y, uint8_t flag, uint16_t inType, uint16_t outType)
{
    CurvePoint* pPoint = new (std::nothrow) CurvePoint{x, y, flag, inType, outType};
    if (!pPoint)
        return false;
    if (!m_owned.add(pPoint)) {
        delete pPoint;
        return false;
    }
    if (!m_ordered.add(pPoint)) {
        // Owned already; the destructor frees it.
        return false;
    }
    return true;
}
