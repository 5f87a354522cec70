/*
 * Tests for the script engine that load script text through LoadedScript, render frames with
 * renderAt and check pixel values together with the messages caught by a RecordingSink. Each sink
 * is declared before its script is loaded, so warnings raised while the script is read reach it.
 * The shared kTwoLayers script sets two 512x256 layers and several colour operations, so that span
 * bounds, drawing order by position and case-sensitive names can each be checked against known
 * colours. Later tests cover section limits, scanner rules, lookup warnings and the clipping of
 * the input marker.
 */
#include "core/Messages.h"
#include "image2d/CImage32.h"
#include "script/ScriptEngine.h"
#include "support/ScriptText.h"
#include "support/LoadedScript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Two 512x256 screen layers; the last one is the output.
const std::string kTwoLayers = scriptText({
    {"LAYER_DIMENSION", "desc: full 512 256\ndesc: small 64 32\n"},
    {"SCREEN_LAYER", "desc: back full\ndesc: front full\n"},
    {"LAYER_MANAGER",
     "; position 1 of the output: red from 1000 to 2000, then green, overlapping\n"
     "desc: front 1 1000 2000 c 255 0 0\n"
     "desc: front 1 1500 3000 c 0 255 0\n"
     "desc: front 3 2500 4000 c 0 0 255\n"
     "desc: back 1 0 10000 c 300 1 2\n"
     "desc: FRONT 1 0 10000 c 9 9 9\n"},
});

using Loaded = LoadedScript;

}  // namespace

// Rules checked here: a span's start is inclusive and its end exclusive, the first line wins
// between two lines at the same position, and a higher position is drawn after a lower one.
TEST(ScriptEngine, ColourOperationsRunInTheirTimeSpans)
{
    RecordingSink sink;
    Loaded show(kTwoLayers);
    // The streamed text is only evaluated when the check fails, that is when at least one message
    // exists, so reading element 0 stays in range.
    EXPECT_EQ(sink.count(), 0u) << sink.texts()[0];
    // Two managers, one for back and one for front; the FRONT line names no layer and adds none.
    ASSERT_EQ(show.engine.getNbLayerManager(), 2);

    // A colour that no operation writes, so a case that draws nothing shows up as this value.
    const uint32_t untouched = 0x00ABCDEF;
    struct Case {
        int t;
        uint32_t expected;
        const char* why;
    } cases[] = {
        {999, untouched, "before every span: the output keeps what it held"},
        {1000, 0x00FF0000, "start is inclusive"},
        {1499, 0x00FF0000, "red alone"},
        {1500, 0x00FF0000, "both cover 1500: the first line wins"},
        {1999, 0x00FF0000, "last ms of red"},
        {2000, 0x0000FF00, "end is exclusive: green takes over"},
        {2500, 0x000000FF, "position 3 runs after position 1 and covers it"},
        {3000, 0x000000FF, "green ended; position 3 alone"},
        {4000, untouched, "nothing covers 4000"},
    };
    for (const Case& c : cases) {
        // The output is refilled before every case because a layer keeps what it last drew, so an
        // earlier case's colour would otherwise hide a time when nothing is drawn.
        show.output.fill(untouched);
        EXPECT_EQ(show.renderAt(c.t), c.expected) << c.why << " at t=" << c.t;
    }
}

TEST(ScriptEngine, ColourComponentsSpillAsWrittenAndNamesCompareByCase)
{
    RecordingSink sink;
    Loaded show(kTwoLayers);
    // Back is covered from 0 to 10000 by the c 300 1 2 operation, so rendering at 100 fills its
    // buffer.
    show.renderAt(100);
    // 300*65536 + 1*256 + 2 = 0x012C0102: red 300 reaches into the top byte.
    CImage32* back = show.engine.getScreenLayer(0)->getBuffer();
    ASSERT_NE(back, nullptr);
    // The first and last pixels of the 512x256 buffer, index 131071, show that the whole buffer
    // was filled.
    EXPECT_EQ(back->getPixels()[0], 0x012C0102u);
    EXPECT_EQ(back->getPixels()[512 * 256 - 1], 0x012C0102u);
    // "FRONT" is not "front": its line created nothing, so nothing covers t=100 there.
    show.output.fill(0x00123456);
    EXPECT_EQ(show.renderAt(100), 0x00123456u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptEngine, LayerKeepsWhatItsLastOperationDrew)
{
    RecordingSink sink;
    Loaded show(kTwoLayers);
    show.output.fill(0);
    EXPECT_EQ(show.renderAt(1200), 0x00FF0000u);
    // Nothing covers 5000: nothing clears the layer between frames.
    EXPECT_EQ(show.renderAt(5000), 0x00FF0000u);
}

// The only layer is 64x32 while the output is 512x256, so every render warns once: two renders
// give two messages.
TEST(ScriptEngine, LastLayerOfAnotherSizeWarnsEveryFrame)
{
    RecordingSink sink;
    Loaded show(scriptText({{"LAYER_DIMENSION", "desc: small 64 32\n"},
                            {"SCREEN_LAYER", "desc: only small\n"},
                            {"LAYER_MANAGER", "desc: only 1 0 100 c 1 2 3\n"}}));
    show.output.fill(0x00777777);
    show.renderAt(10);
    show.renderAt(20);
    ASSERT_EQ(sink.count(), 2u);
    for (const Message& m : sink.messages()) {
        EXPECT_EQ(m.caption, "ScriptLayerManager :");
        EXPECT_EQ(m.text, "setDestination: different dimensions !");
        EXPECT_EQ(m.kind, MessageKind::Warning);
    }
    // The layer draws into its own buffer; nothing reaches the output.
    EXPECT_EQ(show.output.getPixels()[0], 0x00777777u);
    // Components 1, 2, 3 are packed as 0x00010203 into the layer's own buffer.
    EXPECT_EQ(show.engine.getScreenLayer(0)->getBuffer()->getPixels()[0], 0x00010203u);
}

TEST(ScriptEngine, ScriptsWithoutManagersRenderNothing)
{
    // The scripts are empty text, no sections, layers without a LAYER_MANAGER section, and a
    // manager line naming a layer that was never created.
    const std::string scripts[] = {
        "",
        scriptText({}),
        scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"}, {"SCREEN_LAYER", "desc: a full\n"}}),
        scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"}, {"LAYER_MANAGER", "desc: a 1 0 100 c 1 2 3\n"}}),
    };
    for (const std::string& script : scripts) {
        // A new sink for each script keeps the message count per script.
        RecordingSink sink;
        Loaded show(script);
        EXPECT_EQ(show.engine.getNbLayerManager(), 0);
        show.output.fill(0x00445566);
        EXPECT_EQ(show.renderAt(50), 0x00445566u);
        EXPECT_EQ(sink.count(), 0u);
    }
}

TEST(ScriptEngine, MissingFileWarnsAndStaysEmpty)
{
    RecordingSink sink;
    ScriptEngine engine;
    engine.load("/nonexistent/dir/show.kscx");
    engine.start();
    CImage32Buffered out(512, 256);
    out.fill(7);
    // The load failed and nothing was created, so rendering leaves the output at 7.
    engine.render(&out);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "ScriptEngine :");
    EXPECT_EQ(sink.messages()[0].text, "Can't open file : /nonexistent/dir/show.kscx");
    EXPECT_EQ(out.getPixels()[0], 7u);
}

TEST(ScriptEngine, OperationWarningsInTheirOrder)
{
    RecordingSink sink;
    Loaded show(scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"},
                            {"SCREEN_LAYER", "desc: a full\ndesc: b full\n"},
                            {"LAYER_MANAGER", "desc: b 0 0 100 c 1 1 1\ndesc: b 1 0 100 x\n"}}));
    // The position-0 line is reported once per screen layer; the unknown letter
    // once, when its own layer builds its operations.
    std::vector<std::string> expected = {
        "desc: b 0 0 100 c 1 1 1", "position must be >= 1",
        "desc: b 0 0 100 c 1 1 1", "position must be >= 1",
        "desc: b 1 0 100 x",       "can t find operation",
    };
    // The position-0 line is checked once per screen layer, a and b, before b's unknown letter is
    // reported.
    EXPECT_EQ(sink.texts(), expected);
    for (const Message& m : sink.messages())
        EXPECT_EQ(m.caption, "ScriptEngine :");
    // The unknown letter made a magenta clear operation.
    EXPECT_EQ(show.renderAt(10), 0x00FF00FFu);
    ASSERT_EQ(show.engine.getNbLayerManager(), 2);
    // Only the position-1 line added a position; the position-0 line added none.
    EXPECT_EQ(show.engine.getLayerManager(1)->getNbPosition(), 1);
}

TEST(ScriptEngine, HugePositionCostsOneEntry)
{
    RecordingSink sink;
    Loaded show(scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"},
                            {"SCREEN_LAYER", "desc: a full\n"},
                            {"LAYER_MANAGER", "desc: a 2000000000 0 100 c 0 0 200\ndesc: a 1 0 100 c 200 0 0\n"}}));
    ScriptLayerManager* manager = show.engine.getLayerManager(0);
    // The count reports the highest position, not the number of entries: position 2 does not
    // exist.
    EXPECT_EQ(manager->getNbPosition(), 2000000000);
    EXPECT_EQ(manager->findPosition(2), nullptr);
    ASSERT_NE(manager->findPosition(2000000000), nullptr);
    // Position 1 runs first, the last position last.
    EXPECT_EQ(show.renderAt(10), 0x000000C8u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptEngine, SectionLimits)
{
    // Builds n dimension lines named d0, d1, and so on, each 512x256.
    auto dims = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "desc: d" + std::to_string(i) + " 512 256\n";
        return scriptText({{"LAYER_DIMENSION", s}, {"SCREEN_LAYER", "desc: a d0\n"}});
    };
    {
        RecordingSink sink;
        Loaded show(dims(999));
        EXPECT_EQ(show.engine.getNbLayerDim(), 999);
        EXPECT_EQ(sink.count(), 0u);
    }
    {
        RecordingSink sink;
        // At 1000 lines the whole section is dropped, not trimmed to 999.
        Loaded show(dims(1000));
        EXPECT_EQ(show.engine.getNbLayerDim(), 0);
        // The section stops at its limit; the screen layer that follows is still
        // found, and its dimension lookup sees an empty list (silent).
        std::vector<std::string> expected = {"nb >= MAX_NB_LAYER_DIM", "bad dimensions for creating buffer"};
        EXPECT_EQ(sink.texts(), expected);
        EXPECT_EQ(sink.messages()[1].caption, "SCREEN_LAYER a :");
    }
    // Builds n operations on position 1 with back-to-back one-millisecond spans, from i to i+1.
    auto operations = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            s += "desc: a 1 " + std::to_string(i) + " " + std::to_string(i + 1) + " c 0 0 1\n";
        return scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"},
                           {"SCREEN_LAYER", "desc: a full\n"},
                           {"LAYER_MANAGER", s}});
    };
    {
        RecordingSink sink;
        Loaded show(operations(4999));
        EXPECT_EQ(show.engine.getNbLayerManager(), 1);
        EXPECT_EQ(show.engine.getLayerManager(0)->findPosition(1)->getNbOperation(), 4999);
    }
    {
        RecordingSink sink;
        // At 5000 operations no manager is created and only one message is issued.
        Loaded show(operations(5000));
        EXPECT_EQ(show.engine.getNbLayerManager(), 0);
        EXPECT_EQ(sink.texts(), std::vector<std::string>{"nb >= MAX_NB_LAYER_OPERATION"});
    }
}

TEST(ScriptEngine, ScannerRules)
{
    // CRLF line ends, comments and other first words skipped, keys case-sensitive,
    // sections found forward only.
    RecordingSink sink;
    // "DESC:" is upper case and "desc:full" has no space after the colon, so neither counts; only
    // the indented tab-separated line adds a dimension, and its trailing words are ignored.
    std::string text = "junk before\n" +
                       scriptText({{"LAYER_DIMENSION", "# a comment\n"
                                                       "\n"
                                                       "DESC: upper 1 1\n"
                                                       "desc:full 1 1\n"
                                                       "  desc:   full\t512   256  trailing words\n"},
                                   {"SCREEN_LAYER", "desc: a full\n"},
                                   {"LAYER_MANAGER", "desc: a 1 0 100 c 0 +2 -0\n"}}) +
                       // Placed after LAYER_MANAGER, this section is never read.
                       "<LAYER_DIMENSION>\ndesc: late 1 1\n</LAYER_DIMENSION>\n";
    std::string crlf;
    // Every LF becomes CRLF, so the scanner must accept a carriage return at the end of each line.
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Loaded show(crlf);
    EXPECT_EQ(show.engine.getNbLayerDim(), 1);
    ScriptLayerDim* full = show.engine.findLayerDim("full");
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->m_width, 512);
    EXPECT_EQ(full->m_height, 256);
    // 0x00000200 is green 2: "+2" is read as 2 and "-0" as 0.
    EXPECT_EQ(show.renderAt(0), 0x00000200u);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptEngine, UnclosedSectionStopsAtTheEnd)
{
    RecordingSink sink;
    // The LAYER_DIMENSION section has no closing tag, so it is read up to the end of the text and
    // no later section can be found.
    Loaded show("<MUSIC>\nfile: NULL\noffset: 0\n</MUSIC>\n<LAYER_DIMENSION>\ndesc: full 512 256\n");
    EXPECT_EQ(show.engine.getNbLayerDim(), 1);
    EXPECT_EQ(show.engine.getNbScreenLayer(), 0);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptEngine, LongSearchReportsEveryLineBeyondTenThousand)
{
    RecordingSink sink;
    std::string script;
    for (int i = 0; i < 10003; ++i)
        script += "filler\n";
    Loaded show(script + scriptText({{"LAYER_DIMENSION", "desc: full 512 256\n"}}));
    // The search for "<MUSIC>" reads 10004 lines: lines 10002 to 10004 are
    // reported, each before it is looked at, and the search goes on and finds it.
    ASSERT_EQ(sink.count(), 3u);
    EXPECT_EQ(sink.messages()[0].caption, "infinite loop");
    EXPECT_EQ(sink.messages()[0].text, "searchExpression");
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(show.engine.getNbLayerDim(), 1);
}

TEST(ScriptEngine, MissingSectionEndsTheReadingAtTheEndOfTheFile)
{
    // A section that isn't there is searched for to the end of the file; every
    // later section is searched for from there and nothing is created.
    RecordingSink sink;
    // Without a MUSIC section, its search runs to the end of the text and LAYER_DIMENSION is then
    // searched for from there and never found.
    Loaded show("<LAYER_DIMENSION>\ndesc: full 512 256\n</LAYER_DIMENSION>\n");
    EXPECT_EQ(show.engine.getNbLayerDim(), 0);
    // The layer dimension is read, but a section looked for between it and SCREEN_LAYER is absent,
    // so its search reaches the end and the screen layer is never created.
    Loaded noImages("<MUSIC>\nfile: NULL\noffset: 0\n</MUSIC>\n<LAYER_DIMENSION>\ndesc: full 512 256\n</LAYER_DIMENSION>\n"
                    "<SCREEN_LAYER>\ndesc: a full\n</SCREEN_LAYER>\n");
    EXPECT_EQ(noImages.engine.getNbLayerDim(), 1);
    EXPECT_EQ(noImages.engine.getNbScreenLayer(), 0);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(ScriptEngine, LookupsWarnWithTheirTexts)
{
    RecordingSink sink;
    Loaded show(kTwoLayers);
    ScriptEngine& e = show.engine;
    EXPECT_NE(e.findScreenLayer("front"), nullptr);
    // The name NULL returns null without a warning.
    EXPECT_EQ(e.findScreenLayer("NULL"), nullptr);
    EXPECT_EQ(sink.count(), 0u);

    EXPECT_EQ(e.findLayerDim("nope"), nullptr);
    EXPECT_EQ(e.findScreenLayer("Front"), nullptr);
    // Empty lists are silent for these...
    EXPECT_EQ(e.findController("x"), nullptr);
    EXPECT_EQ(e.findRessource2D("x"), nullptr);
    EXPECT_EQ(e.findRessource3D("x"), nullptr);
    EXPECT_EQ(e.findRessourceSkyBox("x"), nullptr);
    EXPECT_EQ(e.find3DDesc("x"), nullptr);
    EXPECT_EQ(e.findMix("x"), nullptr);
    EXPECT_EQ(e.findMixDesc("x"), nullptr);
    EXPECT_EQ(e.findEffect("x"), nullptr);
    EXPECT_EQ(e.findEffectDesc("x"), nullptr);
    // ...but not for the lookups that search several lists.
    EXPECT_EQ(e.find2DOr3DDesc("x"), nullptr);
    EXPECT_EQ(e.findImageBuffer("x"), nullptr);
    EXPECT_EQ(e.findRenderData("x"), nullptr);
    // Buffers and render data are found among the screen layers.
    EXPECT_EQ(e.findImageBuffer("back"), e.getScreenLayer(0)->getBuffer());
    EXPECT_EQ(e.findRenderData("back"), e.getScreenLayer(0));

    std::vector<std::string> expected = {
        "Can't find layerDim: nope",
        "Can't find SCREEN_LAYER: Front",
        "Can't find 2D_DESC/3D_DESC: x",
        "Can't find IMAGE/SCREEN_LAYER Ptr: x",
        "Can't find SCREEN_LAYER/SPE_LAYER/IMAGE/2D_DESC/3D_DESC/SKYBOX_DESC: x",
    };
    // Only five of the lookups warn, in the order they were called.
    EXPECT_EQ(sink.texts(), expected);
    for (const Message& m : sink.messages())
        EXPECT_EQ(m.caption, "ScriptEngine :");
}

TEST(ScriptEngine, InputMarkerDotsAreClipped)
{
    CImage32Buffered image(40, 40);
    // Each dot is 3x3 around its centre; the centres are 15 apart in x and y around (1, 20).
    drawInputMarker(&image, 1, 20);
    auto at = [&](int x, int y) { return image.getPixels()[x + y * 40]; };
    // Dot centres at x = -14, 1, 16 and y = 5, 20, 35; the left column lies outside.
    EXPECT_EQ(at(0, 19), 0x00FFFFFFu);
    EXPECT_EQ(at(2, 21), 0x00FFFFFFu);
    // Two pixels right of the centre at x = 1, outside its 3x3 dot.
    EXPECT_EQ(at(3, 20), 0u);
    EXPECT_EQ(at(17, 36), 0x00FFFFFFu);
    // The top-left corner of the dot centred at (16, 5).
    EXPECT_EQ(at(15, 4), 0x00FFFFFFu);
    int white = 0;
    for (int i = 0; i < 40 * 40; ++i)
        white += image.getPixels()[i] == 0x00FFFFFFu;
    // The three dots centred at x = -14 cover columns -15..-13 and lie outside;
    // the six others lie inside whole: 6 * 9 pixels.
    EXPECT_EQ(white, 54);
}
