// A weight by name: which per-vertex channel scales a modifier, a line or a
// sprite, whether it is inverted, and the channel's values once the owning
// object has found the channel after loading.
#pragma once

#include "core/StringC.h"

#include <cstdint>

class ChunkFileReader;

class S3DChannelRef {
public:
    // Chunks 1 enabled, 2 invert, 3 channel name, in any order.
    void load(ChunkFileReader& chunk);

    int32_t m_bEnabled = 0;
    int32_t m_bInvert = 0;
    StringC m_name{"NULL"};
    // Not owned: the channel's array, null until resolved.
    float* m_pValues = nullptr;
};
