// The grammar of every section: keys, limits, mode words, defaults, fallbacks
// and the messages they give.
#include "core/Messages.h"
#include "script/ScriptEngine.h"
#include "support/LoadedScript.h"
#include "support/ScriptText.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds one string by calling line for each index from 0 to n-1 and joining the results, so
// repeat(3, f) gives f(0)+f(1)+f(2); an n of zero or less gives an empty string.
std::string repeat(int n, const std::function<std::string(int)>& line)
{
    std::string s;
    for (int i = 0; i < n; ++i)
        s += line(i);
    return s;
}

std::string num(int i) { return std::to_string(i); }

}  // namespace

// Only the section tags with empty bodies: nothing is created and nothing is reported, and
// rendering must leave the output alone.
TEST(ScriptSections, EverySectionPresentAndEmptyLoadsSilently)
{
    RecordingSink sink;
    LoadedScript show(scriptText({}));
    EXPECT_EQ(sink.count(), 0u);
    EXPECT_EQ(show.engine.getNbLayerManager(), 0);
    // A marker colour, so that any drawing by a layer manager would change pixel 0 and fail the
    // next check.
    show.output.fill(0x00010203);
    EXPECT_EQ(show.renderAt(0), 0x00010203u);
}

// Every section is tried at limit-1 lines, where all of them load with no message, and at the
// limit, where the section gives its one message and keeps nothing.
TEST(ScriptSections, LimitMinusOneCreatesAllAndTheLimitCreatesNone)
{
    // Sizes kept small: layer dimension "d" is 2x2, images are never-found JPGs,
    // effects are colour effects and descriptors name one mix or effect.
    const std::string base = "desc: d 2 2\n";
    // limit is the line count that trips the message; line makes line i with a unique name; others
    // holds the sections those lines refer to; count reads back how many entries were kept, where
    // -1 means there is nothing to check.
    struct Section {
        const char* name;
        int limit;
        const char* message;
        std::function<std::string(int)> line;
        std::map<std::string, std::string> others;
        std::function<int(ScriptEngine&)> count;
    } sections[] = {
        {"LAYER_DIMENSION", 1000, "nb >= MAX_NB_LAYER_DIM", [](int i) { return "desc: d" + num(i) + " 2 2\n"; }, {},
         [](ScriptEngine& e) { return e.getNbLayerDim(); }},
        {"CONTROLLER", 2000, "nb >= MAX_NB_CONTROLLER", [](int i) { return "file: c" + num(i) + " NULL\n"; }, {},
         [](ScriptEngine& e) { return e.getNbController(); }},
        {"IMAGE", 2000, "nb >= MAX_NB_IMAGE", [](int i) { return "file: i" + num(i) + " none.JPG\n"; }, {},
         [](ScriptEngine& e) { return e.getNbImage() == e.getNbImageData() ? e.getNbImage() : -1; }},
        {"2D", 1000, "nb >= MAX_NB_RES2D", [](int i) { return "file: r" + num(i) + " NULL\n"; }, {},
         [](ScriptEngine& e) { return e.getNbRessource2D(); }},
        {"3D", 1000, "nb >= MAX_NB_RES3D", [](int i) { return "file: r" + num(i) + " NULL\n"; }, {},
         [](ScriptEngine& e) { return e.getNbRessource3D(); }},
        {"SKYBOX", 1000, "nb >= MAX_NB_SKYBOX", [](int i) { return "file: s" + num(i) + " a b\n"; }, {},
         [](ScriptEngine& e) { return e.getNbSkyBox(); }},
        {"SCREEN_LAYER", 2000, "nb >= MAX_NB_SCREEN_LAYER", [](int i) { return "desc: l" + num(i) + " d\n"; },
         {{"LAYER_DIMENSION", base}}, [](ScriptEngine& e) { return e.getNbScreenLayer(); }},
        {"2D_DESC", 2000, "nb >= MAX_NB_2D_DESC", [](int i) { return "desc: x" + num(i) + " NULL d x 0 0\n"; },
         {{"LAYER_DIMENSION", base}}, [](ScriptEngine& e) { return e.getNb2DDesc(); }},
        {"3D_DESC", 2000, "nb >= MAX_NB_3D_DESC", [](int i) { return "desc: x" + num(i) + " NULL d NULL 0 0\n"; },
         {{"LAYER_DIMENSION", base}}, [](ScriptEngine& e) { return e.getNb3DDesc(); }},
        {"SKYBOX_DESC", 2000, "nb >= MAX_NB_SKYBOX_DESC",
         [](int i) { return "desc: x" + num(i) + " NULL d NULL 0\n"; }, {{"LAYER_DIMENSION", base}},
         [](ScriptEngine& e) { return e.getNbSkyBoxDesc(); }},
        {"SPE_LAYER", 2000, "nb >= MAX_NB_SPE_LAYER", [](int i) { return "desc: s" + num(i) + " a b c\n"; }, {},
         [](ScriptEngine& e) { return e.getNbSpecialLayer(); }},
        {"LAYER_DEPENDENCY", 2000, "nb >= MAX_NB_LAYER_DEP", [](int) { return std::string("desc: a b NULL\n"); },
         {}, [](ScriptEngine&) { return -1; }},
        {"MIX", 2000, "nb >= MAX_NB_MIX", [](int i) { return "desc: m" + num(i) + " BLIT\n"; }, {},
         [](ScriptEngine& e) { return e.getNbMix(); }},
        {"EFFECT", 2000, "nb >= MAX_NB_EFFECT", [](int i) { return "desc: e" + num(i) + " COLOR\n"; }, {},
         [](ScriptEngine& e) { return e.getNbEffect(); }},
        {"MIX_DESC", 2000, "nb >= MAX_NB_MIX_DESC",
         [](int i) { return "desc: md" + num(i) + " m NULL NORMAL 0.5 NULL\n"; }, {{"MIX", "desc: m BLIT\n"}},
         [](ScriptEngine& e) { return e.getNbMixDesc(); }},
        {"EFFECT_DESC", 2000, "nb >= MAX_NB_EFFECT_DESC",
         [](int i) { return "desc: ed" + num(i) + " e NULL ADD 0 0 0\n"; }, {{"EFFECT", "desc: e COLOR\n"}},
         [](ScriptEngine& e) { return e.getNbEffectDesc(); }},
    };
    // Each section is loaded twice, in a fresh script and sink, so one section's messages never
    // reach the other run.
    for (Section& section : sections) {
        for (int n : {section.limit - 1, section.limit}) {
            SCOPED_TRACE(std::string(section.name) + " with " + num(n) + " lines");
            // The sections this one needs go in first, then the section under test is added or
            // replaced with n generated lines.
            std::map<std::string, std::string> bodies = section.others;
            bodies[section.name] = repeat(n, section.line);
            RecordingSink sink;
            LoadedScript show(scriptText(bodies));
            // Only the run with exactly limit lines is expected to overflow; with limit-1 the sink
            // must stay empty.
            bool full = n == section.limit;
            std::vector<std::string> expected;
            if (full)
                expected.push_back(section.message);
            EXPECT_EQ(sink.texts(), expected);
            // For LAYER_DIMENSION, 999 lines give a count of 999, while 1000 lines give 0 and "nb
            // >= MAX_NB_LAYER_DIM", because a full section keeps no entries at all.
            int count = section.count(show.engine);
            if (count != -1) {
                EXPECT_EQ(count, full ? 0 : n);
            }
        }
    }
}

// A full section must not swallow the sections after it: the parser has to skip its extra lines
// and still find the MIX tag.
TEST(ScriptSections, LimitStopsTheSectionAndTheNextIsStillFound)
{
    RecordingSink sink;
    // Exactly 1000 lines fill the section, so "extra" is the first line left unread.
    std::string dims = repeat(1000, [](int i) { return "desc: d" + num(i) + " 2 2\n"; });
    // The rest of the full section is left unread; the lines after the 1000th
    // are skipped by the search for the next tag.
    LoadedScript show(scriptText({{"LAYER_DIMENSION", dims + "desc: extra 4 4\n"}, {"MIX", "desc: m BLIT\n"}}));
    // The full section keeps none of its entries, yet the single mix after it is still created.
    EXPECT_EQ(show.engine.getNbLayerDim(), 0);
    EXPECT_EQ(show.engine.getNbMix(), 1);
    EXPECT_EQ(sink.texts(), std::vector<std::string>{"nb >= MAX_NB_LAYER_DIM"});
}

// Only the upper-case word BLIT names a mix type, and a blit descriptor's mode word, opacity and
// optional alpha map are each read from the line.
TEST(ScriptSections, MixTypesAndBlitModeWords)
{
    RecordingSink sink;
    LoadedScript show(scriptText({
        {"IMAGE", ""},
        {"LAYER_DIMENSION", "desc: full 512 256\n"},
        {"SCREEN_LAYER", "desc: map full\n"},
        {"MIX", "desc: m BLIT\ndesc: lower blit\ndesc: other ADD\n"},
        {"MIX_DESC",
         "desc: add m NULL TRANSADD\n"       // opacity default 1.0, no map
         "desc: sub m NULL TRANSSUB 0.25 map\n"
         "desc: norm m NULL NORMAL 0.5 NULL\n"
         "desc: bad m NULL ADD 0.75\n"       // unknown word: 1 after the message
         "desc: none NULL NULL NORMAL\n"     // mix "NULL": no entry
         "desc: low lower NULL NORMAL\n"},   // "blit" is not "BLIT": no mix at all
    }));
    // "lower blit" and "other ADD" name no known mix type; "bad" uses a word that is not a blit
    // mode; "none" names the mix NULL; and "low" refers to a mix that was never made, which
    // reports under both spellings.
    std::vector<std::string> expected = {
        "createMix (): can't find iDMix : blit",
        "createMix (): can't find iDMix : ADD",
        "blit mode not found",
        "can't find MIX : NULL",
        "Can't find Mix: lower",
        "can't find MIX : lower",
    };
    EXPECT_EQ(sink.texts(), expected);
    // Six descriptors are counted, including the two lines whose mix was not found, so failed
    // lines still take an index.
    ASSERT_EQ(show.engine.getNbMixDesc(), 6);
    struct Row {
        int index;
        int mode;
        float opacity;
        bool map;
    } rows[] = {{0, 1, 1.0f, false}, {1, 3, 0.25f, true}, {2, 0, 0.5f, false}, {3, 1, 0.75f, false}};
    for (const Row& row : rows) {
        auto* desc = dynamic_cast<ScriptMixBlitDesc*>(show.engine.getMixDesc(row.index));
        ASSERT_NE(desc, nullptr) << row.index;
        EXPECT_EQ(desc->getMode(), row.mode) << row.index;
        EXPECT_EQ(desc->getOpacity(), row.opacity) << row.index;
        EXPECT_EQ(desc->getAlphaMap() != nullptr, row.map) << row.index;
    }
    // Slots 4 and 5, the descriptors whose mix could not be found, hold null.
    EXPECT_EQ(show.engine.getMixDesc(4), nullptr);
    EXPECT_EQ(show.engine.getMixDesc(5), nullptr);
    // The "lower" mix has an unknown type, so its slot is null.
    EXPECT_EQ(show.engine.getMix(1), nullptr);
}

// Each effect type reads its own mode words and numbers, and missing or unknown values fall back
// to fixed defaults.
TEST(ScriptSections, EffectDescriptorWordsDefaultsAndFallbacks)
{
    RecordingSink sink;
    LoadedScript show(scriptText({
        {"LAYER_DIMENSION", "desc: d 8 4\n"},
        {"EFFECT", "desc: blur HVBLUR d\ndesc: emb EMBOSS d\ndesc: rad RADIAL d\ndesc: col COLOR\n"
                   "desc: spe DEMOSPE01\ndesc: odd SPARKLE\n"},
        {"EFFECT_DESC",
         "desc: b0 blur NULL VERTICAL TRANSSUB 12\n"
         "desc: b1 blur NULL HORIZONTAL NORMAL\n"       // size defaults to 64
         "desc: b2 blur NULL SIDEWAYS BOTH 3\n"         // both words unknown
         "desc: e0 emb NULL SHADE 0.5\n"
         "desc: e1 emb NULL EMBOSS\n"                   // strength defaults to 1.0
         "desc: e2 emb NULL RELIEF 2\n"
         "desc: r0 rad NULL SMOOTH 0.5 0.25 3 4\n"
         "desc: r1 rad NULL fast\n"                     // lower case: unknown; all defaults
         "desc: c0 col NULL GRAY 0.5 1 1.5\n"
         "desc: c1 col NULL PURPLE 1 1 1\n"
         "desc: s0 spe NULL 1\n"
         "desc: s1 spe NULL\n"                          // mode defaults to 0
         "desc: x0 odd NULL NORMAL\n"},
    }));
    // Each unknown mode word gives a message and then the full line that holds it. b2 has two
    // unknown words, so it reports twice.
    std::vector<std::string> expected = {
        "createEffect (): can't find IdEffect : SPARKLE",
        "hvBlur mode not found", "desc: b2 blur NULL SIDEWAYS BOTH 3",
        "hvBlur drawMode not found", "desc: b2 blur NULL SIDEWAYS BOTH 3",
        "emboss mode not found", "desc: e2 emb NULL RELIEF 2",
        "radial mode not found", "desc: r1 rad NULL fast",
        "color mode not found", "desc: c1 col NULL PURPLE 1 1 1",
        // The unknown effect left a null entry, which the lookup skips.
        "Can't find Effect: odd", "can't find EFFECT : odd", "desc: x0 odd NULL NORMAL",
    };
    EXPECT_EQ(sink.texts(), expected);
    ScriptEngine& e = show.engine;
    // Each helper casts the descriptor to one effect kind and gives null when the kind differs, so
    // the next check proves the type of every slot.
    auto blur = [&](int i) { return dynamic_cast<ScriptEffectHVBlurDesc*>(e.getEffectDesc(i)); };
    auto emb = [&](int i) { return dynamic_cast<ScriptEffectEmbossDesc*>(e.getEffectDesc(i)); };
    auto rad = [&](int i) { return dynamic_cast<ScriptEffectRadialDesc*>(e.getEffectDesc(i)); };
    auto col = [&](int i) { return dynamic_cast<ScriptEffectColorDesc*>(e.getEffectDesc(i)); };
    auto spe = [&](int i) { return dynamic_cast<ScriptEffectDemoSpe01Desc*>(e.getEffectDesc(i)); };
    ASSERT_TRUE(blur(0) && blur(1) && blur(2) && emb(3) && emb(4) && emb(5) && rad(6) && rad(7) && col(8) &&
                col(9) && spe(10) && spe(11));
    // x0 refers to the effect that failed to be created, so its slot stays null.
    EXPECT_EQ(e.getEffectDesc(12), nullptr);

    // HVBLUR: size, direction, draw mode.
    EXPECT_EQ(blur(0)->m_size, 12);
    // VERTICAL gives direction 1 and TRANSSUB gives draw mode 2.
    EXPECT_EQ(blur(0)->m_direction, 1);
    EXPECT_EQ(blur(0)->m_drawMode, 2);
    // HORIZONTAL and NORMAL both give 0; the missing size becomes 64.
    EXPECT_EQ(blur(1)->m_size, 64);
    EXPECT_EQ(blur(1)->m_direction, 0);
    EXPECT_EQ(blur(1)->m_drawMode, 0);
    // The unknown direction falls back to 0, but the unknown draw mode falls back to 1.
    EXPECT_EQ(blur(2)->m_direction, 0);
    EXPECT_EQ(blur(2)->m_drawMode, 1);
    // EMBOSS: mode, strength.
    EXPECT_EQ(emb(3)->m_mode, 1);
    EXPECT_EQ(emb(3)->m_strength, 0.5f);
    EXPECT_EQ(emb(4)->m_strength, 1.0f);
    EXPECT_EQ(emb(5)->m_mode, 0);
    // RADIAL: a b c d into strength, brightness, centre.
    EXPECT_EQ(rad(6)->m_mode, 0);
    EXPECT_EQ(rad(6)->m_strength, 0.5f);
    EXPECT_EQ(rad(6)->m_brightness, 0.25f);
    EXPECT_EQ(rad(6)->m_centreX, 3.0f);
    EXPECT_EQ(rad(6)->m_centreY, 4.0f);
    // With an unknown word and no numbers, r1 takes mode 1, strength 0.9, brightness 0.08 and
    // centre (20, 20).
    EXPECT_EQ(rad(7)->m_mode, 1);
    EXPECT_EQ(rad(7)->m_strength, 0.9f);
    EXPECT_EQ(rad(7)->m_brightness, 0.08f);
    EXPECT_EQ(rad(7)->m_centreX, 20.0f);
    EXPECT_EQ(rad(7)->m_centreY, 20.0f);
    // COLOR: "GRAY" is 4 (compared after "RED"), unknown words give 3 (INVERT).
    EXPECT_EQ(col(8)->m_mode, 4);
    EXPECT_EQ(col(8)->m_red, 0.5f);
    EXPECT_EQ(col(8)->m_green, 1.0f);
    EXPECT_EQ(col(8)->m_blue, 1.5f);
    EXPECT_EQ(col(9)->m_mode, 3);
    // The special effect reads its mode as a plain number, 0 when absent.
    EXPECT_EQ(spe(10)->m_mode, 1);
    EXPECT_EQ(spe(11)->m_mode, 0);
}

// All eight colour mode words map to a value with no message, as listed in the table.
TEST(ScriptSections, ColourModeWords)
{
    const std::pair<const char*, int> words[] = {{"ADD", 0},  {"SUB", 1},  {"MASK", 2},  {"INVERT", 3},
                                                 {"GRAY", 4}, {"RED", 5},  {"GREEN", 6}, {"BLUE", 7}};
    std::string lines;
    for (auto& [word, value] : words)
        lines += std::string("desc: c") + word + " col NULL " + word + " 0 0 0\n";
    RecordingSink sink;
    LoadedScript show(scriptText({{"EFFECT", "desc: col COLOR\n"}, {"EFFECT_DESC", lines}}));
    EXPECT_EQ(sink.count(), 0u);
    // Descriptors keep the order of their lines, so index i matches words[i].
    for (int i = 0; i < 8; ++i) {
        auto* desc = dynamic_cast<ScriptEffectColorDesc*>(show.engine.getEffectDesc(i));
        ASSERT_NE(desc, nullptr);
        EXPECT_EQ(desc->m_mode, words[i].second) << words[i].first;
    }
}

TEST(ScriptSections, KeysAndNamesAreCaseSensitiveAndOddWordsAreNeverLookedUp)
{
    RecordingSink sink;
    // "Desc:" is not the key "desc:", so that line is ignored. The 2D descriptor's fourth word is
    // never looked up, so "anything-at-all" causes no message.
    LoadedScript show(scriptText({
        {"LAYER_DIMENSION", "Desc: no 1 1\ndesc: d 4 2\n"},
        {"2D_DESC", "desc: two NULL d anything-at-all 5 6\n"},
        {"SCREEN_LAYER", "desc: a d\ndesc: b D\n"},
    }));
    // "D" is not "d": the second layer gets no dimension and no buffer.
    std::vector<std::string> expected = {"Can't find layerDim: D", "bad dimensions for creating buffer"};
    EXPECT_EQ(sink.texts(), expected);
    // The caption of the buffer message names the section and the entry that caused it.
    EXPECT_EQ(sink.messages()[1].caption, "SCREEN_LAYER b :");
    EXPECT_EQ(show.engine.getNbLayerDim(), 1);
    EXPECT_EQ(show.engine.getNb2DDesc(), 1);
    // Only the layer with a found dimension gets a buffer.
    EXPECT_NE(show.engine.getScreenLayer(0)->getBuffer(), nullptr);
    EXPECT_EQ(show.engine.getScreenLayer(1)->getBuffer(), nullptr);
}

// Dependency lines only look up names they already know: a found pair is silent, and each missing
// name gives one message.
TEST(ScriptSections, LayerDependenciesOnlyLookUp)
{
    RecordingSink sink;
    LoadedScript show(scriptText({
        {"LAYER_DIMENSION", "desc: d 4 2\n"},
        {"SCREEN_LAYER", "desc: a d\n"},
        {"2D_DESC", "desc: two NULL d x 0 0\n"},
        {"LAYER_DEPENDENCY", "desc: a param two\ndesc: a param nothere\ndesc: nolayer param two\n"},
    }));
    // The first line resolves both names; the second misses its descriptor, and the third misses
    // its layer.
    std::vector<std::string> expected = {"Can't find 2D_DESC/3D_DESC: nothere", "Can't find SCREEN_LAYER: nolayer"};
    EXPECT_EQ(sink.texts(), expected);
}
