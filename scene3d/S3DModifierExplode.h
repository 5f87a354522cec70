// The explosion of a world-space element: its parameters and tracks, and
// the small random shake it gives every vertex on the world-space list.
#pragma once
#include "scene3d/S3DModifierGizmo.h"

class S3DModifierExplode : public S3DModifierGizmo {
public:
    S3DModifierExplode();
    ~S3DModifierExplode() override;

    void update(float time) override;
    void prepare() override { prepareGizmo(); }
    // Consecutive triangles of three separate points, blown apart in the
    // gizmo frame; nothing in the player calls it.
    void deformArray(Point3D* pOut, const Point3D* pIn, int count) override;
    // (x, y, z) plus three draws of the shared generator, each in [0, 1.9998].
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    // 100 strength, 103 gravity, 102 detonation, 101 chaos, 104 spin,
    // 105 falloff, 107 falloff flag, 106 seed.
    void saveParams(ChunkFileWriterManager* pManager) override;
    void loadParams(ChunkFileReader& chunk) override;
    // 300 strength, 303 gravity, 302 detonation, 301 chaos, 304 spin,
    // 305 falloff.
    void saveTracks(ChunkFileWriterManager* pManager) override;
    void loadTracks(ChunkFileReader& chunk) override;

    float m_strength = 0.0f;
    float m_gravity = 0.0f;
    float m_chaos = 0.0f;
    float m_detonation = 0.0f;
    float m_spin = 0.0f;
    float m_falloff = 0.0f;
    int32_t m_bFalloff = 0;
    int32_t m_seed = 0;
    float m_time = 0.0f;
    TrackManagerFloat* m_pStrengthTrack = nullptr;
    TrackManagerFloat* m_pGravityTrack = nullptr;
    TrackManagerFloat* m_pChaosTrack = nullptr;
    TrackManagerFloat* m_pDetonationTrack = nullptr;
    TrackManagerFloat* m_pSpinTrack = nullptr;
    TrackManagerFloat* m_pFalloffTrack = nullptr;
};
