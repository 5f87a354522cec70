// Pieces of scene records written byte by byte for the light, material and
// texture tests: value chunks and track holders holding one constant key.
#pragma once

#include "core/Point3D.h"
#include "support/ChunkBuilder.h"

#include <cstdint>
#include <string>

namespace recordbytes {

inline void intChunk(ChunkBuilder& b, uint16_t id, int32_t v) { b.begin(id).i32(v).end(); }
inline void floatChunk(ChunkBuilder& b, uint16_t id, float v) { b.begin(id).f32(v).end(); }
inline void pointChunk(ChunkBuilder& b, uint16_t id, float x, float y, float z)
{
    b.begin(id).f32(x).f32(y).f32(z).end();
}
inline void stringChunk(ChunkBuilder& b, uint16_t id, const std::string& s) { b.begin(id).str(s).end(); }

// id { 1 { u8 1 (linear); 1 { int32 1 key; int32 time 0; f32 value } } }
inline void floatTrack(ChunkBuilder& b, uint16_t id, float value)
{
    b.begin(id).begin(1).u8(1).begin(1).i32(1).i32(0).f32(value).end().end().end();
}
// The same with a point3 key.
inline void pointTrack(ChunkBuilder& b, uint16_t id, float x, float y, float z)
{
    b.begin(id).begin(1).u8(1).begin(1).i32(1).i32(0).f32(x).f32(y).f32(z).end().end().end();
}
// A holder chunk without any track in it.
inline void emptyTrack(ChunkBuilder& b, uint16_t id) { b.begin(id).end(); }

// A node record's name chunk alone: id { 1 { name } }.
inline void nodeNamed(ChunkBuilder& b, uint16_t id, const std::string& name)
{
    b.begin(id);
    stringChunk(b, 1, name);
    b.end();
}

}  // namespace recordbytes
