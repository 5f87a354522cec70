// The 256-bit packed span forms built once more, for processors that add
// AVX-512VL and AVX-512BW to AVX2: the same 256-bit loops, whose instructions
// then reach 32 registers instead of 16, so that a run's steps and constants
// stay in registers rather than going through the stack. The span table
// takes them where the processor has both (PLAYER_SIMD=avx2 keeps to the
// AVX2 build).
#define SPAN_WIDE_ROWS spanFast256Avx512Rows
#define SPAN_WIDE_BLOCKS spanBlocks256Avx512Rows
#if defined(__AVX2__) && defined(__AVX512VL__) && defined(__AVX512BW__)
#define SPAN_WIDE_BUILT 1
#else
#define SPAN_WIDE_BUILT 0
#endif
#include "raster/SpanFast256.cpp"
