// Dispatch of messages to the installed sink, and the program's quit request.
#include "core/Messages.h"

#include <cstdio>

namespace {

StderrSink g_stderrSink;
MessageSink* g_sink = nullptr;
bool g_quitPosted = false;
int g_quitCode = 0;

}  // namespace

void showMessage(MessageKind kind, const char* caption, const char* text)
{
    // A null caption or text becomes an empty string. Without an installed sink, the stderr one is
    // used.
    Message message{kind, caption ? caption : "", text ? text : ""};
    (g_sink ? g_sink : &g_stderrSink)->show(message);
    // The quit request is posted after show, so the sink has shown the error before the main loop
    // can react.
    if (kind == MessageKind::Error)
        postQuit(1);
}

MessageSink* setMessageSink(MessageSink* sink)
{
    MessageSink* previous = g_sink;
    g_sink = sink;
    return previous;
}

void postQuit(int exitCode)
{
    // The first quit message is the one the main loop sees.
    if (!g_quitPosted) {
        // Example: postQuit(1) then postQuit(0) leaves exit code 1 until clearQuit.
        g_quitPosted = true;
        g_quitCode = exitCode;
    }
}

bool isQuitPosted() { return g_quitPosted; }
int quitExitCode() { return g_quitCode; }

void clearQuit()
{
    g_quitPosted = false;
    g_quitCode = 0;
}

void StderrSink::show(const Message& message)
{
    std::fprintf(stderr, "%s %s\n", message.caption.c_str(), message.text.c_str());
}

RecordingSink::RecordingSink()
    : m_previous(setMessageSink(this))
{
    clearQuit();
}

RecordingSink::~RecordingSink()
{
    setMessageSink(m_previous);
    clearQuit();
}

std::vector<std::string> RecordingSink::texts() const
{
    std::vector<std::string> out;
    for (const Message& m : m_messages)
        out.push_back(m.text);
    return out;
}
