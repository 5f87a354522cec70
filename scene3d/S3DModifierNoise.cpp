// The noise deformer.
#include "scene3d/S3DModifierNoise.h"

#include "animation/TrackManager.h"
#include "core/FractalNoise.h"
#include "core/GradientNoise.h"
#include "scene3d/S3DModifierRecord.h"

using namespace ModifierRecord;

namespace {

// Ids 100 to 108 are the children of the parameter chunk and 301 to 303 are the children of the
// track chunk. Both sets are read back by their own switch, so an id used in one set does not have
// to be unique across the other.
enum : uint16_t {
    CHUNK_SEED = 100,
    CHUNK_SECOND_BYTE = 101,
    CHUNK_ANIMATE_PHASE = 102,
    CHUNK_PHASE_RATE = 103,
    CHUNK_STORED_104 = 104,
    CHUNK_STORED_105 = 105,
    CHUNK_SCALE = 106,
    CHUNK_PHASE = 107,
    CHUNK_STRENGTH = 108,
    CHUNK_SCALE_TRACK = 301,
    CHUNK_PHASE_TRACK = 302,
    CHUNK_STRENGTH_TRACK = 303,
};

}  // namespace

// The FractalNoise object is owned by this modifier and freed in the destructor. It must exist
// before the first deformPoint, which samples the noise through noise3.
S3DModifierNoise::S3DModifierNoise() : m_pNoise(new FractalNoise)
{
    m_type = TYPE_NOISE;
}

// A track pointer that was never loaded is still null, and deleting null does nothing, so a
// modifier without tracks is torn down the same way as one with tracks.
S3DModifierNoise::~S3DModifierNoise()
{
    delete m_pScaleTrack;
    delete m_pPhaseTrack;
    delete m_pStrengthTrack;
    delete m_pNoise;
}

// Tracks overwrite scale, phase and strength here. prepare and deformPoint read those members, so
// for each frame update has to run before prepare.
void S3DModifierNoise::update(float time)
{
    updateGizmo(time);
    evaluate(m_pScaleTrack, time, m_noiseScale);
    evaluate(m_pPhaseTrack, time, m_phase);
    evaluate(m_pStrengthTrack, time, m_strength);
}

void S3DModifierNoise::prepare()
{
    prepareGizmo();
    invertObjectToGizmo();
    // Scale 0 would divide by zero, so it falls back to 0.00001. With the default scale of 100,
    // the inverse scale is 0.01.
    m_inverseScale = m_noiseScale != 0.0f ? 1.0f / m_noiseScale : 0.00001f;
    // The permutation value for the seed becomes the fourth noise coordinate, w, which all three
    // samples share. Two modifiers with different seeds therefore sample different slices of the
    // same noise.
    m_noiseOffset = static_cast<float>(getPermutation(m_seed));
    // The float next below 0.2, as the shows were authored with.
    if (m_bAnimatePhase)
        m_noiseOffset += m_phaseRate * m_phase * 0.19999999f;
}

Point3D& S3DModifierNoise::deformPoint(Point3D& out, float x, float y, float z, int)
{
    if (m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    const float q = m_inverseScale;
    // The gizmo point is scaled and then shifted by half a cell. For example, with inverse scale
    // 0.01, g.x = 50 gives nx = 50 × 0.01 + 0.5 = 1.0.
    const float nx = g.x * q + 0.5f;
    const float ny = g.y * q + 0.5f;
    const float nz = g.z * q + 0.5f;
    const float w = m_noiseOffset;
    // Each axis samples the noise at the point's other two coordinates: x uses (nz, ny), y uses
    // (nx, nz) and z uses (nx, ny). The push along an axis therefore does not depend on the
    // point's own position on that axis. A strength component of 0 leaves that axis unmoved.
    return fromGizmo(out, Point3D(g.x + m_strength.x * noise3(nz, ny, w), g.y + m_strength.y * noise3(nx, nz, w),
                                  g.z + m_strength.z * noise3(nx, ny, w)));
}

// Each value goes into its own one-value chunk. m_bAnimatePhase is written as a byte, so
// loadParams treats any nonzero byte as on.
void S3DModifierNoise::saveParams(ChunkFileWriterManager* pManager)
{
    writeByte(pManager, CHUNK_SEED, m_seed);
    writeByte(pManager, CHUNK_SECOND_BYTE, m_secondByte);
    writeByte(pManager, CHUNK_ANIMATE_PHASE, m_bAnimatePhase);
    writeFloat(pManager, CHUNK_PHASE_RATE, m_phaseRate);
    writeFloat(pManager, CHUNK_STORED_104, m_stored104);
    writeFloat(pManager, CHUNK_STORED_105, m_stored105);
    writeFloat(pManager, CHUNK_SCALE, m_noiseScale);
    writeFloat(pManager, CHUNK_PHASE, m_phase);
    writePoint(pManager, CHUNK_STRENGTH, m_strength);
}

void S3DModifierNoise::loadParams(ChunkFileReader& chunk)
{
    // Chunk 105 is written but never read back.
    forEachChild(chunk, [this](ChunkFileReader& child) {
        // An id that is not listed is passed over. A chunk missing from the file leaves its member
        // at the value it already had, which for a new object is the default set in the header.
        switch (child.getId()) {
        case CHUNK_SEED:
            m_seed = child.readByte();
            break;
        case CHUNK_SECOND_BYTE:
            m_secondByte = child.readByte();
            break;
        case CHUNK_ANIMATE_PHASE:
            m_bAnimatePhase = child.readByte();
            break;
        case CHUNK_PHASE_RATE:
            m_phaseRate = child.readFloat();
            break;
        case CHUNK_STORED_104:
            m_stored104 = child.readFloat();
            break;
        case CHUNK_SCALE:
            m_noiseScale = child.readFloat();
            break;
        case CHUNK_PHASE:
            m_phase = child.readFloat();
            break;
        case CHUNK_STRENGTH:
            child.readPoint3D(m_strength);
            break;
        default:
            break;
        }
    });
}

void S3DModifierNoise::saveTracks(ChunkFileWriterManager* pManager)
{
    // Strength is a per-axis vector, so its track is saved and loaded as a Point3D track, not a
    // float track.
    saveFloatTrack(pManager, CHUNK_SCALE_TRACK, m_pScaleTrack);
    saveFloatTrack(pManager, CHUNK_PHASE_TRACK, m_pPhaseTrack);
    savePoint3DTrack(pManager, CHUNK_STRENGTH_TRACK, m_pStrengthTrack);
}

void S3DModifierNoise::loadTracks(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_SCALE_TRACK:
            loadFloatTrack(m_pScaleTrack, child);
            break;
        case CHUNK_PHASE_TRACK:
            loadFloatTrack(m_pPhaseTrack, child);
            break;
        case CHUNK_STRENGTH_TRACK:
            loadPoint3DTrack(m_pStrengthTrack, child);
            break;
        default:
            break;
        }
    });
}
