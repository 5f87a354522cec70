// The animation controller: one float at a time in milliseconds, read by the
// effect controllers' expressions under the controller's name. A controller
// computes its value once per frame: the frame marks it stale, the first
// getValue computes and caches, later calls in the frame get the cached value
// whatever time they pass.
#pragma once

#include "core/StringC.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;

class KCXController {
public:
    // The type codes of the controller file.
    static constexpr int32_t TYPE_INPUT = 1;
    static constexpr int32_t TYPE_SOUND_LEVEL = 2;
    static constexpr int32_t TYPE_KEY_FRAMER = 3;
    static constexpr int32_t TYPE_NOISE = 4;

    virtual ~KCXController() = default;
    KCXController(const KCXController&) = delete;
    KCXController& operator=(const KCXController&) = delete;

    // The controller's own chunks: the children of its chunk 2, with the
    // cursor just after the type that chunk starts with.
    virtual void load(ChunkFileReader& chunk) = 0;
    // The controller's own chunks, inside the chunk 2 the caller has opened.
    virtual void save(ChunkFileWriterManager* pManager) = 0;
    virtual float getValue(float t) = 0;

    int32_t getType() const { return m_type; }
    bool isDirty() const { return m_dirty != 0; }
    // Marks the controller stale (once per frame) or fresh.
    void setDirty(bool dirty = true) { m_dirty = dirty ? 1 : 0; }
    const StringC& getName() const { return m_name; }
    void setName(const StringC& name) { m_name = name; }

protected:
    explicit KCXController(int32_t type) : m_type(type) {}

    int32_t m_type;
    uint8_t m_dirty = 1;
    StringC m_name{"NULL"};
};
