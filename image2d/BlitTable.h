// The same-size blits as one table. Each entry names one blit and runs it
// through a uniform call (source, destination, opacity, alpha map), so the
// members of CImage32, the tests and the benchmarks all reach the same code.
// Each entry also carries the portable loop that its fast form must match.
#pragma once

#include "image2d/CImage32.h"

#include <span>
#include <string_view>

// What weights the source in a blit: nothing, a constant opacity turned into
// one 8-bit weight, or an alpha map read channel by channel.
enum class BlitWeight { None, Opacity, Map };

// Checks the sizes (and the width where the family needs it), reports through
// the source's error slot, and otherwise combines every pixel. The opacity is
// read only by Opacity entries, the map only by Map entries.
using BlitFunction = void (*)(const CImage32* source, CImage32* destination, float alpha,
                              const CImage32* alphaMap);

struct BlitEntry {
    const char* name;       // unique within the table
    const char* operation;  // the operation its messages name
    BlitWeight weight;
    bool evenWidth;         // refuses an odd width
    BlitFunction run;        // the fast form, used by the members
    BlitFunction reference;  // the portable one-pixel loop it must match
};

std::span<const BlitEntry> blitTable();

// The entry of that name, or nullptr.
const BlitEntry* findBlit(std::string_view name);
