// SDL's video for the whole run. Every start of SDL's video connects to the
// display server and every end closes that connection; an X server with no
// other client resets when its last client leaves and drops a connection
// that arrives during the reset, and SDL then settles on its next driver,
// one that shows nothing. So the player starts the video once, here, checks
// the driver it got, and holds it until the program ends (SDL_Quit): the
// driver checked is the driver every window and display of the run use.
#pragma once

namespace PlayerVideo {

// Starts SDL's video the first time it is called and keeps it; later calls
// only tell whether it is up. Never tried twice: false when the one start
// failed (no video driver at all).
bool open();

// Whether the video is up on a driver that puts pictures on a screen, or on
// one that shows nothing ("dummy", "offscreen") that SDL_VIDEODRIVER asks for.
bool shows();

}  // namespace PlayerVideo
