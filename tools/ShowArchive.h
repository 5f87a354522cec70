// A whole show folder packed into one byte string, the input of the show fuzz
// target: the time of the first frame to render, then entries of a name (a
// path relative to the show's folder, "/" between folders) and the file's
// bytes. Every number is little-endian:
//   u32 first frame (ms)
//   { u16 name length, name, u32 data length, data } ...
// The first entry is the script. Unpacking is bounded and refuses any name
// that could leave the folder, since the bytes come from a fuzzer.
#pragma once

#include "core/ByteReader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace ShowArchive {

constexpr size_t MAX_ENTRIES = 64;
constexpr size_t MAX_NAME = 128;
constexpr int MAX_DEPTH = 4;

struct Entry {
    std::string name;
    std::vector<uint8_t> data;
};

struct Show {
    uint32_t firstFrameMs = 0;
    std::vector<Entry> entries;
};

inline void putU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void putU32(std::vector<uint8_t>& out, uint32_t v)
{
    putU16(out, v & 0xFFFF);
    putU16(out, v >> 16);
}

inline std::vector<uint8_t> pack(const Show& show)
{
    std::vector<uint8_t> out;
    putU32(out, show.firstFrameMs);
    for (const Entry& e : show.entries) {
        putU16(out, static_cast<uint32_t>(e.name.size()));
        out.insert(out.end(), e.name.begin(), e.name.end());
        putU32(out, static_cast<uint32_t>(e.data.size()));
        out.insert(out.end(), e.data.begin(), e.data.end());
    }
    return out;
}

// A name stays inside the folder: plain parts of letters, digits, blanks and
// "._-", none of them "." or "..", no leading "/", a few levels at most.
inline bool safeName(const std::string& name)
{
    if (name.empty() || name.size() > MAX_NAME)
        return false;
    int depth = 0;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos)
            end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part.empty() || part == "." || part == ".." || ++depth > MAX_DEPTH)
            return false;
        for (char c : part) {
            bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                         c == '_' || c == '-' || c == ' ';
            if (!plain)
                return false;
        }
        start = end + 1;
    }
    return true;
}

// Reads what the bytes hold, up to the first entry that is cut short or
// badly named; what came before it stays.
inline Show unpack(const uint8_t* data, size_t size)
{
    Show show;
    ByteReader reader(data, size);
    show.firstFrameMs = reader.readU32();
    while (!reader.failed() && !reader.atEnd() && show.entries.size() < MAX_ENTRIES) {
        Entry e;
        const size_t nameLength = reader.readU16();
        if (!reader.canRead(nameLength))
            break;
        e.name.resize(nameLength);
        reader.readBytes(e.name.data(), nameLength);
        const size_t dataLength = reader.readU32();
        if (reader.failed() || !reader.canRead(dataLength) || !safeName(e.name))
            break;
        e.data.resize(dataLength);
        reader.readBytes(e.data.data(), dataLength);
        show.entries.push_back(std::move(e));
    }
    return show;
}

// Writes the entries below folder; false when a file could not be written.
inline bool writeFolder(const Show& show, const std::filesystem::path& folder)
{
    bool ok = true;
    for (const Entry& e : show.entries) {
        const std::filesystem::path file = folder / e.name;
        std::error_code error;
        std::filesystem::create_directories(file.parent_path(), error);
        std::FILE* out = std::fopen(file.string().c_str(), "wb");
        if (!out) {
            ok = false;
            continue;
        }
        if (!e.data.empty() && std::fwrite(e.data.data(), 1, e.data.size(), out) != e.data.size())
            ok = false;
        ok = std::fclose(out) == 0 && ok;
    }
    return ok;
}

// Reads a folder into a show: its "*.kscx" script first, then every other
// regular file in name order. Symbolic links are not followed.
inline bool readFolder(const std::filesystem::path& folder, Show& show)
{
    std::error_code error;
    std::vector<std::string> names;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (it->is_regular_file(error) && !it->is_symlink(error))
            names.push_back(std::filesystem::relative(it->path(), folder, error).generic_string());
    }
    if (error)
        return false;
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        bool scriptA = a.ends_with(".kscx"), scriptB = b.ends_with(".kscx");
        return scriptA != scriptB ? scriptA : a < b;
    });
    for (const std::string& name : names) {
        Entry e;
        e.name = name;
        std::FILE* in = std::fopen((folder / name).string().c_str(), "rb");
        if (!in)
            return false;
        uint8_t buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0)
            e.data.insert(e.data.end(), buffer, buffer + n);
        std::fclose(in);
        show.entries.push_back(std::move(e));
    }
    return true;
}

}  // namespace ShowArchive
