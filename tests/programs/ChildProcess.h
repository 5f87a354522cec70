// A program started by a test: its own environment, its output in a file,
// signals, and a wait for its end with a deadline. A child still running
// when the object goes is killed and reaped, so no test leaves one behind.
//
// The deadlines only catch a hang: each is many times what the wait takes on
// an idle machine, so that a machine busy with other work, running the
// sanitised builds, still passes. How long a wait took is a figure, printed
// (and recorded in the test's XML properties), never a pass condition.
#pragma once

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

// Measures one wait and prints it beside the deadline that would have caught
// a hang, e.g. "player640 from SIGTERM to its exit: 0.310 s (hang deadline 20 s)".
class WaitTimer {
public:
    WaitTimer() : m_start(std::chrono::steady_clock::now()) {}
    double seconds() const
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
    }
    // Prints and returns the seconds since the timer began.
    double report(const std::string& what, std::chrono::milliseconds deadline) const
    {
        const double s = seconds();
        std::printf("[ measured ] %s: %.3f s (hang deadline %.0f s)\n", what.c_str(), s, deadline.count() / 1000.0);
        std::fflush(stdout);
        return s;
    }

private:
    std::chrono::steady_clock::time_point m_start;
};

class ChildProcess {
public:
    ChildProcess() = default;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess()
    {
        if (running()) {
            ::kill(m_pid, SIGKILL);
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
    }

    // The current environment with the given variables set, and those named
    // with an empty value removed. Output (stdout and stderr) goes to
    // outputPath. Descriptors of the test opened without close-on-exec
    // (a pipe) are inherited.
    bool start(const std::vector<std::string>& argv, const std::map<std::string, std::string>& env,
               const std::string& outputPath)
    {
        std::map<std::string, std::string> merged;
        for (char** e = environ; *e; ++e) {
            const char* eq = std::strchr(*e, '=');
            if (eq)
                merged[std::string(*e, static_cast<size_t>(eq - *e))] = eq + 1;
        }
        for (const auto& [name, value] : env) {
            if (value.empty())
                merged.erase(name);
            else
                merged[name] = value;
        }
        std::vector<std::string> envText;
        for (const auto& [name, value] : merged)
            envText.push_back(name + "=" + value);
        std::vector<char*> envp, args;
        for (std::string& s : envText)
            envp.push_back(s.data());
        envp.push_back(nullptr);
        std::vector<std::string> argText = argv;
        for (std::string& s : argText)
            args.push_back(s.data());
        args.push_back(nullptr);

        m_outputPath = outputPath;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        int rc = posix_spawnp(&m_pid, args[0], &actions, nullptr, args.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (rc != 0)
            m_pid = -1;
        return m_pid > 0;
    }

    bool running() const { return m_pid > 0 && !m_reaped; }
    pid_t pid() const { return m_pid; }
    bool signal(int number) const { return running() && ::kill(m_pid, number) == 0; }

    // Waits until the child ends or the deadline passes; true when it ended.
    bool waitForExit(std::chrono::milliseconds deadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        while (running()) {
            int status = 0;
            pid_t r = waitpid(m_pid, &status, WNOHANG);
            if (r == m_pid) {
                m_reaped = true;
                m_status = status;
                break;
            }
            if (r < 0)
                return false;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return m_reaped;
    }

    // "exit 0", "exit 1", "signal 15": what ended the child.
    std::string howItEnded() const
    {
        if (!m_reaped)
            return "still running";
        if (WIFEXITED(m_status))
            return "exit " + std::to_string(WEXITSTATUS(m_status));
        if (WIFSIGNALED(m_status))
            return "signal " + std::to_string(WTERMSIG(m_status));
        return "status " + std::to_string(m_status);
    }

    // True once the child catches every given signal: by a handler, or by
    // taking it in turn (blocked, for a signal descriptor or a waiting
    // thread) in two readings in a row, since creating a thread blocks every
    // signal for a moment. Read from /proc; false when the deadline passes or
    // the child ends first.
    bool waitUntilCatching(const std::vector<int>& signals, std::chrono::milliseconds deadline)
    {
        const auto end = std::chrono::steady_clock::now() + deadline;
        unsigned long long blockedBefore = 0;
        while (running() && std::chrono::steady_clock::now() < end) {
            std::ifstream status("/proc/" + std::to_string(m_pid) + "/status");
            std::string line;
            unsigned long long caught = 0, blocked = 0;
            while (std::getline(status, line)) {
                if (line.rfind("SigCgt:", 0) == 0)
                    caught = std::strtoull(line.c_str() + 7, nullptr, 16);
                else if (line.rfind("SigBlk:", 0) == 0)
                    blocked = std::strtoull(line.c_str() + 7, nullptr, 16);
            }
            const unsigned long long handled = caught | (blocked & blockedBefore);
            blockedBefore = blocked;
            bool all = true;
            for (int s : signals)
                all = all && (handled >> (s - 1) & 1u);
            if (all)
                return true;
            int ended = 0;
            if (waitpid(m_pid, &ended, WNOHANG) == m_pid) {
                m_reaped = true;
                m_status = ended;
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::string output() const
    {
        std::ifstream in(m_outputPath);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

private:
    pid_t m_pid = -1;
    bool m_reaped = false;
    int m_status = 0;
    std::string m_outputPath;
};
