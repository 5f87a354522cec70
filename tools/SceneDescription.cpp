// Meshes made in code and their tri-object records.
#include "tools/SceneDescription.h"

#include <cmath>

namespace SceneDescription {

namespace {

constexpr double PI = 3.14159265358979323846;

// The player's camera shows a face whose corners, seen from the side its
// outward normal points to, turn clockwise (a right-handed normal that
// points away from the eye): outward quads are given counter-clockwise and
// stored the other way round.
void quad(Mesh& m, uint16_t a, uint16_t b, uint16_t c, uint16_t d)
{
    m.faces.push_back({a, c, b});
    m.faces.push_back({a, d, c});
}

uint16_t vertex(Mesh& m, K3xVec3 position, float u, float v)
{
    m.vertices.push_back(position);
    m.uvs.push_back({u, v});
    return static_cast<uint16_t>(m.vertices.size() - 1);
}

// A surface of (columns + 1) x (rows + 1) vertices whose point at (s, t) in
// [0, 1]^2 the function gives; its quads face the way (ds x dt) points.
template <class Point>
Mesh surface(int columns, int rows, Point point)
{
    Mesh m;
    for (int j = 0; j <= rows; ++j)
        for (int i = 0; i <= columns; ++i) {
            const float s = static_cast<float>(i) / static_cast<float>(columns);
            const float t = static_cast<float>(j) / static_cast<float>(rows);
            vertex(m, point(s, t), s, t);
        }
    const int stride = columns + 1;
    for (int j = 0; j < rows; ++j)
        for (int i = 0; i < columns; ++i) {
            const auto at = [&](int di, int dj) { return static_cast<uint16_t>((j + dj) * stride + i + di); };
            quad(m, at(0, 0), at(1, 0), at(1, 1), at(0, 1));
        }
    return m;
}

}  // namespace

Mesh cube(float size)
{
    const float h = size / 2.0f;
    Mesh m;
    // Each side: its outward axis and two axes along it, (u x v) outwards.
    const struct {
        K3xVec3 normal, u, v;
    } sides[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    for (const auto& side : sides) {
        uint16_t corner[4];
        const float us[4] = {-1, 1, 1, -1}, vs[4] = {-1, -1, 1, 1};
        for (int k = 0; k < 4; ++k) {
            K3xVec3 p;
            for (int a = 0; a < 3; ++a)
                p[a] = h * (side.normal[a] + us[k] * side.u[a] + vs[k] * side.v[a]);
            corner[k] = vertex(m, p, (us[k] + 1.0f) / 2.0f, (1.0f - vs[k]) / 2.0f);
        }
        quad(m, corner[0], corner[1], corner[2], corner[3]);
    }
    return m;
}

Mesh grid(float width, float depth, int columns, int rows)
{
    // s runs along +x and t along -z: (ds x dt) is +y.
    return surface(columns, rows, [&](float s, float t) {
        return K3xVec3{(s - 0.5f) * width, 0.0f, (0.5f - t) * depth};
    });
}

Mesh torus(float radius, float tube, int rings, int sides)
{
    // s goes round the tube from the outside over the top, t round y:
    // (ds x dt) points out of the tube.
    return surface(sides, rings, [&](float s, float t) {
        const double around = 2.0 * PI * t, in = 2.0 * PI * s;
        const double r = radius + tube * std::cos(in);
        return K3xVec3{static_cast<float>(r * std::cos(around)), static_cast<float>(tube * std::sin(in)),
                       static_cast<float>(r * std::sin(around))};
    });
}

Mesh sphere(float radius, int rings, int segments)
{
    // s round y, t from the south pole up: (ds x dt) points outwards.
    return surface(segments, rings, [&](float s, float t) {
        const double around = 2.0 * PI * s, up = PI * (t - 0.5);
        return K3xVec3{static_cast<float>(radius * std::cos(up) * std::sin(around)),
                       static_cast<float>(radius * std::sin(up)),
                       static_cast<float>(radius * std::cos(up) * std::cos(around))};
    });
}

Mesh cylinder(float radius, float height, int segments, int rows)
{
    // An open tube standing on the x-z plane, as the sphere's sides.
    return surface(segments, rows, [&](float s, float t) {
        const double around = 2.0 * PI * s;
        return K3xVec3{static_cast<float>(radius * std::sin(around)), t * height,
                       static_cast<float>(radius * std::cos(around))};
    });
}

K3xTriObject triObject(const std::string& name, const Mesh& mesh, uint16_t material, K3xVec3 position)
{
    K3xTriObject t;
    t.node = k3xNode(name);
    t.node.position = position;
    t.materialId = material;
    t.vertices = mesh.vertices;
    t.uvs = mesh.uvs;
    t.faces = mesh.faces;
    t.faceUVs = mesh.faces;
    t.smoothing.assign(mesh.faces.size(), 1);
    return t;
}

}  // namespace SceneDescription
