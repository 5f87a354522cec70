// Morphing: the object's local vertices blend towards the vertices of other
// scene objects (the targets), each with an animated weight.
#pragma once
#include "core/StringC.h"
#include "scene3d/S3DModifier.h"

class TrackManagerFloat;

class S3DMorphTarget {
public:
    S3DMorphTarget() = default;
    ~S3DMorphTarget();
    S3DMorphTarget(const S3DMorphTarget&) = delete;
    S3DMorphTarget& operator=(const S3DMorphTarget&) = delete;

    // The body of chunk 101: 50 {101 name, 102 weight}, 250 {301 weight}.
    void save(ChunkFileWriterManager* pManager);
    void load(ChunkFileReader& chunk);
    void saveParams(ChunkFileWriterManager* pManager);
    void saveTracks(ChunkFileWriterManager* pManager);
    void loadParams(ChunkFileReader& chunk);
    void loadTracks(ChunkFileReader& chunk);

    StringC m_name{""};
    // The target object's deformed vertices and how many there are.
    const Point3D* m_pVertex = nullptr;
    int32_t m_nbVertex = 0;
    TrackManagerFloat* m_pWeightTrack = nullptr;
    float m_weight = 0.0f;
};

class S3DModifierMorph : public S3DModifier {
public:
    S3DModifierMorph() { m_type = TYPE_MORPH; }
    ~S3DModifierMorph() override;

    // Chunk 50 {100 target list: u16 count, chunks 101}.
    void save(ChunkFileWriterManager* pManager) override;
    void load(ChunkFileReader& reader) override;
    void update(float time) override;
    // The targets whose weight is above 0.01 take part this frame.
    void prepare() override;
    void deformArray(Point3D*, const Point3D*, int) override {}
    Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) override;
    virtual void saveParams(ChunkFileWriterManager* pManager);
    virtual void loadParams(ChunkFileReader& chunk);
    virtual void saveTargetList(ChunkFileWriterManager* pManager);
    virtual void loadTargetList(ChunkFileReader& chunk);

    // count <= 0 warns and changes nothing.
    void create(int count);
    StringC getTargetName(int index) const;
    // Linking: target index is the object whose count vertices are at
    // pVertex. A vertex beyond a target's count gets nothing from it.
    void setTargetVertex(int index, const Point3D* pVertex, int count);
    int getNbTarget() const { return m_nbTarget; }
    int getNbActive() const { return m_nbActive; }

    uint16_t m_nbTarget = 0;
    S3DMorphTarget* m_pTarget = nullptr;
    int* m_pActive = nullptr;
    int m_nbActive = 0;
};
