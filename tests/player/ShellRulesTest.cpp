/*
 * Checks the player's shell rules as plain functions, with no program started: the script taken
 * from a command line or, lacking a word, from the folder, the joined arguments, which dropped
 * names are scripts, which file of a drop counts, what keys do and which video drivers are usable.
 * Most tests run a table of cases through one function. RecordingSink collects any message said
 * meanwhile, so a test can show that finding a script says nothing, and files made with
 * TempFolder::makeFile are what the folder search sees.
 */
#include "core/Messages.h"
#include "player/ShellRules.h"
#include "support/TempFolder.h"

#include <SDL_keycode.h>
#include <gtest/gtest.h>

#include <string>

namespace {

// A null result prints as "<null>", so it fails visibly against any expected name and is never
// confused with an empty string.
std::string text(const StringC& s)
{
    return s.isNull() ? std::string("<null>") : std::string(s.getName());
}

}  // namespace

TEST(FindScript, FirstWordOfTheCommandLine)
{
    struct Case {
        const char* commandLine;
        const char* script;
    };
    const Case cases[] = {
        {"show.kscx", "show.kscx"},
        {"shows\\demo.kscx second.kscx", "shows\\demo.kscx"},
        // Cut at the blank inside the path; quotes stay part of the word.
        {"\"c:\\my shows\\demo.kscx\"", "\"c:\\my"},
        {"  ,\t demo.kscx", "demo.kscx"},
        {"a.kscx,b.kscx", "a.kscx"},
        {"x.kscx\tmore", "x.kscx"},
        {"\ny.kscx\n", "y.kscx"},
        {"not-a-script.txt", "not-a-script.txt"},
    };
    TempFolder folder;
    // A script in the folder, so that each case shows the command line's first word winning over
    // it, even a word like not-a-script.txt.
    TempFolder::makeFile("other.kscx");
    RecordingSink sink;
    for (const Case& c : cases)
        EXPECT_EQ(text(findScriptPath(c.commandLine)), c.script) << c.commandLine;
    EXPECT_EQ(sink.count(), 0u);
}

TEST(FindScript, WithoutAWordTheFirstScriptOfTheFolderInNameOrder)
{
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    // Made in an order unlike the sorted one: b, then C, then a.
    TempFolder::makeFile("b.kscx");
    TempFolder::makeFile("C.KSCX");
    TempFolder::makeFile("a.kscx");
    TempFolder::makeFile("0.txt");
    RecordingSink sink;
    // Blanks, tabs, newlines and commas alone count as no word.
    for (const char* line : {"", " , \t\n"})
        EXPECT_EQ(text(findScriptPath(line)), "a.kscx") << '"' << line << '"';
    // A null command line is taken as an empty one.
    EXPECT_EQ(text(findScriptPath(nullptr)), "a.kscx");
}

TEST(FindScript, NoWordAndNoScriptGivesNothing)
{
    TempFolder folder;
    TempFolder::makeFile("readme.txt");
    // A file named just "kscx" lacks the dot, so neither file is a script and the result is null.
    TempFolder::makeFile("kscx");
    RecordingSink sink;
    EXPECT_TRUE(findScriptPath("").isNull());
}

TEST(FindScript, CommandLineIsTheArgumentsJoinedByBlanks)
{
    char program[] = "player640";
    char first[] = "my show.kscx";
    char second[] = "x";
    char* argv[] = {program, first, second, nullptr};
    EXPECT_EQ(joinCommandLine(3, argv), "my show.kscx x");
    // With argc 1 only the program name is there, and it is never part of the line.
    EXPECT_EQ(joinCommandLine(1, argv), "");
    // As on the platform the shows came from, a blank in the path cuts it.
    EXPECT_EQ(text(findScriptPath(joinCommandLine(3, argv).c_str())), "my");
}

TEST(DroppedFile, ScriptWhenKscxOccursAnywhereInAnyCase)
{
    struct Case {
        const char* name;
        bool script;
    };
    // ".kscx" in any case anywhere in the path counts, even inside a folder name or before ".bak";
    // "showkscx" lacks the dot and "k scx" is broken by a blank.
    const Case cases[] = {
        {"/home/u/show.kscx", true},
        {"/home/u/SHOW.KSCX", true},
        {"/home/u/show.KsCx", true},
        {"/home/u/show.kscx.bak", true},
        {"/home/u/a.kscx/readme.txt", true},
        {"show.kscxx", true},
        {"/home/u/show.ksc", false},
        {"/home/u/showkscx", false},
        {"/home/u/show.k scx", false},
        {"/home/u/picture.bmp", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isScriptFileName(c.name), c.script) << c.name;
    EXPECT_FALSE(isScriptFileName(nullptr));
}

TEST(DroppedFile, OnlyTheFirstFileOfADropCounts)
{
    DropFilter drops;
    drops.begin();
    EXPECT_TRUE(drops.take());
    EXPECT_FALSE(drops.take());
    EXPECT_FALSE(drops.take());
    drops.complete();
    // The next drop.
    drops.begin();
    EXPECT_TRUE(drops.take());
    EXPECT_FALSE(drops.take());
    drops.complete();
    // A drop announced only by its end still has a first file.
    EXPECT_TRUE(drops.take());
    EXPECT_FALSE(drops.take());
    drops.complete();
}

TEST(Keys, EscapeClosesIAndF9ToggleTheLineF12SwitchesTheScreen)
{
    struct Case {
        int key;
        KeyAction action;
    };
    const Case cases[] = {
        {SDLK_ESCAPE, KeyAction::Close},      {SDLK_i, KeyAction::ToggleFps},
        {SDLK_F9, KeyAction::ToggleFps},      {SDLK_F12, KeyAction::ToggleFullScreen},
        {SDLK_F11, KeyAction::None},          {SDLK_j, KeyAction::None},
        {SDLK_RETURN, KeyAction::None},       {SDLK_SPACE, KeyAction::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(keyAction(c.key), c.action) << c.key;
}

TEST(VideoDriver, OnlyAScreenOrADriverAskedForIsUsable)
{
    struct Case {
        const char* driver;     // what SDL settled on
        const char* requested;  // SDL_VIDEODRIVER
        bool usable;
    };
    // Usable when SDL settled on a driver that shows something, or when its name matches a whole
    // entry of SDL_VIDEODRIVER's comma list, ignoring case and blanks: "x11, dummy" allows dummy,
    // "dummyish" does not. A null or empty driver is never usable.
    const Case cases[] = {
        {"x11", nullptr, true},
        {"wayland", nullptr, true},
        {"KMSDRM", nullptr, true},
        {"x11", "x11", true},
        // No display at all: SDL falls back to a driver that shows nothing.
        {"offscreen", nullptr, false},
        {"dummy", nullptr, false},
        {"offscreen", "", false},
        {"offscreen", "x11", false},
        {"offscreen", "x11,wayland", false},
        {"dummy", "dummyish", false},
        // Asked for on purpose: the headless runs of tests and servers.
        {"dummy", "dummy", true},
        {"dummy", "DUMMY", true},
        {"offscreen", "offscreen", true},
        {"dummy", "x11, dummy", true},
        {nullptr, nullptr, false},
        {"", "dummy", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isVideoDriverUsable(c.driver, c.requested), c.usable)
            << (c.driver ? c.driver : "<null>") << " / " << (c.requested ? c.requested : "<null>");
    }
}
