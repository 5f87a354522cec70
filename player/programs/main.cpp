// Entry of player640 and player512; the build chooses the display.
#include "player/PlayerShell.h"
#include "player/PlayerSink.h"
#include "player/ShellRules.h"

#include <SDL.h>

#include <string>

#if defined(PLAYER_DISPLAY_512)
static constexpr const DisplaySettings& SETTINGS = DISPLAY_512;
#else
static constexpr const DisplaySettings& SETTINGS = DISPLAY_640;
#endif

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    PlayerSink sink;
    std::string commandLine = joinCommandLine(argc, argv);
    int exitCode = 0;
    {
        PlayerShell shell(SETTINGS);
        exitCode = shell.run(commandLine.c_str());
    }
    SDL_Quit();
    return exitCode;
}
