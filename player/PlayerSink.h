// Where the player's messages go: stderr always, and a message box as well
// when there is a screen to show it on.
#pragma once

#include "core/Messages.h"

class PlayerSink : public MessageSink {
public:
    // Installs itself for its lifetime.
    PlayerSink();
    ~PlayerSink() override;
    PlayerSink(const PlayerSink&) = delete;
    PlayerSink& operator=(const PlayerSink&) = delete;

    void show(const Message& message) override;

    // Whether message boxes can be shown: not without a display, nor under
    // SDL's dummy or offscreen video drivers.
    static bool canShowBoxes();

private:
    StderrSink m_stderr;
    MessageSink* m_previous;
};
