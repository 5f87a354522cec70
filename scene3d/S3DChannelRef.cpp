// The channel-reference record.
#include "scene3d/S3DChannelRef.h"

#include "scene3d/S3DModifierRecord.h"

using namespace ModifierRecord;

namespace {

// Child chunk ids shared by save and load; load skips an id it does not know, so renumbering one
// makes records already written load with that field left as it was.
enum : uint16_t {
    CHUNK_ENABLED = 1,
    CHUNK_INVERT = 2,
    CHUNK_NAME = 3,
};

}  // namespace

void S3DChannelRef::save(ChunkFileWriterManager* pManager) const
{
    writeInt(pManager, CHUNK_ENABLED, m_bEnabled);
    writeInt(pManager, CHUNK_INVERT, m_bInvert);
    writeChunk(pManager, CHUNK_NAME, [this](ChunkFileWriter& c) { c.writeString(m_name); });
}

void S3DChannelRef::load(ChunkFileReader& chunk)
{
    // Children may come in any order, and a field whose chunk is absent keeps its present value,
    // so a fresh reference with no name chunk keeps "NULL".
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_ENABLED:
            m_bEnabled = child.readInt();
            break;
        case CHUNK_INVERT:
            m_bInvert = child.readInt();
            break;
        case CHUNK_NAME:
            child.readString(m_name);
            break;
        default:
            break;
        }
    });
}
