// The shell's decisions that need no window: which script to play, which
// dropped file to take, what a key does.
#pragma once

#include "core/StringC.h"

#include <string>

// The command line as one text: the program's arguments joined by blanks.
std::string joinCommandLine(int argc, char** argv);

// The script to play: the first word of the command line (words end at a
// blank, comma, tab or newline), else the first "*.kscx" file of the current
// folder. A null string when there is none.
StringC findScriptPath(const char* commandLine);

// A dropped file is loaded as a script when ".kscx" occurs anywhere in its
// name, in any letter case.
bool isScriptFileName(const char* name);

// Of the files of one drop only the first is considered.
class DropFilter {
public:
    void begin() { m_taken = false; }
    // true for the first file of the drop under way.
    bool take()
    {
        bool first = !m_taken;
        m_taken = true;
        return first;
    }
    void complete() { m_taken = false; }

private:
    bool m_taken = false;
};

// Whether the video driver SDL settled on puts pictures on a screen. Where
// there is no display at all, SDL falls back to drivers that show nothing
// ("offscreen", "dummy"); those count only when requested (the value of
// SDL_VIDEODRIVER, a comma-separated list, or null) names them.
bool isVideoDriverUsable(const char* driver, const char* requested);

// What the player says, before it exits with 1, where there is no display.
extern const char* const NO_DISPLAY_MESSAGE;

enum class KeyAction { None, Close, ToggleFps, ToggleFullScreen };

// What a key pressed does (SDL key code).
KeyAction keyAction(int keyCode);
