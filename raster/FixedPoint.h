// The rasteriser's one way from floats to integers: 16.16, 20.12 and 0.32
// fixed point, palette indices and opacities. A NaN, an infinity or a value
// beyond the integer range never reaches a conversion (that would be undefined
// behaviour in C++ and a different garbage value on every machine).
#pragma once

#include <cmath>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace FixedPoint {

// Rounding in the current mode (nearest, halves to even) of a value already
// known to fit: the instruction itself where there is one, since the library
// call cost the fillers more than the edge set-up around it.
inline int32_t roundFitting32(double x)
{
#if defined(__SSE2__)
    return _mm_cvtsd_si32(_mm_set_sd(x));
#else
    return static_cast<int32_t>(std::nearbyint(x));
#endif
}

// convert(x) for a value that fits; NaN gives 0 and values beyond the int32
// range give its nearest end, so a coordinate that ran away stays at the far
// end of the texture instead of wrapping to the other side.
template <class Convert>
inline int32_t saturated(double x, Convert convert)
{
    if (!(x == x))
        return 0;
    if (x >= 2147483647.0)
        return INT32_MAX;
    if (x <= -2147483648.0)
        return INT32_MIN;
    return convert(x);
}

// The nearest integer, halves to the even one, saturated.
inline int32_t roundToInt(double x)
{
    return saturated(x, [](double fits) { return roundFitting32(fits); });
}

// Towards zero, saturated.
inline int32_t truncToInt(double x)
{
    return saturated(x, [](double fits) { return static_cast<int32_t>(fits); });
}

// The nearest integer (halves to even) reduced modulo 2^32: depth values wrap
// rather than saturate, so 1/z of 1.25 is the same word as 1/z of 0.25.
// NaN and infinities give 0. fmod is exact, so every finite value reduces
// exactly, however large.
inline uint32_t roundModulo32(double x)
{
    if (!std::isfinite(x))
        return 0;
#if defined(__SSE2__) && defined(__x86_64__)
    // Within 2^62 the rounded value fits 64 bits, whose low word is the
    // remainder below.
    if (std::fabs(x) < 4611686018427387904.0)
        return static_cast<uint32_t>(static_cast<uint64_t>(_mm_cvtsd_si64(_mm_set_sd(x))));
#endif
    double r = std::fmod(std::nearbyint(x), 4294967296.0);
    if (r < 0.0)
        r += 4294967296.0;
    return static_cast<uint32_t>(r);
}

// Clamped into [lo, hi] after rounding to nearest (halves to even); NaN gives lo.
inline int32_t roundClamped(double x, int32_t lo, int32_t hi)
{
    int32_t r = (x == x) ? roundToInt(x) : lo;
    return r < lo ? lo : (r > hi ? hi : r);
}

// Clamped into [lo, hi] after truncation towards zero; NaN gives lo.
inline int32_t truncClamped(double x, int32_t lo, int32_t hi)
{
    int32_t r = (x == x) ? truncToInt(x) : lo;
    return r < lo ? lo : (r > hi ? hi : r);
}

// The products are formed in double: every float times a power of two is
// exact there, and the platform the shows were made on kept such products in
// extended precision before rounding them.
inline int32_t fix16(double x) { return roundToInt(x * 65536.0); }
inline int32_t fix12(double x) { return roundToInt(x * 4096.0); }
// 0.32: 1/z times 2^32, modulo 2^32.
inline uint32_t fix032(double x) { return roundModulo32(x * 4294967296.0); }

}  // namespace FixedPoint
