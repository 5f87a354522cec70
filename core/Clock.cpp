/*
 * The millisecond tick divides the steady clock's microseconds by 1000 and keeps their low 32
 * bits.
 */
#include "core/Clock.h"

#include <chrono>

namespace Clock {

int64_t steadyMicros()
{
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

uint32_t tickCountMs()
{
    return static_cast<uint32_t>(static_cast<uint64_t>(steadyMicros() / 1000));
}

}  // namespace Clock
