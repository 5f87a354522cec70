// The single-axis deformers: skew, taper, twist, stretch and bend.
#include "scene3d/S3DModifierAxis.h"

#include "animation/TrackManager.h"
#include "scene3d/S3DModifierRecord.h"

#include <algorithm>
#include <cmath>

using namespace ModifierRecord;

namespace {

// Chunk ids of the parameter and track records. The taper's ids reuse 101 and 102 with other
// meanings; they are read only through the taper's own loadParams override, so the two sets never
// meet in one switch.
enum : uint16_t {
    CHUNK_AXIS = 100,
    CHUNK_FIRST = 101,
    CHUNK_SECOND = 102,
    CHUNK_TAPE_EFFECT = 101,
    CHUNK_TAPE_SYMMETRY = 102,
    CHUNK_TAPE_AMOUNT = 103,
    CHUNK_TAPE_CURVE = 104,
    CHUNK_FIRST_TRACK = 301,
    CHUNK_SECOND_TRACK = 302,
};

constexpr float HALF_PI = 1.5707964f;

// Which way each deformer turns axis X (about Z) or axis Z (about X) onto
// the gizmo's Y: the authoring tool did not use one convention for all.
constexpr float PLUS = HALF_PI;
constexpr float MINUS = -HALF_PI;

}  // namespace

// The bounding-box flag asks for the owner's box, which prepareAxis reads through objectBox to
// measure the extent along the chosen axis.
S3DModifierAxis::S3DModifierAxis()
{
    m_bNeedBoundingBox = 1;
}

// The two float track holders are owned here and freed with the modifier; the gizmo's own holders
// are freed by the base destructor.
S3DModifierAxis::~S3DModifierAxis()
{
    delete m_pFirstTrack;
    delete m_pSecondTrack;
}

// The gizmo tracks are evaluated first, then the two parameters, and a parameter without a holder
// keeps its loaded value. The formulas read factors that prepare computes from these values, so
// prepare has to follow update before any deformPoint.
void S3DModifierAxis::update(float time)
{
    updateGizmo(time);
    evaluate(m_pFirstTrack, time, m_first);
    evaluate(m_pSecondTrack, time, m_second);
}

void S3DModifierAxis::saveParams(ChunkFileWriterManager* pManager)
{
    // Written in id order; loadParams accepts them in any order and skips unknown ids.
    writeByte(pManager, CHUNK_AXIS, m_axis);
    writeFloat(pManager, CHUNK_FIRST, m_first);
    writeFloat(pManager, CHUNK_SECOND, m_second);
}

void S3DModifierAxis::loadParams(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_AXIS:
            m_axis = child.readByte();
            break;
        case CHUNK_FIRST:
            m_first = child.readFloat();
            break;
        case CHUNK_SECOND:
            m_second = child.readFloat();
            break;
        default:
            break;
        }
    });
}

void S3DModifierAxis::saveTracks(ChunkFileWriterManager* pManager)
{
    saveFloatTrack(pManager, CHUNK_FIRST_TRACK, m_pFirstTrack);
    saveFloatTrack(pManager, CHUNK_SECOND_TRACK, m_pSecondTrack);
}

void S3DModifierAxis::loadTracks(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        // Any other child is ignored, and a repeated id replaces the holder loaded before it.
        if (child.getId() == CHUNK_FIRST_TRACK)
            loadFloatTrack(m_pFirstTrack, child);
        else if (child.getId() == CHUNK_SECOND_TRACK)
            loadFloatTrack(m_pSecondTrack, child);
    });
}

float S3DModifierAxis::component(const Point3D& p) const
{
    // An axis byte other than 0 or 2 acts along Y, as the default does.
    return m_axis == 0 ? p.x : m_axis == 2 ? p.z : p.y;
}

// The order of steps matters: prepareGizmo rebuilds object-to-gizmo, the axis turn is folded into
// it, and only then is gizmo-to-object inverted, so fromGizmo undoes exactly what toGizmo did.
float S3DModifierAxis::prepareAxis(const AxisTurns& turns, Point3D& bmin, Point3D& bmax)
{
    prepareGizmo();
    objectBox(bmin, bmax);
    Matrix axis;
    // Axis Y already lies along gizmo Y and needs no turn; X and Z get the quarter turn the
    // deformer chose.
    if (m_axis == 0)
        axis.rotateZ(turns.turnZForX);
    else if (m_axis == 2)
        axis.rotateX(turns.turnXForZ);
    // Skew and bend also turn about Y by minus the second parameter, which swings the shear or
    // bend plane around the axis.
    if (turns.directionTurn)
        axis.rotateY(-m_second);
    m_objectToGizmo.multiplyBy(axis);
    invertObjectToGizmo();
    // The extent is measured on the object-matrix box, not in the gizmo frame; e.g. axis Z with a
    // box from z = -1 to 3 gives 4.
    return component(bmax) - component(bmin);
}

void S3DModifierSkew::prepare()
{
    Point3D bmin, bmax;
    float extent = prepareAxis({PLUS, MINUS, true}, bmin, bmax);
    // A flat box would divide by zero, so a tiny extent stands in and gives a very large factor.
    // E.g. amount 2 over extent 10 gives 0.2, so a point at gizmo y = 5 moves 1 along gizmo x.
    if (extent == 0.0f)
        extent = 0.000001f;
    m_factor = m_first / extent;
}

Point3D& S3DModifierSkew::deformPoint(Point3D& out, float x, float y, float z, int)
{
    if (m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    return fromGizmo(out, Point3D(g.x + m_factor * g.y, g.y, g.z));
}

void S3DModifierTape::saveParams(ChunkFileWriterManager* pManager)
{
    writeByte(pManager, CHUNK_AXIS, m_axis);
    writeByte(pManager, CHUNK_TAPE_EFFECT, m_effect);
    writeByte(pManager, CHUNK_TAPE_SYMMETRY, m_symmetry);
    writeFloat(pManager, CHUNK_TAPE_AMOUNT, m_first);
    writeFloat(pManager, CHUNK_TAPE_CURVE, m_second);
}

void S3DModifierTape::loadParams(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_AXIS:
            m_axis = child.readByte();
            break;
        case CHUNK_TAPE_EFFECT:
            m_effect = child.readByte();
            break;
        case CHUNK_TAPE_SYMMETRY:
            m_symmetry = child.readByte();
            break;
        case CHUNK_TAPE_AMOUNT:
            m_first = child.readFloat();
            break;
        case CHUNK_TAPE_CURVE:
            m_second = child.readFloat();
            break;
        default:
            break;
        }
    });
}

void S3DModifierTape::prepare()
{
    Point3D bmin, bmax;
    m_extent = prepareAxis({PLUS, MINUS, false}, bmin, bmax);
    // Effect 0 clears the Z flag and effect 2 clears the X flag.
    m_bFirstAxis = m_effect != 2;
    m_bSecondAxis = m_effect != 0;
}

Point3D& S3DModifierTape::deformPoint(Point3D& out, float x, float y, float z, int)
{
    // A zero extent would make u infinite, so a box that is flat along the axis is left alone.
    if (m_extent == 0.0f || m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    float u = g.y / m_extent;
    // With symmetry, the part below gizmo y = 0 tapers the same way as its mirror above.
    if (m_symmetry && u < 0.0f)
        u = -u;
    // f is 1 at u = 0 and amount + 1 at u = 1, with the curve bending it in between; e.g. amount 1
    // at u = 0.5 gives 1.5 with curve 0 and 0.5 * (0.5 * 2 + 1) + 1 = 2 with curve 2.
    const float f = u * ((1.0f - u) * m_second + m_first) + 1.0f;
    return fromGizmo(out, Point3D(m_bFirstAxis ? f * g.x : g.x, g.y, m_bSecondAxis ? f * g.z : g.z));
}

void S3DModifierTwist::prepare()
{
    Point3D bmin, bmax;
    m_extent = prepareAxis({MINUS, PLUS, false}, bmin, bmax);
    const float bias = m_second;
    if (bias == 0.0f) {
        m_bBias = false;
        m_biasExponent = 1.0f;
    } else {
        // The bias becomes an exponent through h: bias 50 gives h = 0.25 and exponent 2, while
        // bias -50 gives h = 0.75 and about 0.415. The clamp keeps the logarithm finite for a bias
        // at or beyond 100 or -100.
        const float h = std::clamp(1.0f - (bias + 100.0f) * 0.005f, 0.00001f, 0.99999f);
        m_bBias = true;
        m_biasExponent = std::log(h) / std::log(0.5f);
    }
    if (m_extent != 0.0f) {
        // Without bias, the angle grows linearly at amount over extent per unit of gizmo y.
        m_anglePerUnit = m_first / m_extent;
    } else {
        // A box flat along the axis has no twist until the next update
        // gives the angle again.
        m_first = 0.0f;
        m_anglePerUnit = 0.0f;
    }
}

Point3D& S3DModifierTwist::deformPoint(Point3D& out, float x, float y, float z, int)
{
    // A zero angle leaves points alone. After prepare this also covers a flat box, whose m_first
    // was zeroed, so the bias branch does not divide by a zero m_extent.
    if (m_first == 0.0f || m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    float theta;
    if (!m_bBias) {
        theta = g.y * m_anglePerUnit;
    } else {
        // With bias, theta follows |u| raised to the exponent and takes u's sign; e.g. exponent 2
        // and u = 0.5 give a quarter of the full angle.
        const float u = g.y / m_extent;
        theta = m_first * std::pow(std::fabs(u), m_biasExponent);
        if (u < 0.0f)
            theta = -theta;
    }
    const float c = std::cos(theta);
    const float s = std::sin(theta);
    // A turn about gizmo Y by theta; gizmo y stays as it was.
    return fromGizmo(out, Point3D(g.x * c + g.z * s, g.y, g.z * c - g.x * s));
}

void S3DModifierStretch::prepare()
{
    Point3D bmin, bmax;
    prepareAxis({MINUS, PLUS, false}, bmin, bmax);
    // The box bounds along the axis; deformPoint maps gizmo y to 0 at m_axisMin and 1 at
    // m_axisMax.
    m_axisMin = component(bmin);
    m_axisMax = component(bmax);
    // A second of 1 gives 2, a second of -1 gives 0.5, and a second of 0 gives 1.
    m_amplify = m_second >= 0.0f ? m_second + 1.0f : 1.0f / (1.0f - m_second);
}

Point3D& S3DModifierStretch::deformPoint(Point3D& out, float x, float y, float z, int)
{
    const float s = m_first;
    // Zero stretch, a box flat along the axis (which would divide by zero below) or a degenerate
    // gizmo leave the point where it is.
    if (s == 0.0f || m_axisMax == m_axisMin || m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    const float m = (g.y - m_axisMin) / (m_axisMax - m_axisMin);
    float r;
    float c;
    // c scales along Y, and r is the cross-section factor at the middle; e.g. stretch 1 with
    // amplify 1 gives c = 2 and r = 0.5, and stretch -0.5 gives c of about 0.667 and r = 1.5.
    if (s >= 0.0f) {
        r = 1.0f / (s * m_amplify + 1.0f);
        c = s + 1.0f;
    } else {
        r = 1.0f - s * m_amplify;
        c = -1.0f / (s - 1.0f);
    }
    // This expands to 1 - 4(1 - r) m (1 - m): it is 1 at both ends and r at m = 0.5, so the ends
    // keep their width while the middle narrows or swells.
    const float f = m * (m * ((1.0f - r) * 4.0f) + (1.0f - r) * -4.0f) + 1.0f;
    return fromGizmo(out, Point3D(f * g.x, c * g.y, f * g.z));
}

void S3DModifierBend::prepare()
{
    Point3D bmin, bmax;
    const float extent = prepareAxis({PLUS, MINUS, true}, bmin, bmax);
    // Amounts smaller than 0.0001 in size count as no bend, which deformPoint reads as a zero
    // radius. Otherwise a point at gizmo y equal to the extent is swept through an angle of the
    // amount in radians.
    m_radius = std::fabs(m_first) < 0.0001f ? 0.0f : extent / m_first;
}

Point3D& S3DModifierBend::deformPoint(Point3D& out, float x, float y, float z, int)
{
    if (m_radius == 0.0f || m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    // At gizmo y = 0, theta is pi and a point with x = 0 maps to (0, 0), so the bend starts at the
    // gizmo origin; the arm keeps each point's distance from the bend line.
    const float theta = 3.1415927f - g.y / m_radius;
    const float arm = m_radius - g.x;
    return fromGizmo(out, Point3D(m_radius + arm * std::cos(theta), arm * std::sin(theta), g.z));
}
