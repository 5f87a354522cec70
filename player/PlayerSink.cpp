// Message boxes of the player, with stderr as the record that always exists.
#include "player/PlayerSink.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>

PlayerSink::PlayerSink()
    : m_previous(setMessageSink(this))
{
}

PlayerSink::~PlayerSink()
{
    setMessageSink(m_previous);
}

bool PlayerSink::canShowBoxes()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void PlayerSink::show(const Message& message)
{
    m_stderr.show(message);
    if (!canShowBoxes())
        return;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (message.kind == MessageKind::Warning)
        flags = SDL_MESSAGEBOX_WARNING;
    else if (message.kind == MessageKind::Error)
        flags = SDL_MESSAGEBOX_ERROR;
    SDL_ShowSimpleMessageBox(flags, message.caption.c_str(), message.text.c_str(), nullptr);
}
