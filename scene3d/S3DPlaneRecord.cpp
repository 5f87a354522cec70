// The plane record.
#include "scene3d/S3DPlaneRecord.h"

#include "core/ChunkFileReader.h"

// Children may come in any order, and unknown ids are skipped. A missing chunk keeps its default,
// such as the name "NULL" or a disabled plane.
void S3DPlaneRecord::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 1:
            m_bEnabled = child.readInt();
            break;
        case 2:
            m_unused2 = child.readInt();
            break;
        case 3:
            child.readString(m_name);
            break;
        case 4:
            m_sprite.load(child);
            break;
        default:
            break;
        }
    }
}
