// The one start of SDL's video in the player.
#include "player/PlayerVideo.h"

#include "player/ShellRules.h"

#include <SDL.h>

namespace {

bool g_tried = false;

}  // namespace

bool PlayerVideo::open()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) != 0)
        return true;
    if (g_tried)
        return false;
    g_tried = true;
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

bool PlayerVideo::shows()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0
        && isVideoDriverUsable(SDL_GetCurrentVideoDriver(), SDL_GetHint(SDL_HINT_VIDEODRIVER));
}
