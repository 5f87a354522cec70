// Effect-controller files for tests: root chunk 10, one chunk 12 per
// controller (type id, then chunk 100 { chunk 101 { count; chunks 102 } }),
// each record's key, expression and combine mode in chunks 1, 2 and 3.
// The player only reads these files, so tests make their own.
#pragma once

#include "support/ChunkBuilder.h"

#include <cstdint>
#include <string>
#include <vector>

struct KecxParam {
    std::string key;
    std::string expression;
    int32_t combineMode = 0;
};

struct KecxControllerEntry {
    int32_t type = 0;
    std::vector<KecxParam> params;
    // The count stored in chunk 101; -1 stores the number of records.
    int32_t storedCount = -1;
};

// Appends one chunk 12 to an open builder.
inline void addKecxController(ChunkBuilder& b, const KecxControllerEntry& entry)
{
    b.begin(12).i32(entry.type);
    b.begin(100).begin(101).i32(entry.storedCount < 0 ? int32_t(entry.params.size()) : entry.storedCount);
    for (const KecxParam& p : entry.params) {
        b.begin(102);
        b.begin(1).str(p.key).end();
        b.begin(2).str(p.expression).end();
        b.begin(3).i32(p.combineMode).end();
        b.end();
    }
    b.end().end();
    b.end();
}

inline std::vector<uint8_t> kecxTree(const std::vector<KecxControllerEntry>& controllers)
{
    ChunkBuilder b;
    b.begin(10);
    for (const KecxControllerEntry& entry : controllers)
        addKecxController(b, entry);
    b.end();
    return b.tree();
}

inline std::vector<uint8_t> kecxFile(const std::vector<KecxControllerEntry>& controllers, bool compressed = false)
{
    const std::vector<uint8_t> tree = kecxTree(controllers);
    return compressed ? ChunkBuilder::compressedFile(tree) : ChunkBuilder::rawFile(tree);
}

// A file of one controller with one parameter.
inline std::vector<uint8_t> kecxFile(int32_t type, const std::string& key, const std::string& expression)
{
    return kecxFile({KecxControllerEntry{type, {KecxParam{key, expression}}}});
}
