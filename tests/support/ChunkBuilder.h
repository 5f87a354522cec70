// Test data for the binary readers: a chunk tree put together byte by byte,
// with sizes patched as chunks close, and the raw or bzip2 file around it;
// and a scratch folder to write such files into. Independent of the
// project's own chunk writer, so a shared mistake cannot pass both ways.
#pragma once

#include <bzlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

class ChunkBuilder {
public:
    ChunkBuilder& u8(uint8_t v)
    {
        m_tree.push_back(v);
        return *this;
    }
    ChunkBuilder& u16(uint16_t v) { return u8(uint8_t(v)).u8(uint8_t(v >> 8)); }
    ChunkBuilder& u32(uint32_t v) { return u16(uint16_t(v)).u16(uint16_t(v >> 16)); }
    ChunkBuilder& i32(int32_t v) { return u32(uint32_t(v)); }
    ChunkBuilder& f32(float v)
    {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return u32(bits);
    }
    // The characters and their NUL.
    ChunkBuilder& str(const std::string& s)
    {
        for (char c : s)
            u8(uint8_t(c));
        return u8(0);
    }
    ChunkBuilder& bytes(const std::vector<uint8_t>& b)
    {
        m_tree.insert(m_tree.end(), b.begin(), b.end());
        return *this;
    }
    // A header whose size end() fills in.
    ChunkBuilder& begin(uint16_t id)
    {
        m_open.push_back(m_tree.size());
        return u16(id).u32(0);
    }
    ChunkBuilder& end()
    {
        size_t start = m_open.back();
        m_open.pop_back();
        uint32_t size = uint32_t(m_tree.size() - start);
        for (int i = 0; i < 4; ++i)
            m_tree[start + 2 + i] = uint8_t(size >> (8 * i));
        return *this;
    }
    // A header with a size of the caller's choosing, for damaged trees.
    ChunkBuilder& header(uint16_t id, uint32_t size) { return u16(id).u32(size); }

    const std::vector<uint8_t>& tree() const { return m_tree; }

    static std::vector<uint8_t> rawFile(const std::vector<uint8_t>& tree)
    {
        return withHeader({0}, tree.begin(), tree.end());
    }
    // Flag, u32 length (statedLength when given), one bzip2 stream.
    static std::vector<uint8_t> compressedFile(const std::vector<uint8_t>& tree, int64_t statedLength = -1,
                                               int blockSize = 9)
    {
        std::vector<char> packed(tree.size() + tree.size() / 100 + 600);
        unsigned int packedLength = unsigned(packed.size());
        char none = 0;
        std::vector<char> source(tree.begin(), tree.end());
        BZ2_bzBuffToBuffCompress(packed.data(), &packedLength, source.empty() ? &none : source.data(),
                                 unsigned(source.size()), blockSize, 0, 30);
        uint32_t length = statedLength < 0 ? uint32_t(tree.size()) : uint32_t(statedLength);
        return withHeader({1, uint8_t(length), uint8_t(length >> 8), uint8_t(length >> 16), uint8_t(length >> 24)},
                          packed.begin(), packed.begin() + packedLength);
    }

    // A raw file with the size of the chunk at treeOffset (counted from the
    // tree's start, past the flag byte) changed to size: a size that lies.
    // A file too short to hold that header comes back as it was.
    static std::vector<uint8_t> withSizeAt(std::vector<uint8_t> file, size_t treeOffset, uint32_t size)
    {
        const size_t at = 1 + treeOffset + 2;
        if (file.size() < at + 4)
            return file;
        for (size_t i = 0; i < 4; ++i)
            file[at + i] = uint8_t(size >> (8 * i));
        return file;
    }

private:
    // The file's header bytes, then the body. Sized before copying: GCC 12
    // sees false array bounds in an insert that grows a short vector.
    template <class It>
    static std::vector<uint8_t> withHeader(std::initializer_list<uint8_t> header, It first, It last)
    {
        std::vector<uint8_t> file(header.size() + static_cast<size_t>(last - first));
        std::copy(header.begin(), header.end(), file.begin());
        std::transform(first, last, file.begin() + static_cast<std::ptrdiff_t>(header.size()),
                       [](auto c) { return static_cast<uint8_t>(c); });
        return file;
    }

    std::vector<uint8_t> m_tree;
    std::vector<size_t> m_open;
};

// A fresh folder for one test's files, removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "playertest-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        if (mkdtemp(buffer.data()))
            m_path = buffer.data();
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        if (!m_path.empty())
            std::filesystem::remove_all(m_path, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string path(const std::string& name) const { return m_path + "/" + name; }

    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const
    {
        std::string full = path(name);
        FILE* file = std::fopen(full.c_str(), "wb");
        if (file) {
            if (!bytes.empty())
                std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
        return full;
    }

    static std::vector<uint8_t> read(const std::string& full)
    {
        std::vector<uint8_t> bytes;
        FILE* file = std::fopen(full.c_str(), "rb");
        if (!file)
            return bytes;
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(uint8_t(c));
        std::fclose(file);
        return bytes;
    }

    static bool exists(const std::string& full) { return std::filesystem::exists(full); }

private:
    std::string m_path;
};
