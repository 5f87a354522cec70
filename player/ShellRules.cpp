// Script choice, dropped-file rule and key bindings of the shell.
#include "player/ShellRules.h"

#include "core/FileTools.h"
#include "core/Paths.h"

#include <SDL_keycode.h>

#include <string_view>

// Skips argv[0] and null entries; for example {"player", "a.kscx", "x"} gives "a.kscx x".
std::string joinCommandLine(int argc, char** argv)
{
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (!argv[i])
            continue;
        if (!line.empty())
            line += ' ';
        line += argv[i];
    }
    return line;
}

StringC findScriptPath(const char* commandLine)
{
    StringC path;
    if (commandLine) {
        StringC line(commandLine);
        StringC word;
        // A first word on the command line is returned as it is, without checking that the file
        // exists, and the current folder is then not searched.
        if (line.tokenize(&word, 1) == 1)
            return word;
    }
    StringC found;
    if (FileTools::findFirstFile(found, StringC("kscx")))
        return found;
    // Still default-constructed here, which is the null string callers test for.
    return path;
}

bool isScriptFileName(const char* name)
{
    if (!name)
        return false;
    StringC extension(".kscx");
    // Turns off case sensitivity, so "DEMO.KSCX" and "demo.kscx.bak" both match.
    extension.setCaseFlag(0);
    return extension.isIn(StringC(name));
}

const char* const NO_DISPLAY_MESSAGE =
    "no display to play on: start the player on a desktop (an X server or Wayland), "
    "or set SDL_VIDEODRIVER=dummy to play without a screen";

bool isVideoDriverUsable(const char* driver, const char* requested)
{
    // A missing or empty driver name never counts.
    if (!driver || !*driver)
        return false;
    if (!Paths::equalNoCase(driver, "offscreen") && !Paths::equalNoCase(driver, "dummy"))
        return true;
    if (!requested)
        return false;
    std::string_view rest(requested);
    // Walks the comma-separated list, trimming blanks and ignoring case; for example, driver
    // "dummy" with requested "x11, Dummy" returns true.
    while (!rest.empty()) {
        const size_t comma = rest.find(',');
        std::string_view entry = rest.substr(0, comma);
        while (!entry.empty() && entry.front() == ' ')
            entry.remove_prefix(1);
        while (!entry.empty() && entry.back() == ' ')
            entry.remove_suffix(1);
        if (Paths::equalNoCase(entry, driver))
            return true;
        if (comma == std::string_view::npos)
            break;
        rest.remove_prefix(comma + 1);
    }
    return false;
}

KeyAction keyAction(int keyCode)
{
    switch (keyCode) {
    case SDLK_ESCAPE: return KeyAction::Close;
    case SDLK_i:
    case SDLK_F9: return KeyAction::ToggleFps;
    case SDLK_F12: return KeyAction::ToggleFullScreen;
    default: return KeyAction::None;
    }
}
