// A chunk file, raw or compressed, walked to its leaves, each chunk's first
// fields read the way the file's owners read theirs.
#include "core/ChunkFileReader.h"
#include "core/Messages.h"
#include "core/StringC.h"
#include "fuzz/FuzzInput.h"

static void walk(ChunkFileReader& chunk, int depth)
{
    StringC name;
    chunk.readString(name);
    chunk.readInt();
    chunk.readFloat();
    ChunkFileReader child;
    while (depth < 64 && chunk.getNextChunk(child))
        walk(child, depth + 1);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    ChunkFileReaderManager manager(fuzzInputFile(data, size, "input.kcx").c_str());
    ChunkFileReader root(&manager);
    walk(root, 0);
    return 0;
}
