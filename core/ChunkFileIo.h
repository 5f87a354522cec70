// File access shared by the chunk files and the memory reader: where a name
// taken from a script or data file becomes a path, and whole-file reads with
// a size limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace ChunkFileIo {

// No show file comes near this; a length field that claims more is a
// damaged or hostile file, not a reason to allocate gigabytes.
constexpr size_t MAX_DATA_SIZE = size_t(256) << 20;

// The one place where a data file's name becomes a path on this machine.
std::string resolvePath(const char* name);

// Opens a data file by its name as written in the show's files.
FILE* openFile(const char* name, const char* mode);

// Reads the whole file; false (and out empty) when it cannot be opened or
// read, or is larger than maxSize.
bool readWholeFile(const char* name, std::vector<uint8_t>& out, size_t maxSize = MAX_DATA_SIZE);

}  // namespace ChunkFileIo
