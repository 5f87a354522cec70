// Music for tests: a WAV written byte by byte, and an output without device
// whose clock the test sets.
#pragma once

#include "core/AudioOut.h"
#include "core/SoundManager.h"

#include <cstdint>
#include <string>

// Mono 8-bit 8000 Hz WAV whose every sample is `sample` (0x80 is silence,
// 0xC0 half the full level).
inline std::string constantWav(int seconds, uint8_t sample)
{
    const uint32_t rate = 8000, samples = rate * static_cast<uint32_t>(seconds);
    std::string out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    auto u16 = [&](uint16_t v) {
        out += static_cast<char>(v & 0xFF);
        out += static_cast<char>(v >> 8);
    };
    out += "RIFF";
    u32(36 + samples);
    out += "WAVEfmt ";
    u32(16);
    u16(1);  // PCM
    u16(1);  // mono
    u32(rate);
    u32(rate);  // bytes per second
    u16(1);     // block align
    u16(8);     // bits
    out += "data";
    u32(samples);
    out.append(samples, static_cast<char>(sample));
    return out;
}

// Music on an output without device whose clock the test sets.
struct DrivenMusic {
    int64_t micros = 0;
    DrivenMusic()
    {
        SoundManager::setAudioOutFactory(
            [this](AudioSource& source) { return openSilentAudioOut(source, [this] { return micros; }); });
    }
    ~DrivenMusic() { SoundManager::setAudioOutFactory({}); }
    DrivenMusic(const DrivenMusic&) = delete;
    DrivenMusic& operator=(const DrivenMusic&) = delete;
};
