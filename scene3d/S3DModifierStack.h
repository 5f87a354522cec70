// How an object's modifiers are applied to its vertices every frame, each
// entry weighted per vertex by a channel reference: the object-space list
// (local vertices) and the world-space list (camera-space vertices, at most
// 20 bound elements), and the routines that run them.
#pragma once
#include "core/Point3D.h"
#include "scene3d/S3DChannelRef.h"

#include <cstdint>

class S3DModifier;
class S3DWSModifier;

// An object's own list. The arrays are the owner's; m_pChannelRef may be
// null (no weights), else it holds one reference per entry. A null entry is
// passed over (the first one copies its input instead).
struct S3DModifierList {
    int32_t m_nbModifier = 0;
    S3DModifier** m_ppModifier = nullptr;
    S3DChannelRef* m_pChannelRef = nullptr;
};

// The world-space list of one object.
class S3DModifierStack {
public:
    static constexpr int MAX_MODIFIERS = 20;

    // Binds the owner's elements and their references (one per element, or
    // null); bindings past MAX_MODIFIERS are ignored.
    void setBindings(S3DWSModifier** ppElements, int count, S3DChannelRef* pChannelRefs);
    // Slot i := element i's modifier; an element that is missing or holds no
    // modifier leaves its slot empty, and the list passes over it.
    void fillSlots();

    int32_t m_nbModifier = 0;
    S3DWSModifier** m_ppWSModifier = nullptr;
    S3DModifier* m_pModifier[MAX_MODIFIERS] = {};
    S3DChannelRef* m_pChannelRef = nullptr;
};

// out[i] = deformPoint(in[i], i). out may equal in.
void applyModifier(Point3D* pOut, const Point3D* pIn, int count, S3DModifier& modifier);
// out[i] = (1 - w) in[i] + w deformPoint(in[i], i), w = values[i] or, with
// invert, 1 - values[i]; not clamped. out may equal in.
void applyModifierWeighted(Point3D* pOut, const Point3D* pIn, int count, S3DModifier& modifier, const float* pValues,
                           int32_t invert);
// The box of an array; with count 0, min 1000000 and max -1000000.
void computeBoundsMinMax(const Point3D* pVertex, int count, Point3D& min, Point3D& max);
// Prepares every modifier, maps in to out through the first and deforms out
// in place through the others; a modifier that needs a box gets the box of
// out as it stands, after its prepare. An empty list copies in to out.
void applyModifierList(const S3DModifierList& list, Point3D* pOut, const Point3D* pIn, int count);
// Slots below the count, in place: box (before prepare), prepare, deform.
// The owner calls fillSlots first.
void applyWSModifierList(S3DModifierStack& stack, Point3D* pVertex, int count);
