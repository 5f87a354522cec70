// The channel-reference record.
#include "scene3d/S3DChannelRef.h"

#include "core/ChunkFileReader.h"

void S3DChannelRef::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 1:
            m_bEnabled = child.readInt();
            break;
        case 2:
            m_bInvert = child.readInt();
            break;
        case 3:
            child.readString(m_name);
            break;
        default:
            break;
        }
    }
}
