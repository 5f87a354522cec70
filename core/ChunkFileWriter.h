// Writing of chunk files. The manager collects the chunk tree in a temporary
// file beside the final one ("_tmp" appended to its name), made fresh, and
// when it is destroyed turns it into the final file, raw or bzip2-compressed,
// renamed over the final name. A chunk writer is a
// small object made on the stack for each chunk; chunks nest by the order of
// the calls (begin parent, its fields, each child begun and ended, end parent).
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

class StringC;
class Point3D;
class Matrix;
class Quaternion;

class ChunkFileWriterManager {
public:
    // compressed is the flag byte of the final file: 0 raw, else bzip2.
    ChunkFileWriterManager(const char* fileName, uint8_t compressed);
    ChunkFileWriterManager(const StringC& fileName, uint8_t compressed);
    // Writes the final file (unless finish did); it exists only from here on.
    ~ChunkFileWriterManager();
    // Writes the final file now: the tree file is turned into it and renamed
    // over the final name, so that a link already there is replaced, never
    // written through. True when the final file was written; later calls do
    // nothing and give the same answer.
    bool finish();
    ChunkFileWriterManager(const ChunkFileWriterManager&) = delete;
    ChunkFileWriterManager& operator=(const ChunkFileWriterManager&) = delete;

    const char* getFileName() const { return m_fileName.c_str(); }
    bool isOpen() const { return m_pTmpFile != nullptr; }
    // Bytes of the chunk tree written so far; chunk offsets count from the
    // tree's first byte, without the flag byte.
    uint32_t getByteCount() const { return m_byteCount; }
    // The temporary file's own position (-1 when it is not open).
    long getFilePosition() const;

    void writeByte(uint8_t value);
    void writeShort(uint16_t value);
    void writeInt(int32_t value);
    void writeFloat(float value);
    // The characters and a NUL; a null string writes a lone NUL, with a warning.
    void writeString(const char* text);
    void writeString(const StringC& text);
    void writePoint3D(const Point3D& point);
    // Rows 0 to 3, columns 0 to 2; the fourth column is not stored.
    void writeMatrix(const Matrix& matrix);
    // w, x, y, z.
    void writeQuaternion(const Quaternion& quaternion);
    void writeChunkHeader(uint16_t id, uint32_t size);

    // Puts a u32 at offset of the tree already written, then returns to the
    // end of the file; the byte count does not change.
    void patchInt(uint32_t offset, uint32_t value);

private:
    void writeBytes(const void* bytes, uint32_t count);
    bool writeFinalFile();

    std::string m_fileName;
    uint8_t m_compressed;
    FILE* m_pTmpFile = nullptr;
    uint32_t m_byteCount = 0;
    bool m_finished = false;
    bool m_written = false;
};

class ChunkFileWriter {
public:
    explicit ChunkFileWriter(ChunkFileWriterManager* pManager);

    // Writes the header with a placeholder size of 2.
    void beginChunk(uint16_t id);
    // Puts the chunk's size (header, fields and children) in its header.
    void endChunk();

    void writeByte(uint8_t value);
    void writeShort(uint16_t value);
    void writeInt(int32_t value);
    void writeFloat(float value);
    void writeString(const char* text);
    void writeString(const StringC& text);
    void writePoint3D(const Point3D& point);
    void writeMatrix(const Matrix& matrix);
    void writeQuaternion(const Quaternion& quaternion);

private:
    ChunkFileWriterManager* m_pManager;
    uint16_t m_id = 0;
    uint32_t m_size = 0;
    uint32_t m_start = 0;
};
