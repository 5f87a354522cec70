// Script choice, dropped-file rule and key bindings of the shell.
#include "player/ShellRules.h"

#include "core/FileTools.h"

#include <SDL_keycode.h>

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
        if (line.tokenize(&word, 1) == 1)
            return word;
    }
    StringC found;
    if (FileTools::findFirstFile(found, StringC("kscx")))
        return found;
    return path;
}

bool isScriptFileName(const char* name)
{
    if (!name)
        return false;
    StringC extension(".kscx");
    extension.setCaseFlag(0);
    return extension.isIn(StringC(name));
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
