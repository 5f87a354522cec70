// The camera: projection constants, the view from eye and target, the
// transforms and the projection of vertices, and the camera record.
#include "scene3d/S3DCamera.h"

#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "scene3d/S3DProjection.h"
#include "scene3d/S3DTrackSlots.h"

#include <cmath>

namespace {

// Chunk ids by nesting level: eye and target nodes, the values block and the tracks block sit in
// the camera record; 101 to 104 occur only inside the values block (100), and 201 and 202 only
// inside the tracks block (200).
constexpr uint16_t CHUNK_EYE = 1;
constexpr uint16_t CHUNK_TARGET = 2;
constexpr uint16_t CHUNK_VALUES = 100;
constexpr uint16_t CHUNK_FOV = 101;
constexpr uint16_t CHUNK_ROLL = 102;
constexpr uint16_t CHUNK_NEAR = 103;
constexpr uint16_t CHUNK_FAR = 104;
constexpr uint16_t CHUNK_TRACKS = 200;
constexpr uint16_t CHUNK_FOV_TRACK = 201;
constexpr uint16_t CHUNK_ROLL_TRACK = 202;

// The holder must be non-null, since callers check it; a holder whose getTrack returns null yields
// 0, which then becomes the fov or roll as it stands.
float floatTrackValue(TrackManagerFloat* pHolder, float t)
{
    TrackFloat* pTrack = pHolder->getTrack();
    return pTrack ? pTrack->getValue(t) : 0.0f;
}

}  // namespace

S3DCamera::S3DCamera()
{
    // The target starts 100 units down negative z from the origin.
    m_target.m_node.setPosition(0.00001f, 0.00001f, -100.0f);
    setProjection(DEFAULT_FOV, 512.0f, 256.0f, DEFAULT_NEAR, DEFAULT_FAR);
    // Forces the next prepare to recompute the scale and push the fov into the frustum.
    m_bProjectionDirty = true;
}

S3DCamera::~S3DCamera()
{
    delete m_pFovTrack;
    delete m_pRollTrack;
}

void S3DCamera::computeScale()
{
    // The y scale takes the whole height, not half of it, as the shows were
    // authored: the picture is stretched vertically by two.
    const float cot = S3DProjection::cotHalf(m_fov);
    // With the default 512x256 view both scales come to cot x 256, so x and y are scaled alike.
    m_scaleX = cot * m_width * 0.5f;
    m_scaleY = cot * m_height;
}

void S3DCamera::setProjection(float fov, float width, float height, float nearDistance, float farDistance)
{
    m_fov = fov;
    m_width = width;
    m_height = height;
    // The projection centre is the middle of the view: 256, 128 for 512x256.
    m_centerX = width * 0.5f;
    m_centerY = height * 0.5f;
    computeScale();
    m_frustum.set(fov, width, height, nearDistance, farDistance);
    setNear(nearDistance);
    setFar(farDistance);
}

void S3DCamera::setViewSize(int width, int height)
{
    setProjection(m_fov, static_cast<float>(width), static_cast<float>(height), m_near, m_far);
}

void S3DCamera::setNear(float nearDistance)
{
    // The frustum receives the clamped value, so both always agree on the near distance.
    m_near = S3DProjection::clampNear(nearDistance);
    m_frustum.setNear(m_near);
}

void S3DCamera::setFar(float farDistance)
{
    m_far = farDistance;
    m_frustum.setFar(farDistance);
}

void S3DCamera::setFov(float fov)
{
    // An unchanged fov leaves the dirty flag alone, so an animated fov that holds still costs no
    // rebuild in prepare.
    if (fov == m_fov)
        return;
    // Only the field changes here; scale and frustum follow at the next prepare.
    m_fov = fov;
    m_bProjectionDirty = true;
}

void S3DCamera::update(float t)
{
    if (m_pFovTrack)
        setFov(floatTrackValue(m_pFovTrack, t));
    if (m_pRollTrack)
        m_roll = floatTrackValue(m_pRollTrack, t);
    // Nodes are updated after the tracks; prepare reads their matrices, so it belongs after update
    // each frame.
    m_node.update(t);
    m_target.m_node.update(t);
}

void S3DCamera::prepare()
{
    if (m_bProjectionDirty) {
        m_bProjectionDirty = false;
        computeScale();
        m_frustum.setFov(m_fov);
    }
    lookAt(getEyePosition(), getTargetPosition());
}

Point3D S3DCamera::getEyePosition()
{
    const Matrix m = m_node.getMatrix();
    // The position is the translation row of the node's world matrix.
    return Point3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

Point3D S3DCamera::getTargetPosition()
{
    const Matrix m = m_target.m_node.getMatrix();
    return Point3D(m.m[3][0], m.m[3][1], m.m[3][2]);
}

void S3DCamera::lookAt(const Point3D& eye, const Point3D& target)
{
    const Point3D d(target.x - eye.x, target.y - eye.y, target.z - eye.z);
    float len = d.length();
    // Eye and target closer than 0.001 would divide by almost zero; the floor keeps n finite.
    if (len < 0.001f)
        len = 0.001f;
    const float nx = d.x / len;
    const float ny = d.y / len;
    const float nz = d.z / len;
    // A line of sight exactly along z takes the general formula too: pitch
    // 0 and yaw 0 or -pi, so the camera looks where its target is. (The
    // default target, stored in single precision, gives n.z = -1 exactly.)
    // Rounding can carry n.y just past 1 when d lies along y.
    const double sinPitch = ny > 1.0f ? 1.0 : (ny < -1.0f ? -1.0 : static_cast<double>(ny));
    const float pitch = static_cast<float>(std::asin(sinPitch));
    // Yaw from x against z: a target along +z gives 0, one along +x gives -pi/2.
    const float yaw = -static_cast<float>(std::atan2(static_cast<double>(nx), static_cast<double>(nz)));

    // Roll enters negated, together with pitch and yaw, into the rotation that transformNormals
    // reuses.
    m_viewRotation.setRotation(pitch, yaw, -m_roll);
    m_viewMatrix.setTranslation(-eye.x, -eye.y, -eye.z);
    m_viewMatrix.multiplyBy(m_viewRotation);
}

void S3DCamera::transformPoints(Point3D* pOut, const Point3D* pIn, int count, const Matrix& object) const
{
    Matrix m;
    // Object and view matrices are combined once, then applied to every point.
    object.multiply(m, m_viewMatrix);
    for (int i = 0; i < count; ++i)
        pOut[i] = m.transformPoint(pIn[i]);
}

void S3DCamera::transformNormals(Point3D* pOut, const Point3D* pIn, int count, const Matrix& objectRotation) const
{
    Matrix m;
    // Only the rotations are combined and applied with transformVector, so normals are never
    // translated.
    objectRotation.multiply(m, m_viewRotation);
    for (int i = 0; i < count; ++i)
        pOut[i] = m.transformVector(pIn[i]);
}

void S3DCamera::projectPoints(Vec4* pOut, const Point3D* pIn, int count) const
{
    // The accepted area stops one pixel inside each edge: for width 512, sx must lie in 1..510.
    const float right = m_width - 2.0f;
    const float bottom = m_height - 2.0f;
    for (int i = 0; i < count; ++i) {
        const Point3D& p = pIn[i];
        // A point before the near distance is still projected; the flag only marks it for
        // clipping.
        int32_t flag = p.z < m_near ? 1 : 0;
        const float iz = 1.0f / p.z;
        const float sx = p.x * m_scaleX * iz + m_centerX;
        const float sy = m_centerY - p.y * m_scaleY * iz;
        if (sx < 1.0f || sx > right || sy < 1.0f || sy > bottom)
            flag = 1;
        // A zero scale or fov from a holder without a track, or a point on
        // the eye, gives values no filler can take: keep them off the screen.
        if (!std::isfinite(sx) || !std::isfinite(sy) || !std::isfinite(iz))
            flag = 1;
        pOut[i].x = sx;
        pOut[i].y = sy;
        // z keeps 1/z rather than depth, so larger values are nearer.
        pOut[i].z = iz;
        pOut[i].setClipFlag(flag);
    }
}

void S3DCamera::projectPoint(const Point3D& point, float& screenX, float& screenY) const
{
    const Point3D c = m_viewMatrix.transformPoint(point);
    // A point in the eye's z plane gets iz 0 and lands on the centre instead of dividing by zero.
    const float iz = c.z != 0.0f ? 1.0f / c.z : 0.0f;
    screenX = c.x * m_scaleX * iz + m_centerX;
    screenY = m_centerY - c.y * m_scaleY * iz;
}

void S3DCamera::setFovTrack(TrackManagerFloat* pTrack)
{
    // The camera owns its holders: a new one deletes the old, and setting the same one again keeps
    // it.
    if (pTrack != m_pFovTrack)
        delete m_pFovTrack;
    m_pFovTrack = pTrack;
}

void S3DCamera::setRollTrack(TrackManagerFloat* pTrack)
{
    if (pTrack != m_pRollTrack)
        delete m_pRollTrack;
    m_pRollTrack = pTrack;
}

void S3DCamera::load(ChunkFileReader& chunk)
{
    // Values start from the current ones, so fields missing from the record stay unchanged.
    float fov = m_fov;
    float roll = m_roll;
    float nearDistance = m_near;
    float farDistance = m_far;
    ChunkFileReader child;
    // Unknown chunk ids are skipped, leaving older or newer records readable.
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_EYE:
            loadNode(child);
            break;
        case CHUNK_TARGET:
            m_target.loadNode(child);
            break;
        case CHUNK_VALUES:
            loadValues(child, fov, roll, nearDistance, farDistance);
            break;
        case CHUNK_TRACKS:
            loadTracks(child);
            break;
        default:
            break;
        }
    }
    // The projection is rebuilt at 512x256 whatever view size was set earlier; setViewSize
    // afterwards restores a different one.
    setProjection(fov, 512.0f, 256.0f, nearDistance, farDistance);
    setRoll(roll);
}

void S3DCamera::loadValues(ChunkFileReader& chunk, float& fov, float& roll, float& nearDistance, float& farDistance)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_FOV:
            // A repeated chunk overwrites the earlier value; the last one wins.
            fov = child.readFloat();
            break;
        case CHUNK_ROLL:
            roll = child.readFloat();
            break;
        case CHUNK_NEAR:
            nearDistance = child.readFloat();
            break;
        case CHUNK_FAR:
            farDistance = child.readFloat();
            break;
        default:
            break;
        }
    }
}

void S3DCamera::loadTracks(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case CHUNK_FOV_TRACK:
            // The fov and roll slots each receive the holder loaded from their chunk, for update
            // to read.
            S3DTrackSlots::loadHolder(m_pFovTrack, child);
            break;
        case CHUNK_ROLL_TRACK:
            S3DTrackSlots::loadHolder(m_pRollTrack, child);
            break;
        default:
            break;
        }
    }
}
