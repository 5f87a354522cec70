// Slow references of the 2D filters, written straight from their
// definitions: emboss, radial blur, box blur, and the one-row pass with the
// reciprocal that the per-row special blur uses. The filters' own tests and
// the script tests that drive them through shows share them.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace filterref {

inline int clampByte(int v)
{
    return std::clamp(v, 0, 255);
}

// From the definition: pixels by linear index, 0 outside the picture; the
// relief of each channel is 128 + the sum over three rows of right minus left
// neighbour; mode 1 adds ((grey(relief) - 128) * strength) >> 8 to the pixel
// two rows down and one column right.
inline std::vector<uint32_t> referenceEmboss(const std::vector<uint32_t>& in, int w, int h, int mode, int strength)
{
    const long long total = static_cast<long long>(w) * h;
    auto at = [&](long long j) -> uint32_t { return j < 0 || j >= total ? 0u : in[static_cast<size_t>(j)]; };
    std::vector<uint32_t> out(in.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const long long i = static_cast<long long>(y) * w + x;
            int e[4];
            for (int c = 0; c < 4; ++c) {
                int g = 0;
                for (int dy = -1; dy <= 1; ++dy) {
                    g += static_cast<int>((at(i + dy * w + 1) >> (8 * c)) & 0xFF);
                    g -= static_cast<int>((at(i + dy * w - 1) >> (8 * c)) & 0xFF);
                }
                e[c] = clampByte(128 + g);
            }
            uint32_t result = 0;
            if (mode == 0) {
                for (int c = 0; c < 4; ++c)
                    result |= static_cast<uint32_t>(e[c]) << (8 * c);
            } else {
                int grey = ((5 * e[0] + 16 * e[1] + 11 * e[2]) >> 5) - 128;
                int product = grey * strength;
                // Rounding toward minus infinity, written without relying on >>.
                int k = product >= 0 ? product / 256 : -((-product + 255) / 256);
                uint32_t base = at(i + 2 * w + 1);
                for (int c = 0; c < 4; ++c)
                    result |= static_cast<uint32_t>(clampByte(static_cast<int>((base >> (8 * c)) & 0xFF) + k)) << (8 * c);
            }
            out[static_cast<size_t>(i)] = result;
        }
    }
    return out;
}

// With a = max(dx, dy), b = min(dx, dy) and r^2 = a^2 + b^2:
// cos 2t = (a^2 - b^2) / r^2 and sin 2t = 2ab / r^2, so the weight
// 256 cos 2t / (sin 2t + cos 2t) is 256 (a^2 - b^2) / (a^2 - b^2 + 2ab).
inline int exactWeight(int dx, int dy)
{
    if (dx == 0 && dy == 0)
        return 256;
    long long a = std::max(dx, dy), b = std::min(dx, dy);
    return static_cast<int>(256 * (a * a - b * b) / (a * a - b * b + 2 * a * b));
}

struct RadialSettings {
    int mode;
    float strength;
    float brightness;
    int cx, cy;
};

// The filter pixel by pixel: the four quadrants in their order, each from the
// centre outwards, every pixel mixed with its neighbours toward the centre as
// they are at that moment.
inline void referenceRadial(std::vector<uint32_t>& p, int w, int h, const RadialSettings& s)
{
    const double strength = s.strength, brightness = s.brightness;
    const long long e14 = static_cast<long long>((1.0 - strength) * 16384.0);
    const long long f14 = static_cast<long long>((strength + brightness) * 16384.0);
    const long long e8 = static_cast<long long>((1.0 - strength) * 256.0);
    const long long f8 = static_cast<long long>((brightness + strength) * 256.0);
    auto get = [&](int x, int y) -> uint32_t {
        return x < 0 || y < 0 || x >= w || y >= h ? 0u : p[static_cast<size_t>(y) * w + x];
    };
    auto visit = [&](int x, int y) {
        const bool right = x >= s.cx, down = y >= s.cy;
        const int dx = right ? x - s.cx : s.cx - 1 - x;
        const int dy = down ? y - s.cy : s.cy - 1 - y;
        const int towardX = right ? x - 1 : x + 1;
        const int towardY = down ? y - 1 : y + 1;
        const uint32_t a = dx <= dy ? get(x, towardY) : get(towardX, y);
        const uint32_t d = get(towardX, towardY);
        const long long m = exactWeight(dx, dy);
        uint32_t out = 0;
        for (int c = 0; c < 4; ++c) {
            long long ca = (a >> (8 * c)) & 0xFF, cd = (d >> (8 * c)) & 0xFF;
            long long t = (get(x, y) >> (8 * c)) & 0xFF;
            long long mix = m * ca + (256 - m) * cd;
            long long v;
            if (s.mode == 0) {
                v = std::min(255LL, (e14 * t + ((f14 * mix) >> 8)) >> 14);
            } else {
                long long q = std::min(32767LL, ((mix >> 1) * f8) >> 8);
                v = std::min(65535LL, t * e8 + 2 * q) >> 8;
            }
            out |= static_cast<uint32_t>(v) << (8 * c);
        }
        p[static_cast<size_t>(y) * w + x] = out;
    };
    if (s.mode != 0 && s.mode != 1)
        return;
    for (int y = s.cy; y < h; ++y)
        for (int x = s.cx; x < w; ++x)
            visit(x, y);
    for (int y = s.cy; y < h; ++y)
        for (int x = s.cx - 1; x >= 1; --x)
            visit(x, y);
    for (int y = s.cy - 1; y >= 0; --y)
        for (int x = s.cx; x < w; ++x)
            visit(x, y);
    for (int y = s.cy - 1; y >= 0; --y)
        for (int x = s.cx - 1; x >= 1; --x)
            visit(x, y);
}

// The divisor worked out independently: shift = floor(log2 size) + 8 and the
// multiplier 2^shift / size rounded to nearest, halves down.
struct Divisor {
    int shift;
    int multiplier;
};
inline Divisor divisorFor(int size)
{
    int highest = 0;
    while ((2 << highest) <= size)
        ++highest;
    int shift = highest + 8;
    long long numerator = 1LL << shift;
    long long q = numerator / size;
    long long remainder = numerator % size;
    if (2 * remainder > size)
        ++q;
    return {shift, static_cast<int>(q)};
}

// One blurred channel from the sum S of exactly `size` pixels.
inline uint32_t divideSum(uint32_t sum, int size)
{
    if ((size & (size - 1)) == 0) {
        int log2 = 0;
        while ((1 << log2) < size)
            ++log2;
        uint32_t v = sum >> log2;
        return v > 255 ? 255 : v;
    }
    Divisor d = divisorFor(size);
    // The sum is read as a signed 16-bit value, the 32-bit product shifted
    // logically and clamped to 32767 and then to a byte.
    int32_t s = sum >= 32768 ? static_cast<int32_t>(sum) - 65536 : static_cast<int32_t>(sum);
    uint64_t v = static_cast<uint64_t>(static_cast<uint32_t>(s * d.multiplier)) >> d.shift;
    if (v > 32767)
        v = 32767;
    return v > 255 ? 255u : static_cast<uint32_t>(v);
}

// The box filter straight from its definition: S(k) = p(k-h+1) + ... + p(k+h)
// of the line before the pass, pixels beyond the ends counting as 0.
inline std::vector<uint32_t> referenceBlur(const std::vector<uint32_t>& in, int w, int h, int size, int direction,
                                    int mode)
{
    std::vector<uint32_t> out(in.size());
    const int half = size / 2;
    const int lineLength = direction == 0 ? w : h;
    auto at = [&](int line, int k) -> uint32_t {
        if (k < 0 || k >= lineLength)
            return 0;
        return direction == 0 ? in[static_cast<size_t>(line) * w + k] : in[static_cast<size_t>(k) * w + line];
    };
    const int lines = direction == 0 ? h : w;
    for (int line = 0; line < lines; ++line) {
        for (int k = 0; k < lineLength; ++k) {
            uint32_t result = 0;
            for (int c = 0; c < 4; ++c) {
                uint32_t sum = 0;
                for (int i = k - half + 1; i <= k + half; ++i)
                    sum += (at(line, i) >> (8 * c)) & 0xFF;
                uint32_t b = divideSum(sum, size);
                uint32_t p = (at(line, k) >> (8 * c)) & 0xFF;
                uint32_t v = mode == 1 ? std::min(255u, p + b) : mode == 2 ? (p > b ? p - b : 0) : b;
                result |= v << (8 * c);
            }
            size_t index = direction == 0 ? static_cast<size_t>(line) * w + k : static_cast<size_t>(k) * w + line;
            out[index] = result;
        }
    }
    return out;
}

// One row through the box filter of the directional blur, replace mode, with
// the reciprocal whatever the size: window k - h + 1 .. k + h (zero outside),
// per channel sum taken as a signed 16-bit value times the multiplier, shifted
// logically, kept within 32767 and then within a byte.
inline std::vector<uint32_t> blurRowReference(const std::vector<uint32_t>& row, int size)
{
    const int n = size % 2 != 0 ? size + 1 : size;
    const int h = n / 2;
    int highest = 0;
    while ((n >> (highest + 1)) != 0)
        ++highest;
    const int shift = highest + 8;
    const double q = std::ldexp(1.0, shift) / n;
    const int multiplier = static_cast<int>(q - std::floor(q) > 0.5 ? std::ceil(q) : std::floor(q));
    const int width = static_cast<int>(row.size());
    std::vector<uint32_t> out(row.size());
    for (int k = 0; k < width; ++k) {
        uint32_t pixel = 0;
        for (int c = 0; c < 4; ++c) {
            uint32_t sum = 0;
            for (int i = k - h + 1; i <= k + h; ++i)
                if (i >= 0 && i < width)
                    sum += ((row[static_cast<size_t>(i)] >> (8 * c)) & 0xFFu);
            if (sum > 65535u)
                sum = 65535u;
            int32_t product = static_cast<int32_t>(static_cast<int16_t>(sum)) * multiplier;
            uint32_t v = static_cast<uint32_t>(product) >> shift;
            if (v > 32767u)
                v = 32767u;
            if (v > 255u)
                v = 255u;
            pixel |= v << (8 * c);
        }
        out[static_cast<size_t>(k)] = pixel;
    }
    return out;
}

}  // namespace filterref
