// The choice between the 128-bit and the 256-bit packed forms.
#include "image2d/SimdLevel.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Starts true, so the choice follows the processor and the environment; the relaxed loads and
// stores order only this flag, not other memory.
std::atomic<bool> g_wideAllowed{true};

// PLAYER_SIMD names this level.
bool simdLevelIs(const char* name)
{
    const char* level = std::getenv("PLAYER_SIMD");
    return level && std::strcmp(level, name) == 0;
}

bool wideByDefault()
{
    // Worked out on the first call only, so a later change to PLAYER_SIMD is not seen.
    static const bool wide = [] {
        if (!Simd::processorHasWide())
            return false;
        return !simdLevelIs("sse2");
    }();
    return wide;
}

}  // namespace

namespace Simd {

bool processorHasWide()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool wide = [] {
        // Readies the processor data that __builtin_cpu_supports reads.
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return wide;
#else
    return false;
#endif
}

bool processorHasAvx512()
{
#if defined(__x86_64__) && defined(__GNUC__)
    static const bool has = [] {
        __builtin_cpu_init();
        // Requires AVX2 as well, through processorHasWide.
        return processorHasWide() && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl")
               && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("avx512dq");
    }();
    return has;
#else
    return false;
#endif
}

bool wideAvx512()
{
    // Cached like wideByDefault, and not switched off by setWideAllowed.
    static const bool chosen = processorHasAvx512() && !simdLevelIs("sse2") && !simdLevelIs("avx2");
    return chosen;
}

bool wideRegisters()
{
    // The switch is read on every call, and the cached default after it.
    return g_wideAllowed.load(std::memory_order_relaxed) && wideByDefault();
}

void setWideAllowed(bool allowed)
{
    g_wideAllowed.store(allowed, std::memory_order_relaxed);
}

}  // namespace Simd
