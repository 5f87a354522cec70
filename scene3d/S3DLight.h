// The lights of a 3D scene: omni, spot (a cone towards its target) and
// plane (a depth along the axis towards its target), each with an
// intensity and a linear attenuation between a near and a far distance.
// Lighting is one intensity per vertex; a light's colour is loaded and
// animated but lights nothing. The loops that objects call to fill their
// intensity arrays work on an S3DLightList.
#pragma once

#include "core/Matrix.h"
#include "core/Point3D.h"
#include "scene3d/S3DElement.h"

#include <cstdint>

class ChunkFileReader;
class S3DCamera;
class TrackManagerFloat;
class TrackManagerPoint3D;

class S3DLight : public S3DElement {
public:
    static constexpr int32_t TYPE_OMNI = 1;
    static constexpr int32_t TYPE_SPOT = 2;
    static constexpr int32_t TYPE_PLANE = 3;

    S3DLight() = default;
    ~S3DLight() override;

    // The tracks at time (scene frames). A holder without a track gives 0
    // (or black); a negative intensity becomes 0.
    void update(float time);
    // Positions for the current camera; spot and plane lights also their
    // target's and the light matrix, whose z axis points at the target.
    void prepare(const S3DCamera& camera);
    // The light record: 1 node, 2 target node, 100 values, 200 tracks.
    void load(ChunkFileReader& chunk);

    // Anything but omni and plane is lit as a spot.
    bool isOmni() const { return m_type == TYPE_OMNI; }
    bool isPlane() const { return m_type == TYPE_PLANE; }
    // Only spot and plane lights follow their target; a light of another
    // type lit as a spot keeps its target positions as they were.
    bool hasTarget() const { return m_type == TYPE_SPOT || m_type == TYPE_PLANE; }

    int32_t m_type = TYPE_OMNI;
    S3DElement m_target;
    Point3D m_color{1.0f, 1.0f, 1.0f};
    float m_intensity = 1.0f;
    // Full below near, nothing from far on. The defaults have near above
    // far on purpose: full up to 200, nothing beyond.
    float m_nearAttenuation = 400.0f;
    float m_farAttenuation = 200.0f;
    // Half-angles of the full cone and of the outer cone, in radians.
    float m_hotspot = 1.2f;
    float m_falloff = 1.6f;
    Point3D m_worldPosition;
    Point3D m_cameraPosition;
    Point3D m_targetWorldPosition;
    Point3D m_targetCameraPosition;
    Matrix m_lightMatrix;
    TrackManagerFloat* m_pIntensityTrack = nullptr;
    TrackManagerPoint3D* m_pColorTrack = nullptr;
    TrackManagerFloat* m_pNearTrack = nullptr;
    TrackManagerFloat* m_pFarTrack = nullptr;
    TrackManagerFloat* m_pHotspotTrack = nullptr;
    TrackManagerFloat* m_pFalloffTrack = nullptr;

private:
    void loadValues(ChunkFileReader& chunk);
    void loadTracks(ChunkFileReader& chunk);
};

// The lights of one object, filled in by the caller before each call. The
// first light sets the intensities, every further one adds to them. An
// entry may be empty (a light name that found no light): it is passed over,
// and the next light present sets or adds as if it were not there.
struct S3DLightList {
    int m_nbLight = 0;
    S3DLight** m_ppLight = nullptr;
    // Only tells whether an object without lights gets the fallback.
    const S3DCamera* m_pCamera = nullptr;

    // Camera-space positions and normals; without lights, the headlight
    // when the camera is set.
    void lightVertices(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count) const;
    // Camera-space positions; without lights, the distance fade when the
    // camera is set.
    void lightVerticesNoNormal(float* pOut, const Point3D* pPos, int count) const;
    // Positions in an object's space: the lights' world positions are taken
    // there by toLocal. Without lights nothing changes.
    void lightVerticesLocal(float* pOut, const Point3D* pPos, int count, Matrix toLocal) const;

private:
    // Every light present in camera space, through the kernels with normals
    // or those without them; false when no light was there to set the values.
    bool lightCameraSpace(float* pOut, const Point3D* pPos, const Point3D* pNormal, bool withNormals,
                          int count) const;
};
