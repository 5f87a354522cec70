// File access shared by the chunk files and the memory reader.
#include "core/ChunkFileIo.h"

#include "core/Paths.h"

namespace ChunkFileIo {

std::string resolvePath(const char* name)
{
    return name ? Paths::resolve(name) : std::string();
}

FILE* openFile(const char* name, const char* mode)
{
    if (!name)
        return nullptr;
    return std::fopen(resolvePath(name).c_str(), mode);
}

bool readWholeFile(const char* name, std::vector<uint8_t>& out, size_t maxSize)
{
    // Cleared here and again below on any failure, so a false return always leaves out empty.
    out.clear();
    FILE* file = openFile(name, "rb");
    if (!file)
        return false;
    bool ok = false;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        long length = std::ftell(file);
        // A failed ftell (-1) or a length over maxSize is refused before allocating; a 2000-byte
        // file with maxSize 1000 returns false.
        if (length >= 0 && static_cast<unsigned long>(length) <= maxSize && std::fseek(file, 0, SEEK_SET) == 0) {
            out.resize(static_cast<size_t>(length));
            // A zero-length file succeeds without calling fread.
            ok = out.empty() || std::fread(out.data(), 1, out.size(), file) == out.size();
        }
    }
    std::fclose(file);
    if (!ok)
        out.clear();
    return ok;
}

}  // namespace ChunkFileIo
