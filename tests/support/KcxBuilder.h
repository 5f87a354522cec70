// Animation-controller ("kcx") files for tests, written chunk by chunk.
#pragma once

#include "support/ChunkBuilder.h"

#include <cstdint>
#include <utility>
#include <vector>

// A key framer: root chunk 1 { chunk 2 { type 3; chunk 10 { beats }; chunk 11
// { holder chunk 1 { u8 type 1 (linear); chunk 1 { count; per key int32 time,
// f32 value } } } } }. The track restarts at every beat.
inline std::vector<uint8_t> keyFramerFile(const std::vector<float>& beats,
                                          const std::vector<std::pair<int, float>>& keys)
{
    ChunkBuilder b;
    b.begin(1).begin(2).i32(3);
    b.begin(10).i32(int32_t(beats.size()));
    for (float beat : beats)
        b.f32(beat);
    b.end();
    b.begin(11).begin(1).u8(1).begin(1).i32(int32_t(keys.size()));
    for (const auto& key : keys)
        b.i32(key.first).f32(key.second);
    b.end().end().end();
    b.end().end();
    return ChunkBuilder::rawFile(b.tree());
}
