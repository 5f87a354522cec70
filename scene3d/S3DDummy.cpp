// The dummy record: the node record and nothing else.
#include "scene3d/S3DDummy.h"

#include "core/ChunkFileReader.h"

void S3DDummy::load(ChunkFileReader& record)
{
    ChunkFileReader child;
    while (record.getNextChunk(child))
        if (child.getId() == 1)
            loadNode(child);
}
