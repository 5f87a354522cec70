// The music of one script, and the show's clock: a module (tracker song) or
// a stream (sampled audio file), played through the audio output.
#pragma once

#include "core/StringC.h"

#include <functional>
#include <memory>

class AudioOut;
class AudioSource;

class SoundManager {
public:
    SoundManager();
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Opens the file as a module, else as a stream; false (after a warning)
    // when it is neither.
    bool load(const char* fileName);
    // Starts the music; a stream starts where setTime put it.
    void play();
    // Moves a stream to ms (clamped to its length); a module ignores it.
    void setTime(int ms);
    // Playback position in ms: grows with what the listener has heard, and
    // only grows between seeks. 0 without music.
    int getTime();
    // Peak level of the stream's last few milliseconds heard, 0 to 1; always
    // 0 for a module and without music.
    float getVU();
    // Silences the music and closes the output.
    void stop();

    const StringC& getFileName() const { return m_fileName; }
    bool hasSong() const { return m_pSong != nullptr; }
    bool hasStream() const { return m_pStream != nullptr; }

    // Chooses the output every later load opens; an empty function restores
    // the default (the sound device, or a silent output following the steady
    // clock when there is none). Tests use it to drive the music's clock.
    using AudioOutFactory = std::function<std::unique_ptr<AudioOut>(AudioSource&)>;
    static void setAudioOutFactory(AudioOutFactory factory);

private:
    class Song;
    class Stream;
    class Playback;

    void warning(const char* text) const;
    void release();

    StringC m_fileName;
    Song* m_pSong = nullptr;
    Stream* m_pStream = nullptr;
    int m_streamChannel = 0;
    Playback* m_pPlayback = nullptr;
};
