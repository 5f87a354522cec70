// Entry of player640 and player512; the build chooses the display.
#include "player/PlayerShell.h"
#include "player/PlayerSink.h"
#include "player/PlayerVideo.h"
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
    // The video is started here and held to the end, so that the driver
    // checked is the one the window shows on. Without any display SDL still
    // starts, on a driver that shows nothing: the show would play where
    // nobody sees it, so say so and stop.
    if (PlayerVideo::open() && !PlayerVideo::shows()) {
        std::fprintf(stderr, "%s: %s\n", argc > 0 && argv[0] ? argv[0] : "player", NO_DISPLAY_MESSAGE);
        SDL_Quit();
        return 1;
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
