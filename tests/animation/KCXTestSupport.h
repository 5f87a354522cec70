// Helpers of the animation-controller tests: controller files put together
// byte by byte, a system mouse whose movements the test scripts, and music
// whose clock the test moves.
#pragma once

#include "animation/InputBackend.h"
#include "animation/InputMouseDirectInput.h"
#include "core/AudioOut.h"
#include "core/SoundManager.h"
#include "support/ChunkBuilder.h"
#include "support/Music.h"

#include <cstdint>
#include <cstdio>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace kcxtest {

// A raw controller file: chunk 1 { chunk 2 { int32 type; body } }.
inline std::vector<uint8_t> controllerFile(int32_t type, const std::function<void(ChunkBuilder&)>& body)
{
    ChunkBuilder b;
    b.begin(1).begin(2).i32(type);
    body(b);
    b.end().end();
    return ChunkBuilder::rawFile(b.tree());
}

// A float track holder with linear keys: chunk 11 { chunk 1 { u8 1;
// chunk 1 { int32 n; (int32 time, f32 value)... } } }.
inline void linearTrackChunk(ChunkBuilder& b, std::initializer_list<std::pair<int32_t, float>> keys)
{
    b.begin(11).begin(1).u8(1).begin(1).i32(int32_t(keys.size()));
    for (const auto& [time, value] : keys)
        b.i32(time).f32(value);
    b.end().end().end();
}

// Recording settings: chunk 1000 { 1101 flag; 1102 name; 1103 step;
// 1104 start; 1105 end; 1106 scale }.
inline void recordChunk(ChunkBuilder& b, bool on, const std::string& name, int32_t step, int32_t start, int32_t end,
                        float scale)
{
    b.begin(1000);
    b.begin(1101).u8(on ? 1 : 0).end();
    b.begin(1102).str(name).end();
    b.begin(1103).i32(step).end();
    b.begin(1104).i32(start).end();
    b.begin(1105).i32(end).end();
    b.begin(1106).f32(scale).end();
    b.end();
}

inline void writeFile(const std::string& name, const std::vector<uint8_t>& bytes)
{
    FILE* file = std::fopen(name.c_str(), "wb");
    if (!file)
        return;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

// The relative mouse of the platform, answering the polls the test queues:
// five buttons and three axes (the wheel included).
class ScriptedInput : public InputBackend {
public:
    std::deque<InputMouseState> polls;

    bool open() override { return true; }
    std::unique_ptr<InputMouseBackend> createMouse() override { return std::make_unique<Mouse>(polls); }
    bool getWindowRect(void*, int32_t&, int32_t&) override { return false; }
    bool getCursorPos(int32_t&, int32_t&) override { return false; }
    bool isButtonDown(int) override { return false; }

private:
    class Mouse : public InputMouseBackend {
    public:
        explicit Mouse(std::deque<InputMouseState>& polls) : m_polls(polls) {}
        void getCapabilities(int& nbButton, int& nbAxis) override
        {
            nbButton = 5;
            nbAxis = 3;
        }
        bool setDataFormat() override { return true; }
        InputResult setCooperativeLevel(void*, bool, bool) override { return InputResult::Ok; }
        InputResult acquire() override { return InputResult::Ok; }
        void unacquire() override {}
        InputResult getState(InputMouseState& state) override
        {
            state = InputMouseState{};
            if (!m_polls.empty()) {
                state = m_polls.front();
                m_polls.pop_front();
            }
            return InputResult::Ok;
        }

    private:
        std::deque<InputMouseState>& m_polls;
    };
};

// A system mouse on the scripted input; move() is one frame's poll.
struct TestMouse {
    int window = 0;
    ScriptedInput input;
    InputMouseDirectInput device{&window, input};

    // Moves by (dx, dy, dz) with the listed buttons held, and polls.
    void move(int32_t dx, int32_t dy, int32_t dz, std::initializer_list<int> held = {})
    {
        InputMouseState state;
        state.x = dx;
        state.y = dy;
        state.z = dz;
        for (int button : held)
            state.buttons[button] = 0x80;
        input.polls.push_back(state);
        device.update();
    }
    int32_t x() const
    {
        int32_t x = 0, y = 0, z = 0;
        device.getPosition(x, y, z);
        return x;
    }
    // Moves horizontally to x.
    void moveTo(int32_t x) { move(x - this->x(), 0, 0); }
};

using ::constantWav;
using ::DrivenMusic;


}  // namespace kcxtest
