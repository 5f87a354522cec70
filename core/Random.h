// The program's one pseudo-random sequence, shared by the noise tables, the
// expressions' rand constant, the particle shapes and the face explosion.
// It is the runtime library generator the shows were authored with:
// state = state * 214013 + 2531011 (mod 2^32), result (state >> 16) & 0x7FFF.
#pragma once

#include <cstdint>

namespace Random {

constexpr int MAX = 32767;

void seed(uint32_t value);
int next();  // 0..32767

}  // namespace Random
