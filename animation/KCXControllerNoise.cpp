/*
 * Produces a controller value as one-dimensional noise of time, scaled by an amplitude. getValue
 * computes only while the inherited dirty flag is set, and otherwise returns the cached value. The
 * settings are read from and written to chunk 10. The owned fractal noise object is created in the
 * constructor and deleted in the destructor.
 */
#include "animation/KCXControllerNoise.h"

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"

#include <cmath>

KCXControllerNoise::KCXControllerNoise() : KCXController(TYPE_NOISE), m_pNoise(new FractalNoise) {}

KCXControllerNoise::~KCXControllerNoise()
{
    delete m_pNoise;
}

float KCXControllerNoise::getValue(float t)
{
    if (!m_dirty)
        return m_value;
    m_value = 0.0f;
    // The flag is cleared before the null check, so without a noise object the cached value stays
    // 0 until the flag is set again.
    m_dirty = 0;
    if (!m_pNoise)
        return 0.0f;
    // The seed's permutation sets the starting point on the noise axis, and time moves along it.
    // With the default speed 0.55, t = 1000 moves x by 2.75.
    const float x = static_cast<float>(getPermutation(m_seed)) + t * m_speed * 0.005f;
    float n = m_fractal ? m_pNoise->fBm(x, 1.0f - m_roughness, 2.0f, 6.0f) : noise1(x);
    if (m_absolute)
        n = std::fabs(n);
    m_value = m_amplitude * n;
    return m_value;
}

void KCXControllerNoise::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        if (child.getId() == 10)
            loadSettings(child);
    }
}

void KCXControllerNoise::loadSettings(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        // Each child 100 to 105 sets one field. Unknown ids are skipped, and a missing child
        // leaves its field unchanged, so defaults survive a partial chunk.
        switch (child.getId()) {
        case 100:
            m_seed = child.readInt();
            break;
        case 101:
            m_fractal = child.readByte() != 0;
            break;
        case 102:
            m_absolute = child.readByte() != 0;
            break;
        case 103:
            m_speed = child.readFloat();
            break;
        case 104:
            m_roughness = child.readFloat();
            break;
        case 105:
            m_amplitude = child.readFloat();
            break;
        default:
            break;
        }
    }
}

void KCXControllerNoise::save(ChunkFileWriterManager* pManager)
{
    ChunkFileWriter settings(pManager);
    settings.beginChunk(10);
    {
        // A second writer on the same manager places these children inside chunk 10. loadSettings
        // matches them by id, so their order does not matter.
        ChunkFileWriter chunk(pManager);
        chunk.beginChunk(100);
        chunk.writeInt(m_seed);
        chunk.endChunk();
        chunk.beginChunk(101);
        chunk.writeByte(m_fractal);
        chunk.endChunk();
        chunk.beginChunk(102);
        chunk.writeByte(m_absolute);
        chunk.endChunk();
        chunk.beginChunk(103);
        chunk.writeFloat(m_speed);
        chunk.endChunk();
        chunk.beginChunk(104);
        chunk.writeFloat(m_roughness);
        chunk.endChunk();
        chunk.beginChunk(105);
        chunk.writeFloat(m_amplitude);
        chunk.endChunk();
    }
    settings.endChunk();
}
