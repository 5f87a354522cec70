// Reading of chunk files: the manager loads a whole file (raw or bzip2) into
// memory, a chunk reader walks one chunk of it. All readers of one manager
// share the manager's cursor, so reading a chunk's own fields is what brings
// the cursor to its first child.
//
// Everything read comes from outside: every read stays inside the chunk it is
// made through, a read that does not fit yields zero and sets the manager's
// sticky failure flag, and the child walk only ever moves forward. Once a
// loader has read what it wanted, reportDamage says a damaged file once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class StringC;
class ByteReader;
class Point3D;
class Matrix;
class Quaternion;

// The warning of a file found damaged, "damaged file! fileName: " and its
// name, under the caption of the reader that found it. Every reader of the
// show's own binary files says damage through this one call.
void warnDamagedFile(const char* caption, const std::string& fileName);
// How many of those warnings this run has shown: how a test run checks that
// the files it wrote whole load without one.
size_t damagedFileWarnings();

class ChunkFileReaderManager {
public:
    // A string read takes at most this many bytes (its NUL included).
    static constexpr size_t MAX_STRING_BYTES = 256;
    // Room for any string read: MAX_STRING_BYTES and a terminating NUL.
    static constexpr size_t STRING_BUFFER_SIZE = MAX_STRING_BYTES + 1;
    // Bytes of a chunk header: u16 id, u32 size.
    static constexpr uint32_t HEADER_SIZE = 6;

    explicit ChunkFileReaderManager(const char* fileName);
    explicit ChunkFileReaderManager(const StringC& fileName);
    ~ChunkFileReaderManager() = default;
    ChunkFileReaderManager(const ChunkFileReaderManager&) = delete;
    ChunkFileReaderManager& operator=(const ChunkFileReaderManager&) = delete;

    const char* getFileName() const { return m_fileName.c_str(); }
    // The chunk tree (decompressed); empty when the file could not be loaded.
    const std::vector<uint8_t>& getData() const { return m_data; }
    bool hasData() const { return !m_data.empty(); }
    // Sticky: some read ran past the data or its chunk, or the walk met a
    // chunk whose header or size cannot be right.
    bool hasFailed() const { return m_failed; }
    // Called by a loader once it has read the file: when some read met
    // damage, one warning naming the file under the loader's caption; true
    // when it warned. A whole file says nothing, and a file whose loading was
    // already reported (unreadable, or a broken compressed stream) says
    // nothing more. What was read stays read.
    bool reportDamage(const char* caption);

    size_t getCursor() const { return m_cursor; }
    // An offset past the data puts the cursor on its end and fails.
    void seek(size_t offset);

    // Reads at the cursor, bounded by the data only.
    uint8_t readByte();
    uint16_t readShort();
    int32_t readInt();
    float readFloat();
    // out must hold STRING_BUFFER_SIZE bytes; returns the bytes consumed.
    size_t readString(char* out);
    void readString(StringC& out);
    void readPoint3D(Point3D& out);
    // The identity, then rows 0 to 3, columns 0 to 2.
    void readMatrix(Matrix& out);
    // Stored w, x, y, z.
    void readQuaternion(Quaternion& out);
    void readChunkHeader(uint16_t& id, uint32_t& size);

private:
    friend class ChunkFileReader;

    void load();
    // Runs read on a reader over [begin, end) of the data placed at the
    // cursor, then takes back its cursor and its failure.
    template <class Read>
    auto readWithin(size_t begin, size_t end, Read read);

    std::string m_fileName;
    std::vector<uint8_t> m_data;
    size_t m_cursor = 0;
    bool m_failed = false;
    // The file has had its one message (at load, or by reportDamage).
    bool m_reported = false;
};

class ChunkFileReader {
public:
    // A spare reader that getNextChunk fills in; reads nothing until then.
    ChunkFileReader() = default;
    // Reads a chunk header at the manager's cursor; on a fresh manager this
    // is the root chunk.
    explicit ChunkFileReader(ChunkFileReaderManager* pManager);

    // Finds the next child of this chunk and makes child its reader, with the
    // cursor on the child's first own field. The first call expects the cursor
    // just after this chunk's own fields; later calls skip whatever the caller
    // left unread of the previous child. False when no child remains, or when
    // the next one's header or size is damaged (the walk ends there).
    bool getNextChunk(ChunkFileReader& child);

    ChunkFileReaderManager* getManager() const { return m_pManager; }
    uint16_t getId() const { return m_id; }
    // As stored in the file: header, own fields and children.
    uint32_t getSize() const { return m_size; }
    size_t getStart() const { return m_start; }
    // Where reads of this chunk stop: its stored end, cut to its parent's
    // end and to the data.
    size_t getEnd() const { return m_end; }
    // Bytes between the cursor and this chunk's end.
    size_t remaining() const;
    // Whether count records of elementSize bytes remain in this chunk; check
    // before allocating for a count read from the file. False is damage: a
    // count that the chunk's bytes cannot hold lies, and the file is marked
    // failed, as a read past the chunk's end would have marked it.
    bool canRead(size_t count, size_t elementSize = 1);
    bool hasFailed() const { return m_pManager && m_pManager->hasFailed(); }

    uint8_t readByte();
    uint16_t readShort();
    int32_t readInt();
    float readFloat();
    // out must hold ChunkFileReaderManager::STRING_BUFFER_SIZE bytes.
    size_t readString(char* out);
    void readString(StringC& out);
    void readPoint3D(Point3D& out);
    void readMatrix(Matrix& out);
    void readQuaternion(Quaternion& out);

private:
    template <class Read>
    auto readHere(Read read);

    ChunkFileReaderManager* m_pManager = nullptr;
    uint16_t m_id = 0;
    uint32_t m_size = 0;
    size_t m_start = 0;
    size_t m_end = 0;
    size_t m_nextChild = 0;
};
