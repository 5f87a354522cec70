// The five single-axis deformers (skew, taper, twist, stretch, bend): two
// animated parameters, an object axis turned onto the gizmo's Y, and each
// its own formula in the gizmo frame.
#pragma once
#include "scene3d/S3DModifierGizmo.h"

class S3DModifierAxis : public S3DModifierGizmo {
public:
    S3DModifierAxis();
    ~S3DModifierAxis() override;

    void update(float time) override;
    // 100 u8 axis, 101 first, 102 second (the taper has its own).
    void saveParams(ChunkFileWriterManager* pManager) override;
    void loadParams(ChunkFileReader& chunk) override;
    // 301 first, 302 second.
    void saveTracks(ChunkFileWriterManager* pManager) override;
    void loadTracks(ChunkFileReader& chunk) override;

    TrackManagerFloat* m_pFirstTrack = nullptr;
    TrackManagerFloat* m_pSecondTrack = nullptr;
    float m_first = 0.0f;
    float m_second = 0.0f;
    uint8_t m_axis = 1;  // 0 X, 1 Y, 2 Z

protected:
    // The quarter turns that bring axis X or Z onto the gizmo's Y, and
    // whether the direction (the second parameter) turns about Y after.
    struct AxisTurns {
        float turnZForX;
        float turnXForZ;
        bool directionTurn;
    };
    // After prepareGizmo: the object box in the object-matrix frame, the
    // axis turns folded into object-to-gizmo, gizmo-to-object its inverse.
    // Returns the extent along the axis.
    float prepareAxis(const AxisTurns& turns, Point3D& bmin, Point3D& bmax);
    float component(const Point3D& p) const;
};

// Shears gizmo X by gizmo Y: amount over the extent.
class S3DModifierSkew : public S3DModifierAxis {
public:
    S3DModifierSkew() { m_type = TYPE_SKEW; }
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    float getAmount() const { return m_first; }
    float getDirection() const { return m_second; }
    float m_factor = 0.0f;
};

// Scales X and Z (by its effect) along Y: amount and curve.
class S3DModifierTape : public S3DModifierAxis {
public:
    S3DModifierTape() { m_type = TYPE_TAPE; }
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    // 100 u8 axis, 101 u8 effect, 102 u8 symmetry, 103 amount, 104 curve.
    void saveParams(ChunkFileWriterManager* pManager) override;
    void loadParams(ChunkFileReader& chunk) override;
    // 0 gizmo X only, 2 Z only, any other value both. Until a record sets
    // them, both axes and no symmetry.
    uint8_t m_effect = 1;
    uint8_t m_symmetry = 0;
    bool m_bFirstAxis = true;
    bool m_bSecondAxis = true;
    float m_extent = 0.0f;
};

// Turns about gizmo Y by an angle growing along Y, with an optional bias.
class S3DModifierTwist : public S3DModifierAxis {
public:
    S3DModifierTwist() { m_type = TYPE_TWIST; }
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    bool m_bBias = false;
    float m_extent = 0.0f;
    float m_anglePerUnit = 0.0f;
    float m_biasExponent = 1.0f;
};

// Lengthens along Y and narrows across it (or the reverse).
class S3DModifierStretch : public S3DModifierAxis {
public:
    S3DModifierStretch() { m_type = TYPE_STRETCH; }
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    float m_axisMin = 0.0f;
    float m_axisMax = 0.0f;
    float m_amplify = 1.0f;
};

// Bends the mesh around the line x = radius of the gizmo's XY plane.
class S3DModifierBend : public S3DModifierAxis {
public:
    S3DModifierBend() { m_type = TYPE_BEND; }
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    float m_radius = 0.0f;
};
