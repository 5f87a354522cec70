// A texture map of a material: the texture, its crop, the UV transform
// (offset, tiling, angle about the square's centre) and the UV noise, all
// animatable; read by the draw routines and the opacity-map channel.
#pragma once

#include "core/StringC.h"
#include "scene3d/S3DTexture32.h"

class ChunkFileReader;
class FractalNoise;
class TrackManagerFloat;

class S3DMaterialMap {
public:
    S3DMaterialMap() = default;
    ~S3DMaterialMap();
    S3DMaterialMap(const S3DMaterialMap&) = delete;
    S3DMaterialMap& operator=(const S3DMaterialMap&) = delete;

    // Offset, tiling and angle from their tracks; the noise values too while
    // the noise is on.
    void update(float time);
    // Texture size from its image, then the UV matrix when the UV transform
    // is on; nothing without an image.
    void computeUVMatrix();
    // Shifts (u, v) by the noise of the other coordinate; per vertex.
    void applyUVNoise(float& u, float& v) const;
    void loadTexture();
    // Parameters (child 1) and tracks (child 100), then the texture.
    void load(ChunkFileReader& chunk);

    // Octaves a file may ask for: past a few dozen they add nothing a
    // float can hold, and an unbounded count would stall every vertex.
    static constexpr int MAX_NOISE_OCTAVES = 50;

    StringC m_name = "NULL";
    float m_cropU = 0.0f;
    float m_cropV = 0.0f;
    float m_cropWidth = 1.0f;
    float m_cropHeight = 1.0f;
    float m_offsetU = 0.0f;
    float m_tilingU = 1.0f;
    float m_offsetV = 0.0f;
    float m_tilingV = 1.0f;
    float m_angle = 0.0f;
    int m_bUVTransform = 0;
    int m_bEnvMap = 0;
    int m_bCrop = 0;
    // How the textured shaded fillers join texel and shade: 0 texel minus
    // shade, 1 texel plus shade, 3 shade minus texel.
    int m_combine = 0;
    int m_bNoise = 0;
    float m_noiseAmount = 1.0f;
    int m_noiseOctaves = 1;
    float m_noiseSize = 1.0f;
    int m_bNoiseAnimated = 0;
    float m_noisePhase = 0.0f;
    TrackManagerFloat* m_pOffsetUTrack = nullptr;
    TrackManagerFloat* m_pOffsetVTrack = nullptr;
    TrackManagerFloat* m_pTilingUTrack = nullptr;
    TrackManagerFloat* m_pTilingVTrack = nullptr;
    TrackManagerFloat* m_pAngleTrack = nullptr;
    TrackManagerFloat* m_pNoiseAmountTrack = nullptr;
    TrackManagerFloat* m_pNoiseSizeTrack = nullptr;
    TrackManagerFloat* m_pNoisePhaseTrack = nullptr;
    S3DTexture32 m_texture;
    // u' = a u + b v + e, v' = c u + d v + f.
    float m_uvA = 1.0f;
    float m_uvB = 0.0f;
    float m_uvC = 0.0f;
    float m_uvD = 1.0f;
    float m_uvE = 0.0f;
    float m_uvF = 0.0f;
    float m_texWidth = 0.0f;
    float m_texHeight = 0.0f;
    // Made when a file turns the noise on; making it builds the noise tables.
    FractalNoise* m_pNoise = nullptr;

private:
    void loadParameters(ChunkFileReader& chunk);
    void loadTracks(ChunkFileReader& chunk);
};
