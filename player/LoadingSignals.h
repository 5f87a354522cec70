// SIGINT and SIGTERM while a script loads. The main loop takes no events
// until the load is over, and a load can take long (large pictures, a script
// that is slow to arrive), so the signals would wait for it; while the guard
// lives they end the program at once, with the exit code of a quit.
#pragma once

#include <csignal>

class LoadingSignals {
public:
    LoadingSignals();
    ~LoadingSignals();
    LoadingSignals(const LoadingSignals&) = delete;
    LoadingSignals& operator=(const LoadingSignals&) = delete;

private:
    struct sigaction m_previousInt {};
    struct sigaction m_previousTerm {};
    bool m_installed = false;
};
