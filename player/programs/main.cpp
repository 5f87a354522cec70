// Entry of player640 and player512; the build chooses the display.
#include "player/PlayerShell.h"
#include "player/PlayerSink.h"
#include "player/ShellRules.h"

#include <SDL.h>

#include <cstdio>
#include <string>

#if defined(PLAYER_DISPLAY_512)
static constexpr const DisplaySettings& SETTINGS = DISPLAY_512;
#else
static constexpr const DisplaySettings& SETTINGS = DISPLAY_640;
#endif

int main(int argc, char** argv)
{
    SDL_SetMainReady();
    // Without any display SDL still starts, on a driver that shows nothing:
    // the show would play where nobody sees it, so say so and stop.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) {
        const bool usable = isVideoDriverUsable(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER));
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        if (!usable) {
            std::fprintf(stderr, "%s: %s\n", argc > 0 && argv[0] ? argv[0] : "player", NO_DISPLAY_MESSAGE);
            SDL_Quit();
            return 1;
        }
    }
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
