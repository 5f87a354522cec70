// The line and sprite layers of a sub-material: its edges drawn as
// antialiased lines, and an image drawn at every vertex.
#pragma once

#include "scene3d/S3DTextureSlot.h"

#include <cstdint>

class ChunkFileReader;
class S3DChannelRef;
class TrackManagerPoint3D;

class S3DMaterialLine {
public:
    S3DMaterialLine() = default;
    ~S3DMaterialLine();
    S3DMaterialLine(const S3DMaterialLine&) = delete;
    S3DMaterialLine& operator=(const S3DMaterialLine&) = delete;

    // The colour track, components 0..1, becomes the packed line colour.
    void update(float time);
    void load(ChunkFileReader& chunk);

    // Components 0..1 to 0x00RRGGBB: each times 255, truncated, kept in 0..255.
    static uint32_t packColor(float r, float g, float b);

    int m_bLine = 0;
    int m_bAllEdges = 0;
    // 0 normal, 1 add, any other value subtract.
    int m_blend = 1;
    int m_bLit = 1;
    uint32_t m_color = 0x00FFFFFF;
    int m_lightOffset = 10;
    float m_zBias = 0.0f;
    TrackManagerPoint3D* m_pColorTrack = nullptr;
    S3DChannelRef* m_channel = nullptr;
};

class S3DMaterialSprite {
public:
    S3DMaterialSprite() = default;
    ~S3DMaterialSprite() = default;
    S3DMaterialSprite(const S3DMaterialSprite&) = delete;
    S3DMaterialSprite& operator=(const S3DMaterialSprite&) = delete;

    // A video image follows the scene time.
    void update(float time);
    // Parameters; then the image is opened when sprites are drawn.
    void load(ChunkFileReader& chunk);

    int m_bSprite = 0;
    int m_unused11 = 0;
    S3DTextureSlot m_image;
    // 1 add, any other value subtract.
    int m_blend = 1;
    int m_bLit = 1;
    int m_bBilinear = 0;
    int m_unused16 = 0;
    float m_depthScale = 100.0f;
    // 1: depth-tested when the view port has a z-buffer.
    int m_zMode = 1;
    S3DChannelRef* m_channel = nullptr;
};
