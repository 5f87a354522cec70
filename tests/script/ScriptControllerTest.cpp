// The script's animation controllers: the files of data\kcx\, lookup by name,
// binding of effect controllers, the per-frame stale marking, the input
// device and its marker; and a script whose mix follows its controller.
#include "animation/InputBackend.h"
#include "animation/InputDevice.h"
#include "animation/KCXController.h"
#include "core/Messages.h"
#include "core/StringC.h"
#include "effectctl/KECXControllerManager.h"
#include "effectctl/KECXControllerMixBlit.h"
#include "image2d/CImage32.h"
#include "script/ScriptControllerManager.h"
#include "script/ScriptEngine.h"
#include "support/DamagedFiles.h"
#include "support/ExpressionController.h"
#include "support/KcxBuilder.h"
#include "support/KecxBuilder.h"
#include "support/ScriptText.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void writeBytes(const std::string& relative, const std::vector<uint8_t>& bytes)
{
    TempFolder::makeFile(relative, std::string(bytes.begin(), bytes.end()));
}

// 0 at 0 ms rising to 1 at 1000 ms, then held: t / 1000 within the second.
std::vector<uint8_t> rampFile() { return keyFramerFile({0.0f}, {{0, 0.0f}, {1000, 1.0f}}); }

// An input controller reading the x axis.
std::vector<uint8_t> inputFile()
{
    ChunkBuilder b;
    b.begin(1).begin(2).i32(1);
    b.begin(10).begin(11).u16(0).end().end();
    b.end().end();
    return ChunkBuilder::rawFile(b.tree());
}

// The folder written the Windows way, as the shows' own tools name it: the
// current directory + "\" + "data\kcx\". (The engine joins it with "/".)
StringC kcxFolder()
{
    StringC folder;
    folder.getCurrentDirectory();
    folder += "\\";
    folder += "data\\kcx\\";
    return folder;
}

// A relative mouse that moves by a fixed step at every poll.
class SteppingMouse : public InputMouseBackend {
public:
    void getCapabilities(int& nbButton, int& nbAxis) override
    {
        nbButton = 3;
        nbAxis = 3;
    }
    bool setDataFormat() override { return true; }
    InputResult setCooperativeLevel(void*, bool, bool) override { return InputResult::Ok; }
    InputResult acquire() override { return InputResult::Ok; }
    void unacquire() override {}
    InputResult getState(InputMouseState& state) override
    {
        state.x = 40;
        state.y = 30;
        return InputResult::Ok;
    }
};

class SteppingBackend : public InputBackend {
public:
    SteppingBackend() { m_previous = InputBackend::install(this); }
    ~SteppingBackend() override { InputBackend::install(m_previous); }
    bool open() override { return true; }
    std::unique_ptr<InputMouseBackend> createMouse() override
    {
        ++mice;
        return std::make_unique<SteppingMouse>();
    }
    bool getWindowRect(void*, int32_t& left, int32_t& top) override
    {
        left = top = 0;
        return true;
    }
    bool getCursorPos(int32_t& x, int32_t& y) override
    {
        x = y = 0;
        return true;
    }
    bool isButtonDown(int) override { return false; }

    int mice = 0;

private:
    InputBackend* m_previous = nullptr;
};

int g_window = 0;  // stands for the shell's window: only its presence counts

}  // namespace

TEST(ScriptControllerManager, LoadsEveryKcxFileOfTheFolderNamedAfterIt)
{
    RecordingSink sink;
    TempFolder dir;
    writeBytes("Data/KCX/wave.kcx", rampFile());
    writeBytes("Data/KCX/Ramp.KCX", keyFramerFile({0.0f}, {{0, 5.0f}}));
    writeBytes("Data/KCX/broken.kcx", {0, 2, 0, 6, 0, 0, 0});  // root chunk 2: not a controller file
    writeBytes("Data/KCX/notes.txt", {1, 2, 3});
    ScriptControllerManager manager;
    manager.load(kcxFolder());
    // Listing order, letter case ignored: broken, Ramp, wave.
    ASSERT_EQ(manager.getNbController(), 3);
    EXPECT_EQ(manager.getController(0), nullptr);
    ASSERT_NE(manager.getController(1), nullptr);
    ASSERT_NE(manager.getController(2), nullptr);
    EXPECT_STREQ(manager.getController(1)->getName().getName(), "Ramp");
    EXPECT_STREQ(manager.getController(2)->getName().getName(), "wave");
    EXPECT_EQ(manager.find("WAVE"), manager.getController(2));
    EXPECT_EQ(manager.find("ramp"), manager.getController(1));
    EXPECT_EQ(manager.find("broken"), nullptr);
    EXPECT_EQ(manager.find("nothing"), nullptr);
    // Only the broken file's own message; lookups say nothing.
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].text, "not a kcx file");
    // Without input controller no device is made.
    EXPECT_FALSE(manager.hasInputDevice());
}

TEST(ScriptControllerManager, TitlesDifferingInCaseFindTheFirstListed)
{
    RecordingSink sink;
    TempFolder dir;
    writeBytes("data/kcx/wave.kcx", rampFile());
    writeBytes("data/kcx/WAVE.kcx", keyFramerFile({0.0f}, {{0, 5.0f}}));
    ScriptControllerManager manager;
    manager.load(kcxFolder());
    ASSERT_EQ(manager.getNbController(), 2);
    // Equal without case, so byte order decides: "WAVE" lists before "wave".
    KCXController* found = manager.find("Wave");
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->getName().getName(), "WAVE");
    manager.invalidate();
    EXPECT_EQ(found->getValue(500.0f), 5.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptControllerManager, AMissingFolderGivesNoControllers)
{
    RecordingSink sink;
    TempFolder dir;
    ScriptControllerManager manager;
    manager.load(kcxFolder());
    EXPECT_EQ(manager.getNbController(), 0);
    EXPECT_EQ(manager.find("wave"), nullptr);
    manager.invalidate();
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptControllerManager, BindingReportsEachNameItCannotFind)
{
    RecordingSink sink;
    TempFolder dir;
    writeBytes("data/kcx/wave.kcx", rampFile());
    ScriptControllerManager manager;
    manager.load(kcxFolder());

    ExpressionController effect({"WAVE + time1", "missing * lost - wave", "time2"});
    manager.bind(&effect.controller);
    ASSERT_EQ(effect.controller.getNbExternal(), 4);
    EXPECT_EQ(effect.controller.getExternal(0), manager.find("wave"));
    EXPECT_EQ(effect.controller.getExternal(1), nullptr);
    EXPECT_EQ(effect.controller.getExternal(2), nullptr);
    EXPECT_EQ(effect.controller.getExternal(3), manager.find("wave"));
    // WAVE and wave are two names (exact comparison) but one controller
    // (lookup ignores case), so only the two missing ones warn, in order.
    ASSERT_EQ(sink.count(), 2u);
    EXPECT_EQ(sink.messages()[0].caption, "ScriptControllerManager: ");
    EXPECT_EQ(sink.messages()[0].text, "cant find KCX controller: missing");
    EXPECT_EQ(sink.messages()[1].text, "cant find KCX controller: lost");
    EXPECT_EQ(effect.controller.getExternalName(4), StringC("NULL"));

    // The expressions were prepared: at 250 ms, WAVE is 0.25 and the missing
    // names read 0, so 0.25 + 250 and 0 * (0 - 0.25).
    manager.invalidate();
    effect.controller.m_time1 = 250.0f;
    effect.controller.m_time2 = 900.0f;
    effect.controller.evaluate();
    EXPECT_FLOAT_EQ(effect.controller.getParamValue(0), 250.25f);
    EXPECT_EQ(effect.controller.getParamValue(1), 0.0f);
    EXPECT_EQ(effect.controller.getParamValue(2), 900.0f);
    manager.bind(nullptr);
}

TEST(ScriptControllerManager, TimesOnlyBindWithoutAWarning)
{
    RecordingSink sink;
    TempFolder dir;
    ScriptControllerManager manager;
    manager.load(kcxFolder());
    ExpressionController effect({"time1 + time2"});
    manager.bind(&effect.controller);
    EXPECT_EQ(sink.count(), 0u);
    effect.controller.m_time1 = 3.0f;
    effect.controller.m_time2 = 4.0f;
    effect.controller.evaluate();
    EXPECT_EQ(effect.controller.getParamValue(0), 7.0f);
}

TEST(ScriptControllerManager, ASharedControllerIsComputedOncePerFrame)
{
    RecordingSink sink;
    TempFolder dir;
    writeBytes("data/kcx/ramp.kcx", rampFile());
    ScriptControllerManager manager;
    manager.load(kcxFolder());
    ExpressionController first({"ramp"});
    ExpressionController second({"RAMP * 2"});
    manager.bind(&first.controller);
    manager.bind(&second.controller);
    EXPECT_EQ(sink.count(), 0u);

    // Frame 1: the first asks at 300 ms; the second, at 800 ms, gets the
    // value cached in this frame, 0.3.
    manager.invalidate();
    first.controller.m_time1 = 300.0f;
    second.controller.m_time1 = 800.0f;
    first.controller.evaluate();
    second.controller.evaluate();
    EXPECT_FLOAT_EQ(first.controller.getParamValue(0), 0.3f);
    EXPECT_FLOAT_EQ(second.controller.getParamValue(0), 0.6f);
    // Frame 2: the second asks first, at 800 ms.
    manager.invalidate();
    second.controller.evaluate();
    first.controller.evaluate();
    EXPECT_FLOAT_EQ(second.controller.getParamValue(0), 1.6f);
    EXPECT_FLOAT_EQ(first.controller.getParamValue(0), 0.8f);
}

TEST(ScriptControllerManager, AnInputControllerMakesTheMouseWhichEachFramePolls)
{
    RecordingSink sink;
    TempFolder dir;
    SteppingBackend backend;
    writeBytes("data/kcx/mouse.kcx", inputFile());
    ScriptControllerManager manager;
    manager.setWindow(&g_window);
    manager.load(kcxFolder());
    EXPECT_EQ(backend.mice, 1);
    ASSERT_TRUE(manager.hasInputDevice());
    EXPECT_EQ(manager.getInputDevice(), manager.getInputDevice());
    EXPECT_EQ(backend.mice, 1);

    // Each frame polls once: the mouse moves by (40, 30) at every poll.
    manager.invalidate();
    manager.invalidate();
    int32_t x = 0, y = 0, z = 0;
    manager.getInputDevice()->getPosition(x, y, z);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 60);
    // The input controller reads the x axis of this frame's poll.
    EXPECT_EQ(manager.find("mouse")->getValue(0.0f), 80.0f);

    // The marker: nine 3x3 white dots centred on (80 + dx, 60 + dy).
    CImage32Buffered image(256, 128);
    manager.drawCursor(&image);
    const uint32_t* p = image.getPixels();
    auto at = [&](int px, int py) { return p[px + py * 256]; };
    int white = 0;
    for (int i = 0; i < 256 * 128; ++i)
        white += p[i] == 0xFFFFFF;
    EXPECT_EQ(white, 81);
    for (int dy : {-15, 0, 15})
        for (int dx : {-15, 0, 15}) {
            EXPECT_EQ(at(80 + dx - 1, 60 + dy - 1), 0xFFFFFFu);
            EXPECT_EQ(at(80 + dx + 1, 60 + dy + 1), 0xFFFFFFu);
        }
    EXPECT_EQ(at(80 + 2, 60), 0u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptControllerManager, TheMarkerSkipsWhatLiesOffTheImage)
{
    const struct {
        int x, y;
        int white;
    } cases[] = {
        // Centre dot 2x2, the two beside it 3x2 and 2x3, the diagonal one whole.
        {0, 0, 4 + 6 + 6 + 9},
        {-16, -16, 1},          // only the corner pixel of the dot at (-1, -1)
        {270, 142, 4},          // the upper-left dot's upper-left 2x2 at (254..255, 126..127)
        {2147483647, 5, 0},     // nothing, and no overflow
        {-2147483647 - 1, 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        CImage32Buffered image(256, 128);
        drawInputMarker(&image, c.x, c.y);
        int white = 0;
        for (int i = 0; i < 256 * 128; ++i)
            white += image.getPixels()[i] == 0xFFFFFF;
        EXPECT_EQ(white, c.white);
    }
}

// --- a whole script ---

namespace {

const char* const kFaderScript[][2] = {
    {"LAYER_DIMENSION", "desc: full 512 256\n"},
    {"CONTROLLER", "file: fade fade.kecx\n"},
    {"SCREEN_LAYER", "desc: src full\ndesc: out full\n"},
    {"MIX", "desc: blit BLIT\n"},
    {"MIX_DESC", "desc: fader blit fade NORMAL 1.0 NULL\n"},
    {"LAYER_MANAGER",
     "desc: src 1 0 100000 c 200 100 0\n"
     "desc: out 1 0 100000 c 0 0 0\n"
     "desc: out 2 0 100000 m fader src\n"},
};

std::string faderScript()
{
    std::map<std::string, std::string> bodies;
    for (const auto& section : kFaderScript)
        bodies[section[0]] = section[1];
    return scriptText(bodies);
}

}  // namespace

TEST(ScriptControllers, AMixFollowsItsControllerOneFrameLate)
{
    RecordingSink sink;
    TempFolder dir;
    writeBytes("data/kcx/ramp.kcx", rampFile());
    writeBytes("fade.kecx", kecxFile(KECXController::TYPE_MIX_BLIT, "Opacity", "RAMP"));
    TempFolder::makeFile("show.kscx", faderScript());
    ScriptEngine engine;
    int clock = 0;
    engine.setClockOverride([&clock] { return clock; });
    engine.load((dir.path() + "/show.kscx").c_str());
    engine.start();
    ASSERT_EQ(sink.count(), 0u) << sink.messages()[0].text;
    EXPECT_EQ(engine.getNbController(), 1);

    // Each frame clears "out" to black and blits "src" (0xC86400) onto it
    // with the opacity the controller left at the previous frame (the line's
    // 1.0 at the first). The controller gives ramp = t / 1000, held at 1.
    // Normal blend onto black with a = round(opacity x 255): floor(s x a / 256).
    //   t = 0:    1.0 copies                            -> C8 64 00; then 0
    //   t = 200:  0 draws nothing                       -> 00 00 00; then 0.2
    //   t = 600:  a = 51:  200x51/256 = 39.8, 100x51/256 = 19.9 -> 27 13 00; then 0.6
    //   t = 1000: a = 153: 200x153/256 = 119.5, 100x153/256 = 59.8 -> 77 3B 00; then 1
    //   t = 1500: 1.0 copies                            -> C8 64 00; then 1
    const struct {
        int t;
        uint32_t pixel;
        float opacityAfter;
    } frames[] = {
        {0, 0xC86400, 0.0f},   {200, 0x000000, 0.2f}, {600, 0x271300, 0.6f},
        {1000, 0x773B00, 1.0f}, {1500, 0xC86400, 1.0f},
    };
    CImage32Buffered output(512, 256);
    auto* desc = dynamic_cast<ScriptMixBlitDesc*>(engine.getMixDesc(0));
    ASSERT_NE(desc, nullptr);
    for (const auto& f : frames) {
        SCOPED_TRACE(f.t);
        clock = f.t;
        engine.render(&output);
        EXPECT_EQ(output.getPixels()[0], f.pixel);
        EXPECT_EQ(output.getPixels()[300 + 200 * 512], f.pixel);
        EXPECT_FLOAT_EQ(desc->getOpacity(), f.opacityAfter);
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptControllers, WithoutTheKcxFolderTheScriptPlaysAndTheNameIsReported)
{
    RecordingSink sink;
    TempFolder dir;
    writeBytes("fade.kecx", kecxFile(KECXController::TYPE_MIX_BLIT, "Opacity", "ramp + 0.5"));
    TempFolder::makeFile("show.kscx", faderScript());
    ScriptEngine engine;
    int clock = 0;
    engine.setClockOverride([&clock] { return clock; });
    engine.load((dir.path() + "/show.kscx").c_str());
    engine.start();
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "ScriptControllerManager: ");
    EXPECT_EQ(sink.messages()[0].text, "cant find KCX controller: ramp");
    EXPECT_FALSE(engine.getControllerManager().hasInputDevice());

    // ramp reads 0, so the opacity becomes 0.5 after the first frame; the
    // second frame averages source and black: 64 32 00.
    CImage32Buffered output(512, 256);
    engine.render(&output);
    EXPECT_EQ(output.getPixels()[0], 0xC86400u);
    clock = 40;
    engine.render(&output);
    EXPECT_EQ(output.getPixels()[0], 0x643200u);
    EXPECT_EQ(sink.count(), 1u);
}

TEST(ScriptControllers, AControllerFileThatDoesNotLoadIsNamedByOnePath)
{
    // Its bytes are no controller file: a damaged file, said as such.
    DamagedFiles::expect();
    // The folder is found below the script's folder whatever its letter case,
    // and the file's name in the message is one path with one separator, not
    // the machine's folder glued to a Windows one ("/show/\\data\\kcx\\").
    RecordingSink sink;
    TempFolder dir;
    TempFolder::makeFile("Data/KCX/broken.kcx", "not a controller");
    TempFolder::makeFile("show.kscx", faderScript());
    ScriptEngine engine;
    engine.setClockOverride([] { return 0; });
    engine.load((dir.path() + "/show.kscx").c_str());
    bool named = false;
    for (const Message& m : sink.messages()) {
        EXPECT_EQ(m.text.find('\\'), std::string::npos) << m.caption << m.text;
        EXPECT_EQ(m.text.find("//"), std::string::npos) << m.caption << m.text;
        named = named || m.text.find(dir.path() + "/data/kcx/broken.kcx") != std::string::npos;
    }
    EXPECT_TRUE(named) << testing::PrintToString(sink.texts());
}

TEST(ScriptControllers, ControllerResourcesOfEveryKindOfFile)
{
    RecordingSink sink;
    TempFolder dir;
    writeBytes("data/kcx/ramp.kcx", rampFile());
    // A scene controller loads its records and binds its names; a file of an
    // unknown type, or none at all, gives no controller.
    writeBytes("scene.kecx", kecxFile(KECXController::TYPE_K3X, "NODE box POSX", "ramp * lost"));
    writeBytes("odd.kecx", kecxFile(9, "Opacity", "1"));
    TempFolder::makeFile("show.kscx",
                         scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"},
                                     {"CONTROLLER", "file: scene scene.kecx\nfile: odd odd.kecx\n"
                                                    "file: gone gone.kecx\nfile: none NULL\n"},
                                     {"MIX", "desc: blit BLIT\n"},
                                     {"MIX_DESC", "desc: fader blit scene NORMAL 1.0 NULL\n"
                                                  "desc: plain blit odd NORMAL 0.5 NULL\n"}}));
    ScriptEngine engine;
    engine.load((dir.path() + "/show.kscx").c_str());
    ASSERT_EQ(engine.getNbController(), 4);
    KECXController* scene = engine.findController("scene")->getController();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(scene->m_type, KECXController::TYPE_K3X);
    ASSERT_EQ(scene->getNbExternal(), 2);
    EXPECT_EQ(scene->getExternal(0), engine.getControllerManager().find("ramp"));
    EXPECT_EQ(engine.findController("odd")->getController(), nullptr);
    EXPECT_EQ(engine.findController("gone")->getController(), nullptr);
    EXPECT_EQ(engine.findController("none")->getController(), nullptr);
    // In load order: the scene controller's missing name, the unknown type,
    // the missing file (but nothing for the path NULL), then the mix
    // descriptor refusing the scene controller, which is prepared all the
    // same and has no scene to bind to.
    const std::vector<std::string> texts = sink.texts();
    ASSERT_EQ(texts.size(), 5u);
    EXPECT_EQ(texts[0], "cant find KCX controller: lost");
    EXPECT_EQ(texts[1], "unknow controller type: 9");
    EXPECT_NE(texts[2].find("gone.kecx"), std::string::npos);
    EXPECT_EQ(texts[3], "can t set pController with id: 2 to MixBlitDesc");
    EXPECT_EQ(texts[4], "can t prepare controller Interface: m_pScene NULL");
    EXPECT_EQ(engine.getMixDesc(0)->getController(), nullptr);
    EXPECT_EQ(engine.getMixDesc(1)->getController(), nullptr);
}

TEST(ScriptControllers, AnInputControllerMakesTheEngineDrawTheMarkerEveryFrame)
{
    for (bool withInput : {false, true}) {
        SCOPED_TRACE(withInput);
        RecordingSink sink;
        TempFolder dir;
        SteppingBackend backend;
        if (withInput)
            writeBytes("data/kcx/mouse.kcx", inputFile());
        writeBytes("data/kcx/ramp.kcx", rampFile());
        TempFolder::makeFile("show.kscx", scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"},
                                                      {"SCREEN_LAYER", "desc: out full\n"},
                                                      {"LAYER_MANAGER", "desc: out 1 0 100000 c 0 0 255\n"}}));
        ScriptEngine engine;
        engine.setWindow(&g_window);
        engine.setClockOverride([] { return 10; });
        engine.load((dir.path() + "/show.kscx").c_str());
        EXPECT_EQ(backend.mice, withInput ? 1 : 0);
        EXPECT_EQ(engine.getControllerManager().hasInputDevice(), withInput);
        CImage32Buffered output(512, 256);
        // Frame 1 polls once: the marker is centred on (40, 30); frame 2 on (80, 60).
        for (int frame = 1; frame <= 2; ++frame) {
            engine.render(&output);
            const uint32_t* p = output.getPixels();
            const uint32_t centre = p[40 * frame + 30 * frame * 512];
            const uint32_t corner = p[(40 * frame + 15 + 1) + (30 * frame - 15 - 1) * 512];
            EXPECT_EQ(centre, withInput ? 0xFFFFFFu : 0x0000FFu);
            EXPECT_EQ(corner, withInput ? 0xFFFFFFu : 0x0000FFu);
            EXPECT_EQ(p[40 * frame + 2 + 30 * frame * 512], 0x0000FFu);
        }
        EXPECT_EQ(sink.count(), 0u);
    }
}
