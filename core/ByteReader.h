// A bounded little-endian cursor over bytes it does not own: the one reader
// under every binary format. A read that does not fit yields zero, moves the
// cursor to the end and sets a sticky failure flag, so a loader can read a
// whole record and check once. window() gives a sub-reader over a range,
// which is how a chunk's parser is kept inside its chunk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteReader {
public:
    ByteReader() = default;
    ByteReader(const uint8_t* data, size_t size) : m_pData(size ? data : nullptr), m_size(data ? size : 0) {}

    size_t size() const { return m_size; }
    size_t position() const { return m_pos; }
    size_t remaining() const { return m_size - m_pos; }
    bool atEnd() const { return m_pos >= m_size; }
    bool failed() const { return m_failed; }
    void setFailed() { m_failed = true; }

    // Whether count records of elementSize bytes each remain; check this
    // before allocating for a count read from the data.
    bool canRead(size_t count, size_t elementSize = 1) const
    {
        return elementSize == 0 || count <= remaining() / elementSize;
    }

    // A position past the end puts the cursor on the end and fails.
    void seek(size_t offset)
    {
        if (offset > m_size) {
            m_pos = m_size;
            m_failed = true;
        } else {
            m_pos = offset;
        }
    }
    void skip(size_t count) { seek(count > remaining() ? m_size + 1 : m_pos + count); }

    // All or nothing: a short read zeroes out, consumes the rest and fails.
    bool readBytes(void* out, size_t count)
    {
        if (count > remaining()) {
            if (count)
                std::memset(out, 0, count);
            m_pos = m_size;
            m_failed = true;
            return false;
        }
        if (count)
            std::memcpy(out, m_pData + m_pos, count);
        m_pos += count;
        return true;
    }

    uint8_t readU8()
    {
        uint8_t b[1];
        readBytes(b, 1);
        return b[0];
    }
    uint16_t readU16()
    {
        uint8_t b[2];
        readBytes(b, 2);
        return static_cast<uint16_t>(b[0] | (b[1] << 8));
    }
    uint32_t readU32()
    {
        uint8_t b[4];
        readBytes(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    int32_t readI32() { return static_cast<int32_t>(readU32()); }
    float readF32()
    {
        uint32_t bits = readU32();
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    // Reads bytes until a NUL has been read or maxBytes have been read; out
    // (capacity maxBytes + 1) always ends up NUL-terminated. Returns the bytes
    // consumed. Running into the end before either fails.
    size_t readString(char* out, size_t maxBytes)
    {
        size_t n = 0;
        while (n < maxBytes) {
            if (atEnd()) {
                m_failed = true;
                break;
            }
            char c = static_cast<char>(m_pData[m_pos++]);
            out[n++] = c;
            if (c == '\0')
                return n;
        }
        out[n] = '\0';
        return n;
    }

    // A reader over [offset, offset + length) of this one, cut to this one's
    // end; a range that had to be cut comes back already failed.
    ByteReader window(size_t offset, size_t length) const
    {
        bool cut = false;
        if (offset > m_size) {
            offset = m_size;
            cut = true;
        }
        if (length > m_size - offset) {
            length = m_size - offset;
            cut = true;
        }
        ByteReader sub(m_pData ? m_pData + offset : nullptr, length);
        sub.m_failed = cut;
        return sub;
    }

private:
    const uint8_t* m_pData = nullptr;
    size_t m_size = 0;
    size_t m_pos = 0;
    bool m_failed = false;
};
