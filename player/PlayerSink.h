// Where the player's messages go: stderr always, and a message box as well
// when there is a screen to show it on.
#pragma once

#include "core/Messages.h"

#include <functional>

class PlayerSink : public MessageSink {
public:
    // A message shown this many times in a row gets no further boxes: every
    // box waits for a click, and a broken script can repeat one warning for
    // each of its lines.
    static constexpr int MAX_BOXES_IN_A_ROW = 3;

    using BoxFunction = std::function<void(const Message&)>;

    // Installs itself for its lifetime. box shows one message box; by
    // default an SDL message box, when one can be shown.
    PlayerSink();
    explicit PlayerSink(BoxFunction box);
    ~PlayerSink() override;
    PlayerSink(const PlayerSink&) = delete;
    PlayerSink& operator=(const PlayerSink&) = delete;

    void show(const Message& message) override;

    // Whether message boxes can be shown: not without a display, nor under
    // SDL's dummy or offscreen video drivers.
    static bool canShowBoxes();

private:
    // Says on stderr how often the message before was left out, if it was.
    void endRepeats();

    StderrSink m_stderr;
    BoxFunction m_box;
    MessageSink* m_previous;
    Message m_last{MessageKind::Information, "", ""};
    long m_inARow = 0;
};
