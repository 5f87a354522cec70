// Shared by the modifier tests: point comparisons, a gizmo deformer that
// changes nothing (to see the gizmo frame alone), a modifier that moves every
// point by a fixed offset and counts its calls, and a modifier record opened
// from bytes written by hand.
#pragma once

#include "RecordBytes.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DModifierGizmo.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#define EXPECT_POINT_NEAR(actual, ex, ey, ez, tol)                                                                     \
    do {                                                                                                               \
        const Point3D p_ = (actual);                                                                                   \
        EXPECT_NEAR(p_.x, (ex), (tol));                                                                                \
        EXPECT_NEAR(p_.y, (ey), (tol));                                                                                \
        EXPECT_NEAR(p_.z, (ez), (tol));                                                                                \
    } while (0)

inline bool isFinite(const Point3D& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

inline Point3D deform(S3DModifier& modifier, Point3D p, int index = 0)
{
    Point3D out(-999.0f, -999.0f, -999.0f);
    modifier.deformPoint(out, p.x, p.y, p.z, index);
    return out;
}

// Into the gizmo frame and straight back.
class PassGizmo : public S3DModifierGizmo {
public:
    void save(ChunkFileWriterManager* pManager) override { saveRecord(pManager); }
    void load(ChunkFileReader& reader) override { loadRecord(reader); }
    void update(float time) override { updateGizmo(time); }
    void prepare() override
    {
        prepareGizmo();
        invertObjectToGizmo();
    }
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int) override
    {
        lastGizmo = toGizmo(x, y, z);
        return fromGizmo(out, lastGizmo);
    }
    void saveParams(ChunkFileWriterManager*) override {}
    void saveTracks(ChunkFileWriterManager*) override {}
    void loadParams(ChunkFileReader&) override {}
    void loadTracks(ChunkFileReader&) override {}
    Point3D lastGizmo;
};

// Adds offset to every point; records the box it was prepared with and the
// box it deformed with.
class ShiftModifier : public S3DModifier {
public:
    explicit ShiftModifier(Point3D shift, bool needsBox = false) : offset(shift) { m_bNeedBoundingBox = needsBox; }
    void save(ChunkFileWriterManager*) override {}
    void load(ChunkFileReader&) override {}
    void update(float) override {}
    void prepare() override
    {
        ++prepares;
        boxAtPrepare = {m_bboxMin, m_bboxMax};
    }
    void deformArray(Point3D*, const Point3D*, int) override {}
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int) override
    {
        boxAtDeform = {m_bboxMin, m_bboxMax};
        out = Point3D(x + offset.x, y + offset.y, z + offset.z);
        return out;
    }
    Point3D offset;
    int prepares = 0;
    std::pair<Point3D, Point3D> boxAtPrepare;
    std::pair<Point3D, Point3D> boxAtDeform;
};

// A modifier record: root chunk 2001 { u8 type; the record's chunks }.
// load() reads the type byte and hands the rest to the modifier.
class ModifierBytes {
public:
    explicit ModifierBytes(uint8_t type) { b.begin(2001).u8(type); }
    ChunkBuilder b;
    std::unique_ptr<S3DModifier> load()
    {
        b.end();
        OpenedTree tree(b);
        const int type = tree.root().readByte();
        std::unique_ptr<S3DModifier> modifier(S3DModifier::create(type));
        if (modifier)
            modifier->load(tree.root());
        return modifier;
    }
};

template <class T>
T* as(const std::unique_ptr<S3DModifier>& modifier)
{
    return dynamic_cast<T*>(modifier.get());
}
