// Meshes made in code (cube, grid, torus, sphere, with texture vertices) and
// their tri-object records: the authoring aid behind the sample show's 3D
// scene and the tests that need real geometry.
#pragma once

#include "support/K3xBuilder.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace SceneDescription {

// Faces index the vertices and, with the same indices, the texture vertices.
// Seen from outside, a face's corners run the way the player takes for a
// front face.
struct Mesh {
    std::vector<K3xVec3> vertices;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<uint16_t, 3>> faces;
};

// A cube of the given edge, centred on the origin; every side shows the
// whole texture.
Mesh cube(float size);
// A flat grid in the x-z plane (y = 0), centred on the origin, facing +y:
// columns x rows squares of two faces each; the texture spans it once.
Mesh grid(float width, float depth, int columns, int rows);
// A ring about the y axis: the distance of the tube's centre from the axis,
// the tube's radius, segments around the axis and around the tube.
Mesh torus(float radius, float tube, int rings, int sides);
// A sphere about the origin: rings from pole to pole, segments around y.
Mesh sphere(float radius, int rings, int segments);
// An open tube about the y axis from y = 0 up to the height.
Mesh cylinder(float radius, float height, int segments, int rows);

// The mesh as a tri-object record with its texture vertices, one smoothing
// group for every face, and the given material.
K3xTriObject triObject(const std::string& name, const Mesh& mesh, uint16_t material, K3xVec3 position);

}  // namespace SceneDescription
