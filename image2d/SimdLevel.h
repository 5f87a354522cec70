// Which packed forms the pixel routines take: the 128-bit (SSE2) forms that
// every x86-64 processor has, and the 256-bit (AVX2) forms where the
// processor has them. PLAYER_SIMD=sse2 in the environment keeps a run to the
// 128-bit forms, as on a processor without AVX2, and PLAYER_SIMD=avx2 keeps
// the span routines to their AVX2 build, as on a processor without AVX-512;
// the tests switch between the widths with setWideAllowed and run each build
// of the spans directly, so that every form the machine can run is checked
// against its reference.
#pragma once

namespace Simd {

// The processor has 256-bit integer registers (AVX2).
bool processorHasWide();
// The 256-bit forms run: the processor has them, PLAYER_SIMD does not say
// sse2, and they are not switched off.
bool wideRegisters();
// false switches the 256-bit forms off, true gives the choice back to the
// processor and the environment.
void setWideAllowed(bool allowed);

// The processor adds AVX-512F, VL, BW and DQ to AVX2.
bool processorHasAvx512();
// The 256-bit span forms come from their build for those extensions (the
// same 256-bit loops, reaching 32 registers): the processor has them and
// PLAYER_SIMD says neither sse2 nor avx2.
bool wideAvx512();

// The switch for the life of a scope.
class NarrowOnly {
public:
    explicit NarrowOnly(bool narrow = true) : m_narrow(narrow)
    {
        if (m_narrow)
            setWideAllowed(false);
    }
    ~NarrowOnly()
    {
        if (m_narrow)
            setWideAllowed(true);
    }
    NarrowOnly(const NarrowOnly&) = delete;
    NarrowOnly& operator=(const NarrowOnly&) = delete;

private:
    bool m_narrow;
};

}  // namespace Simd
