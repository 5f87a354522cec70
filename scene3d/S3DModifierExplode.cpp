// The explosion modifier of world-space elements.
#include "scene3d/S3DModifierExplode.h"

#include "animation/TrackManager.h"
#include "core/Random.h"
#include "scene3d/S3DModifierRecord.h"

#include <algorithm>
#include <cmath>

using namespace ModifierRecord;

namespace {

// Parameter ids 100-107 and track ids 300-305. Save writes them in an order other than the ids,
// and loading accepts that because it switches on the id.
enum : uint16_t {
    CHUNK_STRENGTH = 100,
    CHUNK_CHAOS = 101,
    CHUNK_DETONATION = 102,
    CHUNK_GRAVITY = 103,
    CHUNK_SPIN = 104,
    CHUNK_FALLOFF = 105,
    CHUNK_SEED = 106,
    CHUNK_FALLOFF_FLAG = 107,
    CHUNK_STRENGTH_TRACK = 300,
    CHUNK_CHAOS_TRACK = 301,
    CHUNK_DETONATION_TRACK = 302,
    CHUNK_GRAVITY_TRACK = 303,
    CHUNK_SPIN_TRACK = 304,
    CHUNK_FALLOFF_TRACK = 305,
};

// Random::next() % 10000 lies in 0..9999, so the result lies in [0, 1.9998]; every call advances
// the generator the whole program shares.
float jitter()
{
    return static_cast<float>(Random::next() % 10000) * 0.0002f;
}

// p turned by angle about the unit axis through centre (Rodrigues).
Point3D turn(const Point3D& p, const Point3D& centre, const Point3D& axis, float angle)
{
    const Point3D v(p.x - centre.x, p.y - centre.y, p.z - centre.z);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const float dot = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    const Point3D cross(axis.y * v.z - axis.z * v.y, axis.z * v.x - axis.x * v.z, axis.x * v.y - axis.y * v.x);
    // v c + (axis x v) s + axis (axis . v)(1 - c), added back to the centre; the axis needs unit
    // length for this to be a pure turn.
    return Point3D(centre.x + v.x * c + cross.x * s + axis.x * dot * (1.0f - c),
                   centre.y + v.y * c + cross.y * s + axis.y * dot * (1.0f - c),
                   centre.z + v.z * c + cross.z * s + axis.z * dot * (1.0f - c));
}

}  // namespace

S3DModifierExplode::S3DModifierExplode()
{
    m_type = TYPE_EXPLODE;
    m_bNeedBoundingBox = 1;
}

// All six parameter track holders are owned and freed here.
S3DModifierExplode::~S3DModifierExplode()
{
    delete m_pStrengthTrack;
    delete m_pGravityTrack;
    delete m_pChaosTrack;
    delete m_pDetonationTrack;
    delete m_pSpinTrack;
    delete m_pFalloffTrack;
}

void S3DModifierExplode::update(float time)
{
    updateGizmo(time);
    evaluate(m_pStrengthTrack, time, m_strength);
    evaluate(m_pGravityTrack, time, m_gravity);
    evaluate(m_pChaosTrack, time, m_chaos);
    evaluate(m_pDetonationTrack, time, m_detonation);
    evaluate(m_pSpinTrack, time, m_spin);
    evaluate(m_pFalloffTrack, time, m_falloff);
    // The time is kept because deformArray derives the elapsed time since detonation from it.
    m_time = time;
}

Point3D& S3DModifierExplode::deformPoint(Point3D& out, float x, float y, float z, int)
{
    // Drawn x first, then y, then z, from the sequence the whole program
    // shares; the parameters play no part here.
    const float jx = jitter();
    // Each call draws three more values, so a result depends on how many draws came before it, not
    // only on the input point.
    const float jy = jitter();
    const float jz = jitter();
    out = Point3D(x + jx, y + jy, z + jz);
    return out;
}

void S3DModifierExplode::deformArray(Point3D* pOut, const Point3D* pIn, int count)
{
    // Null buffers or fewer than three points leave pOut unwritten. When count is not a multiple
    // of three, the last one or two points of pOut are not written either.
    if (!pOut || !pIn || count < 3)
        return;
    // The elapsed time is scaled by 160 and is zero before detonation; e.g. time 2 and detonation
    // 1.5 give 80.
    const float elapsed = std::max(m_time * 160.0f - m_detonation * 160.0f, 0.0f);
    // Reseeding on every call makes the same seed give the same pieces each frame. Each triangle
    // makes seven draws in a fixed order (three for the move, three for the axis, one for the
    // angle), so reordering them changes every later triangle.
    Random::seed(static_cast<uint32_t>(m_seed));
    // Gizmo-to-object is recomputed from the object-to-gizmo that prepare left, so the pieces
    // return to the object frame.
    m_objectToGizmo.getInverse(m_gizmoToObject);
    auto randomFactor = [this]() {
        // With chaos 0, this factor is exactly 1 whatever is drawn.
        return static_cast<float>(Random::next()) * m_chaos / 32767.0f + 1.0f - m_chaos * 0.5f;
    };
    // Each consecutive triple of points is one triangle, moved as a rigid piece about its
    // centroid.
    for (int t = 0; t + 2 < count; t += 3) {
        Point3D p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = m_objectToGizmo.transformPoint(pIn[t + k]);
        const Point3D m((p[0].x + p[1].x + p[2].x) * 0.3333f, (p[0].y + p[1].y + p[2].y) * 0.3333f,
                        (p[0].z + p[1].z + p[2].z) * 0.3333f);
        const float length2 = m.x * m.x + m.y * m.y + m.z * m.z;
        float scale = 1.0f;
        // The falloff fades the effect with the centroid's distance from the gizmo origin; e.g.
        // falloff 10 gives 0.6 at distance 4 and 0 at distance 10 or more.
        if (m_bFalloff && m_falloff != 0.0f)
            scale = std::max(1.0f - std::sqrt(length2) / m_falloff, 0.0f);
        // The push falls with the squared distance; a centroid exactly at the gizmo origin gets no
        // push instead of a division by zero.
        const float push = length2 > 0.0f ? m_strength * 1.25f * elapsed * scale / length2 : 0.0f;
        // Gravity lowers only gizmo y, growing with the square of the elapsed time and faded by
        // the same falloff scale.
        const Point3D move(m.x * push * randomFactor(), m.y * push * randomFactor() -
                                                            m_gravity * 6.25e-6f * elapsed * elapsed * 0.5f * scale,
                           m.z * push * randomFactor());
        Point3D axis(static_cast<float>(Random::next()) / 16383.5f - 1.0f,
                     static_cast<float>(Random::next()) / 16383.5f - 1.0f,
                     static_cast<float>(Random::next()) / 16383.5f - 1.0f);
        // The clamp keeps the normalisation finite when all three draws land near zero.
        const float axisLength = std::max(axis.length(), 0.001f);
        axis *= 1.0f / axisLength;
        // The spin angle grows linearly with the elapsed time and fades with the falloff scale.
        const float angle = randomFactor() * m_spin * 0.0013089969f * elapsed * scale;
        for (int k = 0; k < 3; ++k) {
            // Turning about the centroid before moving keeps the triangle's shape.
            Point3D q = turn(p[k], m, axis, angle);
            q = Point3D(q.x + move.x, q.y + move.y, q.z + move.z);
            pOut[t + k] = m_gizmoToObject.transformPoint(q);
        }
    }
}

void S3DModifierExplode::saveParams(ChunkFileWriterManager* pManager)
{
    writeFloat(pManager, CHUNK_STRENGTH, m_strength);
    writeFloat(pManager, CHUNK_GRAVITY, m_gravity);
    writeFloat(pManager, CHUNK_DETONATION, m_detonation);
    writeFloat(pManager, CHUNK_CHAOS, m_chaos);
    writeFloat(pManager, CHUNK_SPIN, m_spin);
    writeFloat(pManager, CHUNK_FALLOFF, m_falloff);
    writeInt(pManager, CHUNK_FALLOFF_FLAG, m_bFalloff);
    writeInt(pManager, CHUNK_SEED, m_seed);
}

void S3DModifierExplode::loadParams(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_STRENGTH:
            m_strength = child.readFloat();
            break;
        case CHUNK_CHAOS:
            m_chaos = child.readFloat();
            break;
        case CHUNK_DETONATION:
            m_detonation = child.readFloat();
            break;
        case CHUNK_GRAVITY:
            m_gravity = child.readFloat();
            break;
        case CHUNK_SPIN:
            m_spin = child.readFloat();
            break;
        case CHUNK_FALLOFF:
            m_falloff = child.readFloat();
            break;
        case CHUNK_FALLOFF_FLAG:
            m_bFalloff = child.readInt();
            break;
        case CHUNK_SEED:
            m_seed = child.readInt();
            break;
        default:
            break;
        }
    });
}

void S3DModifierExplode::saveTracks(ChunkFileWriterManager* pManager)
{
    saveFloatTrack(pManager, CHUNK_STRENGTH_TRACK, m_pStrengthTrack);
    saveFloatTrack(pManager, CHUNK_GRAVITY_TRACK, m_pGravityTrack);
    saveFloatTrack(pManager, CHUNK_DETONATION_TRACK, m_pDetonationTrack);
    saveFloatTrack(pManager, CHUNK_CHAOS_TRACK, m_pChaosTrack);
    saveFloatTrack(pManager, CHUNK_SPIN_TRACK, m_pSpinTrack);
    saveFloatTrack(pManager, CHUNK_FALLOFF_TRACK, m_pFalloffTrack);
}

void S3DModifierExplode::loadTracks(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_STRENGTH_TRACK:
            loadFloatTrack(m_pStrengthTrack, child);
            break;
        case CHUNK_CHAOS_TRACK:
            loadFloatTrack(m_pChaosTrack, child);
            break;
        case CHUNK_DETONATION_TRACK:
            loadFloatTrack(m_pDetonationTrack, child);
            break;
        case CHUNK_GRAVITY_TRACK:
            loadFloatTrack(m_pGravityTrack, child);
            break;
        case CHUNK_SPIN_TRACK:
            loadFloatTrack(m_pSpinTrack, child);
            break;
        case CHUNK_FALLOFF_TRACK:
            loadFloatTrack(m_pFalloffTrack, child);
            break;
        default:
            break;
        }
    });
}
