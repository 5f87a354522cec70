// Lights: their record, per-frame update and preparation, and the loops
// that run the kernels over an object's lights.
#include "scene3d/S3DLight.h"

#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DLightKernels.h"
#include "scene3d/S3DTrackSlots.h"

namespace {

// Reads the translation from the fourth row, m[3][0..2], the row whose z the plane kernel adds as
// its offset; prepare takes both the light's and the target's positions this way.
Point3D translationOf(const Matrix& m) { return Point3D(m.m[3][0], m.m[3][1], m.m[3][2]); }

// The plane kernels read only this matrix's third column, as the depth along the axis from eye
// towards target.
Matrix lookFrom(const Point3D& eye, const Point3D& target)
{
    Matrix m;
    m.setCamera(eye.x, eye.y, eye.z, target.x, target.y, target.z, 0.0f);
    return m;
}

}  // namespace

// The light owns the six holders that loadTracks fills; deleting a null pointer does nothing, so
// kinds that no chunk loaded need no test.
S3DLight::~S3DLight()
{
    delete m_pIntensityTrack;
    delete m_pColorTrack;
    delete m_pNearTrack;
    delete m_pFarTrack;
    delete m_pHotspotTrack;
    delete m_pFalloffTrack;
}

void S3DLight::update(float time)
{
    using S3DTrackSlots::valueAt;
    // The target node is evaluated only for spot and plane lights, the same test prepare makes
    // before it reads the target's matrix.
    m_node.update(time);
    if (hasTarget())
        m_target.m_node.update(time);
    // Only a light whose type is exactly spot evaluates its cone tracks; a plane light, or any
    // other type that the loops light as a spot, keeps the hotspot and falloff it loaded.
    if (m_type == TYPE_SPOT) {
        if (m_pHotspotTrack)
            m_hotspot = valueAt(*m_pHotspotTrack, time);
        if (m_pFalloffTrack)
            m_falloff = valueAt(*m_pFalloffTrack, time);
    }
    if (m_pIntensityTrack) {
        m_intensity = valueAt(*m_pIntensityTrack, time);
        // Held at 0 because an add kernel sums this value into the array, so a negative intensity
        // would take away light that earlier lights of the list gave.
        if (m_intensity < 0.0f)
            m_intensity = 0.0f;
    }
    if (m_pColorTrack)
        m_color = valueAt(*m_pColorTrack, time);
    if (m_pNearTrack)
        m_nearAttenuation = valueAt(*m_pNearTrack, time);
    if (m_pFarTrack)
        m_farAttenuation = valueAt(*m_pFarTrack, time);
}

void S3DLight::prepare(const S3DCamera& camera)
{
    // Uses the node matrices as the last update left them, so it gives this frame's positions only
    // after update(time) has run.
    const Matrix& view = camera.getViewMatrix();
    m_worldPosition = translationOf(m_node.getMatrix());
    m_cameraPosition = view.transformPoint(m_worldPosition);
    // An omni light stops here: its target positions and light matrix keep whatever they held
    // before.
    if (!hasTarget())
        return;
    m_targetWorldPosition = translationOf(m_target.m_node.getMatrix());
    m_targetCameraPosition = view.transformPoint(m_targetWorldPosition);
    // Built from camera-space positions, so lightCameraSpace can hand it to the plane kernels with
    // camera-space vertices as they are.
    m_lightMatrix = lookFrom(m_cameraPosition, m_targetCameraPosition);
}

void S3DLight::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 1:
            loadNode(child);
            break;
        case 2:
            m_target.loadNode(child);
            break;
        case 100:
            loadValues(child);
            break;
        case 200:
            loadTracks(child);
            break;
        default:
            break;
        }
    }
}

void S3DLight::loadValues(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 101:
            child.readPoint3D(m_color);
            break;
        case 102:
            m_intensity = child.readFloat();
            break;
        case 103:
            m_nearAttenuation = child.readFloat();
            break;
        case 104:
            m_farAttenuation = child.readFloat();
            break;
        case 105:
            // Any integer is stored; the loops treat 1 as omni, 3 as plane and every other value
            // as a spot.
            m_type = child.readInt();
            break;
        // The falloff comes before the hotspot, here and among the tracks.
        case 106:
            m_falloff = child.readFloat();
            break;
        case 107:
            m_hotspot = child.readFloat();
            break;
        default:
            break;
        }
    }
}

// Each holder pointer is passed by reference to loadHolder, so the light's own member is what it
// loads into; the destructor deletes all six.
void S3DLight::loadTracks(ChunkFileReader& chunk)
{
    using S3DTrackSlots::loadHolder;
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 201:
            loadHolder(m_pIntensityTrack, child);
            break;
        case 202:
            loadHolder(m_pColorTrack, child);
            break;
        case 203:
            loadHolder(m_pNearTrack, child);
            break;
        case 204:
            loadHolder(m_pFarTrack, child);
            break;
        case 205:
            loadHolder(m_pFalloffTrack, child);
            break;
        case 206:
            loadHolder(m_pHotspotTrack, child);
            break;
        default:
            break;
        }
    }
}

// --- the loops ---

bool S3DLightList::lightCameraSpace(float* pOut, const Point3D* pPos, const Point3D* pNormal, bool withNormals,
                                    int count) const
{
    // Stays true until a present light has been run; it picks the set kernel for that light and
    // the add kernel for each later one.
    bool first = true;
    // A null array or a count of 0 or below ends the loop at once, and pOut is then left
    // untouched.
    for (int i = 0; m_ppLight && i < m_nbLight; ++i) {
        const S3DLight* l = m_ppLight[i];
        if (!l)
            continue;
        const float n = l->m_nearAttenuation;
        const float f = l->m_farAttenuation;
        const float in = l->m_intensity;
        // Omni and plane are matched by type; everything else falls to the spot branch, including
        // types other than the three constants.
        if (l->isOmni()) {
            if (withNormals) {
                if (first)
                    lightOmniSet(pOut, pPos, pNormal, count, l->m_cameraPosition, n, f, in);
                else
                    lightOmniAdd(pOut, pPos, pNormal, count, l->m_cameraPosition, n, f, in);
            } else {
                if (first)
                    lightOmniSetNoNormal(pOut, pPos, count, l->m_cameraPosition, n, f, in);
                else
                    lightOmniAddNoNormal(pOut, pPos, count, l->m_cameraPosition, n, f, in);
            }
        } else if (l->isPlane()) {
            // The plane kernels never read the normals.
            if (first)
                lightPlaneSetNoNormal(pOut, pPos, count, l->m_lightMatrix, n, f, in);
            else
                lightPlaneAddNoNormal(pOut, pPos, count, l->m_lightMatrix, n, f, in);
        } else {
            const Point3D& light = l->m_cameraPosition;
            const Point3D& target = l->m_targetCameraPosition;
            if (withNormals) {
                if (first)
                    lightSpotSet(pOut, pPos, pNormal, count, light, target, n, f, in, l->m_hotspot, l->m_falloff);
                else
                    lightSpotAdd(pOut, pPos, pNormal, count, light, target, n, f, in, l->m_hotspot, l->m_falloff);
            } else {
                if (first)
                    lightSpotSetNoNormal(pOut, pPos, count, light, target, n, f, in, l->m_hotspot, l->m_falloff);
                else
                    lightSpotAddNoNormal(pOut, pPos, count, light, target, n, f, in, l->m_hotspot, l->m_falloff);
            }
        }
        // Set after every light present, even one whose kernel gave 0 to every vertex, so it still
        // counts as a light and blocks the fallback.
        first = false;
    }
    // False only when no entry was present: pOut was not written, and the callers decide on a
    // fallback.
    return !first;
}

void S3DLightList::lightVertices(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count) const
{
    // With no light present and no camera set, nothing is written and pOut keeps what the caller
    // put there.
    if (!lightCameraSpace(pOut, pPos, pNormal, true, count) && m_pCamera)
        lightHeadlight(pOut, pPos, pNormal, count);
}

void S3DLightList::lightVerticesNoNormal(float* pOut, const Point3D* pPos, int count) const
{
    if (!lightCameraSpace(pOut, pPos, nullptr, false, count) && m_pCamera)
        lightDistanceFade(pOut, pPos, count);
}

// toLocal is taken by value and applied afresh to each light on every call; this loop only ever
// uses the kernels without normals.
void S3DLightList::lightVerticesLocal(float* pOut, const Point3D* pPos, int count, Matrix toLocal) const
{
    bool first = true;
    for (int i = 0; m_ppLight && i < m_nbLight; ++i) {
        const S3DLight* l = m_ppLight[i];
        if (!l)
            continue;
        const Point3D light = toLocal.transformPoint(l->m_worldPosition);
        // The target is transformed for every light, omni too, though only the plane and spot
        // branches use it.
        const Point3D target = toLocal.transformPoint(l->m_targetWorldPosition);
        const float n = l->m_nearAttenuation;
        const float f = l->m_farAttenuation;
        const float in = l->m_intensity;
        if (l->isOmni()) {
            if (first)
                lightOmniSetNoNormal(pOut, pPos, count, light, n, f, in);
            else
                lightOmniAddNoNormal(pOut, pPos, count, light, n, f, in);
        } else if (l->isPlane()) {
            // The light's own matrix is for camera space; this one is built
            // in the object's space the same way.
            const Matrix m = lookFrom(light, target);
            if (first)
                lightPlaneSetNoNormal(pOut, pPos, count, m, n, f, in);
            else
                lightPlaneAddNoNormal(pOut, pPos, count, m, n, f, in);
        } else {
            if (first)
                lightSpotSetNoNormal(pOut, pPos, count, light, target, n, f, in, l->m_hotspot, l->m_falloff);
            else
                lightSpotAddNoNormal(pOut, pPos, count, light, target, n, f, in, l->m_hotspot, l->m_falloff);
        }
        first = false;
    }
}
