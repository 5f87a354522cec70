// Shared by the track tests: a chunk tree made by hand, written as a raw
// chunk file and opened, with the reader on its root chunk; and the bytes a
// holder writes inside an owner's chunk.
#pragma once

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Quaternion.h"
#include "support/ChunkBuilder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class OpenedTree {
public:
    explicit OpenedTree(const ChunkBuilder& tree)
    {
        const std::string path = m_folder.write("tracks.kcx", ChunkBuilder::rawFile(tree.tree()));
        m_manager = std::make_unique<ChunkFileReaderManager>(path.c_str());
        m_root = ChunkFileReader(m_manager.get());
    }
    ChunkFileReader& root() { return m_root; }
    ChunkFileReaderManager& manager() { return *m_manager; }

private:
    ScratchFolder m_folder;
    std::unique_ptr<ChunkFileReaderManager> m_manager;
    ChunkFileReader m_root;
};

// The chunk tree (without the flag byte) of a file in which save wrote
// inside an owner chunk 200.
template <class Save>
std::vector<uint8_t> savedTree(Save save)
{
    ScratchFolder folder;
    const std::string path = folder.path("saved.kcx");
    {
        ChunkFileWriterManager manager(path.c_str(), 0);
        ChunkFileWriter owner(&manager);
        owner.beginChunk(200);
        save(&manager);
        owner.endChunk();
    }
    std::vector<uint8_t> file = ScratchFolder::read(path);
    if (!file.empty())
        file.erase(file.begin());
    return file;
}

inline void expectQuaternion(const Quaternion& q, float x, float y, float z, float w, float tolerance = 1e-5f)
{
    EXPECT_NEAR(q.x, x, tolerance);
    EXPECT_NEAR(q.y, y, tolerance);
    EXPECT_NEAR(q.z, z, tolerance);
    EXPECT_NEAR(q.w, w, tolerance);
}
