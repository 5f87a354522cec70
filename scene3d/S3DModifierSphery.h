// The spherify deformer: pulls the mesh towards the sphere around the
// centre of its box. Its record has no gizmo chunk.
#pragma once
#include "scene3d/S3DModifierGizmo.h"

class S3DModifierSphery : public S3DModifierGizmo {
public:
    S3DModifierSphery() { m_type = TYPE_SPHERY; }
    ~S3DModifierSphery() override;

    // Chunk 1 parameters {100 percent}, chunk 201 tracks {301 percent}.
    void save(ChunkFileWriterManager* pManager) override;
    void load(ChunkFileReader& reader) override;
    void update(float time) override;
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    void saveParams(ChunkFileWriterManager* pManager) override;
    void loadParams(ChunkFileReader& chunk) override;
    void saveTracks(ChunkFileWriterManager* pManager) override;
    void loadTracks(ChunkFileReader& chunk) override;

    TrackManagerFloat* m_pPercentTrack = nullptr;
    float m_percent = 0.0f;
    float m_radius = 0.0f;
    float m_factor = 0.0f;
    Point3D m_boxCenter;
};
