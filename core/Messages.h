// The one place every class reports through: warnings, errors that end the
// program, and plain information, each with its caption and text as worded.
#pragma once

#include <string>
#include <vector>

enum class MessageKind { Warning, Error, Information };

struct Message {
    MessageKind kind;
    std::string caption;
    std::string text;
};

// Where messages go. The player installs one that shows message boxes; tests
// install a RecordingSink. Without one, messages go to stderr.
class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual void show(const Message& message) = 0;
};

// Shows a message through the installed sink. An Error also asks the main
// loop to quit with exit code 1, after the message has been shown.
void showMessage(MessageKind kind, const char* caption, const char* text);
inline void showWarning(const char* caption, const char* text) { showMessage(MessageKind::Warning, caption, text); }
inline void showError(const char* caption, const char* text) { showMessage(MessageKind::Error, caption, text); }
inline void showInformation(const char* caption, const char* text) { showMessage(MessageKind::Information, caption, text); }
inline void showWarning(const char* caption, const std::string& text) { showWarning(caption, text.c_str()); }
inline void showError(const char* caption, const std::string& text) { showError(caption, text.c_str()); }
inline void showInformation(const char* caption, const std::string& text) { showInformation(caption, text.c_str()); }

// Installs a sink and returns the one it replaces; nullptr restores stderr.
MessageSink* setMessageSink(MessageSink* sink);

// The quit request of the main loop (the platform's quit message).
void postQuit(int exitCode);
bool isQuitPosted();
int quitExitCode();
void clearQuit();

// Writes every message to stderr as "caption: text".
class StderrSink : public MessageSink {
public:
    void show(const Message& message) override;
};

// Keeps every message in order; installs itself for its lifetime and clears
// any quit request on both ends so that tests start and finish clean.
class RecordingSink : public MessageSink {
public:
    RecordingSink();
    ~RecordingSink() override;
    RecordingSink(const RecordingSink&) = delete;
    RecordingSink& operator=(const RecordingSink&) = delete;

    void show(const Message& message) override { m_messages.push_back(message); }

    const std::vector<Message>& messages() const { return m_messages; }
    std::vector<std::string> texts() const;
    size_t count() const { return m_messages.size(); }
    void clear() { m_messages.clear(); }

private:
    std::vector<Message> m_messages;
    MessageSink* m_previous;
};
