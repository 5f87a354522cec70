// Shared pieces of the image and video readers: the path a data-file name
// stands for, and a bounded reader over a binary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// The file a name from a show's data stands for on this machine: show data was
// authored on Windows, with backslashes and names in any letter case.
std::string resolveDataFilePath(const char* name);

// The warning of a picture reader whose picture of width x height, in a file
// with dataBytes left after its header, could not be allocated: "cant load
// file" and the name, saying so when the picture is refused only because
// the show's pictures have no room left for it.
std::string pictureRefusal(uint32_t width, uint32_t height, uint64_t dataBytes, const char* fileName);

// Reads a regular file front to back. A read past the end yields zero bytes
// and sets a sticky failure flag, so a truncated file never reads garbage and
// a loader can stop at the first short read.
class ImageFileReader {
public:
    explicit ImageFileReader(const std::string& path);
    ~ImageFileReader();
    ImageFileReader(const ImageFileReader&) = delete;
    ImageFileReader& operator=(const ImageFileReader&) = delete;

    bool isOpen() const { return m_file != nullptr; }
    bool failed() const { return m_failed; }
    uint64_t remaining() const { return m_size - m_position; }

    // Copies n bytes to out; what lies past the end of the file reads as 0.
    // Returns the number of bytes that came from the file.
    size_t read(void* out, size_t n);
    void skip(uint64_t n);
    uint8_t u8();
    uint16_t u16();
    uint32_t u32();

private:
    std::FILE* m_file = nullptr;
    uint64_t m_size = 0;
    uint64_t m_position = 0;
    bool m_failed = false;
};
