// Loading of image files into a CImage32FromData: the choice of reader by the
// name's extension, and the bounded file reader the readers share.
#include "image2d/ImageLoad.h"

#include "core/Paths.h"
#include "image2d/CImage32.h"
#include "image2d/PixelBudget.h"

#include <cctype>
#include <cstring>
#include <string>
#include <sys/stat.h>

std::string resolveDataFilePath(const char* name)
{
    return Paths::resolve(name ? name : "");
}

// --- ImageFileReader ---

ImageFileReader::ImageFileReader(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return;
    // Only plain files: a folder or a device opens but has no length to bound reads by.
    struct stat info {};
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size < 0) {
        std::fclose(file);
        return;
    }
    m_file = file;
    m_size = static_cast<uint64_t>(info.st_size);
}

ImageFileReader::~ImageFileReader()
{
    if (m_file)
        std::fclose(m_file);
}

size_t ImageFileReader::read(void* out, size_t n)
{
    unsigned char* bytes = static_cast<unsigned char*>(out);
    size_t wanted = n;
    if (wanted > remaining())
        wanted = static_cast<size_t>(remaining());
    size_t got = (m_file && wanted > 0 && !m_failed) ? std::fread(bytes, 1, wanted, m_file) : 0;
    m_position += got;
    if (got < n) {
        m_failed = true;
        std::memset(bytes + got, 0, n - got);
    }
    return got;
}

void ImageFileReader::skip(uint64_t n)
{
    if (!m_file || m_failed)
        return;
    if (n > remaining()) {
        m_position = m_size;
        m_failed = true;
        return;
    }
    if (n == 0)
        return;
    // The length is known, so the target lies inside the file; fseek takes a long.
    if (std::fseek(m_file, static_cast<long>(m_position + n), SEEK_SET) != 0) {
        m_failed = true;
        return;
    }
    m_position += n;
}

uint8_t ImageFileReader::u8()
{
    uint8_t b = 0;
    read(&b, 1);
    return b;
}

uint16_t ImageFileReader::u16()
{
    uint8_t b[2];
    read(b, 2);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

uint32_t ImageFileReader::u32()
{
    uint8_t b[4];
    read(b, 4);
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

// --- CImage32FromData ---

namespace {

// No encoding the readers know packs more pixels into a byte than this (a
// two-byte run packet of 8-bit indices gives 128 pixels). A header that asks
// for more than the rest of its file could describe is not a picture.
constexpr uint64_t MAX_PIXELS_PER_FILE_BYTE = 64;

bool endsWithIgnoringCase(const char* name, size_t length, const char* ext)
{
    const char* tail = name + length - 3;
    for (int i = 0; i < 3; ++i)
        if (std::toupper(static_cast<unsigned char>(tail[i])) != ext[i])
            return false;
    return true;
}

// Whether a header's size can be a picture of a file with dataBytes left.
bool isPicture(uint64_t pixels, uint64_t dataBytes)
{
    return pixels != 0 && pixels <= CImage32::MAX_PIXELS &&
           (pixels + MAX_PIXELS_PER_FILE_BYTE - 1) / MAX_PIXELS_PER_FILE_BYTE <= dataBytes;
}

}  // namespace

std::string pictureRefusal(uint32_t width, uint32_t height, uint64_t dataBytes, const char* fileName)
{
    const std::string cantLoad = std::string("cant load file ") + (fileName ? fileName : "");
    // A whole picture that the show has no room left for: not a damaged file.
    const uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (isPicture(pixels, dataBytes) && pixels > PixelBudget::available())
        return PixelBudget::refusal(cantLoad);
    return cantLoad;
}

bool CImage32FromData::allocatePicture(uint32_t width, uint32_t height, uint64_t dataBytes)
{
    uint64_t pixels = static_cast<uint64_t>(width) * height;
    if (!isPicture(pixels, dataBytes) || pixels > PixelBudget::available())
        return false;
    if (!allocate(static_cast<int>(width), static_cast<int>(height)))
        return false;
    // Fits: the budget was asked just above.
    PixelBudget::pay(*this);
    return true;
}

int CImage32FromData::load(const char* fileName)
{
    if (!fileName) {
        error("load: NULL name");
        return 0;
    }
    // A second load replaces the picture rather than leaking it.
    releaseBuffer();
    setName(fileName);

    size_t length = std::strlen(fileName);
    if (length >= 3) {
        if (endsWithIgnoringCase(fileName, length, "BMP"))
            return loadBMP(fileName);
        if (endsWithIgnoringCase(fileName, length, "TGA"))
            return loadTGA(fileName);
        // JPEG pictures are accepted and stay empty.
        if (endsWithIgnoringCase(fileName, length, "JPG"))
            return 1;
    }
    error((std::string("file ") + fileName + ": extension not supported").c_str());
    return 0;
}
