// Modifier records for "k3x" test files: typed records with the authoring
// tool's defaults, each turned into the body that follows a modifier's type
// byte (K3xTriObject::modifiers, K3xWSModifier::body). Written from the file
// layout alone, apart from the player's save routines.
#pragma once

#include "support/K3xBuilder.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

// The gizmo record (chunk 1): values, and the tracks that are set.
struct K3xGizmo {
    std::optional<std::array<float, 12>> objectMatrix;
    std::optional<K3xVec3> centre, position, scale;
    // w, x, y, z as stored.
    std::optional<std::array<float, 4>> rotation;
    std::optional<K3xPointTrack> centreTrack, positionTrack, scaleTrack;
    std::optional<K3xRotationTrack> rotationTrack;
};

// Skew, twist, stretch and bend: 100 axis, 101 first, 102 second; tracks
// 301 and 302.
struct K3xAxisModifier {
    K3xGizmo gizmo;
    uint8_t axis = 1;
    float first = 0.0f, second = 0.0f;
    std::optional<K3xFloatTrack> firstTrack, secondTrack;
};

struct K3xTaper {
    K3xGizmo gizmo;
    uint8_t axis = 1, effect = 1, symmetry = 0;
    float amount = 0.0f, curve = 0.0f;
};

struct K3xNoise {
    K3xGizmo gizmo;
    uint8_t seed = 0, secondByte = 0, animatePhase = 0;
    float phaseRate = 0.25f, stored104 = 6.0f, stored105 = 0.0f;
    float scale = 100.0f, phase = 0.0f;
    K3xVec3 strength{0, 0, 0};
};

// Chunk 1 holds its parameters: the spherify has no gizmo record.
struct K3xSphery {
    float percent = 0.0f;
    std::optional<K3xFloatTrack> percentTrack;
};

struct K3xMelt {
    K3xGizmo gizmo;
    uint8_t axis = 1, flip = 0;
    float amount = 0.0f, spread = 0.0f, solidity = 1.0f;
};

struct K3xWave {
    K3xGizmo gizmo;
    uint8_t linear = 0;
    float amplitude1 = 0.0f, amplitude2 = 0.0f, length = 50.0f, phase = 0.0f, decay = 0.0f;
};

struct K3xExplode {
    K3xGizmo gizmo;
    float strength = 1.0f, gravity = 1.0f, chaos = 0.0f, detonation = 0.0f, spin = 0.0f, falloff = 100.0f;
    int32_t falloffFlag = 0, seed = 0;
};

struct K3xSkinBone {
    std::string name;
    K3xVec3 position{0, 0, 0};  // the bind matrix: a translation
};
struct K3xSkin {
    K3xVec3 meshPosition{0, 0, 0};
    std::vector<K3xSkinBone> bones;
    // Per vertex: (weight, bone index) pairs.
    std::vector<std::vector<std::pair<float, uint16_t>>> vertices;
};

struct K3xMorphTarget {
    std::string name;
    float weight = 0.0f;
    std::optional<K3xFloatTrack> weightTrack;
};
struct K3xMorph {
    std::vector<K3xMorphTarget> targets;
    int32_t storedCount = -1;
};

namespace k3x {

// Writes twelve floats: an identity 3×3 block followed by the translation. For example, t = (1, 2,
// 3) writes 1,0,0, 0,1,0, 0,0,1, 1,2,3. The same layout serves the skin's mesh matrix and each
// bone's bind matrix.
inline void translationMatrix(ChunkBuilder& b, const K3xVec3& t)
{
    for (float v : {1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f})
        b.f32(v);
    vec3(b, t);
}

// Builds chunk 1 with two children: chunk 100 for the set values and chunk 200 for the set tracks.
// Each optional field that is unset produces no chunk. Chunks 1, 100 and 200 are always written,
// even when every field is unset.
inline void gizmo(ChunkBuilder& b, const K3xGizmo& g)
{
    // Every begin needs a matching end. The chained end calls below close chunks in reverse order
    // of opening.
    b.begin(1).begin(100);
    // The matrix floats go into chunk 101 in array order, with no count before them.
    if (g.objectMatrix) {
        b.begin(101);
        for (float v : *g.objectMatrix)
            b.f32(v);
        b.end();
    }
    if (g.centre)
        vec3(b.begin(102), *g.centre).end();
    if (g.position)
        vec3(b.begin(103), *g.position).end();
    if (g.scale)
        vec3(b.begin(104), *g.scale).end();
    // Rotation floats are copied as stored (w, x, y, z), without normalising.
    if (g.rotation) {
        b.begin(105);
        for (float v : *g.rotation)
            b.f32(v);
        b.end();
    }
    // Closes chunk 100 and opens chunk 200 as its sibling inside chunk 1. Track ids 202 to 205
    // match the value ids 102 to 105.
    b.end().begin(200);
    if (g.centreTrack)
        pointTrack(b, 202, *g.centreTrack);
    if (g.positionTrack)
        pointTrack(b, 203, *g.positionTrack);
    if (g.scaleTrack)
        pointTrack(b, 204, *g.scaleTrack);
    if (g.rotationTrack)
        rotationTrack(b, 205, *g.rotationTrack);
    // Closes chunk 200 and then chunk 1.
    b.end().end();
}

// Each scalar parameter gets its own chunk holding only that value.
inline void floatValue(ChunkBuilder& b, uint16_t id, float v) { b.begin(id).f32(v).end(); }
inline void byteValue(ChunkBuilder& b, uint16_t id, uint8_t v) { b.begin(id).u8(v).end(); }

}  // namespace k3x

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xAxisModifier& m)
{
    // The lambda captures the record by value, so the caller's record may go away before the
    // returned function is called.
    return [m](ChunkBuilder& b) {
        k3x::gizmo(b, m.gizmo);
        // After the gizmo comes chunk 50 with the parameters, then chunk 201 with the tracks.
        // Chunk 201 is written even when both tracks are unset.
        b.begin(50);
        k3x::byteValue(b, 100, m.axis);
        k3x::floatValue(b, 101, m.first);
        k3x::floatValue(b, 102, m.second);
        b.end().begin(201);
        if (m.firstTrack)
            k3x::floatTrack(b, 301, *m.firstTrack);
        if (m.secondTrack)
            k3x::floatTrack(b, 302, *m.secondTrack);
        b.end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xTaper& m)
{
    return [m](ChunkBuilder& b) {
        k3x::gizmo(b, m.gizmo);
        b.begin(50);
        k3x::byteValue(b, 100, m.axis);
        k3x::byteValue(b, 101, m.effect);
        k3x::byteValue(b, 102, m.symmetry);
        k3x::floatValue(b, 103, m.amount);
        k3x::floatValue(b, 104, m.curve);
        // No tracks are modelled for taper, so chunk 201 is written empty.
        b.end().begin(201).end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xNoise& m)
{
    return [m](ChunkBuilder& b) {
        k3x::gizmo(b, m.gizmo);
        b.begin(50);
        k3x::byteValue(b, 100, m.seed);
        k3x::byteValue(b, 101, m.secondByte);
        k3x::byteValue(b, 102, m.animatePhase);
        k3x::floatValue(b, 103, m.phaseRate);
        k3x::floatValue(b, 104, m.stored104);
        k3x::floatValue(b, 105, m.stored105);
        k3x::floatValue(b, 106, m.scale);
        k3x::floatValue(b, 107, m.phase);
        // Strength is written as a single chunk 108 holding three floats.
        k3x::vec3(b.begin(108), m.strength).end();
        b.end().begin(201).end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xSphery& m)
{
    return [m](ChunkBuilder& b) {
        // Unlike the other gizmo modifiers, there is no gizmo record or chunk 50: chunk 1 carries
        // the percent directly.
        b.begin(1);
        k3x::floatValue(b, 100, m.percent);
        b.end().begin(201);
        if (m.percentTrack)
            k3x::floatTrack(b, 301, *m.percentTrack);
        b.end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xMelt& m)
{
    return [m](ChunkBuilder& b) {
        k3x::gizmo(b, m.gizmo);
        b.begin(50);
        k3x::byteValue(b, 100, m.axis);
        k3x::byteValue(b, 101, m.flip);
        k3x::floatValue(b, 102, m.amount);
        k3x::floatValue(b, 103, m.spread);
        k3x::floatValue(b, 104, m.solidity);
        b.end().begin(201).end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xWave& m)
{
    return [m](ChunkBuilder& b) {
        k3x::gizmo(b, m.gizmo);
        b.begin(50);
        k3x::byteValue(b, 100, m.linear);
        k3x::floatValue(b, 101, m.amplitude1);
        k3x::floatValue(b, 102, m.amplitude2);
        k3x::floatValue(b, 103, m.length);
        k3x::floatValue(b, 104, m.phase);
        k3x::floatValue(b, 105, m.decay);
        b.end().begin(201).end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xExplode& m)
{
    return [m](ChunkBuilder& b) {
        k3x::gizmo(b, m.gizmo);
        // Ids are written in the order 100, 103, 102, 101, 104, 105, 107, 106, not in numeric
        // order. Chaos goes under 101 and detonation under 102.
        b.begin(50);
        k3x::floatValue(b, 100, m.strength);
        k3x::floatValue(b, 103, m.gravity);
        k3x::floatValue(b, 102, m.detonation);
        k3x::floatValue(b, 101, m.chaos);
        k3x::floatValue(b, 104, m.spin);
        k3x::floatValue(b, 105, m.falloff);
        // The falloff flag and the seed are written as 32-bit integers rather than floats or
        // bytes.
        b.begin(107).i32(m.falloffFlag).end();
        b.begin(106).i32(m.seed).end();
        b.end().begin(201).end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xSkin& m)
{
    return [m](ChunkBuilder& b) {
        // Chunk 50 holds three chunks: 70 for the mesh matrix, 100 for the bones and 200 for the
        // per-vertex weights. No gizmo is written.
        b.begin(50);
        b.begin(70);
        k3x::translationMatrix(b, m.meshPosition);
        b.end();
        // The bone count is cast to 16 bits, and each bone's name string comes before its matrix.
        // Bone indices in the vertex weights refer to positions in this list.
        b.begin(100).u16(uint16_t(m.bones.size()));
        for (const K3xSkinBone& bone : m.bones) {
            b.str(bone.name);
            k3x::translationMatrix(b, bone.position);
        }
        b.end();
        // Each vertex writes a 16-bit pair count, then a float weight and a 16-bit bone index per
        // pair. For example, a vertex with pairs {(0.5, 0), (0.5, 2)} writes 2, 0.5, 0, 0.5, 2.
        b.begin(200).i32(int32_t(m.vertices.size()));
        for (const auto& weights : m.vertices) {
            b.u16(uint16_t(weights.size()));
            for (const auto& [weight, bone] : weights)
                b.f32(weight).u16(bone);
        }
        b.end();
        b.end();
    };
}

inline std::function<void(ChunkBuilder&)> k3xBody(const K3xMorph& m)
{
    return [m](ChunkBuilder& b) {
        b.begin(50).begin(100);
        // With storedCount at its default of −1, the count is the number of targets. Any other
        // value is written as it stands while every target is still emitted, so storedCount = 5
        // with two targets writes 5 followed by two 101 chunks.
        b.u16(uint16_t(m.storedCount < 0 ? m.targets.size() : size_t(m.storedCount)));
        for (const K3xMorphTarget& t : m.targets) {
            // Each target is a chunk 101 that wraps chunk 50, holding the name in 101 and the
            // weight in 102. Chunk 50 is closed before any track is added.
            b.begin(101).begin(50);
            b.begin(101).str(t.name).end();
            k3x::floatValue(b, 102, t.weight);
            b.end();
            // Chunk 250 appears only for a target whose weight track is set; the track goes inside
            // it under id 301.
            if (t.weightTrack) {
                b.begin(250);
                k3x::floatTrack(b, 301, *t.weightTrack);
                b.end();
            }
            b.end();
        }
        // Closes chunk 100 and then the outer chunk 50.
        b.end().end();
    };
}
