// The melt deformer: the mesh sags towards its box floor along the melt
// axis and spreads across it.
#pragma once
#include "scene3d/S3DModifierGizmo.h"

class S3DModifierMelt : public S3DModifierGizmo {
public:
    S3DModifierMelt();
    ~S3DModifierMelt() override;

    void update(float time) override;
    void prepare() override;
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    // 100 u8 axis, 101 u8 flip, 102 amount, 103 spread, 104 solidity.
    void saveParams(ChunkFileWriterManager* pManager) override;
    void loadParams(ChunkFileReader& chunk) override;
    // 301 amount, 302 spread, 303 solidity.
    void saveTracks(ChunkFileWriterManager* pManager) override;
    void loadTracks(ChunkFileReader& chunk) override;

    TrackManagerFloat* m_pAmountTrack = nullptr;
    TrackManagerFloat* m_pSpreadTrack = nullptr;
    TrackManagerFloat* m_pSolidityTrack = nullptr;
    float m_amount = 0.0f;
    float m_spread = 0.0f;
    float m_solidity = 0.0f;
    float m_amountFraction = 0.0f;
    float m_spreadFraction = 0.0f;
    float m_solidityCopy = 0.0f;
    float m_radius = 0.0f;
    Point3D m_boxCenter;
    float m_horizontalRadius = 0.0f;
    float m_spreadProduct = 0.0f;
    Point3D m_boxMin;
    Point3D m_boxMax;
    // The axis byte: 0 melts along Y, 1 along X, 2 along Z.
    uint8_t m_axis = 1;
    uint8_t m_flip = 0;
};
