// The noise deformer: each gizmo axis displaced by gradient noise sampled
// at the point's other coordinates.
#pragma once
#include "scene3d/S3DModifierGizmo.h"

class FractalNoise;

class S3DModifierNoise : public S3DModifierGizmo {
public:
    // Constructing the noise object rebuilds the noise tables and so
    // reseeds the program's one generator, as the authored shows expect.
    S3DModifierNoise();
    ~S3DModifierNoise() override;

    void update(float time) override;
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    // 100 seed, 101 second byte, 102 animated-phase flag, 103 phase rate,
    // 104 and 105 stored only, 106 scale, 107 phase, 108 strength.
    void saveParams(ChunkFileWriterManager* pManager) override;
    void loadParams(ChunkFileReader& chunk) override;
    // 301 scale, 302 phase, 303 strength.
    void saveTracks(ChunkFileWriterManager* pManager) override;
    void loadTracks(ChunkFileReader& chunk) override;

    TrackManagerFloat* m_pScaleTrack = nullptr;
    TrackManagerFloat* m_pPhaseTrack = nullptr;
    TrackManagerPoint3D* m_pStrengthTrack = nullptr;
    float m_noiseScale = 100.0f;
    float m_phase = 0.0f;
    Point3D m_strength;
    uint8_t m_seed = 0;
    uint8_t m_secondByte = 0;
    uint8_t m_bAnimatePhase = 0;
    float m_phaseRate = 0.25f;
    float m_stored104 = 6.0f;
    float m_stored105 = 0.0f;
    FractalNoise* m_pNoise = nullptr;
    float m_noiseOffset = 0.0f;
    float m_inverseScale = 0.0f;
};
