// A list of curve points: what a key framer builds its beats and its track
// from. The points are owned by the list; the ordered array is the one
// readers walk.
#pragma once

#include "core/PointerArray.h"

#include <cstdint>

struct CurvePoint {
    float x = 0.0f;  // time
    float y = 0.0f;  // value
    uint8_t flag = 0;
    uint16_t inType = 0;   // Bezier tangent types
    uint16_t outType = 0;
};

class PointList {
public:
    PointList() = default;
    ~PointList();
    PointList(const PointList&) = delete;
    PointList& operator=(const PointList&) = delete;

    // Room for n points, so that a long list is not grown step by step.
    void reserve(int n);
    // False when the point could not be stored.
    bool addPoint(float x, float y, uint8_t flag, uint16_t inType, uint16_t outType);

    int getNbPoint() const { return m_ordered.getNb(); }
    // Point i in order; null out of range.
    const CurvePoint* getPoint(int i) const { return m_ordered.getAs<CurvePoint>(i); }

private:
    PointerArray m_owned;
    PointerArray m_ordered;
    PointerArray m_index;  // only reserved
    // Display attributes of the editing tools; the player does not read them.
    [[maybe_unused]] int m_selected = 0;
    [[maybe_unused]] float m_size = 10.0f;
    [[maybe_unused]] int m_alpha = 255;
    [[maybe_unused]] uint32_t m_colour = 0xFFFFFF;
};
