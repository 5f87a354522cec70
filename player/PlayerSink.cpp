// Message boxes of the player, with stderr as the record that always exists.
#include "player/PlayerSink.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Picks the box icon from the message kind, with information as the default, and passes no parent
// window, so a box can appear before any window exists; it does nothing where canShowBoxes says
// there is no screen.
void showSdlBox(const Message& message)
{
    if (!PlayerSink::canShowBoxes())
        return;
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    if (message.kind == MessageKind::Warning)
        flags = SDL_MESSAGEBOX_WARNING;
    else if (message.kind == MessageKind::Error)
        flags = SDL_MESSAGEBOX_ERROR;
    SDL_ShowSimpleMessageBox(flags, message.caption.c_str(), message.text.c_str(), nullptr);
}

bool sameMessage(const Message& a, const Message& b)
{
    return a.kind == b.kind && a.caption == b.caption && a.text == b.text;
}

}  // namespace

PlayerSink::PlayerSink()
    : PlayerSink(showSdlBox)
{
}

// Installs itself as the message sink and keeps the sink it replaced; the destructor puts that one
// back.
PlayerSink::PlayerSink(BoxFunction box)
    : m_box(std::move(box)), m_previous(setMessageSink(this))
{
}

PlayerSink::~PlayerSink()
{
    // Flushes any count of left-out repeats to stderr before the sink is removed.
    endRepeats();
    setMessageSink(m_previous);
}

bool PlayerSink::canShowBoxes()
{
    // Uses the running driver when SDL's video is up, else the SDL_VIDEODRIVER variable, and then
    // needs a non-empty DISPLAY or WAYLAND_DISPLAY.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver)
        driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && (std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0))
        return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

void PlayerSink::endRepeats()
{
    // Example: the same message five times in a row leaves m_inARow at 5, shows three boxes and
    // prints "(2 times more)".
    if (m_inARow > MAX_BOXES_IN_A_ROW) {
        std::fprintf(stderr, "%s %s (%ld times more)\n", m_last.caption.c_str(), m_last.text.c_str(),
                     m_inARow - MAX_BOXES_IN_A_ROW);
    }
    m_inARow = 0;
}

void PlayerSink::show(const Message& message)
{
    // The m_inARow check keeps the empty start value of m_last from matching a real first message.
    if (m_inARow > 0 && sameMessage(message, m_last)) {
        ++m_inARow;
        // Past the few boxes, the repeats are only counted; the count goes
        // to stderr when another message comes or the program ends.
        if (m_inARow > MAX_BOXES_IN_A_ROW)
            return;
    } else {
        endRepeats();
        m_last = message;
        m_inARow = 1;
    }
    m_stderr.show(message);
    // An empty BoxFunction leaves stderr as the only output.
    if (m_box)
        m_box(message);
}
