// One source of milliseconds for the tick count and the multimedia timer.
#pragma once

#include <cstdint>

namespace Clock {

// Milliseconds of a steady clock; wraps like the platform's 32-bit tick count.
uint32_t tickCountMs();

}  // namespace Clock
