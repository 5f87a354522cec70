// The program-wide generator; seeded with 1 at start, as the runtime library is.
#include "core/Random.h"

namespace {
uint32_t g_state = 1;
}

namespace Random {

void seed(uint32_t value) { g_state = value; }

int next()
{
    g_state = g_state * 214013u + 2531011u;
    return static_cast<int>((g_state >> 16) & 0x7FFFu);
}

}  // namespace Random
