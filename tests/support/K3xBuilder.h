// 3D scene files ("k3x") for tests: typed records with the defaults of the
// authoring tool, put together with ChunkBuilder, raw or compressed, and
// broken on request. The player writes no scene file, so besides bytes
// written by hand this is the only maker of them; it shares no code with the
// player's own save routines.
//
// Layout: root 53454; value chunks 50 (frames), 500 (z-buffer flag), 501,
// 502 (name); lists 100 tri-objects (101), 102 shapes (103), 110 lights (111),
// 120 cameras (121), 130 materials (131), 140 world-space modifier elements
// (141), 150 dummies (151), each a u16 count and then its records. An element
// record's chunk 1 holds the node record: 1 name, 2 parent name, 3 transform
// { 100 values { 101 mode, 102 pivot, 103 position, 104 scale, 105 angle and
// axis }, 200 tracks { 201 position, 202 scale, 203 rotation } }.
#pragma once

#include "support/ChunkBuilder.h"

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using K3xVec3 = std::array<float, 3>;

// Linear tracks (type 1): keys of an int32 time and the values.
struct K3xFloatTrack {
    std::vector<std::pair<int32_t, float>> keys{{0, 0.0f}};
};
struct K3xPointTrack {
    std::vector<std::pair<int32_t, K3xVec3>> keys{{0, {0.0f, 0.0f, 0.0f}}};
};
// Angle (radians) first, then the axis.
struct K3xRotationTrack {
    std::vector<std::pair<int32_t, std::array<float, 4>>> keys{{0, {0.0f, 1.0f, 0.0f, 0.0f}}};
};

// A holder chunk of the given id with no track chunk in it: the holder exists
// and evaluates to zero.
struct K3xEmptyHolder {};

struct K3xNode {
    std::string name = "node";
    std::string parent = "NULL";
    uint8_t mode = 0;
    K3xVec3 pivot{0.0f, 0.0f, 0.0f};
    K3xVec3 position{0.0f, 0.0f, 0.0f};
    K3xVec3 scale{1.0f, 1.0f, 1.0f};
    // Angle, then axis x, y, z.
    std::array<float, 4> angleAxis{0.0f, 1.0f, 0.0f, 0.0f};
    std::optional<K3xPointTrack> positionTrack;
    std::optional<K3xPointTrack> scaleTrack;
    std::optional<K3xRotationTrack> rotationTrack;
    // A scale holder without a track (its value is then 0, 0, 0).
    bool emptyScaleHolder = false;
};

inline K3xNode k3xNode(const std::string& name)
{
    K3xNode n;
    n.name = name;
    return n;
}

struct K3xDummy {
    K3xNode node;
};

struct K3xCamera {
    K3xNode eye = k3xNode("camera");
    K3xNode target = [] {
        K3xNode t;
        t.name = "camera.target";
        t.position = {0.00001f, 0.00001f, -100.0f};
        return t;
    }();
    float fov = 1.5707964f;
    float roll = 0.0f;
    float nearDistance = 10.0f;
    float farDistance = 100000.0f;
    std::optional<K3xFloatTrack> fovTrack;
    std::optional<K3xFloatTrack> rollTrack;
};

struct K3xLight {
    K3xNode node = k3xNode("light");
    std::optional<K3xNode> target;
    K3xVec3 colour{1.0f, 1.0f, 1.0f};
    float intensity = 1.0f;
    float nearAttenuation = 0.0f;
    float farAttenuation = 1000.0f;
    int32_t type = 0;
    float falloff = 0.8f;
    float hotspot = 0.6f;
    // Chunk 200, written when any is set: 201 intensity, 202 colour, 203
    // near, 204 far, 205 falloff, 206 hotspot.
    std::optional<K3xFloatTrack> intensityTrack;
    std::optional<K3xPointTrack> colourTrack;
    std::optional<K3xFloatTrack> nearTrack;
    std::optional<K3xFloatTrack> farTrack;
    std::optional<K3xFloatTrack> falloffTrack;
    std::optional<K3xFloatTrack> hotspotTrack;
};

// A texture map (polygon ids 22 and 23, opacity map 5): parameters in child
// 1, float tracks in child 100.
struct K3xMap {
    std::string texture = "NULL";
    std::array<float, 4> crop{0.0f, 0.0f, 1.0f, 1.0f};
    float offsetU = 0.0f, offsetV = 0.0f, tilingU = 1.0f, tilingV = 1.0f, angle = 0.0f;
    int32_t uvTransform = 0, environment = 0, combine = 0, uvNoise = 0;
    float noiseAmount = 0.0f;
    int32_t noiseOctaves = 1;
    float noiseSize = 1.0f;
    int32_t noiseAnimated = 0;
    float noisePhase = 0.0f;
    int32_t cropUsed = 0;
    std::optional<K3xFloatTrack> offsetUTrack;
};

struct K3xLineLayer {
    int32_t drawn = 1, allEdges = 0, blend = 1, lit = 0, colour = 0x00FFFFFF, lightOffset = 0;
    float depthBias = 0.0f;
    std::optional<K3xPointTrack> colourTrack;
};

struct K3xSpriteLayer {
    int32_t drawn = 1;
    std::string image = "NULL";
    int32_t blend = 1, lit = 0, bilinear = 0;
    float depthScale = 1.0f;
    int32_t depthTest = 1;
};

// Polygon layer values of a sub-material.
struct K3xPolygonLayer {
    int32_t drawn = 1;
    int32_t twoSided = 0;
    int32_t mode = 0;
    int32_t blend = 0;
    float opacity = 1.0f;
    int32_t bilinear = 0;
    K3xVec3 ambient{0.1f, 0.1f, 0.1f};
    K3xVec3 diffuse{0.8f, 0.8f, 0.8f};
    K3xVec3 specular{1.0f, 1.0f, 1.0f};
    float specularPower = 10.0f;
    std::optional<K3xMap> texture;
    std::optional<K3xMap> secondMap;
    std::optional<K3xFloatTrack> opacityTrack;
    std::optional<K3xPointTrack> diffuseTrack;
};

struct K3xSubMaterial {
    std::string name = "sub";
    std::optional<K3xPolygonLayer> polygons = K3xPolygonLayer{};
    std::optional<K3xLineLayer> lines;
    std::optional<K3xSpriteLayer> sprites;
    std::optional<K3xMap> opacityMap;
};

struct K3xMaterial {
    std::string name = "material";
    std::vector<K3xSubMaterial> subMaterials{K3xSubMaterial{}};
    // The int32 count of chunk 200; -1 stores the number of records.
    int32_t storedCount = -1;
};

// A channel-reference record: 1 enabled, 2 invert, 3 channel name.
struct K3xChannelRef {
    int32_t enabled = 1;
    int32_t invert = 0;
    std::string name = "NULL";
};

struct K3xTriObject {
    K3xNode node = k3xNode("object");
    uint16_t materialId = 0;
    std::vector<K3xVec3> vertices{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    std::vector<float> softSelection;
    std::vector<std::array<float, 2>> uvs;
    std::vector<std::array<uint16_t, 3>> faces{{0, 1, 2}};
    std::vector<std::array<uint16_t, 3>> faceUVs;
    std::vector<uint16_t> faceMaterials;
    std::vector<uint16_t> smoothing;
    std::optional<int32_t> sortTransparent;
    std::optional<int32_t> shadingMode, lineMode, borderLines, spriteMode;
    // Modifier records 2001 (type byte, then the modifier's chunks from the
    // caller), modifier stack 2011 (reference name), world-space bindings
    // 2021 and light names 2031.
    std::vector<std::pair<uint8_t, std::function<void(ChunkBuilder&)>>> modifiers;
    std::vector<std::string> stack;
    // Chunk 2013 of the stack entry of the same index, when given.
    std::vector<std::optional<K3xChannelRef>> stackWeights;
    std::vector<std::string> wsBindings;
    // Chunk 2070: the vertex-opacity (2071), line (2072) and sprite (2073)
    // references; the chunk is written when any is set.
    std::optional<K3xChannelRef> opacityRef, lineRef, spriteRef;
    std::vector<std::string> lightNames;
    // Plane records 2200 to 2202: enabled, object name.
    std::vector<std::pair<int32_t, std::string>> planes;
    // More chunks inside the record, after everything else.
    std::function<void(ChunkBuilder&)> extra;
};

// Particle parameters (child 10 of kind 2), with the authoring tool's defaults.
struct K3xParticleParams {
    int32_t count = 10, firstStart = 0, fade = 0, fadeLength = 3, value15 = 0;
    float periodMean = 5000.0f, periodSpread = 1000.0f, intervalMean = 200.0f, intervalSpread = 100.0f;
    float weightMean = 1.0f, weightSpread = 0.5f;
    K3xVec3 offsetExtent{0.0f, 0.0f, 0.0f};
    int32_t groups = 0, groupSize = 3;
    float spacingMean = 50.0f, spacingSpread = 10.0f;
    int32_t weightMode = 0, sprites = 1, lines = 0, fixedPoints = 0;
};

// Sprite parameters (child 10 of kind 3).
struct K3xSpriteParams {
    float pivotX = 0.5f, pivotY = 0.5f;
    int32_t zoomXSource = 0, zoomYSource = 1, angleSource = 2;
};

struct K3xShape {
    uint8_t kind = 1;
    K3xNode node = k3xNode("shape");
    uint16_t materialId = 0;
    std::vector<K3xVec3> points{{0, 0, 0}};
    // Mesh chunks 503 (one f32 per point) and 504 (one u16 per point) when
    // not empty, and chunk 2100 when set.
    std::vector<float> weights;
    std::vector<uint16_t> values;
    std::optional<int32_t> value2100;
    // Channel references 2071 (lines) and 2072 (sprites) in chunk 2070,
    // enabled, by name.
    std::optional<std::string> lineChannel, spriteChannel;
    // Light names, chunk 2030.
    std::vector<std::string> lightNames;
    // Child 10, typed: written in id order.
    std::optional<K3xParticleParams> particles;
    std::optional<K3xSpriteParams> sprite;
    // Child 10 of kinds 2 and 3 from the caller, when none of the typed
    // parameters is set; nothing is written when unset.
    std::function<void(ChunkBuilder&)> parameters;
};

// A world-space modifier element: its node and the modifier's type number;
// the modifier's own chunks come from the caller.
struct K3xWSModifier {
    K3xNode node = k3xNode("wsm");
    uint8_t type = 3;
    std::function<void(ChunkBuilder&)> body;
};

// A list's stored count: -1 stores the number of records; a list with no
// records and no stored count is left out.
struct K3xScene {
    uint16_t rootId = 53454;
    std::optional<uint16_t> frames;
    std::optional<int32_t> zBuffer;
    std::optional<int32_t> value501;
    // Chunk 502 when set.
    const char* name = nullptr;
    std::vector<K3xMaterial> materials;
    std::vector<K3xDummy> dummies;
    std::vector<K3xCamera> cameras;
    std::vector<K3xLight> lights;
    std::vector<K3xWSModifier> wsModifiers;
    std::vector<K3xTriObject> triObjects;
    std::vector<K3xShape> shapes;
    int32_t materialCount = -1, dummyCount = -1, cameraCount = -1, lightCount = -1, wsModifierCount = -1,
            triObjectCount = -1, shapeCount = -1;
    // Extra top-level chunks, written after everything else.
    std::function<void(ChunkBuilder&)> extra;
};

namespace k3x {

inline ChunkBuilder& vec3(ChunkBuilder& b, const K3xVec3& v)
{
    return b.f32(v[0]).f32(v[1]).f32(v[2]);
}

inline void floatTrack(ChunkBuilder& b, uint16_t id, const K3xFloatTrack& t)
{
    b.begin(id).begin(1).u8(1).begin(1).i32(int32_t(t.keys.size()));
    for (const auto& [time, value] : t.keys)
        b.i32(time).f32(value);
    b.end().end().end();
}

inline void pointTrack(ChunkBuilder& b, uint16_t id, const K3xPointTrack& t)
{
    b.begin(id).begin(1).u8(1).begin(1).i32(int32_t(t.keys.size()));
    for (const auto& [time, value] : t.keys)
        vec3(b.i32(time), value);
    b.end().end().end();
}

inline void rotationTrack(ChunkBuilder& b, uint16_t id, const K3xRotationTrack& t)
{
    b.begin(id).begin(1).u8(1).begin(1).i32(int32_t(t.keys.size()));
    for (const auto& [time, v] : t.keys)
        b.i32(time).f32(v[0]).f32(v[1]).f32(v[2]).f32(v[3]);
    b.end().end().end();
}

// The node record's chunks, written into an open element chunk.
inline void nodeChunks(ChunkBuilder& b, const K3xNode& n)
{
    b.begin(1).str(n.name).end();
    b.begin(2).str(n.parent).end();
    b.begin(3);
    b.begin(100);
    b.begin(101).u8(n.mode).end();
    vec3(b.begin(102), n.pivot).end();
    vec3(b.begin(103), n.position).end();
    vec3(b.begin(104), n.scale).end();
    b.begin(105).f32(n.angleAxis[0]).f32(n.angleAxis[1]).f32(n.angleAxis[2]).f32(n.angleAxis[3]).end();
    b.end();
    b.begin(200);
    if (n.positionTrack)
        pointTrack(b, 201, *n.positionTrack);
    if (n.scaleTrack)
        pointTrack(b, 202, *n.scaleTrack);
    else if (n.emptyScaleHolder)
        b.begin(202).end();
    if (n.rotationTrack)
        rotationTrack(b, 203, *n.rotationTrack);
    b.end();
    b.end();
}

// Chunk `id` holding a node record.
inline void nodeRecord(ChunkBuilder& b, uint16_t id, const K3xNode& n)
{
    b.begin(id);
    nodeChunks(b, n);
    b.end();
}

inline void dummy(ChunkBuilder& b, const K3xDummy& d)
{
    b.begin(151);
    nodeRecord(b, 1, d.node);
    b.end();
}

inline void camera(ChunkBuilder& b, const K3xCamera& c)
{
    b.begin(121);
    nodeRecord(b, 1, c.eye);
    nodeRecord(b, 2, c.target);
    b.begin(100);
    b.begin(101).f32(c.fov).end();
    b.begin(102).f32(c.roll).end();
    b.begin(103).f32(c.nearDistance).end();
    b.begin(104).f32(c.farDistance).end();
    b.end();
    b.begin(200);
    if (c.fovTrack)
        floatTrack(b, 201, *c.fovTrack);
    if (c.rollTrack)
        floatTrack(b, 202, *c.rollTrack);
    b.end();
    b.end();
}

inline void light(ChunkBuilder& b, const K3xLight& l)
{
    b.begin(111);
    nodeRecord(b, 1, l.node);
    if (l.target)
        nodeRecord(b, 2, *l.target);
    b.begin(100);
    vec3(b.begin(101), l.colour).end();
    b.begin(102).f32(l.intensity).end();
    b.begin(103).f32(l.nearAttenuation).end();
    b.begin(104).f32(l.farAttenuation).end();
    b.begin(105).i32(l.type).end();
    b.begin(106).f32(l.falloff).end();
    b.begin(107).f32(l.hotspot).end();
    b.end();
    if (l.intensityTrack || l.colourTrack || l.nearTrack || l.farTrack || l.falloffTrack || l.hotspotTrack) {
        b.begin(200);
        if (l.intensityTrack)
            floatTrack(b, 201, *l.intensityTrack);
        if (l.colourTrack)
            pointTrack(b, 202, *l.colourTrack);
        if (l.nearTrack)
            floatTrack(b, 203, *l.nearTrack);
        if (l.farTrack)
            floatTrack(b, 204, *l.farTrack);
        if (l.falloffTrack)
            floatTrack(b, 205, *l.falloffTrack);
        if (l.hotspotTrack)
            floatTrack(b, 206, *l.hotspotTrack);
        b.end();
    }
    b.end();
}

inline void map(ChunkBuilder& b, uint16_t id, const K3xMap& m)
{
    b.begin(id).begin(1);
    b.begin(10).str(m.texture).end();
    for (int i = 0; i < 4; ++i)
        b.begin(uint16_t(11 + i)).f32(m.crop[size_t(i)]).end();
    b.begin(15).f32(m.offsetU).end();
    b.begin(16).f32(m.offsetV).end();
    b.begin(17).f32(m.tilingU).end();
    b.begin(18).f32(m.tilingV).end();
    b.begin(19).f32(m.angle).end();
    b.begin(20).i32(m.uvTransform).end();
    b.begin(21).i32(m.environment).end();
    b.begin(22).i32(m.combine).end();
    b.begin(23).i32(m.uvNoise).end();
    b.begin(24).f32(m.noiseAmount).end();
    b.begin(25).i32(m.noiseOctaves).end();
    b.begin(26).f32(m.noiseSize).end();
    b.begin(27).i32(m.noiseAnimated).end();
    b.begin(28).f32(m.noisePhase).end();
    b.begin(29).i32(m.cropUsed).end();
    b.end();
    b.begin(100);
    if (m.offsetUTrack)
        floatTrack(b, 110, *m.offsetUTrack);
    b.end();
    b.end();
}

inline void lineLayer(ChunkBuilder& b, const K3xLineLayer& l)
{
    b.begin(3).begin(1);
    b.begin(10).i32(l.drawn).end();
    b.begin(11).i32(l.allEdges).end();
    b.begin(12).i32(l.blend).end();
    b.begin(13).i32(l.lit).end();
    b.begin(14).i32(l.colour).end();
    b.begin(15).i32(l.lightOffset).end();
    b.begin(16).f32(l.depthBias).end();
    b.end();
    b.begin(100);
    if (l.colourTrack)
        pointTrack(b, 110, *l.colourTrack);
    b.end();
    b.end();
}

// The sprite layer's chunk (id 4 in a sub-material and in a plane record).
inline void spriteLayer(ChunkBuilder& b, const K3xSpriteLayer& l)
{
    b.begin(4).begin(1);
    b.begin(10).i32(l.drawn).end();
    b.begin(12).begin(1).str(l.image).end().end();
    b.begin(13).i32(l.blend).end();
    b.begin(14).i32(l.lit).end();
    b.begin(15).i32(l.bilinear).end();
    b.begin(17).f32(l.depthScale).end();
    b.begin(18).i32(l.depthTest).end();
    b.end();
    b.begin(100).end();
    b.end();
}

inline void polygonLayer(ChunkBuilder& b, const K3xPolygonLayer& p)
{
    b.begin(2).begin(1);
    b.begin(10).i32(p.drawn).end();
    b.begin(11).i32(p.twoSided).end();
    b.begin(12).i32(p.mode).end();
    b.begin(13).i32(p.blend).end();
    b.begin(14).f32(p.opacity).end();
    b.begin(15).i32(p.bilinear).end();
    vec3(b.begin(17), p.ambient).end();
    vec3(b.begin(18), p.diffuse).end();
    vec3(b.begin(19), p.specular).end();
    b.begin(21).f32(p.specularPower).end();
    if (p.texture)
        map(b, 22, *p.texture);
    if (p.secondMap)
        map(b, 23, *p.secondMap);
    b.end();
    b.begin(100);
    if (p.opacityTrack)
        floatTrack(b, 110, *p.opacityTrack);
    if (p.diffuseTrack)
        pointTrack(b, 112, *p.diffuseTrack);
    b.end();
    b.end();
}

inline void material(ChunkBuilder& b, const K3xMaterial& m)
{
    b.begin(131);
    b.begin(101).str(m.name).end();
    b.begin(200).i32(m.storedCount < 0 ? int32_t(m.subMaterials.size()) : m.storedCount);
    for (const K3xSubMaterial& s : m.subMaterials) {
        b.begin(201);
        b.begin(1).str(s.name).end();
        if (s.polygons)
            polygonLayer(b, *s.polygons);
        if (s.lines)
            lineLayer(b, *s.lines);
        if (s.sprites)
            spriteLayer(b, *s.sprites);
        if (s.opacityMap)
            map(b, 5, *s.opacityMap);
        b.end();
    }
    b.end();
    b.end();
}

inline void channelRef(ChunkBuilder& b, uint16_t id, const K3xChannelRef& r)
{
    b.begin(id);
    b.begin(1).i32(r.enabled).end();
    b.begin(2).i32(r.invert).end();
    b.begin(3).str(r.name).end();
    b.end();
}

inline void mesh(ChunkBuilder& b, const std::vector<K3xVec3>& vertices)
{
    b.begin(502).u16(uint16_t(vertices.size()));
    for (const K3xVec3& v : vertices)
        vec3(b, v);
    b.end();
}

inline void triObject(ChunkBuilder& b, const K3xTriObject& t)
{
    b.begin(101);
    nodeRecord(b, 1, t.node);
    b.begin(2).u16(t.materialId).end();
    b.begin(501);
    mesh(b, t.vertices);
    if (!t.softSelection.empty()) {
        b.begin(503);
        for (float w : t.softSelection)
            b.f32(w);
        b.end();
    }
    if (!t.uvs.empty()) {
        b.begin(505).u16(uint16_t(t.uvs.size()));
        for (const auto& uv : t.uvs)
            b.f32(uv[0]).f32(uv[1]);
        b.end();
    }
    b.end();
    b.begin(1000);
    b.begin(1001).u16(uint16_t(t.faces.size()));
    for (const auto& f : t.faces)
        b.u16(f[0]).u16(f[1]).u16(f[2]);
    b.end();
    if (!t.faceUVs.empty()) {
        b.begin(1002);
        for (const auto& f : t.faceUVs)
            b.u16(f[0]).u16(f[1]).u16(f[2]);
        b.end();
    }
    if (!t.faceMaterials.empty()) {
        b.begin(1003);
        for (uint16_t m : t.faceMaterials)
            b.u16(m);
        b.end();
    }
    if (!t.smoothing.empty()) {
        b.begin(1004);
        for (uint16_t s : t.smoothing)
            b.u16(s);
        b.end();
    }
    b.end();
    if (!t.modifiers.empty()) {
        b.begin(2000).u16(uint16_t(t.modifiers.size()));
        for (const auto& [type, body] : t.modifiers) {
            b.begin(2001).u8(type);
            if (body)
                body(b);
            b.end();
        }
        b.end();
    }
    if (!t.stack.empty()) {
        b.begin(2010).u16(uint16_t(t.stack.size()));
        for (size_t i = 0; i < t.stack.size(); ++i) {
            b.begin(2011).begin(2012).str(t.stack[i]).end();
            if (i < t.stackWeights.size() && t.stackWeights[i])
                k3x::channelRef(b, 2013, *t.stackWeights[i]);
            b.end();
        }
        b.end();
    }
    if (t.opacityRef || t.lineRef || t.spriteRef) {
        b.begin(2070);
        if (t.opacityRef)
            k3x::channelRef(b, 2071, *t.opacityRef);
        if (t.lineRef)
            k3x::channelRef(b, 2072, *t.lineRef);
        if (t.spriteRef)
            k3x::channelRef(b, 2073, *t.spriteRef);
        b.end();
    }
    if (!t.wsBindings.empty()) {
        b.begin(2020).u16(uint16_t(t.wsBindings.size()));
        for (const std::string& name : t.wsBindings)
            b.begin(2021).begin(2022).str(name).end().end();
        b.end();
    }
    if (!t.lightNames.empty()) {
        b.begin(2030).u16(uint16_t(t.lightNames.size()));
        for (const std::string& name : t.lightNames)
            b.begin(2031).str(name).end();
        b.end();
    }
    const std::pair<uint16_t, const std::optional<int32_t>*> flags[] = {
        {2101, &t.shadingMode}, {2102, &t.lineMode}, {2103, &t.borderLines}, {2104, &t.spriteMode},
        {2105, &t.sortTransparent}};
    for (const auto& [id, value] : flags)
        if (*value)
            b.begin(id).i32(**value).end();
    for (size_t i = 0; i < t.planes.size() && i < 3; ++i) {
        b.begin(uint16_t(2200 + i));
        b.begin(1).i32(t.planes[i].first).end();
        b.begin(3).str(t.planes[i].second).end();
        spriteLayer(b, K3xSpriteLayer{});
        b.end();
    }
    if (t.extra)
        t.extra(b);
    b.end();
}

inline void shape(ChunkBuilder& b, const K3xShape& s)
{
    b.begin(103).u8(s.kind);
    b.begin(1);
    nodeRecord(b, 1, s.node);
    b.begin(2).u16(s.materialId).end();
    b.begin(501);
    mesh(b, s.points);
    if (!s.weights.empty()) {
        b.begin(503);
        for (float w : s.weights)
            b.f32(w);
        b.end();
    }
    if (!s.values.empty()) {
        b.begin(504);
        for (uint16_t v : s.values)
            b.u16(v);
        b.end();
    }
    b.end();
    if (!s.lightNames.empty()) {
        b.begin(2030).u16(uint16_t(s.lightNames.size()));
        for (const std::string& name : s.lightNames)
            b.begin(2031).str(name).end();
        b.end();
    }
    if (s.lineChannel || s.spriteChannel) {
        b.begin(2070);
        if (s.lineChannel)
            b.begin(2071).begin(1).i32(1).end().begin(3).str(*s.lineChannel).end().end();
        if (s.spriteChannel)
            b.begin(2072).begin(1).i32(1).end().begin(3).str(*s.spriteChannel).end().end();
        b.end();
    }
    if (s.value2100)
        b.begin(2100).i32(*s.value2100).end();
    b.end();
    if (s.particles) {
        const K3xParticleParams& p = *s.particles;
        b.begin(10);
        b.begin(11).i32(p.count).end().begin(12).i32(p.firstStart).end().begin(13).i32(p.fade).end();
        b.begin(14).i32(p.fadeLength).end().begin(15).i32(p.value15).end();
        b.begin(20).f32(p.periodMean).end().begin(21).f32(p.periodSpread).end();
        b.begin(22).f32(p.intervalMean).end().begin(23).f32(p.intervalSpread).end();
        b.begin(24).f32(p.weightMean).end().begin(25).f32(p.weightSpread).end();
        b.begin(26);
        vec3(b, p.offsetExtent);
        b.end();
        b.begin(30).i32(p.groups).end().begin(31).i32(p.groupSize).end();
        b.begin(32).f32(p.spacingMean).end().begin(33).f32(p.spacingSpread).end();
        b.begin(34).i32(p.weightMode).end();
        b.begin(40).i32(p.sprites).end().begin(41).i32(p.lines).end().begin(42).i32(p.fixedPoints).end();
        b.end();
    } else if (s.sprite) {
        const K3xSpriteParams& p = *s.sprite;
        b.begin(10);
        b.begin(11).f32(p.pivotX).end().begin(12).f32(p.pivotY).end();
        b.begin(13).i32(p.zoomXSource).end().begin(14).i32(p.zoomYSource).end().begin(15).i32(p.angleSource).end();
        b.end();
    } else if (s.parameters) {
        b.begin(10);
        s.parameters(b);
        b.end();
    }
    b.end();
}

inline void wsModifier(ChunkBuilder& b, const K3xWSModifier& w)
{
    b.begin(141);
    nodeRecord(b, 1, w.node);
    b.begin(100).u8(w.type);
    if (w.body)
        w.body(b);
    b.end();
    b.end();
}

// A list chunk: the u16 count (stored, or the number of records), then the records.
template <class Record, class Write>
void list(ChunkBuilder& b, uint16_t id, const std::vector<Record>& records, int32_t storedCount, Write write)
{
    if (records.empty() && storedCount < 0)
        return;
    b.begin(id).u16(uint16_t(storedCount < 0 ? records.size() : size_t(storedCount)));
    for (const Record& r : records)
        write(b, r);
    b.end();
}

}  // namespace k3x

inline std::vector<uint8_t> k3xTree(const K3xScene& s)
{
    ChunkBuilder b;
    b.begin(s.rootId);
    if (s.frames)
        b.begin(50).u16(*s.frames).end();
    if (s.zBuffer)
        b.begin(500).i32(*s.zBuffer).end();
    if (s.value501)
        b.begin(501).i32(*s.value501).end();
    if (s.name)
        b.begin(502).str(s.name).end();
    k3x::list(b, 130, s.materials, s.materialCount, k3x::material);
    k3x::list(b, 150, s.dummies, s.dummyCount, k3x::dummy);
    k3x::list(b, 120, s.cameras, s.cameraCount, k3x::camera);
    k3x::list(b, 110, s.lights, s.lightCount, k3x::light);
    k3x::list(b, 140, s.wsModifiers, s.wsModifierCount, k3x::wsModifier);
    k3x::list(b, 100, s.triObjects, s.triObjectCount, k3x::triObject);
    k3x::list(b, 102, s.shapes, s.shapeCount, k3x::shape);
    if (s.extra)
        s.extra(b);
    b.end();
    return b.tree();
}

inline std::vector<uint8_t> k3xFile(const K3xScene& s, bool compressed = false)
{
    const std::vector<uint8_t> tree = k3xTree(s);
    return compressed ? ChunkBuilder::compressedFile(tree) : ChunkBuilder::rawFile(tree);
}

// Deliberately broken files.
namespace k3xBroken {

// The raw file cut after `keep` bytes (a chunk's stated size then runs past
// the end of the data).
inline std::vector<uint8_t> cut(const K3xScene& s, size_t keep)
{
    std::vector<uint8_t> file = k3xFile(s);
    if (keep < file.size())
        file.resize(keep);
    return file;
}

// The raw file with the u32 size of the chunk header at `offset` in the tree
// replaced (the file's flag byte comes before the tree).
inline std::vector<uint8_t> resized(const K3xScene& s, size_t offset, uint32_t size)
{
    std::vector<uint8_t> file = k3xFile(s);
    for (int i = 0; i < 4 && 1 + offset + 2 + size_t(i) < file.size(); ++i)
        file[1 + offset + 2 + size_t(i)] = uint8_t(size >> (8 * i));
    return file;
}

// A compressed file that claims another uncompressed length.
inline std::vector<uint8_t> wrongLength(const K3xScene& s, uint32_t statedLength)
{
    return ChunkBuilder::compressedFile(k3xTree(s), statedLength);
}

}  // namespace k3xBroken

// A camera looking from `eye` at `target`.
inline K3xCamera k3xCamera(const std::string& name, K3xVec3 eye, K3xVec3 target)
{
    K3xCamera c;
    c.eye.name = name;
    c.eye.position = eye;
    c.target.name = name + ".target";
    c.target.position = target;
    return c;
}

inline K3xDummy k3xDummy(const std::string& name, const std::string& parent = "NULL")
{
    K3xDummy d;
    d.node.name = name;
    d.node.parent = parent;
    return d;
}
