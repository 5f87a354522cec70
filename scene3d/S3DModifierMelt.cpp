// The melt deformer.
#include "scene3d/S3DModifierMelt.h"

#include "animation/TrackManager.h"
#include "scene3d/S3DModifierRecord.h"

#include <algorithm>
#include <cmath>

using namespace ModifierRecord;

namespace {

// Implements the melt deformer: in gizmo space each point is first pushed outward along the two
// spread axes, then lowered along the melt axis towards the box floor, or raised towards the top
// when flipped. prepare derives the box centre, radius, horizontal radius and the amount and
// spread fractions from the values update has evaluated from the tracks. deformPoint reads only
// those cached values. Parameters and tracks are stored in separate chunk sets, and unknown ids
// are ignored on load.
enum : uint16_t {
    CHUNK_AXIS = 100,
    CHUNK_FLIP = 101,
    CHUNK_AMOUNT = 102,
    CHUNK_SPREAD = 103,
    CHUNK_SOLIDITY = 104,
    CHUNK_AMOUNT_TRACK = 301,
    CHUNK_SPREAD_TRACK = 302,
    CHUNK_SOLIDITY_TRACK = 303,
};

// The axis byte as the authoring tool wrote it: 0 melts along Y, 1 along X,
// 2 along Z; the two spread axes are listed in the order the horizontal
// distance takes them.
struct MeltAxes {
    int melt;
    int spreadA;
    int spreadB;
};

// Example: byte 0 gives melt index 1 (y) and spreads on x, then z.
MeltAxes meltAxes(uint8_t axis)
{
    switch (axis) {
    case 0:
        return {1, 0, 2};
    case 2:
        return {2, 0, 1};
    default:  // 1, and any byte the table does not know, as the default
        return {0, 2, 1};
    }
}

float& at(Point3D& p, int i)
{
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}

float at(const Point3D& p, int i)
{
    return i == 0 ? p.x : i == 1 ? p.y : p.z;
}

// Zero counts as positive, so a zero offset still gets a +1 sign.
float signOf(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

S3DModifierMelt::S3DModifierMelt()
{
    m_type = TYPE_MELT;
    m_bNeedBoundingBox = 1;
}

S3DModifierMelt::~S3DModifierMelt()
{
    delete m_pAmountTrack;
    delete m_pSpreadTrack;
    delete m_pSolidityTrack;
}

void S3DModifierMelt::update(float time)
{
    updateGizmo(time);
    evaluate(m_pAmountTrack, time, m_amount);
    evaluate(m_pSpreadTrack, time, m_spread);
    evaluate(m_pSolidityTrack, time, m_solidity);
}

void S3DModifierMelt::prepare()
{
    prepareGizmo();
    invertObjectToGizmo();
    objectBox(m_boxMin, m_boxMax);
    const Point3D size(m_boxMax.x - m_boxMin.x, m_boxMax.y - m_boxMin.y, m_boxMax.z - m_boxMin.z);
    m_boxCenter = Point3D(m_boxMin.x + size.x * 0.5f, m_boxMin.y + size.y * 0.5f, m_boxMin.z + size.z * 0.5f);
    // Example: a box of size 4, 2, 6 gives a radius of 3. Melting along Y, its horizontal radius,
    // the centre-to-corner distance in the spread plane, is hypot(2, 3) ≈ 3.61.
    m_radius = std::max({size.x, size.y, size.z}) * 0.5f;
    // Amount and spread are percentages: 50 becomes 0.5, and m_spreadProduct is the product of the
    // two fractions.
    m_amountFraction = m_amount * 0.01f;
    m_spreadFraction = m_spread * 0.01f;
    m_spreadProduct = m_amountFraction * m_spreadFraction;
    m_solidityCopy = m_solidity;
    const MeltAxes axes = meltAxes(m_axis);
    m_horizontalRadius = std::hypot(at(m_boxMax, axes.spreadA) - at(m_boxCenter, axes.spreadA),
                                    at(m_boxMax, axes.spreadB) - at(m_boxCenter, axes.spreadB));
}

Point3D& S3DModifierMelt::deformPoint(Point3D& out, float x, float y, float z, int)
{
    if (m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    const Point3D& c = m_boxCenter;
    const MeltAxes axes = meltAxes(m_axis);
    Point3D w = g;
    Point3D d(g.x - c.x, g.y - c.y, g.z - c.z);
    // A point at the box centre would divide by zero in k, so its offset is replaced by (1, 1, 1).
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        d = Point3D(1.0f, 1.0f, 1.0f);
    if (g.x == 0.0f && g.y == 0.0f && g.z == 0.0f)
        w = Point3D(1.0f, 1.0f, 1.0f);
    // k·|di| equals radius·|di|/|d|, which is at most the radius, so each spread axis moves
    // outward by up to m_spreadProduct times the radius, in the sign of di.
    const float k = m_radius / d.length();
    for (int i : {axes.spreadA, axes.spreadB}) {
        const float di = at(d, i);
        at(w, i) = at(c, i) + di + m_spreadProduct * std::fabs(k * di) * signOf(di);
    }
    const int m = axes.melt;
    // Points below the box floor on the melt axis keep only the spread, even when flipped.
    if (at(g, m) < at(m_boxMin, m))
        return fromGizmo(out, w);
    const float h = std::hypot(at(w, axes.spreadA) - at(c, axes.spreadA), at(w, axes.spreadB) - at(c, axes.spreadB));
    // e is how far the spread point lies inside the horizontal radius, and 0 outside it.
    const float e = std::max(m_horizontalRadius - h, 0.0f);
    const float a = m_amountFraction;
    if (m_solidityCopy == 0.0f) {
        // Solidity 0 has no quotient: it is taken as the limit of a tiny
        // solidity, where the inner part collapses onto the floor (or the
        // top) at once and the rest sags by a x h.
        if (e > 0.0f && a > 0.0f) {
            at(w, m) = m_flip ? at(m_boxMax, m) : at(m_boxMin, m);
            return fromGizmo(out, w);
        }
    }
    // Worked case: amount 50 (a = 0.5), h = 1, horizontal radius 3 and solidity 2 give e = 2,
    // distance = 1 + 2 / 2 = 2 and sag = 1. A point at melt height 1.5 over a floor at 0 drops to
    // 0.5, and never below the floor.
    const float distance = m_solidityCopy != 0.0f ? h + e / m_solidityCopy : h;
    const float sag = a * distance;
    // Unflipped points sink and are clamped to the box floor; flipped ones rise and are clamped to
    // the box top.
    if (!m_flip)
        at(w, m) = std::max(at(w, m) - sag, at(m_boxMin, m));
    else
        at(w, m) = std::min(at(w, m) + sag, at(m_boxMax, m));
    return fromGizmo(out, w);
}

void S3DModifierMelt::saveParams(ChunkFileWriterManager* pManager)
{
    writeByte(pManager, CHUNK_AXIS, m_axis);
    writeByte(pManager, CHUNK_FLIP, m_flip);
    writeFloat(pManager, CHUNK_AMOUNT, m_amount);
    writeFloat(pManager, CHUNK_SPREAD, m_spread);
    writeFloat(pManager, CHUNK_SOLIDITY, m_solidity);
}

void S3DModifierMelt::loadParams(ChunkFileReader& chunk)
{
    // Children with unknown ids are skipped, and a missing child leaves its field unchanged.
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_AXIS:
            m_axis = child.readByte();
            break;
        case CHUNK_FLIP:
            m_flip = child.readByte();
            break;
        case CHUNK_AMOUNT:
            m_amount = child.readFloat();
            break;
        case CHUNK_SPREAD:
            m_spread = child.readFloat();
            break;
        case CHUNK_SOLIDITY:
            m_solidity = child.readFloat();
            break;
        default:
            break;
        }
    });
}

void S3DModifierMelt::saveTracks(ChunkFileWriterManager* pManager)
{
    saveFloatTrack(pManager, CHUNK_AMOUNT_TRACK, m_pAmountTrack);
    saveFloatTrack(pManager, CHUNK_SPREAD_TRACK, m_pSpreadTrack);
    saveFloatTrack(pManager, CHUNK_SOLIDITY_TRACK, m_pSolidityTrack);
}

void S3DModifierMelt::loadTracks(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_AMOUNT_TRACK:
            loadFloatTrack(m_pAmountTrack, child);
            break;
        case CHUNK_SPREAD_TRACK:
            loadFloatTrack(m_pSpreadTrack, child);
            break;
        case CHUNK_SOLIDITY_TRACK:
            loadFloatTrack(m_pSolidityTrack, child);
            break;
        default:
            break;
        }
    });
}
