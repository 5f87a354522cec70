// A weight by name: which per-vertex channel scales a modifier, a line or a
// sprite, whether it is inverted, and the channel's values once the owning
// object has found the channel after loading.
#pragma once

#include "core/StringC.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;

class S3DChannelRef {
public:
    // Chunks 1 enabled, 2 invert, 3 channel name; save writes them in this
    // order, load takes any order.
    void save(ChunkFileWriterManager* pManager) const;
    void load(ChunkFileReader& chunk);
    // Whether an entry is weighted: enabled and its name resolved. A name
    // that found no channel leaves the entry unweighted.
    bool isWeighted() const { return m_bEnabled != 0 && m_pValues != nullptr; }

    int32_t m_bEnabled = 0;
    int32_t m_bInvert = 0;
    StringC m_name{"NULL"};
    // Not owned: the channel's array, null until resolved.
    float* m_pValues = nullptr;
};
