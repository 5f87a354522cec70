// The smooth path a particle shape's particles run along: a Catmull-Rom
// spline through the shape's points, walked by a parameter from 0 to 1 with
// the segments evenly spaced in it.
#pragma once

#include "core/Point3D.h"

class S3DPath {
public:
    S3DPath() = default;
    ~S3DPath() { delete[] m_pPoints; }
    S3DPath(const S3DPath&) = delete;
    S3DPath& operator=(const S3DPath&) = delete;

    // A count of 0 or less changes nothing; sizing again frees the old
    // points first. All points start at the origin.
    void setSize(int count);
    // An index outside the count does nothing.
    void setPoint(int index, const Point3D& point);

    // The point at t; segment and fraction tell where on the path it lies
    // (the particles' fade reads them). No points gives the origin. A path of
    // one point has no segment to walk and gives that point everywhere.
    // A NaN t gives the first point, like any t at or before 0.
    Point3D evaluate(float t, int& segment, float& fraction) const;
    Point3D evaluate(float t) const
    {
        int segment = 0;
        float fraction = 0.0f;
        return evaluate(t, segment, fraction);
    }

    int getCount() const { return m_count; }
    float getStep() const { return m_step; }
    const Point3D* getPoints() const { return m_pPoints; }

private:
    Point3D* m_pPoints = nullptr;
    int m_count = 0;
    float m_step = 0.1f;
};
