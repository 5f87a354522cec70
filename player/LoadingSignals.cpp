// Ends the program on SIGINT or SIGTERM while a script loads.
#include "player/LoadingSignals.h"

#include <unistd.h>

namespace {

extern "C" void endWhileLoading(int)
{
    // Nothing of the show has been played or recorded yet: leave at once,
    // as a quit would, without running destructors from a signal handler.
    static const char note[] = "stopped while loading the script\n";
    ssize_t written = write(STDERR_FILENO, note, sizeof note - 1);
    (void)written;
    _exit(0);
}

}  // namespace

LoadingSignals::LoadingSignals()
{
    struct sigaction action {};
    action.sa_handler = endWhileLoading;
    sigemptyset(&action.sa_mask);
    m_installed = sigaction(SIGINT, &action, &m_previousInt) == 0;
    if (m_installed && sigaction(SIGTERM, &action, &m_previousTerm) != 0) {
        sigaction(SIGINT, &m_previousInt, nullptr);
        m_installed = false;
    }
}

LoadingSignals::~LoadingSignals()
{
    if (!m_installed)
        return;
    // The handlers from before (SDL's, which turn the signals into a quit
    // event for the main loop) come back.
    sigaction(SIGINT, &m_previousInt, nullptr);
    sigaction(SIGTERM, &m_previousTerm, nullptr);
}
