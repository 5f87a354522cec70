// A span routine that only logs what it is handed, so that the fillers' scans
// can be watched run by run: row, first column, count, start values, steps,
// and whether the depth-tested routine was called.
#pragma once

#include "raster/SpanTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace recording {

struct Call {
    int row;
    int column;
    int count;
    bool depth;
    SpanArgs args;
};

// Where the calls go, and the target and z-buffer they are measured against.
struct Log {
    std::vector<Call> calls;
    const uint32_t* dest = nullptr;
    const uint32_t* zbuffer = nullptr;
    int width = 1;
};

inline Log& log()
{
    static Log instance;
    return instance;
}

inline void record(const SpanArgs& a, bool depth)
{
    Log& l = log();
    ptrdiff_t at = a.dst - l.dest;
    Call c{static_cast<int>(at / l.width), static_cast<int>(at % l.width), a.count, depth, a};
    l.calls.push_back(c);
}

inline void span(const SpanContext&, const SpanArgs& a) { record(a, false); }
inline void spanZ(const SpanContext&, const SpanArgs& a) { record(a, true); }

// Starts a fresh log for a target of that width.
inline void reset(const uint32_t* dest, const uint32_t* zbuffer, int width)
{
    Log& l = log();
    l.calls.clear();
    l.dest = dest;
    l.zbuffer = zbuffer;
    l.width = width;
}

inline const std::vector<Call>& calls() { return log().calls; }

}  // namespace recording
