// Named per-vertex values that weight modifiers, lines and sprites: the base
// (lighting, soft selection, sampled opacity and the computed channels) and
// the three kinds an object may compute each frame (the mix of two channels,
// the light channel and the distance channel). A channel without values is
// found by no name.
#pragma once
#include "core/Matrix.h"
#include "core/Point3D.h"
#include "core/StringC.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;
class S3DLight;
class S3DModifier;

class S3DVertexChannel {
public:
    S3DVertexChannel() = default;
    virtual ~S3DVertexChannel();
    S3DVertexChannel(const S3DVertexChannel&) = delete;
    S3DVertexChannel& operator=(const S3DVertexChannel&) = delete;

    // With count > 0: the name, the count and count values (zeroed, so a
    // channel read before its first computation weights nothing); else
    // nothing.
    void create(const StringC& name, int count);
    void allocate(int count);
    bool hasValues() const { return m_pValues != nullptr; }

    StringC m_name{"NULL"};
    float* m_pValues = nullptr;
    int m_count = 0;
};

// Two channels combined: 0 min(a + b, 1), 1 max(a - b, 0), else a x b.
class S3DVertexChannelMix : public S3DVertexChannel {
public:
    // 1 own name, 10 first name, 11 second name, 12 operation.
    void save(ChunkFileWriterManager* pManager) const;
    void load(ChunkFileReader& chunk);
    void compute();

    StringC m_firstName{"NULL"};
    StringC m_secondName{"NULL"};
    S3DVertexChannel* m_pFirst = nullptr;
    S3DVertexChannel* m_pSecond = nullptr;
    int32_t m_operation = 0;
};

// The light received by the object's local vertices from named lights.
class S3DVertexChannelObject : public S3DVertexChannel {
public:
    S3DVertexChannelObject() = default;
    ~S3DVertexChannelObject() override;
    // 1 own name; 10 = int32 count, then child chunks 11 of light names.
    void save(ChunkFileWriterManager* pManager) const;
    void load(ChunkFileReader& chunk);
    // With lights and values: the lights' intensities at the local
    // positions (count of them, at most the channel's), toLocal the inverse
    // of the object's world matrix.
    void compute(const Point3D* pLocal, int count, const Matrix& toLocal);

    StringC* m_pLightName = nullptr;
    int32_t m_nbLight = 0;
    // One per name, bound by the scene's light linking; entries may be null.
    S3DLight** m_ppLight = nullptr;
};

// How far a set of the object's modifiers moves each vertex, over a
// maximum distance, clamped to [0, 1].
class S3DVertexChannelDistance : public S3DVertexChannel {
public:
    S3DVertexChannelDistance() = default;
    ~S3DVertexChannelDistance() override;
    // 1 own name; 2 maximum distance; 3 = int32 count, then child chunks
    // 10 each holding a chunk 11 with a modifier reference.
    void save(ChunkFileWriterManager* pManager) const;
    void load(ChunkFileReader& chunk);
    // The owner's part after resolving m_ppModifier: the deformed array for
    // count vertices (only when the channel has modifiers) and the reference
    // positions (the owner's local vertices).
    void allocateDeformed(int count);
    void setReference(const Point3D* pReference) { m_pReference = pReference; }
    // Applies the modifiers from the reference into the deformed points
    // (an entry left null is passed over), then the values.
    void applyModifiers();
    void compute();

    int32_t m_nbModifier = 0;
    StringC* m_pModifierRef = nullptr;
    float m_maxDistance = 0.0f;
    S3DModifier** m_ppModifier = nullptr;
    Point3D* m_pDeformed = nullptr;
    int32_t m_nbDeformed = 0;
    const Point3D* m_pReference = nullptr;
};
