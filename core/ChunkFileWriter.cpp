// Writing of chunk files: the temporary tree, size patching and the final
// raw or bzip2 file.
#include "core/ChunkFileWriter.h"

#include "core/ChunkFileIo.h"
#include "core/Matrix.h"
#include "core/Messages.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"
#include "core/StringC.h"

#include <bzlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

namespace {

const char* const MANAGER_CAPTION = "ChunkFileWriterManager: ";
const char* const WRITER_CAPTION = "ChunkFileWriter: ";

// The constructor and finish both resolve this name through resolvePath, so both reach the same
// temporary path.
std::string tmpName(const std::string& fileName) { return fileName + "_tmp"; }

// A fresh file of our own at path: whatever was there (a file from an earlier
// run, or a link planted beside the data) is removed first, and the new file
// is made exclusively, so that no write follows a link or lands in a file
// shared with another name.
FILE* createTmpFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    // A missing file (ENOENT) is the usual case and goes on; any other unlink failure refuses the
    // path.
    if (unlink(path.c_str()) != 0 && errno != ENOENT)
        return nullptr;
    // O_CREAT with O_EXCL fails if anything appeared at the path since the unlink, and O_NOFOLLOW
    // refuses a symbolic link there.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return nullptr;
    // Opened for reading as well, since writeFinalFile reads the tree back from this file; if
    // fdopen fails, the descriptor is closed here because nothing else owns it.
    FILE* file = fdopen(fd, "w+b");
    if (!file)
        close(fd);
    return file;
}

// Little-endian, the order load in the reader assembles: 0x12345678 is stored as 78 56 34 12.
void putU32(uint8_t* out, uint32_t value)
{
    out[0] = static_cast<uint8_t>(value);
    out[1] = static_cast<uint8_t>(value >> 8);
    out[2] = static_cast<uint8_t>(value >> 16);
    out[3] = static_cast<uint8_t>(value >> 24);
}

}  // namespace

ChunkFileWriterManager::ChunkFileWriterManager(const char* fileName, uint8_t compressed)
    : m_fileName(fileName ? fileName : ""), m_compressed(compressed)
{
    // When this fails, m_pTmpFile stays null: every write is then ignored, and finish returns
    // false.
    m_pTmpFile = createTmpFile(ChunkFileIo::resolvePath(tmpName(m_fileName).c_str()));
    if (!m_pTmpFile)
        showWarning(MANAGER_CAPTION, "can't open file for writing! fileName: " + m_fileName);
}

ChunkFileWriterManager::ChunkFileWriterManager(const StringC& fileName, uint8_t compressed)
    : ChunkFileWriterManager(fileName.getName(), compressed)
{
}

ChunkFileWriterManager::~ChunkFileWriterManager()
{
    finish();
}

bool ChunkFileWriterManager::finish()
{
    // Runs once; the destructor's call after an explicit finish only returns the first result.
    if (m_finished)
        return m_written;
    m_finished = true;
    if (!m_pTmpFile)
        return false;
    const std::string tmpPath = ChunkFileIo::resolvePath(tmpName(m_fileName).c_str());
    m_written = writeFinalFile();
    // A failed fclose can lose buffered bytes, so the file does not count as written.
    if (m_pTmpFile && std::fclose(m_pTmpFile) != 0)
        m_written = false;
    m_pTmpFile = nullptr;
    // The final name as the folder spells it, so that a file that differs
    // only in letter case is replaced rather than joined by a second one.
    if (m_written && std::rename(tmpPath.c_str(), ChunkFileIo::resolvePath(m_fileName.c_str()).c_str()) != 0)
        m_written = false;
    if (!m_written) {
        // On any failure, a written, compressed or unrenamed temporary file is removed rather than
        // left beside the data.
        std::remove(tmpPath.c_str());
        showWarning(MANAGER_CAPTION, "can't open file for writing! fileName: " + m_fileName);
    }
    return m_written;
}

bool ChunkFileWriterManager::writeFinalFile()
{
    std::vector<uint8_t> tree;
    // Flushed first so that ftell at the end counts every buffered byte of the tree.
    bool ok = std::fflush(m_pTmpFile) == 0 && std::fseek(m_pTmpFile, 0, SEEK_END) == 0;
    long length = ok ? std::ftell(m_pTmpFile) : -1;
    // A length of 0, or -1 from a failed ftell, leaves the tree empty; a short fread trims it to
    // the bytes actually read.
    if (length > 0 && std::fseek(m_pTmpFile, 0, SEEK_SET) == 0) {
        tree.resize(static_cast<size_t>(length));
        tree.resize(std::fread(tree.data(), 1, tree.size(), m_pTmpFile));
    }

    // The tree file becomes the final file: it was made by us, so nothing
    // written into it can land anywhere else.
    FILE* file = m_pTmpFile;
    // The tree is now in memory, so the same file is emptied and refilled with the final content.
    if (std::fseek(file, 0, SEEK_SET) != 0 || ftruncate(fileno(file), 0) != 0)
        return false;
    // The flag byte comes first: the reader takes 0 as raw, anything else as compressed.
    ok = std::fputc(m_compressed, file) != EOF;
    if (m_compressed == 0) {
        if (!tree.empty())
            ok = ok && std::fwrite(tree.data(), 1, tree.size(), file) == tree.size();
    } else {
        // Tree sizes fit 32 bits, since the byte count that offsets are measured by is a uint32_t.
        uint32_t treeLength = static_cast<uint32_t>(tree.size());
        uint8_t lengthBytes[4];
        putU32(lengthBytes, treeLength);
        // The decompressed length precedes the stream; the reader rejects a length over
        // MAX_DATA_SIZE and a stream that does not decode to exactly it.
        ok = ok && std::fwrite(lengthBytes, 1, 4, file) == 4;
        // Room for the worst case bzip2 allows (1% more and 600 bytes), so a
        // tree that does not shrink still makes a complete stream.
        std::vector<char> packed(size_t(treeLength) + treeLength / 100 + 600);
        // In, the room in packed; BZ2_bzBuffToBuffCompress replaces it with the bytes it produced.
        unsigned int packedLength = static_cast<unsigned int>(packed.size());
        // A valid source pointer for an empty tree, whose length passed is 0.
        char none = 0;
        // Block size 1 (100k blocks), no verbosity, work factor 30.
        int result = BZ2_bzBuffToBuffCompress(packed.data(), &packedLength,
                                              tree.empty() ? &none : reinterpret_cast<char*>(tree.data()), treeLength,
                                              1, 0, 30);
        if (result == BZ_OK)
            ok = ok && std::fwrite(packed.data(), 1, packedLength, file) == packedLength;
    }
    // The flush makes a write error show up here, before fclose.
    return ok && std::fflush(file) == 0;
}

long ChunkFileWriterManager::getFilePosition() const
{
    return m_pTmpFile ? std::ftell(m_pTmpFile) : -1;
}

void ChunkFileWriterManager::writeBytes(const void* bytes, uint32_t count)
{
    if (!m_pTmpFile)
        return;
    // The byte count grows by count in every case, and endChunk measures chunk sizes by it.
    std::fwrite(bytes, 1, count, m_pTmpFile);
    m_byteCount += count;
}

void ChunkFileWriterManager::writeByte(uint8_t value)
{
    writeBytes(&value, 1);
}

void ChunkFileWriterManager::writeShort(uint16_t value)
{
    // Low byte first, like every value in the tree.
    uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    writeBytes(bytes, 2);
}

void ChunkFileWriterManager::writeInt(int32_t value)
{
    uint8_t bytes[4];
    putU32(bytes, static_cast<uint32_t>(value));
    writeBytes(bytes, 4);
}

void ChunkFileWriterManager::writeFloat(float value)
{
    uint32_t bits;
    // memcpy takes the float's bit pattern without breaking aliasing rules; writeInt stores it as
    // four bytes.
    std::memcpy(&bits, &value, sizeof bits);
    writeInt(static_cast<int32_t>(bits));
}

void ChunkFileWriterManager::writeString(const char* text)
{
    if (!text) {
        showWarning(MANAGER_CAPTION, "found NULL string");
        text = "";
    }
    // The length includes the NUL, which marks the string's end for the reader.
    writeBytes(text, static_cast<uint32_t>(std::strlen(text) + 1));
}

void ChunkFileWriterManager::writeString(const StringC& text)
{
    writeString(text.getName());
}

void ChunkFileWriterManager::writePoint3D(const Point3D& point)
{
    writeFloat(point.x);
    writeFloat(point.y);
    writeFloat(point.z);
}

void ChunkFileWriterManager::writeMatrix(const Matrix& matrix)
{
    // Twelve floats, 48 bytes, in the order readMatrixFrom reads them back.
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 3; ++column)
            writeFloat(matrix.m[row][column]);
}

void ChunkFileWriterManager::writeQuaternion(const Quaternion& quaternion)
{
    writeFloat(quaternion.w);
    writeFloat(quaternion.x);
    writeFloat(quaternion.y);
    writeFloat(quaternion.z);
}

void ChunkFileWriterManager::writeChunkHeader(uint16_t id, uint32_t size)
{
    // Six bytes, u16 id then u32 size, matching the reader's HEADER_SIZE.
    writeShort(id);
    writeInt(static_cast<int32_t>(size));
}

void ChunkFileWriterManager::patchInt(uint32_t offset, uint32_t value)
{
    if (!m_pTmpFile)
        return;
    uint8_t bytes[4];
    putU32(bytes, value);
    // Tree offsets equal temporary-file offsets, because the flag byte is added only in
    // writeFinalFile.
    if (std::fseek(m_pTmpFile, static_cast<long>(offset), SEEK_SET) == 0)
        std::fwrite(bytes, 1, 4, m_pTmpFile);
    // Back to the end, so the next write appends after the tree instead of overwriting it.
    std::fseek(m_pTmpFile, 0, SEEK_END);
}

// --- chunk writer ---

ChunkFileWriter::ChunkFileWriter(ChunkFileWriterManager* pManager) : m_pManager(pManager)
{
    // With a null manager every later call of this writer does nothing.
    if (!m_pManager)
        showWarning(WRITER_CAPTION, "::ChunkFileWriter: pManager NULL !");
}

void ChunkFileWriter::beginChunk(uint16_t id)
{
    if (!m_pManager)
        return;
    m_id = id;
    m_start = m_pManager->getByteCount();
    // A chunk whose endChunk never runs keeps size 2, less than the six-byte header, which the
    // reader treats as damage.
    m_pManager->writeChunkHeader(id, 2);
}

void ChunkFileWriter::endChunk()
{
    if (!m_pManager || !m_pManager->isOpen())
        return;
    uint32_t count = m_pManager->getByteCount();
    // A mismatch between the file position and the byte count only warns; the size is still
    // patched by the byte count.
    long position = m_pManager->getFilePosition();
    if (position < 0 || static_cast<unsigned long>(position) != count)
        showWarning(WRITER_CAPTION, "blem ftell & manager offset");
    // A header at 100 with 10 field bytes leaves the count at 116, so the size is 16.
    m_size = count - m_start;
    // The size field starts 2 bytes into the header, after the u16 id.
    m_pManager->patchInt(m_start + 2, m_size);
}

void ChunkFileWriter::writeByte(uint8_t value)
{
    if (m_pManager)
        m_pManager->writeByte(value);
}

void ChunkFileWriter::writeShort(uint16_t value)
{
    if (m_pManager)
        m_pManager->writeShort(value);
}

void ChunkFileWriter::writeInt(int32_t value)
{
    if (m_pManager)
        m_pManager->writeInt(value);
}

void ChunkFileWriter::writeFloat(float value)
{
    if (m_pManager)
        m_pManager->writeFloat(value);
}

void ChunkFileWriter::writeString(const char* text)
{
    if (!m_pManager)
        return;
    // Checked here too so that the warning carries this writer's caption.
    if (!text) {
        showWarning(WRITER_CAPTION, "found NULL string");
        text = "";
    }
    m_pManager->writeString(text);
}

void ChunkFileWriter::writeString(const StringC& text)
{
    writeString(text.getName());
}

void ChunkFileWriter::writePoint3D(const Point3D& point)
{
    if (m_pManager)
        m_pManager->writePoint3D(point);
}

void ChunkFileWriter::writeMatrix(const Matrix& matrix)
{
    if (m_pManager)
        m_pManager->writeMatrix(matrix);
}

void ChunkFileWriter::writeQuaternion(const Quaternion& quaternion)
{
    if (m_pManager)
        m_pManager->writeQuaternion(quaternion);
}
