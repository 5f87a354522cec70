// A cursor over a whole file held in memory.
#include "core/MemoryReader.h"

#include "core/ChunkFileIo.h"
#include "core/StringC.h"

bool MemoryReader::load(const char* fileName)
{
    bool ok = ChunkFileIo::readWholeFile(fileName, m_buffer);
    m_reader = ByteReader(m_buffer.data(), m_buffer.size());
    return ok;
}

void MemoryReader::setData(const uint8_t* data, size_t size)
{
    if (data && size)
        m_buffer.assign(data, data + size);
    else
        m_buffer.clear();
    m_reader = ByteReader(m_buffer.data(), m_buffer.size());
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
