// A cursor over a whole file held in memory.
#include "core/MemoryReader.h"

#include "core/ChunkFileIo.h"
#include "core/ChunkFileReader.h"
#include "core/StringC.h"

bool MemoryReader::load(const char* fileName)
{
    bool ok = ChunkFileIo::readWholeFile(fileName, m_buffer);
    // The cursor is rebuilt over m_buffer whether or not the read succeeded.
    m_reader = ByteReader(m_buffer.data(), m_buffer.size());
    // The name is kept only on success, which keeps reportDamage silent for files that could not
    // be opened.
    m_fileName = ok && fileName ? fileName : "";
    // Cleared so that each load can give its own single warning.
    m_reported = false;
    return ok;
}

void MemoryReader::setData(const uint8_t* data, size_t size)
{
    if (data && size)
        m_buffer.assign(data, data + size);
    else
        m_buffer.clear();
    m_reader = ByteReader(m_buffer.data(), m_buffer.size());
    m_fileName.clear();
    m_reported = false;
}

bool MemoryReader::canRead(size_t count, size_t elementSize)
{
    const bool fits = m_reader.canRead(count, elementSize);
    // Marking the reader failed makes reportDamage treat a lying count like a short read.
    if (!fits)
        m_reader.setFailed();
    return fits;
}

bool MemoryReader::reportDamage(const char* caption)
{
    if (!hasFailed() || m_fileName.empty() || m_reported)
        return false;
    m_reported = true;
    warnDamagedFile(caption, m_fileName);
    return true;
}

bool MemoryReader::load(const StringC& fileName)
{
    return load(fileName.getName());
}

void MemoryReader::readString(StringC& out)
{
    char text[STRING_BUFFER_SIZE];
    readString(text);
    out = text;
}
