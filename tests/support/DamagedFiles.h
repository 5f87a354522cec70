// Every test program fails a test in which a file is said to be damaged
// ("damaged file!"), unless the test loads damaged files on purpose and says
// so first. So every scene, controller and 2D scene file that the tests write
// whole is also shown to load without a damage warning.
#pragma once

namespace DamagedFiles {

inline bool g_expected = false;

// This test loads damaged files on purpose; reset before every test.
inline void expect() { g_expected = true; }
inline bool expected() { return g_expected; }
inline void reset() { g_expected = false; }

}  // namespace DamagedFiles
