#include "core/Clock.h"

#include <chrono>

namespace Clock {

uint32_t tickCountMs()
{
    using namespace std::chrono;
    auto ms = duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    return static_cast<uint32_t>(static_cast<uint64_t>(ms));
}

}  // namespace Clock
