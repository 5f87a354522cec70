// One source of time for the tick count, the multimedia timer and the music
// when no sound device paces it.
#pragma once

#include <cstdint>

namespace Clock {

// Microseconds of a steady clock.
int64_t steadyMicros();

// Milliseconds of the same clock; wraps like the platform's 32-bit tick count.
uint32_t tickCountMs();

}  // namespace Clock
