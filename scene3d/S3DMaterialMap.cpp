// Texture maps: their record, the UV transform and the UV noise.
#include "scene3d/S3DMaterialMap.h"

#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "image2d/CImage32.h"
#include "scene3d/S3DTrackSlots.h"

#include <cmath>

namespace {

// The animated phase counts 160 ticks per scene frame.
constexpr float NOISE_TICKS_PER_FRAME = 160.0f;

// Only an upper bound is applied. A zero or negative count passes through, so the noise sums loop
// zero times and add nothing.
int boundOctaves(int octaves)
{
    return octaves > S3DMaterialMap::MAX_NOISE_OCTAVES ? S3DMaterialMap::MAX_NOISE_OCTAVES : octaves;
}

// sum over i < octaves of |noise1(x 2^i)| / 2^i
float sumNoise1(float x, int octaves)
{
    // Each octave doubles the frequency and halves the weight. For example, 3 octaves sample at x,
    // 2x and 4x, with weights 1, 0.5 and 0.25.
    float sum = 0.0f;
    float scale = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += std::fabs(noise1(x * scale)) / scale;
        scale *= 2.0f;
    }
    return sum;
}

// sum over i < octaves of |noise2(x 2^i, y 2^i)| / 2^i
float sumNoise2(float x, float y, int octaves)
{
    // This works like sumNoise1, but both coordinates are scaled. In animated mode the phase is
    // therefore also sampled at doubling frequencies.
    float sum = 0.0f;
    float scale = 1.0f;
    for (int i = 0; i < octaves; ++i) {
        sum += std::fabs(noise2(x * scale, y * scale)) / scale;
        scale *= 2.0f;
    }
    return sum;
}

}  // namespace

// The map owns every track and the noise object. Copying is deleted so that each pointer is
// deleted once.
S3DMaterialMap::~S3DMaterialMap()
{
    delete m_pOffsetUTrack;
    delete m_pOffsetVTrack;
    delete m_pTilingUTrack;
    delete m_pTilingVTrack;
    delete m_pAngleTrack;
    delete m_pNoiseAmountTrack;
    delete m_pNoiseSizeTrack;
    delete m_pNoisePhaseTrack;
    delete m_pNoise;
}

void S3DMaterialMap::update(float time)
{
    using S3DTrackSlots::valueAt;
    // Each value follows its track only when the track exists; otherwise it keeps the value loaded
    // from the parameters.
    if (m_pOffsetUTrack)
        m_offsetU = valueAt(*m_pOffsetUTrack, time);
    if (m_pOffsetVTrack)
        m_offsetV = valueAt(*m_pOffsetVTrack, time);
    if (m_pTilingUTrack)
        m_tilingU = valueAt(*m_pTilingUTrack, time);
    if (m_pTilingVTrack)
        m_tilingV = valueAt(*m_pTilingVTrack, time);
    if (m_pAngleTrack)
        m_angle = valueAt(*m_pAngleTrack, time);
    // While the noise is off, its tracks are not evaluated, so the noise values stay where they
    // were last set.
    if (!m_bNoise)
        return;
    if (m_pNoiseSizeTrack)
        m_noiseSize = valueAt(*m_pNoiseSizeTrack, time);
    if (m_pNoiseAmountTrack)
        m_noiseAmount = valueAt(*m_pNoiseAmountTrack, time);
    if (m_pNoisePhaseTrack)
        m_noisePhase = valueAt(*m_pNoisePhaseTrack, time);
}

void S3DMaterialMap::computeUVMatrix()
{
    const CImage32* image = m_texture.getImage();
    // Without an image, the texture size and the UV matrix keep whatever values they had before.
    if (!image)
        return;
    m_texWidth = static_cast<float>(image->getWidth());
    m_texHeight = static_cast<float>(image->getHeight());
    // With the transform off, the matrix keeps its values, which are the identity (a = d = 1, the
    // rest 0) by default.
    if (!m_bUVTransform)
        return;
    // The texture turns about the centre (0.5, 0.5) of the UV square.
    const double r = -static_cast<double>(m_angle);
    const float cs = static_cast<float>(std::cos(r));
    const float sn = static_cast<float>(std::sin(r));
    m_uvA = cs * m_tilingU;
    m_uvB = m_tilingU * sn;
    m_uvC = -(sn * m_tilingV);
    m_uvD = cs * m_tilingV;
    // e and f map the point (offsetU + 0.5, offsetV + 0.5) onto (0.5, 0.5). For example, with
    // tilingU 2, angle 0 and offset 0: a = 2 and e = 0.5 - 1 = -0.5, so u = 0.5 still maps to 0.5.
    m_uvE = 0.5f - ((m_offsetU + 0.5f) * m_uvA + (m_offsetV + 0.5f) * m_uvB);
    m_uvF = (sn * m_tilingV) * (m_offsetU + 0.5f) - m_uvD * (m_offsetV + 0.5f) + 0.5f;
}

void S3DMaterialMap::applyUVNoise(float& u, float& v) const
{
    // The amount is scaled by a tenth, so an amount of 1 shifts a coordinate by 0.1 times the
    // octave sum.
    const float amount = static_cast<float>(static_cast<double>(m_noiseAmount) * 0.1);
    // w is the sampling frequency: a noise size of 2 samples at half the coordinate.
    const float w = 1.0f / m_noiseSize;
    const int octaves = boundOctaves(m_noiseOctaves);
    // u0 keeps the incoming u, so v is shifted by noise of the original u and not of the u just
    // moved.
    const float u0 = u;
    if (m_bNoiseAnimated) {
        // The phase times 160 becomes the second noise coordinate. For example, a phase of 0.5
        // samples at 80.
        const float phase = m_noisePhase * NOISE_TICKS_PER_FRAME;
        u += amount * sumNoise2(v * w, phase, octaves);
        v += amount * sumNoise2(u0 * w, phase, octaves);
    } else {
        // Static noise uses one-dimensional noise of the other coordinate only.
        u += amount * sumNoise1(v * w, octaves);
        v += amount * sumNoise1(u0 * w, octaves);
    }
}

void S3DMaterialMap::loadTexture()
{
    // A null name, or the literal "NULL" that is also m_name's default, means no texture is loaded
    // here.
    if (m_name.isNull() || m_name == "NULL")
        return;
    // With cropping on, the crop rectangle from items 11 to 14 is passed along with the name.
    if (m_bCrop)
        m_texture.load(m_name, m_cropU, m_cropV, m_cropWidth, m_cropHeight);
    else
        m_texture.load(m_name);
}

void S3DMaterialMap::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        if (child.getId() == 1)
            loadParameters(child);
        else if (child.getId() == 100)
            loadTracks(child);
    }
    // The texture is loaded after every child has been read, so the name and the crop flag are
    // final. Without a child 1, the default name "NULL" skips loading.
    loadTexture();
}

void S3DMaterialMap::loadParameters(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 10:
            child.readString(m_name);
            break;
        case 11:
            m_cropU = child.readFloat();
            break;
        case 12:
            m_cropV = child.readFloat();
            break;
        case 13:
            m_cropWidth = child.readFloat();
            break;
        case 14:
            m_cropHeight = child.readFloat();
            break;
        case 15:
            m_offsetU = child.readFloat();
            break;
        case 16:
            m_offsetV = child.readFloat();
            break;
        case 17:
            m_tilingU = child.readFloat();
            break;
        case 18:
            m_tilingV = child.readFloat();
            break;
        case 19:
            m_angle = child.readFloat();
            break;
        case 20:
            m_bUVTransform = child.readInt();
            break;
        case 21:
            m_bEnvMap = child.readInt();
            break;
        case 22:
            m_combine = child.readInt();
            break;
        case 23:
            m_bNoise = child.readInt();
            if (m_bNoise) {
                // Making the noise object rebuilds the shared noise tables.
                delete m_pNoise;
                m_pNoise = new FractalNoise;
            }
            break;
        case 24:
            m_noiseAmount = child.readFloat();
            break;
        case 25:
            // The count is capped when it is read, and capped again in applyUVNoise.
            m_noiseOctaves = boundOctaves(child.readInt());
            break;
        case 26:
            m_noiseSize = child.readFloat();
            break;
        case 27:
            m_bNoiseAnimated = child.readInt();
            break;
        case 28:
            m_noisePhase = child.readFloat();
            break;
        case 29:
            m_bCrop = child.readInt();
            break;
        default:
            break;
        }
    }
}

void S3DMaterialMap::loadTracks(ChunkFileReader& chunk)
{
    using S3DTrackSlots::loadHolder;
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 110:
            loadHolder(m_pOffsetUTrack, child);
            break;
        case 111:
            loadHolder(m_pOffsetVTrack, child);
            break;
        case 112:
            loadHolder(m_pTilingUTrack, child);
            break;
        // The tool writes no 113.
        case 114:
            loadHolder(m_pTilingVTrack, child);
            break;
        case 115:
            loadHolder(m_pAngleTrack, child);
            break;
        case 116:
            loadHolder(m_pNoiseAmountTrack, child);
            break;
        case 117:
            loadHolder(m_pNoiseSizeTrack, child);
            break;
        case 118:
            loadHolder(m_pNoisePhaseTrack, child);
            break;
        default:
            break;
        }
    }
}
