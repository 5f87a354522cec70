// The StringC forms of the chunk-file and memory-reader operations.
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/MemoryReader.h"
#include "core/StringC.h"

ChunkFileReaderManager::ChunkFileReaderManager(const StringC& fileName) : ChunkFileReaderManager(fileName.getName()) {}

void ChunkFileReaderManager::readString(StringC& out)
{
    // Room for the STRING_BUFFER_SIZE bytes that readString(char*) needs; that read stops at
    // MAX_STRING_BYTES, so the text always ends inside this buffer with its NUL.
    char text[STRING_BUFFER_SIZE];
    readString(text);
    out = text;
}

void ChunkFileReader::readString(StringC& out)
{
    char text[ChunkFileReaderManager::STRING_BUFFER_SIZE];
    readString(text);
    out = text;
}

ChunkFileWriterManager::ChunkFileWriterManager(const StringC& fileName, uint8_t compressed)
    : ChunkFileWriterManager(fileName.getName(), compressed)
{
}

void ChunkFileWriterManager::writeString(const StringC& text)
{
    // The const char* form writes the characters and a NUL, and decides what a null name writes.
    writeString(text.getName());
}

void ChunkFileWriter::writeString(const StringC& text)
{
    writeString(text.getName());
}

// The name goes to the const char* load, which does the actual reading.
bool MemoryReader::load(const StringC& fileName)
{
    return load(fileName.getName());
}

void MemoryReader::readString(StringC& out)
{
    // Same buffer rule as the chunk readers: STRING_BUFFER_SIZE bytes, filled by readString(char*)
    // and then copied into out.
    char text[STRING_BUFFER_SIZE];
    readString(text);
    out = text;
}
