/*
 * Tests the input devices against a scripted platform backend. The devices covered are the base
 * InputDevice arrays, the cursor mouse that reads absolute window-relative positions, and the
 * DirectInput mouse that adds up relative moves. ScriptedBackend hands out ScriptedMouse objects
 * that share the backend's one Script. A test queues polls and acquire answers in that Script,
 * builds a device, calls update() once per frame, and checks both the readings and the recorded
 * order of platform calls. The last two tests go through createInputDevice: first with the
 * scripted backend installed, then with whatever backend is current.
 */
#include "animation/InputBackend.h"
#include "animation/InputDevice.h"
#include "animation/InputMouseCursor.h"
#include "animation/InputMouseDirectInput.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <vector>

namespace {

// Holds the three values getPosition writes, so a whole position can be checked with one
// EXPECT_EQ.
struct Position {
    int32_t x, y, z;
    // The defaulted comparison compares x, y and z member by member.
    bool operator==(const Position&) const = default;
};

// Lets gtest print a Position as (x, y, z) when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Position& p)
{
    return out << '(' << p.x << ", " << p.y << ", " << p.z << ')';
}

Position positionOf(const InputDevice& device)
{
    // Zero-initialised, so any coordinate the device does not write reads 0.
    Position p{};
    device.getPosition(p.x, p.y, p.z);
    return p;
}

// What the scripted platform does and what it was asked, in order.
struct Script {
    // What open() returns; false stops initialisation before any mouse is created.
    bool open = true;
    // When false, createMouse returns null.
    bool hasMouse = true;
    // Counts handed out by getCapabilities and later reported by the device.
    int nbButton = 5;
    int nbAxis = 3;
    // Result of setDataFormat; false fails initialisation at that call.
    bool dataFormat = true;
    // Answer of setCooperativeLevel; anything but Ok fails initialisation there.
    InputResult level = InputResult::Ok;
    // Answers of acquire(), then Ok once these run out.
    std::deque<InputResult> acquireAnswers;
    // Polls: a failure answer, or Ok with the state.
    struct Poll {
        InputResult result;
        InputMouseState state;
    };
    std::deque<Poll> polls;

    // Set by an Ok acquire, cleared by unacquire and by a failed poll; while false, getState
    // answers NotAcquired and leaves the queued polls untouched.
    bool acquired = false;
    // Every platform call appends its name here; tests compare the whole list, so any added or
    // reordered call changes the expectations.
    std::vector<std::string> calls;
    // The window most recently passed to setCooperativeLevel, checked against WINDOW.
    void* levelWindow = nullptr;

    // The cursor model.
    int32_t windowLeft = 0, windowTop = 0;
    // Absolute pointer position returned by getCursorPos; the cursor device subtracts the window
    // corner from it.
    int32_t cursorX = 0, cursorY = 0;
    // Read by isButtonDown as buttons 0 and 1.
    bool left = false, right = false;

    // Queues a successful poll that carries only a relative move, with every button byte zero.
    void move(int32_t x, int32_t y, int32_t z = 0)
    {
        Poll poll{ InputResult::Ok, {} };
        poll.state.x = x;
        poll.state.y = y;
        poll.state.z = z;
        polls.push_back(poll);
    }
    // Queues a successful poll with the given button bytes and no movement; unnamed buttons stay
    // zero.
    void press(std::initializer_list<std::pair<int, uint8_t>> buttons)
    {
        Poll poll{ InputResult::Ok, {} };
        for (const auto& [index, byte] : buttons)
            poll.state.buttons[index] = byte;
        polls.push_back(poll);
    }
    // Queues a failed poll; consuming it also drops the acquisition, as a lost device would.
    void fail(InputResult result) { polls.push_back({ result, {} }); }
};

// Platform mouse driven by a Script it references but does not own, so it must not outlive the
// ScriptedBackend holding that Script.
class ScriptedMouse : public InputMouseBackend {
public:
    explicit ScriptedMouse(Script& script)
        : m_script(script)
    {
    }
    // Logs "release" on destruction, so tests can see when a device lets go of its platform mouse.
    ~ScriptedMouse() override { m_script.calls.push_back("release"); }

    void getCapabilities(int& nbButton, int& nbAxis) override
    {
        m_script.calls.push_back("capabilities");
        nbButton = m_script.nbButton;
        nbAxis = m_script.nbAxis;
    }
    bool setDataFormat() override
    {
        m_script.calls.push_back("format");
        return m_script.dataFormat;
    }
    InputResult setCooperativeLevel(void* window, bool exclusive, bool foreground) override
    {
        // Folds the flags into one entry, e.g. "level exclusive foreground" when both are set.
        m_script.calls.push_back(std::string("level") + (exclusive ? " exclusive" : "") + (foreground ? " foreground" : ""));
        m_script.levelWindow = window;
        return m_script.level;
    }
    InputResult acquire() override
    {
        m_script.calls.push_back("acquire");
        // Once the scripted answers run out, every further attempt succeeds.
        InputResult answer = InputResult::Ok;
        if (!m_script.acquireAnswers.empty()) {
            answer = m_script.acquireAnswers.front();
            m_script.acquireAnswers.pop_front();
        }
        // Only an Ok answer marks the mouse acquired; a failed answer leaves the flag as it was.
        if (answer == InputResult::Ok)
            m_script.acquired = true;
        return answer;
    }
    void unacquire() override
    {
        m_script.calls.push_back("unacquire");
        m_script.acquired = false;
    }
    InputResult getState(InputMouseState& state) override
    {
        m_script.calls.push_back("poll");
        // The queue is not consumed here, so polls queued before a loss wait until the mouse is
        // acquired again.
        if (!m_script.acquired)
            return InputResult::NotAcquired;
        if (m_script.polls.empty()) {
            // An empty queue reads as a still mouse with every button released.
            state = InputMouseState{};
            return InputResult::Ok;
        }
        // Copied out before pop_front, which would otherwise leave a dangling reference.
        const Script::Poll poll = m_script.polls.front();
        m_script.polls.pop_front();
        // A failure answer consumes its poll and unacquires, so the device must re-acquire before
        // reading further polls.
        if (poll.result != InputResult::Ok) {
            m_script.acquired = false;
            return poll.result;
        }
        state = poll.state;
        return InputResult::Ok;
    }

private:
    Script& m_script;
};

class ScriptedBackend : public InputBackend {
public:
    // Public so tests can arrange answers and inspect the call log directly.
    Script script;

    bool open() override
    {
        script.calls.push_back("open");
        return script.open;
    }
    // Each call builds a new ScriptedMouse, and all of them share this one Script.
    std::unique_ptr<InputMouseBackend> createMouse() override
    {
        script.calls.push_back("create");
        if (!script.hasMouse)
            return nullptr;
        return std::make_unique<ScriptedMouse>(script);
    }
    // Ignores the window and reports the scripted corner; these calls are not logged, so cursor
    // devices leave the call list empty.
    bool getWindowRect(void*, int32_t& left, int32_t& top) override
    {
        left = script.windowLeft;
        top = script.windowTop;
        return true;
    }
    bool getCursorPos(int32_t& x, int32_t& y) override
    {
        x = script.cursorX;
        y = script.cursorY;
        return true;
    }
    // Button 0 is left and 1 is right; any other index reads as released.
    bool isButtonDown(int button) override { return button == 0 ? script.left : (button == 1 && script.right); }
};

// Exists only to give WINDOW a distinct non-null address; nothing reads its value.
int windowObject = 0;
void* const WINDOW = &windowObject;

// Smallest concrete InputDevice, used to test the base class's button and axis arrays alone.
class PlainDevice : public InputDevice {
public:
    void update() override {}
};

}  // namespace

TEST(InputDevice, ArraysAreMadeAnewAndMissingEntriesReadZero)
{
    PlainDevice device;
    EXPECT_EQ(device.getNbButton(), 0);
    EXPECT_EQ(device.getButton(0), 0);
    EXPECT_EQ(positionOf(device), (Position{ 0, 0, 0 }));
    // Positive counts replace the arrays.
    device.setNbButton(3);
    device.setNbAxis(2);
    EXPECT_EQ(device.getNbButton(), 3);
    EXPECT_EQ(device.getNbAxis(), 2);
    // Zero and negative counts are ignored, so the earlier sizes 3 and 2 remain.
    device.setNbButton(0);
    device.setNbButton(-4);
    device.setNbAxis(0);
    EXPECT_EQ(device.getNbButton(), 3);
    EXPECT_EQ(device.getNbAxis(), 2);
    // Indices -1, 3 and 100 lie outside the three buttons and read 0; 0 and 2 are inside but were
    // never set.
    for (int i : { -1, 0, 2, 3, 100 })
        EXPECT_EQ(device.getButton(i), 0) << i;
    EXPECT_EQ(device.getAxis(2), 0);
}

TEST(InputMouseCursor, PositionIsMeasuredFromTheWindowCorner)
{
    ScriptedBackend backend;
    InputMouseCursor mouse(WINDOW, backend);
    // The cursor device reports two buttons and two axes whatever the platform offers.
    EXPECT_EQ(mouse.getNbButton(), 2);
    EXPECT_EQ(mouse.getNbAxis(), 2);

    backend.script.windowLeft = 100;
    backend.script.windowTop = 50;
    backend.script.cursorX = 130;
    backend.script.cursorY = 70;
    mouse.update();
    // Position is pointer minus window corner: 130 - 100 = 30 and 70 - 50 = 20.
    EXPECT_EQ(positionOf(mouse), (Position{ 30, 20, 0 }));
    EXPECT_EQ(mouse.getAxis(0), 30);  // from the starting 0
    EXPECT_EQ(mouse.getAxis(1), 20);

    backend.script.cursorX += 10;
    mouse.update();
    // Axes hold the change since the previous frame: x goes 30 -> 40, giving 10, and y is
    // unchanged, giving 0.
    EXPECT_EQ(mouse.getAxis(0), 10);
    EXPECT_EQ(mouse.getAxis(1), 0);
    EXPECT_EQ(positionOf(mouse), (Position{ 40, 20, 0 }));
    mouse.update();
    EXPECT_EQ(mouse.getAxis(0), 0);
    EXPECT_EQ(positionOf(mouse), (Position{ 40, 20, 0 }));

    // The window moves under a still pointer; left of the window is negative.
    backend.script.windowLeft = 150;
    mouse.update();
    // 140 - 150 = -10, so the axis reads -10 - 40 = -50 though the pointer never moved.
    EXPECT_EQ(positionOf(mouse), (Position{ -10, 20, 0 }));
    EXPECT_EQ(mouse.getAxis(0), -50);

    EXPECT_EQ(mouse.getButton(0), 0);
    backend.script.left = true;
    mouse.update();
    EXPECT_EQ(mouse.getButton(0), 1);
    EXPECT_EQ(mouse.getButton(1), 0);
    backend.script.left = false;
    backend.script.right = true;
    mouse.update();
    EXPECT_EQ(mouse.getButton(0), 0);
    EXPECT_EQ(mouse.getButton(1), 1);
    EXPECT_EQ(mouse.getButton(2), 0);
    EXPECT_EQ(mouse.getButton(-1), 0);
}

// The constructor runs the whole platform chain in this order; on destruction the device
// unacquires before the platform mouse is released.
TEST(InputMouseDirectInput, InitialisesInOrderWithTheDeviceCounts)
{
    ScriptedBackend backend;
    backend.script.nbButton = 4;
    backend.script.nbAxis = 3;
    {
        InputMouseDirectInput mouse(WINDOW, backend);
        EXPECT_EQ(backend.script.calls,
            (std::vector<std::string>{ "open", "create", "capabilities", "format", "level exclusive foreground", "acquire" }));
        EXPECT_EQ(backend.script.levelWindow, WINDOW);
        EXPECT_EQ(mouse.getNbButton(), 4);
        EXPECT_EQ(mouse.getNbAxis(), 3);
        EXPECT_EQ(positionOf(mouse), (Position{ 0, 0, 0 }));
        // Cleared so that only the destructor's calls remain in the log.
        backend.script.calls.clear();
    }
    EXPECT_EQ(backend.script.calls, (std::vector<std::string>{ "unacquire", "release" }));
}

// Each refused step stops initialisation right after that call. Where getCapabilities already ran
// (format and level cases), its button count of 5 stays.
TEST(InputMouseDirectInput, EachInitialisationFailureEndsItThere)
{
    struct Case {
        const char* name;
        void (*arrange)(Script&);
        std::vector<std::string> calls;
        int32_t nbButton;
    };
    const Case cases[] = {
        { "no input", [](Script& s) { s.open = false; }, { "open" }, 0 },
        { "no mouse", [](Script& s) { s.hasMouse = false; }, { "open", "create" }, 0 },
        { "format refused", [](Script& s) { s.dataFormat = false; }, { "open", "create", "capabilities", "format" }, 5 },
        { "level refused", [](Script& s) { s.level = InputResult::Failed; },
            { "open", "create", "capabilities", "format", "level exclusive foreground" }, 5 },
    };
    for (const Case& c : cases) {
        ScriptedBackend backend;
        c.arrange(backend.script);
        // A move queued where the device might read it; the zero position after update shows it
        // never does.
        backend.script.move(5, 5);
        InputMouseDirectInput mouse(WINDOW, backend);
        EXPECT_EQ(backend.script.calls, c.calls) << c.name;
        EXPECT_EQ(mouse.getNbButton(), c.nbButton) << c.name;
        // Never read before it is acquired.
        mouse.update();
        EXPECT_EQ(positionOf(mouse), (Position{ 0, 0, 0 })) << c.name;
    }
}

// Relative moves are summed into the position, and a button byte counts as held only when its bit
// 0x80 is set.
TEST(InputMouseDirectInput, MovementsAccumulateAndButtonsReadTheHighBit)
{
    ScriptedBackend backend;
    Script& script = backend.script;
    script.move(10, 0);
    // A zero move leaves the position and reports axis 0.
    script.move(0, 0);
    script.move(-3, 7);
    script.press({ { 0, 0x80 }, { 1, 0x7F }, { 2, 0x81 }, { 3, 0xFF } });
    script.press({ { 1, 0x80 } });
    InputMouseDirectInput mouse(WINDOW, backend);

    mouse.update();
    EXPECT_EQ(mouse.getAxis(0), 10);
    EXPECT_EQ(mouse.getAxis(1), 0);
    EXPECT_EQ(positionOf(mouse), (Position{ 10, 0, 0 }));
    mouse.update();
    EXPECT_EQ(mouse.getAxis(0), 0);
    EXPECT_EQ(positionOf(mouse), (Position{ 10, 0, 0 }));
    mouse.update();
    EXPECT_EQ(mouse.getAxis(0), -3);
    EXPECT_EQ(mouse.getAxis(1), 7);
    // Sums (10, 0), (0, 0) and (-3, 7) to (7, 7).
    EXPECT_EQ(positionOf(mouse), (Position{ 7, 7, 0 }));  // not bounded by any window

    mouse.update();
    EXPECT_EQ(mouse.getButton(0), 1);  // 0x80
    EXPECT_EQ(mouse.getButton(1), 0);  // 0x7F: high bit clear
    EXPECT_EQ(mouse.getButton(2), 1);  // 0x81
    EXPECT_EQ(mouse.getButton(3), 1);  // 0xFF
    EXPECT_EQ(mouse.getButton(4), 0);
    // Index 5 is past the scripted device's default five buttons.
    EXPECT_EQ(mouse.getButton(5), 0);  // the device has five
    mouse.update();
    EXPECT_EQ(mouse.getButton(0), 0);
    EXPECT_EQ(mouse.getButton(1), 1);
}

// Each case runs the same two frames; only the reported axis count differs.
TEST(InputMouseDirectInput, TheWheelCountsOnlyWithThreeAxes)
{
    struct Case {
        int nbAxis;
        Position after;
        int32_t axis2;
    };
    // Moves (4, -2, 120) then (1, 1, -360).
    const Case cases[] = {
        { 3, { 5, -1, -240 }, -360 },
        { 4, { 5, -1, -240 }, -360 },
        { 2, { 5, -1, 0 }, 0 },
        // With a single axis not even x and y move.
        { 1, { 0, 0, 0 }, 0 },
    };
    for (const Case& c : cases) {
        ScriptedBackend backend;
        backend.script.nbAxis = c.nbAxis;
        backend.script.move(4, -2, 120);
        backend.script.move(1, 1, -360);
        InputMouseDirectInput mouse(WINDOW, backend);
        mouse.update();
        mouse.update();
        EXPECT_EQ(positionOf(mouse), c.after) << c.nbAxis << " axes";
        EXPECT_EQ(mouse.getAxis(2), c.axis2) << c.nbAxis << " axes";
    }
}

TEST(InputMouseDirectInput, ALostDeviceIsAcquiredAgainAndKeepsItsState)
{
    ScriptedBackend backend;
    Script& script = backend.script;
    InputMouseDirectInput mouse(WINDOW, backend);

    // Frame one reads (8, 3) with button 0 held, then a loss is queued ahead of a (2, 0) move.
    script.polls.push_back({ InputResult::Ok, {} });
    script.polls.back().state.x = 8;
    script.polls.back().state.y = 3;
    script.polls.back().state.buttons[0] = 0x80;
    script.fail(InputResult::InputLost);
    script.move(2, 0);
    mouse.update();
    ASSERT_EQ(positionOf(mouse), (Position{ 8, 3, 0 }));

    // Lost: acquiring answers "lost" twice more before it succeeds.
    script.acquireAnswers = { InputResult::InputLost, InputResult::InputLost, InputResult::Ok };
    script.calls.clear();
    // The poll answers lost and the device retries acquire until the third try succeeds, all
    // within one frame.
    mouse.update();
    EXPECT_EQ(script.calls, (std::vector<std::string>{ "poll", "acquire", "acquire", "acquire" }));
    EXPECT_EQ(positionOf(mouse), (Position{ 8, 3, 0 }));
    // The failed frame keeps the previous readings: axis 0 still 8 and button 0 still held.
    EXPECT_EQ(mouse.getAxis(0), 8);
    EXPECT_EQ(mouse.getButton(0), 1);

    mouse.update();
    // The waiting (2, 0) move arrives: 8 + 2 = 10; its state has no buttons, so button 0 is
    // released.
    EXPECT_EQ(positionOf(mouse), (Position{ 10, 3, 0 }));
    EXPECT_EQ(mouse.getButton(0), 0);

    // Any answer but "lost" ends the attempts for this frame.
    script.fail(InputResult::InputLost);
    script.acquireAnswers = { InputResult::Failed };
    script.calls.clear();
    // The loss is followed by a single Failed acquire, so no retry happens this frame.
    mouse.update();
    EXPECT_EQ(script.calls, (std::vector<std::string>{ "poll", "acquire" }));
    script.calls.clear();
    mouse.update();  // still unacquired: polls, acquires, reads next frame
    // The acquire answer list is now empty, so this acquire succeeds.
    EXPECT_EQ(script.calls, (std::vector<std::string>{ "poll", "acquire" }));
    mouse.update();
    // The queue is empty, so the read is a zero state and the position stays (10, 3).
    EXPECT_EQ(positionOf(mouse), (Position{ 10, 3, 0 }));
}

// Every acquire answers lost; the device gives up after MAX_REACQUIRE attempts, so exactly that
// many answers are used.
TEST(InputMouseDirectInput, ADeviceLostForGoodDoesNotHangTheFrame)
{
    ScriptedBackend backend;
    InputMouseDirectInput mouse(WINDOW, backend);
    backend.script.fail(InputResult::InputLost);
    backend.script.acquireAnswers.assign(1000, InputResult::InputLost);
    mouse.update();
    EXPECT_EQ(backend.script.acquireAnswers.size(), 1000u - InputMouseDirectInput::MAX_REACQUIRE);
    EXPECT_EQ(positionOf(mouse), (Position{ 0, 0, 0 }));
}

// The device reports 12 buttons, but indices 8 to 11 are read as released.
TEST(InputMouseDirectInput, MoreButtonsThanTheStateHoldsReadReleased)
{
    ScriptedBackend backend;
    backend.script.nbButton = 12;
    backend.script.press({ { 7, 0x80 } });
    InputMouseDirectInput mouse(WINDOW, backend);
    mouse.update();
    EXPECT_EQ(mouse.getNbButton(), 12);
    EXPECT_EQ(mouse.getButton(7), 1);
    for (int i = 8; i < 12; ++i)
        EXPECT_EQ(mouse.getButton(i), 0) << i;
}

// Adding 1 to the largest int32 position is expected to wrap to the smallest.
TEST(InputMouseDirectInput, PositionWrapsAtTheIntegerRange)
{
    ScriptedBackend backend;
    const int32_t big = std::numeric_limits<int32_t>::max();
    backend.script.move(big, 0);
    backend.script.move(1, 0);
    InputMouseDirectInput mouse(WINDOW, backend);
    mouse.update();
    mouse.update();
    EXPECT_EQ(positionOf(mouse).x, std::numeric_limits<int32_t>::min());
}

TEST(InputDevice, CreateUsesTheInstalledBackend)
{
    ScriptedBackend backend;
    // install returns the backend it replaces; it is put back at the end so later tests see the
    // earlier backend.
    InputBackend* previous = InputBackend::install(&backend);
    EXPECT_EQ(&InputBackend::current(), &backend);

    // A null window yields no device of either kind, and the backend is never touched.
    EXPECT_EQ(createInputDevice(nullptr, false), nullptr);
    EXPECT_EQ(createInputDevice(nullptr, true), nullptr);
    EXPECT_TRUE(backend.script.calls.empty());

    std::unique_ptr<InputDevice> cursor = createInputDevice(WINDOW, true);
    ASSERT_NE(cursor, nullptr);
    EXPECT_NE(dynamic_cast<InputMouseCursor*>(cursor.get()), nullptr);
    EXPECT_EQ(cursor->getNbButton(), 2);
    backend.script.cursorX = 12;
    cursor->update();
    // The scripted window corner is (0, 0), so the position equals the pointer.
    EXPECT_EQ(positionOf(*cursor), (Position{ 12, 0, 0 }));
    EXPECT_TRUE(backend.script.calls.empty());

    std::unique_ptr<InputDevice> mouse = createInputDevice(WINDOW, false);
    ASSERT_NE(mouse, nullptr);
    EXPECT_NE(dynamic_cast<InputMouseDirectInput*>(mouse.get()), nullptr);
    // Initialised at once.
    EXPECT_EQ(backend.script.calls.back(), "acquire");
    EXPECT_EQ(mouse->getNbAxis(), 3);
    // Destroys the device while its Script is alive and the scripted backend is still installed,
    // so its unacquire and release reach this backend.
    mouse.reset();

    InputBackend::install(previous);
    EXPECT_NE(&InputBackend::current(), &backend);
}

// The player's own backend, before any window or video exists: the system
// mouse cannot be opened and the device reads as idle.
TEST(InputDevice, WithoutVideoTheSystemMouseStaysIdle)
{
    // Uses whichever backend is current; the test expects zero counts and an idle reading when the
    // system mouse cannot be opened.
    std::unique_ptr<InputDevice> mouse = createInputDevice(WINDOW, false);
    ASSERT_NE(mouse, nullptr);
    EXPECT_EQ(mouse->getNbButton(), 0);
    EXPECT_EQ(mouse->getNbAxis(), 0);
    mouse->update();
    EXPECT_EQ(positionOf(*mouse), (Position{ 0, 0, 0 }));
    EXPECT_EQ(mouse->getButton(0), 0);
}
