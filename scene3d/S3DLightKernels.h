// The per-vertex lighting kernels: one loop per light type, per presence of
// normals and per mode (a set kernel stores the light's value, an add
// kernel adds it to what the array holds), and the two fallbacks of objects
// without lights. The light's data come by value, so the loops read no
// object. Intensities are one float per vertex; colour plays no part.
#pragma once

#include "core/Matrix.h"
#include "core/Point3D.h"

// Omni: the normal against the direction from the light, and the distance.
void lightOmniSet(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light,
                  float nearAtt, float farAtt, float intensity);
void lightOmniAdd(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light,
                  float nearAtt, float farAtt, float intensity);
void lightOmniSetNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, float nearAtt, float farAtt,
                          float intensity);
void lightOmniAddNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, float nearAtt, float farAtt,
                          float intensity);

// Spot: as omni, inside a cone from the light towards its target that is
// full up to the hotspot angle and fades out at the falloff angle.
void lightSpotSet(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light, Point3D target,
                  float nearAtt, float farAtt, float intensity, float hotspot, float falloff);
void lightSpotAdd(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Point3D light, Point3D target,
                  float nearAtt, float farAtt, float intensity, float hotspot, float falloff);
void lightSpotSetNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, Point3D target, float nearAtt,
                          float farAtt, float intensity, float hotspot, float falloff);
void lightSpotAddNoNormal(float* pOut, const Point3D* pPos, int count, Point3D light, Point3D target, float nearAtt,
                          float farAtt, float intensity, float hotspot, float falloff);

// Plane: the depth along the light's axis (z of lightMatrix) alone; the
// normals, when passed, are not read.
void lightPlaneSet(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Matrix lightMatrix,
                   float nearAtt, float farAtt, float intensity);
void lightPlaneAdd(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count, Matrix lightMatrix,
                   float nearAtt, float farAtt, float intensity);
void lightPlaneSetNoNormal(float* pOut, const Point3D* pPos, int count, Matrix lightMatrix, float nearAtt,
                           float farAtt, float intensity);
void lightPlaneAddNoNormal(float* pOut, const Point3D* pPos, int count, Matrix lightMatrix, float nearAtt,
                           float farAtt, float intensity);

// Objects without lights: the camera at the origin as a light of
// intensity 1 without attenuation, or a fade with the distance from it.
void lightHeadlight(float* pOut, const Point3D* pPos, const Point3D* pNormal, int count);
void lightDistanceFade(float* pOut, const Point3D* pPos, int count);
