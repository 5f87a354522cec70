// The wave deformer: a circular or linear sine wave along gizmo Y.
#pragma once
#include "scene3d/S3DModifierGizmo.h"

class S3DModifierWave : public S3DModifierGizmo {
public:
    S3DModifierWave() { m_type = TYPE_WAVE; }
    ~S3DModifierWave() override;

    void update(float time) override;
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    // 100 u8 linear flag, 101 amplitude 1, 102 amplitude 2, 103 wave length,
    // 104 phase, 105 decay.
    void saveParams(ChunkFileWriterManager* pManager) override;
    void loadParams(ChunkFileReader& chunk) override;
    // 301 to 305 in the same order.
    void saveTracks(ChunkFileWriterManager* pManager) override;
    void loadTracks(ChunkFileReader& chunk) override;

    TrackManagerFloat* m_pAmplitude1Track = nullptr;
    TrackManagerFloat* m_pAmplitude2Track = nullptr;
    TrackManagerFloat* m_pWaveLengthTrack = nullptr;
    TrackManagerFloat* m_pPhaseTrack = nullptr;
    TrackManagerFloat* m_pDecayTrack = nullptr;
    float m_amplitude1 = 0.0f;
    float m_amplitude2 = 0.0f;
    float m_waveLength = 50.0f;
    float m_phase = 0.0f;
    float m_decay = 0.0f;
    uint8_t m_bLinear = 0;
};
