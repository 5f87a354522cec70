// The application of modifier lists to vertex arrays, with per-vertex
// weights, and the channel reference that names those weights.
#include "scene3d/S3DModifierStack.h"

#include "scene3d/S3DModifier.h"
#include "scene3d/S3DWSModifier.h"

#include <algorithm>
#include <cstring>

namespace {

// pRef is a single entry's reference, or null when the list has no references at all.
void applyEntry(Point3D* pOut, const Point3D* pIn, int count, S3DModifier& modifier, const S3DChannelRef* pRef)
{
    // A reference whose name found no channel has no values and applies
    // the modifier fully, as an unweighted entry.
    if (pRef && pRef->isWeighted())
        applyModifierWeighted(pOut, pIn, count, modifier, pRef->m_pValues, pRef->m_bInvert);
    else
        applyModifier(pOut, pIn, count, modifier);
}

}  // namespace

// The count is clamped to the slot range. For example, 25 becomes 20, -3 becomes 0, and a null
// element array gives 0. A non-null pChannelRefs is indexed by slot, so it needs one reference per
// bound element.
void S3DModifierStack::setBindings(S3DWSModifier** ppElements, int count, S3DChannelRef* pChannelRefs)
{
    m_ppWSModifier = ppElements;
    m_nbModifier = ppElements ? std::clamp(count, 0, MAX_MODIFIERS) : 0;
    m_pChannelRef = pChannelRefs;
    fillSlots();
}

// Slots at or past the count are cleared to null. A shorter new binding therefore leaves no
// modifier from an earlier, longer one. This must be rerun whenever an element's modifier changes.
void S3DModifierStack::fillSlots()
{
    for (int i = 0; i < MAX_MODIFIERS; ++i) {
        const S3DWSModifier* pElement = i < m_nbModifier && m_ppWSModifier ? m_ppWSModifier[i] : nullptr;
        m_pModifier[i] = pElement ? pElement->getModifier() : nullptr;
    }
}

void applyModifier(Point3D* pOut, const Point3D* pIn, int count, S3DModifier& modifier)
{
    for (int i = 0; i < count; ++i) {
        const Point3D p = pIn[i];
        modifier.deformPoint(pOut[i], p.x, p.y, p.z, i);
    }
}

// For example, invert with a value of 0.25 gives w = 0.75. A weight of 1.5 overshoots: with p = 0
// and d = 10, the output is -0.5 × 0 + 1.5 × 10 = 15.
void applyModifierWeighted(Point3D* pOut, const Point3D* pIn, int count, S3DModifier& modifier, const float* pValues,
                           int32_t invert)
{
    for (int i = 0; i < count; ++i) {
        float w = pValues[i];
        if (invert)
            w = 1.0f - w;
        const Point3D p = pIn[i];
        Point3D d;
        // The deformed point goes into the local d, and p is copied before pOut[i] is written.
        // This is why in-place use with pOut equal to pIn works.
        modifier.deformPoint(d, p.x, p.y, p.z, i);
        const float keep = 1.0f - w;
        pOut[i] = Point3D(keep * p.x + w * d.x, keep * p.y + w * d.y, keep * p.z + w * d.z);
    }
}

void computeBoundsMinMax(const Point3D* pVertex, int count, Point3D& min, Point3D& max)
{
    // Points beyond ±1000000 still widen the box, because any coordinate beyond those start values
    // replaces them.
    min = Point3D(1000000.0f, 1000000.0f, 1000000.0f);
    max = Point3D(-1000000.0f, -1000000.0f, -1000000.0f);
    for (int i = 0; i < count; ++i) {
        const Point3D& p = pVertex[i];
        min.x = std::min(min.x, p.x);
        min.y = std::min(min.y, p.y);
        min.z = std::min(min.z, p.z);
        max.x = std::max(max.x, p.x);
        max.y = std::max(max.y, p.y);
        max.z = std::max(max.z, p.z);
    }
}

void applyModifierList(const S3DModifierList& list, Point3D* pOut, const Point3D* pIn, int count)
{
    if (count <= 0)
        return;
    // A null modifier array is treated as an empty list: nothing is prepared, and the input is
    // only copied.
    const int nb = list.m_ppModifier ? list.m_nbModifier : 0;
    for (int i = 0; i < nb; ++i)
        if (list.m_ppModifier[i])
            list.m_ppModifier[i]->prepare();
    // Later entries work in place on out, so out must start from this
    // frame's input even when the first entry has no modifier; otherwise
    // last frame's result would be deformed again.
    S3DModifier* pFirst = nb > 0 ? list.m_ppModifier[0] : nullptr;
    // The first entry's reference is the start of the reference array, which is either null or
    // entry 0.
    if (pFirst)
        applyEntry(pOut, pIn, count, *pFirst, list.m_pChannelRef);
    else if (pOut != pIn)
        std::memmove(pOut, pIn, sizeof(Point3D) * static_cast<size_t>(count));
    for (int i = 1; i < nb; ++i) {
        S3DModifier* pModifier = list.m_ppModifier[i];
        if (!pModifier)
            continue;
        // Only entries from index 1 on are given a box in this loop; the first entry gets none
        // here.
        if (pModifier->needsBoundingBox())
            computeBoundsMinMax(pOut, count, pModifier->m_bboxMin, pModifier->m_bboxMax);
        applyEntry(pOut, pOut, count, *pModifier, list.m_pChannelRef ? &list.m_pChannelRef[i] : nullptr);
    }
}

void applyWSModifierList(S3DModifierStack& stack, Point3D* pVertex, int count)
{
    // The clamp keeps a count set directly on the stack from indexing past the 20 slots.
    const int nb = std::clamp(stack.m_nbModifier, 0, S3DModifierStack::MAX_MODIFIERS);
    for (int i = 0; i < nb; ++i) {
        S3DModifier* pModifier = stack.m_pModifier[i];
        if (!pModifier)
            continue;
        if (pModifier->needsBoundingBox())
            computeBoundsMinMax(pVertex, count, pModifier->m_bboxMin, pModifier->m_bboxMax);
        pModifier->prepare();
        // Each modifier deforms the vertices as the previous slot left them, so the order of the
        // slots changes the result.
        applyEntry(pVertex, pVertex, count, *pModifier, stack.m_pChannelRef ? &stack.m_pChannelRef[i] : nullptr);
    }
}
