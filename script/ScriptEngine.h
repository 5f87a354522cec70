// One loaded script with everything it creates; renders a frame at the clock.
#pragma once

#include "core/StringC.h"

#include <cstdint>
#include <functional>

class CImage32;

class ScriptEngine {
public:
    ScriptEngine();
    ~ScriptEngine();
    ScriptEngine(const ScriptEngine&) = delete;
    ScriptEngine& operator=(const ScriptEngine&) = delete;

    // The shell's window, used only to create the input device.
    void setWindow(void* window) { m_window = window; }

    void load(const char* path);
    void start();
    int getTime() const;
    void render(CImage32* image);

    void warning(const char* text) const;
    void warning(const StringC& text) const;

    // Tests drive the clock: when set, getTime() returns what it gives.
    void setClockOverride(std::function<int()> clock) { m_clockOverride = std::move(clock); }

private:
    void* m_window = nullptr;
    std::function<int()> m_clockOverride;
    // The rest of the engine's members arrive with the engine itself.
};
