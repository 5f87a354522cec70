// A stream of particles running along a smooth path through the shape's
// points, each drawn as a sprite sized by its weight and an optional fade at
// the path's ends, optionally joined by lines. The particles are laid out
// once when the scene is linked, from the program's generator; a frame only
// turns the scene time into phases and places them.
#pragma once

#include "scene3d/S3DPath.h"
#include "scene3d/S3DShape.h"
#include "scene3d/S3DShapeParticle.h"

class S3DShapeSpeAnim : public S3DShape {
public:
    // Particle times count this many per scene frame.
    static constexpr float TIME_SCALE = 30.0f;
    // More particles than this set nothing up, with a warning: the count
    // comes from a file and would otherwise size the arrays without limit.
    static constexpr int MAX_PARTICLES = 65536;

    S3DShapeSpeAnim() : S3DShape(2) {}
    ~S3DShapeSpeAnim() override;

    // Node tracks, then the time x 30 for every particle of the random part;
    // fixed particles keep the phase they were given.
    void update(float time, S3DCamera* camera) override;
    // The position step and the segment step, then the common steps.
    void prepare(S3DCamera* camera) override;
    // The layout (see the .cpp), then the lists.
    void setup(S3DDrawRoutines& drawManager) override;
    // The path, the particles and the working arrays, without drawing from
    // the generator: a morph may bind the particle points before setup.
    void makeWorking() override;

    int getNbParticle() const { return m_nbWorking; }
    const S3DShapeParticle* getParticle(int i) const
    {
        return i >= 0 && i < m_nbWorking ? &m_pParticle[i] : nullptr;
    }
    // The scene controller sets the particles' times.
    S3DShapeParticle* getParticle(int i) { return i >= 0 && i < m_nbWorking ? &m_pParticle[i] : nullptr; }
    // The particles in the order the segment step left them.
    const S3DShapeParticle* getSorted(int i) const
    {
        return i >= 0 && i < m_nbWorking ? m_ppSorted[i] : nullptr;
    }
    const S3DPath* getPath() const { return m_pPath; }
    // The sprite factor of a particle at segment s, fraction f of the path.
    float fadeFactor(int segment, float fraction) const;

    // Chunk 10's values, with their defaults.
    int32_t m_nbParticleParam = 0;
    int32_t m_firstStartOffset = 0;
    int32_t m_bFade = 0;
    int32_t m_fadeLength = 3;
    float m_fadeReciprocal = 1.0f / 3.0f;
    int32_t m_value15 = 0;
    float m_periodMean = 5000.0f;
    float m_periodSpread = 1000.0f;
    float m_intervalMean = 200.0f;
    float m_intervalSpread = 100.0f;
    float m_weightMean = 1.0f;
    float m_weightSpread = 0.5f;
    Point3D m_offsetExtent;
    int32_t m_bGroups = 0;
    int32_t m_groupSize = 3;
    float m_spacingMean = 50.0f;
    float m_spacingSpread = 10.0f;
    int32_t m_groupWeightMode = 0;
    int32_t m_bSprites = 1;
    int32_t m_bLines = 0;
    int32_t m_bFixedPoints = 0;

protected:
    void saveParams(ChunkFileWriterManager* pManager) const override;
    void loadParams(ChunkFileReader& chunk) override;
    bool hasParams() const override { return true; }

private:
    void layOut();
    void formGroups();
    void placeParticles();
    void placeSegments();

    S3DShapeParticle* m_pParticle = nullptr;
    S3DShapeParticle** m_ppSorted = nullptr;
    // The phase sort's pending ranges: two ints per particle.
    int* m_pSortStack = nullptr;
    S3DPath* m_pPath = nullptr;
    // Whether setup has laid the particles out (it runs once).
    bool m_bSetUp = false;
    // Whether a count beyond MAX_PARTICLES has been reported.
    bool m_bCountRefused = false;
    // Working points that are random particles (the rest are fixed ones).
    int m_nbRandom = 0;
};
