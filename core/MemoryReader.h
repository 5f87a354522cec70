// A cursor over a whole file held in memory, for the formats that are not
// chunk files (the 2D scene file, the memory form of float tracks). Reads are
// bounded: past the end they yield zero and set a sticky failure flag, which
// reportDamage turns into one warning once the loader is done.
#pragma once

#include "core/ByteReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class StringC;

class MemoryReader {
public:
    // A string read takes at most this many bytes (its NUL included).
    static constexpr size_t MAX_STRING_BYTES = 256;
    static constexpr size_t STRING_BUFFER_SIZE = MAX_STRING_BYTES + 1;

    MemoryReader() = default;
    MemoryReader(const MemoryReader&) = delete;
    MemoryReader& operator=(const MemoryReader&) = delete;

    // Reads the whole file and puts the cursor on its first byte. False when
    // the file cannot be read; the reader is then empty and every read fails.
    bool load(const char* fileName);
    bool load(const StringC& fileName);
    // Takes bytes already in memory (a copy), as load does a file's.
    void setData(const uint8_t* data, size_t size);

    bool isLoaded() const { return !m_buffer.empty(); }
    size_t getSize() const { return m_buffer.size(); }
    size_t getPosition() const { return m_reader.position(); }
    size_t remaining() const { return m_reader.remaining(); }
    // Whether count records of elementSize bytes remain; check before
    // allocating for a count read from the file. False is damage: the count
    // lies, and the reader is marked failed as a short read would mark it.
    bool canRead(size_t count, size_t elementSize = 1);
    bool hasFailed() const { return m_reader.failed(); }
    // Called by a loader once it has read the file: when some read met
    // damage, one warning naming the file under the loader's caption; true
    // when it warned. Nothing for a whole file, for bytes given by setData,
    // or for a file that could not be opened (that is said where the name
    // was looked for).
    bool reportDamage(const char* caption);

    uint8_t readByte() { return m_reader.readU8(); }
    uint16_t readShort() { return m_reader.readU16(); }
    int32_t readInt() { return m_reader.readI32(); }
    float readFloat() { return m_reader.readF32(); }
    // out must hold STRING_BUFFER_SIZE bytes; returns the bytes consumed.
    size_t readString(char* out) { return m_reader.readString(out, MAX_STRING_BYTES); }
    void readString(StringC& out);

private:
    std::vector<uint8_t> m_buffer;
    ByteReader m_reader;
    // The file that load opened; empty when none was.
    std::string m_fileName;
    bool m_reported = false;
};
