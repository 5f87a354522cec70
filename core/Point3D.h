// A point or vector of the geometry: three floats, the vertex, position and
// scale type of the scene, the tracks and the files.
#pragma once

class Point3D {
public:
    Point3D() = default;
    Point3D(float xValue, float yValue, float zValue) : x(xValue), y(yValue), z(zValue) {}

    Point3D& operator*=(float s);
    float length() const;

    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};
