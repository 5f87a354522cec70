// Shared by the modifier record tests: a modifier written with its type byte
// into a file, and the modifier made anew from that file's bytes.
#pragma once

#include "ModifierTestSupport.h"

#include <memory>

// Null when the type byte makes no modifier.
inline std::unique_ptr<S3DModifier> savedAndLoaded(S3DModifier& modifier, uint8_t typeByte)
{
    const std::vector<uint8_t> tree = savedTree([&](ChunkFileWriterManager* m) {
        m->writeByte(typeByte);
        modifier.save(m);
    });
    ChunkBuilder b;
    b.bytes(tree);
    OpenedTree opened(b);
    std::unique_ptr<S3DModifier> loaded(S3DModifier::create(opened.root().readByte()));
    if (loaded)
        loaded->load(opened.root());
    return loaded;
}
