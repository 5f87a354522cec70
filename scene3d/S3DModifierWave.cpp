// The wave deformer.
#include "scene3d/S3DModifierWave.h"

#include "animation/TrackManager.h"
#include "scene3d/S3DModifierRecord.h"

#include <algorithm>
#include <cmath>

using namespace ModifierRecord;

namespace {

// Ids 100 to 105 are parameter children and 301 to 305 are track children. Each track id matches
// the parameter it animates.
enum : uint16_t {
    CHUNK_LINEAR = 100,
    CHUNK_AMPLITUDE1 = 101,
    CHUNK_AMPLITUDE2 = 102,
    CHUNK_WAVE_LENGTH = 103,
    CHUNK_PHASE = 104,
    CHUNK_DECAY = 105,
    CHUNK_AMPLITUDE1_TRACK = 301,
    CHUNK_AMPLITUDE2_TRACK = 302,
    CHUNK_WAVE_LENGTH_TRACK = 303,
    CHUNK_PHASE_TRACK = 304,
    CHUNK_DECAY_TRACK = 305,
};

constexpr float TWO_PI = 6.2831855f;

// exp(-decay x r), formed as a power of two as the authoring tool did.
float falloff(float decay, float r)
{
    // Multiplying by log2(e) turns the power of two into exp(-decay × r). For example, decay 0.5
    // and r = 2 give exp(-1) ≈ 0.368, and decay 0 always gives 1.
    return static_cast<float>(std::exp2(static_cast<double>(-decay * r) * 1.4426950408889634));
}

}  // namespace

S3DModifierWave::~S3DModifierWave()
{
    delete m_pAmplitude1Track;
    delete m_pAmplitude2Track;
    delete m_pWaveLengthTrack;
    delete m_pPhaseTrack;
    delete m_pDecayTrack;
}

// Tracks overwrite the parameters here. prepare and deformPoint read them, so update must come
// first within a frame.
void S3DModifierWave::update(float time)
{
    updateGizmo(time);
    evaluate(m_pAmplitude1Track, time, m_amplitude1);
    evaluate(m_pAmplitude2Track, time, m_amplitude2);
    evaluate(m_pWaveLengthTrack, time, m_waveLength);
    evaluate(m_pPhaseTrack, time, m_phase);
    evaluate(m_pDecayTrack, time, m_decay);
}

void S3DModifierWave::prepare()
{
    prepareGizmo();
    invertObjectToGizmo();
    // The zero wavelength is replaced in the member itself. Unless a track rewrites it, a later
    // save stores 0.0001.
    if (m_waveLength == 0.0f)
        m_waveLength = 0.0001f;
}

Point3D& S3DModifierWave::deformPoint(Point3D& out, float x, float y, float z, int)
{
    if (m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    const float length = m_waveLength != 0.0f ? m_waveLength : 1e-7f;
    float rise;
    if (!m_bLinear) {
        float amplitude = m_amplitude1;
        const float norm = g.length();
        if (m_amplitude2 != m_amplitude1 && norm != 0.0f) {
            // Dividing by pi maps the angle between g and the gizmo x axis to t in [0, 1]. Folding
            // it puts t in [0, 0.5], measured from the nearer x direction. A point on the z axis
            // gives t = 0.5 and amplitude2; a point on ±x gives t = 0 and amplitude1.
            float t = std::acos(std::clamp(g.x / norm, -1.0f, 1.0f)) * 0.31830987f;
            if (t > 0.5f)
                t = 1.0f - t;
            float u = std::min(2.0f * t, 1.0f);
            // Smoothstep on u: t = 0.25 gives u = 0.5, which stays 0.5, so the amplitude lies
            // halfway between the two.
            u = u * u * (3.0f - 2.0f * u);
            amplitude = (1.0f - u) * m_amplitude1 + u * m_amplitude2;
        }
        // r is the distance from the gizmo y axis, so ripples form rings in the xz plane. The sine
        // completes one full cycle each time r grows by one wavelength.
        const float r = std::sqrt(g.z * g.z + g.x * g.x);
        rise = amplitude * falloff(m_decay, r) * std::sin(TWO_PI * (m_phase + r / length));
    } else {
        // The blend factor is (x / length)², which is not clamped. At x = length it gives
        // amplitude2; at x = 2 × length it gives -3 × amplitude1 + 4 × amplitude2.
        const float q = (g.x / length) * (g.x / length);
        const float amplitude = (1.0f - q) * m_amplitude1 + q * m_amplitude2;
        // In linear mode the waves run along gizmo z, and decay is measured by the distance |z|
        // from the xy plane.
        rise = amplitude * falloff(m_decay, std::fabs(g.z)) * std::sin(TWO_PI * (m_phase + g.z / length));
    }
    // Only the y coordinate moves; x and z pass through unchanged.
    return fromGizmo(out, Point3D(g.x, g.y + rise, g.z));
}

void S3DModifierWave::saveParams(ChunkFileWriterManager* pManager)
{
    // The linear flag is written as a byte, and loadParams treats any nonzero value as linear.
    writeByte(pManager, CHUNK_LINEAR, m_bLinear);
    writeFloat(pManager, CHUNK_AMPLITUDE1, m_amplitude1);
    writeFloat(pManager, CHUNK_AMPLITUDE2, m_amplitude2);
    writeFloat(pManager, CHUNK_WAVE_LENGTH, m_waveLength);
    writeFloat(pManager, CHUNK_PHASE, m_phase);
    writeFloat(pManager, CHUNK_DECAY, m_decay);
}

void S3DModifierWave::loadParams(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_LINEAR:
            m_bLinear = child.readByte();
            break;
        case CHUNK_AMPLITUDE1:
            m_amplitude1 = child.readFloat();
            break;
        case CHUNK_AMPLITUDE2:
            m_amplitude2 = child.readFloat();
            break;
        case CHUNK_WAVE_LENGTH:
            m_waveLength = child.readFloat();
            break;
        case CHUNK_PHASE:
            m_phase = child.readFloat();
            break;
        case CHUNK_DECAY:
            m_decay = child.readFloat();
            break;
        default:
            break;
        }
    });
}

void S3DModifierWave::saveTracks(ChunkFileWriterManager* pManager)
{
    saveFloatTrack(pManager, CHUNK_AMPLITUDE1_TRACK, m_pAmplitude1Track);
    saveFloatTrack(pManager, CHUNK_AMPLITUDE2_TRACK, m_pAmplitude2Track);
    saveFloatTrack(pManager, CHUNK_WAVE_LENGTH_TRACK, m_pWaveLengthTrack);
    saveFloatTrack(pManager, CHUNK_PHASE_TRACK, m_pPhaseTrack);
    saveFloatTrack(pManager, CHUNK_DECAY_TRACK, m_pDecayTrack);
}

void S3DModifierWave::loadTracks(ChunkFileReader& chunk)
{
    // Track ids not listed are skipped. A track missing from the file leaves its pointer as it
    // was, so that parameter keeps its saved value.
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_AMPLITUDE1_TRACK:
            loadFloatTrack(m_pAmplitude1Track, child);
            break;
        case CHUNK_AMPLITUDE2_TRACK:
            loadFloatTrack(m_pAmplitude2Track, child);
            break;
        case CHUNK_WAVE_LENGTH_TRACK:
            loadFloatTrack(m_pWaveLengthTrack, child);
            break;
        case CHUNK_PHASE_TRACK:
            loadFloatTrack(m_pPhaseTrack, child);
            break;
        case CHUNK_DECAY_TRACK:
            loadFloatTrack(m_pDecayTrack, child);
            break;
        default:
            break;
        }
    });
}
