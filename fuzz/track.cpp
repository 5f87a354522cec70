// A chunk file read as the three track holders, and the same bytes as the
// memory form of a float track; each track then evaluated before, inside and
// after its keys.
#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "core/MemoryReader.h"
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"

template <class Holder>
static void evaluate(const Holder& holder)
{
    for (float t : {-1.0f, 0.0f, 0.5f, 3.0f, 1e9f})
        if (holder.getTrack())
            holder.getTrack()->getValue(t);
}

template <class Holder>
static void loadAndEvaluate(const std::string& path)
{
    ChunkFileReaderManager manager(path.c_str());
    ChunkFileReader root(&manager);
    Holder holder;
    holder.load(root);
    evaluate(holder);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    const std::string path = fuzzInputFile(data, size, "input.kcx");
    loadAndEvaluate<TrackManagerFloat>(path);
    loadAndEvaluate<TrackManagerPoint3D>(path);
    loadAndEvaluate<TrackManagerRotation>(path);
    MemoryReader reader;
    reader.setData(data, size);
    TrackManagerFloat fromMemory;
    fromMemory.createTrackFromMemory(reader);
    evaluate(fromMemory);
    return 0;
}
