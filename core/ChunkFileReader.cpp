// Reading of chunk files: loading (raw or bzip2) and the bounded chunk walk.
#include "core/ChunkFileReader.h"

#include "core/ByteReader.h"
#include "core/ChunkFileIo.h"
#include "core/Matrix.h"
#include "core/Messages.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"
#include "core/StringC.h"

#include <bzlib.h>

#include <algorithm>
#include <atomic>
#include <string>

namespace {

const char* const READER_CAPTION = "ChunkFileReaderManager: ";
const char* const DAMAGED_TEXT = "damaged file! fileName: ";

std::atomic<size_t> g_damagedFileWarnings{0};

// The compound values, the same through the manager and a chunk reader.
template <class Reader>
void readPoint3DFrom(Reader& reader, Point3D& out)
{
    out.x = reader.readFloat();
    out.y = reader.readFloat();
    out.z = reader.readFloat();
}

template <class Reader>
void readMatrixFrom(Reader& reader, Matrix& out)
{
    out.setIdentity();
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            out.m[row][column] = reader.readFloat();
}

template <class Reader>
void readQuaternionFrom(Reader& reader, Quaternion& out)
{
    out.w = reader.readFloat();
    out.x = reader.readFloat();
    out.y = reader.readFloat();
    out.z = reader.readFloat();
}

// Decodes one bzip2 stream into exactly length bytes; false when the stream
// is damaged or cut short, or decodes to more or fewer bytes than length.
// The output grows only as the stream delivers it, so a few bytes that state
// a huge length and are no stream cost nothing.
bool decompress(const uint8_t* in, size_t inSize, uint32_t length, std::vector<uint8_t>& out)
{
    out.clear();
    bz_stream stream{};
    if (BZ2_bzDecompressInit(&stream, 0, 0) != BZ_OK)
        return false;
    stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(in));
    stream.avail_in = static_cast<unsigned int>(inSize);
    char none = 0;
    size_t produced = 0;
    int result = BZ_OK;
    while (result == BZ_OK) {
        const size_t room = std::min<size_t>(length - produced, std::max<size_t>(produced, 65536));
        out.resize(produced + room);
        stream.next_out = room ? reinterpret_cast<char*>(out.data() + produced) : &none;
        stream.avail_out = static_cast<unsigned int>(room);
        result = BZ2_bzDecompress(&stream);
        produced += room - stream.avail_out;
        // Still running with the output full: the stream is longer than its
        // length. With input gone and room left: the stream is cut short.
        if (result == BZ_OK && (room == 0 || (stream.avail_in == 0 && stream.avail_out > 0)))
            result = BZ_DATA_ERROR;
    }
    BZ2_bzDecompressEnd(&stream);
    // A stream that ends before its stated length is as wrong as a longer
    // one: the length is part of what the writer wrote.
    const bool ok = result == BZ_STREAM_END && produced == length;
    if (ok)
        out.resize(length);
    else
        out.clear();
    return ok;
}

}  // namespace

void warnDamagedFile(const char* caption, const std::string& fileName)
{
    ++g_damagedFileWarnings;
    showWarning(caption, DAMAGED_TEXT + fileName);
}

size_t damagedFileWarnings()
{
    return g_damagedFileWarnings.load();
}

ChunkFileReaderManager::ChunkFileReaderManager(const char* fileName) : m_fileName(fileName ? fileName : "")
{
    load();
}

ChunkFileReaderManager::ChunkFileReaderManager(const StringC& fileName) : ChunkFileReaderManager(fileName.getName()) {}

void ChunkFileReaderManager::load()
{
    std::vector<uint8_t> file;
    // An empty file has not even the flag byte: nothing could be read.
    const bool opened = ChunkFileIo::readWholeFile(m_fileName.c_str(), file) && !file.empty();
    bool ok = opened;
    if (ok && file[0] == 0) {
        m_data.assign(file.begin() + 1, file.end());
    } else if (ok) {
        // Compressed: u32 length of the tree once decompressed, then one
        // bzip2 stream. The length is checked before it is allocated, and a
        // stream that does not decode to exactly that length is a damaged
        // file, not a tree to read part of.
        ok = file.size() >= 5;
        uint32_t length = 0;
        if (ok) {
            length = uint32_t(file[1]) | uint32_t(file[2]) << 8 | uint32_t(file[3]) << 16 | uint32_t(file[4]) << 24;
            ok = length <= ChunkFileIo::MAX_DATA_SIZE;
        }
        if (ok)
            ok = decompress(file.data() + 5, file.size() - 5, length, m_data);
    }
    if (!ok) {
        m_data.clear();
        m_reported = true;
        if (opened)
            warnDamagedFile(READER_CAPTION, m_fileName);
        else
            showWarning(READER_CAPTION, "can't open file for reading! fileName: " + m_fileName);
    }
    m_cursor = 0;
}

bool ChunkFileReaderManager::reportDamage(const char* caption)
{
    if (!m_failed || m_reported)
        return false;
    m_reported = true;
    warnDamagedFile(caption, m_fileName);
    return true;
}

template <class Read>
auto ChunkFileReaderManager::readWithin(size_t begin, size_t end, Read read)
{
    if (m_cursor < begin || m_cursor > end) {
        // The cursor stands outside this chunk: read nothing, move nothing.
        ByteReader none;
        m_failed = true;
        return read(none);
    }
    ByteReader reader = ByteReader(m_data.data(), m_data.size()).window(begin, end - begin);
    reader.seek(m_cursor - begin);
    auto value = read(reader);
    m_cursor = begin + reader.position();
    if (reader.failed())
        m_failed = true;
    return value;
}

void ChunkFileReaderManager::seek(size_t offset)
{
    if (offset > m_data.size()) {
        offset = m_data.size();
        m_failed = true;
    }
    m_cursor = offset;
}

uint8_t ChunkFileReaderManager::readByte()
{
    return readWithin(0, m_data.size(), [](ByteReader& r) { return r.readU8(); });
}

uint16_t ChunkFileReaderManager::readShort()
{
    return readWithin(0, m_data.size(), [](ByteReader& r) { return r.readU16(); });
}

int32_t ChunkFileReaderManager::readInt()
{
    return readWithin(0, m_data.size(), [](ByteReader& r) { return r.readI32(); });
}

float ChunkFileReaderManager::readFloat()
{
    return readWithin(0, m_data.size(), [](ByteReader& r) { return r.readF32(); });
}

size_t ChunkFileReaderManager::readString(char* out)
{
    return readWithin(0, m_data.size(), [out](ByteReader& r) { return r.readString(out, MAX_STRING_BYTES); });
}

void ChunkFileReaderManager::readString(StringC& out)
{
    char text[STRING_BUFFER_SIZE];
    readString(text);
    out = text;
}

void ChunkFileReaderManager::readPoint3D(Point3D& out)
{
    readPoint3DFrom(*this, out);
}

void ChunkFileReaderManager::readMatrix(Matrix& out)
{
    readMatrixFrom(*this, out);
}

void ChunkFileReaderManager::readQuaternion(Quaternion& out)
{
    readQuaternionFrom(*this, out);
}

void ChunkFileReaderManager::readChunkHeader(uint16_t& id, uint32_t& size)
{
    id = readShort();
    size = static_cast<uint32_t>(readInt());
}

// --- chunk reader ---

ChunkFileReader::ChunkFileReader(ChunkFileReaderManager* pManager) : m_pManager(pManager)
{
    if (!m_pManager)
        return;
    m_start = m_pManager->m_cursor;
    m_pManager->readChunkHeader(m_id, m_size);
    size_t limit = m_pManager->m_data.size();
    if (m_size < ChunkFileReaderManager::HEADER_SIZE) {
        m_pManager->m_failed = true;
        m_end = std::min(m_start + ChunkFileReaderManager::HEADER_SIZE, limit);
    } else if (m_size > limit - m_start) {
        // The file ends inside this chunk.
        m_pManager->m_failed = true;
        m_end = limit;
    } else {
        m_end = m_start + m_size;
    }
}

bool ChunkFileReader::getNextChunk(ChunkFileReader& child)
{
    if (!m_pManager)
        return false;
    ChunkFileReaderManager& manager = *m_pManager;
    if (m_nextChild != 0)
        manager.m_cursor = m_nextChild;
    size_t cursor = manager.m_cursor;
    if (cursor < m_start || cursor >= m_end)
        return false;

    child = ChunkFileReader();
    child.m_pManager = m_pManager;
    child.m_start = cursor;
    if (m_end - cursor < ChunkFileReaderManager::HEADER_SIZE) {
        // Stray bytes too short for a header: the walk ends here.
        manager.m_failed = true;
        m_nextChild = m_end;
        return false;
    }
    manager.readChunkHeader(child.m_id, child.m_size);
    if (child.m_size < ChunkFileReaderManager::HEADER_SIZE) {
        // A size that does not even cover its header would send the walk back
        // into bytes already read; nothing after it can be trusted.
        manager.m_failed = true;
        m_nextChild = m_end;
        manager.m_cursor = m_end;
        return false;
    }
    if (child.m_size > m_end - cursor) {
        // Runs past this chunk: keep it inside, and let it be the last.
        manager.m_failed = true;
        child.m_end = m_end;
    } else {
        child.m_end = cursor + child.m_size;
    }
    m_nextChild = child.m_end;
    return true;
}

size_t ChunkFileReader::remaining() const
{
    if (!m_pManager)
        return 0;
    size_t cursor = m_pManager->m_cursor;
    return cursor >= m_start && cursor <= m_end ? m_end - cursor : 0;
}

bool ChunkFileReader::canRead(size_t count, size_t elementSize)
{
    const bool fits = elementSize == 0 || count <= remaining() / elementSize;
    if (!fits && m_pManager)
        m_pManager->m_failed = true;
    return fits;
}

template <class Read>
auto ChunkFileReader::readHere(Read read)
{
    if (!m_pManager) {
        ByteReader none;
        return read(none);
    }
    return m_pManager->readWithin(m_start, m_end, read);
}

uint8_t ChunkFileReader::readByte()
{
    return readHere([](ByteReader& r) { return r.readU8(); });
}

uint16_t ChunkFileReader::readShort()
{
    return readHere([](ByteReader& r) { return r.readU16(); });
}

int32_t ChunkFileReader::readInt()
{
    return readHere([](ByteReader& r) { return r.readI32(); });
}

float ChunkFileReader::readFloat()
{
    return readHere([](ByteReader& r) { return r.readF32(); });
}

size_t ChunkFileReader::readString(char* out)
{
    return readHere([out](ByteReader& r) { return r.readString(out, ChunkFileReaderManager::MAX_STRING_BYTES); });
}

void ChunkFileReader::readString(StringC& out)
{
    char text[ChunkFileReaderManager::STRING_BUFFER_SIZE];
    readString(text);
    out = text;
}

void ChunkFileReader::readPoint3D(Point3D& out)
{
    readPoint3DFrom(*this, out);
}

void ChunkFileReader::readMatrix(Matrix& out)
{
    readMatrixFrom(*this, out);
}

void ChunkFileReader::readQuaternion(Quaternion& out)
{
    readQuaternionFrom(*this, out);
}
