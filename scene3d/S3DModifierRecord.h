// Internal to the modifier sources: one-value chunks and a walk over a
// chunk's children, the small pieces every modifier record is made of.
#pragma once
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"

namespace ModifierRecord {

// One chunk holding one value.
template <class Write>
void writeChunk(ChunkFileWriterManager* pManager, uint16_t id, Write write)
{
    ChunkFileWriter chunk(pManager);
    chunk.beginChunk(id);
    write(chunk);
    chunk.endChunk();
}

inline void writeByte(ChunkFileWriterManager* pManager, uint16_t id, uint8_t value)
{
    writeChunk(pManager, id, [value](ChunkFileWriter& c) { c.writeByte(value); });
}

inline void writeInt(ChunkFileWriterManager* pManager, uint16_t id, int32_t value)
{
    writeChunk(pManager, id, [value](ChunkFileWriter& c) { c.writeInt(value); });
}

inline void writeFloat(ChunkFileWriterManager* pManager, uint16_t id, float value)
{
    writeChunk(pManager, id, [value](ChunkFileWriter& c) { c.writeFloat(value); });
}

inline void writePoint(ChunkFileWriterManager* pManager, uint16_t id, const Point3D& value)
{
    writeChunk(pManager, id, [&value](ChunkFileWriter& c) { c.writePoint3D(value); });
}

// Calls visit(child) for each child chunk of chunk, in file order.
template <class Visit>
void forEachChild(ChunkFileReader& chunk, Visit visit)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child))
        visit(child);
}

}  // namespace ModifierRecord
