// Effect-controller files, the parameter records and the binding of the
// expression labels.
#include "animation/KCXController.h"
#include "core/ChunkFileWriter.h"
#include "core/Messages.h"
#include "effectctl/KECXController.h"
#include "effectctl/KECXControllerEffectColor.h"
#include "effectctl/KECXControllerManager.h"
#include "effectctl/KECXControllerMixBlit.h"
#include "support/DamagedFiles.h"
#include "support/ExpressionController.h"
#include "support/KecxBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Writes the bytes to a scratch file and loads it into the manager.
void loadBytes(KECXControllerManager& manager, const std::vector<uint8_t>& bytes)
{
    // The path string returned by write lives until the end of this full expression, so the
    // pointer from c_str stays valid for the whole load call.
    ScratchFolder folder;
    manager.load(folder.write("test.kecx", bytes).c_str());
}

// Collects the controller's external names in index order, from 0 up to getNbExternal() - 1, so a
// test can compare the whole list at once; a controller without externals gives an empty vector.
std::vector<std::string> externalNames(const KECXController& controller)
{
    std::vector<std::string> names;
    for (int i = 0; i < controller.getNbExternal(); ++i)
        names.push_back(controller.getExternalName(i).getName());
    return names;
}

// A mix-blit entry with one record, key "Opacity" and expression "1", left with the entry's
// default combine mode and stored count.
const KecxControllerEntry kMixA{KECXController::TYPE_MIX_BLIT, {{"Opacity", "1"}}};
// An effect-colour entry with two records; the third value of each record is the combine mode,
// which the tests read back as m_combineMode (0 for Red, 2 for Blue).
const KecxControllerEntry kColourB{KECXController::TYPE_EFFECT_COLOR, {{"Red", "0.25", 0}, {"Blue", "time1", 2}}};

}  // namespace

// The file holds two controller chunks, mix first and colour second; after loading, only the
// colour controller may remain, with exactly its own two records, and no message may be sent.
TEST(KECXControllerFile, TheLastControllerChunkWinsInBothFileForms)
{
    for (bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "raw");
        RecordingSink sink;
        KECXControllerManager manager;
        // The second argument of kecxFile selects the compressed form, so both file forms go
        // through the same checks.
        loadBytes(manager, kecxFile({kMixA, kColourB}, compressed));
        ASSERT_NE(manager.getController(), nullptr);
        auto* colour = dynamic_cast<KECXControllerEffectColor*>(manager.getController());
        ASSERT_NE(colour, nullptr);
        // The test expects the effect-colour type to be stored as id 1.
        EXPECT_EQ(colour->m_type, 1);
        // Only the second chunk's records.
        ASSERT_EQ(colour->getNbParam(), 2);
        EXPECT_STREQ(colour->getParam(0)->m_key.getName(), "Red");
        EXPECT_STREQ(colour->getParam(0)->m_expression.getName(), "0.25");
        EXPECT_EQ(colour->getParam(0)->m_combineMode, 0);
        EXPECT_STREQ(colour->getParam(1)->m_key.getName(), "Blue");
        EXPECT_STREQ(colour->getParam(1)->m_expression.getName(), "time1");
        EXPECT_EQ(colour->getParam(1)->m_combineMode, 2);
        // The sink counts the messages sent while it exists, so zero means the load neither warned
        // nor reported damage.
        EXPECT_EQ(sink.count(), 0u);
    }
}

// The second chunk carries type 7, which is unknown; the colour controller built from the first
// chunk must be gone afterwards, leaving the manager empty with exactly one warning.
TEST(KECXControllerFile, AnUnknownTypeDeletesWhatWasHeldAndWarns)
{
    RecordingSink sink;
    KECXControllerManager manager;
    loadBytes(manager, kecxFile({kColourB, KecxControllerEntry{7, {{"Red", "1"}}}}));
    EXPECT_EQ(manager.getController(), nullptr);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Warning);
    EXPECT_EQ(sink.messages()[0].caption, "KECXControllerManager");
    // The text is compared exactly, the type number included, so any change to the message's
    // wording breaks this test.
    EXPECT_EQ(sink.messages()[0].text, "unknow controller type: 7");
}

TEST(KECXControllerFile, EachKnownTypeMakesItsClass)
{
    // Type ids 1 to 4; 0 and 5 are unknown.
    const struct {
        int type;
        bool known;
    } cases[] = {{0, false}, {1, true}, {2, true}, {3, true}, {4, true}, {5, false}, {-1, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        RecordingSink sink;
        KECXControllerManager manager;
        // createController is called directly, without a file, so this checks the choice of class
        // alone.
        manager.createController(c.type);
        if (c.known) {
            ASSERT_NE(manager.getController(), nullptr);
            // The new controller's m_type must equal the id it was made from.
            EXPECT_EQ(manager.getController()->m_type, c.type);
            EXPECT_EQ(sink.count(), 0u);
        } else {
            EXPECT_EQ(manager.getController(), nullptr);
            ASSERT_EQ(sink.count(), 1u);
            EXPECT_EQ(sink.messages()[0].text, "unknow controller type: " + std::to_string(c.type));
        }
    }
}

// The root chunk here has id 1 but wraps a well-formed controller chunk, so the load must be
// refused on the root id alone, building nothing and sending "not a kecx file".
TEST(KECXControllerFile, ARootOtherThanTenIsNotAKecxFile)
{
    RecordingSink sink;
    KECXControllerManager manager;
    ChunkBuilder b;
    b.begin(1);
    addKecxController(b, kMixA);
    b.end();
    // rawFile turns the built chunk tree into the bytes of an uncompressed file.
    loadBytes(manager, ChunkBuilder::rawFile(b.tree()));
    EXPECT_EQ(manager.getController(), nullptr);
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].caption, "KECXControllerManager");
    EXPECT_EQ(sink.messages()[0].text, "not a kecx file");
}

TEST(KECXControllerFile, TheStoredCountIsNotTheRecordCount)
{
    // Count 5 over two records, count 0 over one, count 1000000 over none:
    // the records are what counts, and nothing is sized by the stored count.
    const struct {
        int32_t stored;
        int records;
    } cases[] = {{5, 2}, {0, 1}, {1000000, 0}, {-3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        // The third field is the count stored in chunk 101; the records are pushed separately
        // below, so the stored count and the real number can disagree.
        KecxControllerEntry entry{KECXController::TYPE_MIX_BLIT, {}, c.stored};
        for (int i = 0; i < c.records; ++i)
            entry.params.push_back({"Opacity", std::to_string(i)});
        RecordingSink sink;
        KECXControllerManager manager;
        loadBytes(manager, kecxFile({entry}));
        ASSERT_NE(manager.getController(), nullptr);
        EXPECT_EQ(manager.getController()->getNbParam(), c.records);
        EXPECT_EQ(sink.count(), 0u);
    }
}

// The chunk tree is built by hand: chunk 12 holds two 100 lists, each with a 101 whose stored
// count is 1 and one 102 record.
TEST(KECXControllerFile, RecordsOfSeveralListsAppendAndMissingFieldsKeepDefaults)
{
    ChunkBuilder b;
    // begin returns the builder, so opens chain, and each end closes the innermost open chunk.
    b.begin(10).begin(12).i32(KECXController::TYPE_MIX_BLIT);
    b.begin(100).begin(101).i32(1);
    // The first record holds only sub-chunk 2, the expression; its key and combine mode are left
    // out.
    b.begin(102).begin(2).str("0.5").end().end();  // no key, no mode
    b.end();
    // Chunk 77 sits inside the first 100 list, after its 101, and the load must step over it.
    b.begin(77).i32(1234).end();  // unknown: skipped
    b.end();
    b.begin(100).begin(101).i32(1);
    // The second record starts with an unknown sub-chunk 9, then gives the mode before the key and
    // leaves out the expression, so fields must be matched by chunk id, not by position.
    b.begin(102).begin(9).str("skip me").end().begin(3).i32(1).end().begin(1).str("Opacity").end().end();
    b.end().end();
    b.end().end();
    RecordingSink sink;
    KECXControllerManager manager;
    loadBytes(manager, ChunkBuilder::rawFile(b.tree()));
    KECXController* controller = manager.getController();
    ASSERT_NE(controller, nullptr);
    ASSERT_EQ(controller->getNbParam(), 2);
    // A missing string reads back as "NULL" and a missing mode as 0; the records of both lists are
    // appended in file order, giving 2 params though each list stores a count of 1.
    EXPECT_STREQ(controller->getParam(0)->m_key.getName(), "NULL");
    EXPECT_STREQ(controller->getParam(0)->m_expression.getName(), "0.5");
    EXPECT_EQ(controller->getParam(0)->m_combineMode, 0);
    EXPECT_STREQ(controller->getParam(1)->m_key.getName(), "Opacity");
    EXPECT_STREQ(controller->getParam(1)->m_expression.getName(), "NULL");
    EXPECT_EQ(controller->getParam(1)->m_combineMode, 1);
}

// Every prefix of a valid file, from 1 byte up to one byte short of the whole, is loaded; whatever
// controller results may never hold more than the two records written.
TEST(KECXControllerFile, DamagedFilesLoadWhatIsWholeAndNeverReadPastTheirEnd)
{
    DamagedFiles::expect();
    const std::vector<uint8_t> whole = kecxFile({kColourB});
    // Every cut of the file, and a chunk 12 claiming far more than the file.
    for (size_t length = 1; length < whole.size(); ++length) {
        SCOPED_TRACE(length);
        RecordingSink sink;
        KECXControllerManager manager;
        loadBytes(manager, std::vector<uint8_t>(whole.begin(), whole.begin() + long(length)));
        if (KECXController* controller = manager.getController()) {
            EXPECT_LE(controller->getNbParam(), 2);
        }
    }
    ChunkBuilder b;
    // Chunk 12's header claims a size of 0x7FFFFFF0 while the file holds only the type int after
    // it; if a controller is built at all, it must hold no records.
    b.begin(10).header(12, 0x7FFFFFF0).i32(3).end();
    RecordingSink sink;
    KECXControllerManager manager;
    loadBytes(manager, ChunkBuilder::rawFile(b.tree()));
    if (manager.getController()) {
        EXPECT_EQ(manager.getController()->getNbParam(), 0);
    }
}

TEST(KECXControllerFile, AMissingFileLeavesTheManagerEmpty)
{
    RecordingSink sink;
    KECXControllerManager manager;
    // The path does not exist, so the manager must end up with no controller.
    manager.load("no/such/file.kecx");
    EXPECT_EQ(manager.getController(), nullptr);
    // The chunk reader reports the file; the manager adds nothing.
    EXPECT_EQ(sink.count(), 1u);
}

// The 73 bytes of a file holding one mix controller whose parameter "Opacity"
// has the expression "0.5", written out by hand:
//   flag 0
//   chunk 10, size 72 = 6 + 66
//     chunk 12, size 66 = 6 + 4 (type 3) + 56
//       chunk 100, size 56 = 6 + 50
//         chunk 101, size 50 = 6 + 4 (count 1) + 40
//           chunk 102, size 40 = 6 + 14 + 10 + 10
//             chunk 1, size 14 = 6 + "Opacity\0"
//             chunk 2, size 10 = 6 + "0.5\0"
//             chunk 3, size 10 = 6 + 4 (mode 0)
const uint8_t kHandWrittenMix[73] = {
    0x00,                                            // raw
    0x0A, 0x00, 0x48, 0x00, 0x00, 0x00,              // chunk 10, 72
    0x0C, 0x00, 0x42, 0x00, 0x00, 0x00,              // chunk 12, 66
    0x03, 0x00, 0x00, 0x00,                          // type 3
    0x64, 0x00, 0x38, 0x00, 0x00, 0x00,              // chunk 100, 56
    0x65, 0x00, 0x32, 0x00, 0x00, 0x00,              // chunk 101, 50
    0x01, 0x00, 0x00, 0x00,                          // count 1
    0x66, 0x00, 0x28, 0x00, 0x00, 0x00,              // chunk 102, 40
    0x01, 0x00, 0x0E, 0x00, 0x00, 0x00,              // chunk 1, 14
    'O',  'p',  'a',  'c',  'i',  't',  'y',  0x00,  // key
    0x02, 0x00, 0x0A, 0x00, 0x00, 0x00,              // chunk 2, 10
    '0',  '.',  '5',  0x00,                          // expression
    0x03, 0x00, 0x0A, 0x00, 0x00, 0x00,              // chunk 3, 10
    0x00, 0x00, 0x00, 0x00,                          // mode 0
};

// The hand-written bytes must give a mix controller with one record; the test then runs setup,
// prepare and evaluate in that order, as the expression code needs.
TEST(KECXControllerFile, AHandWrittenMixControllerLoads)
{
    RecordingSink sink;
    KECXControllerManager manager;
    loadBytes(manager, std::vector<uint8_t>(std::begin(kHandWrittenMix), std::end(kHandWrittenMix)));
    auto* mix = dynamic_cast<KECXControllerMixBlit*>(manager.getController());
    ASSERT_NE(mix, nullptr);
    EXPECT_EQ(mix->m_type, 3);
    ASSERT_EQ(mix->getNbParam(), 1);
    EXPECT_STREQ(mix->getParam(0)->m_key.getName(), "Opacity");
    EXPECT_STREQ(mix->getParam(0)->m_expression.getName(), "0.5");
    EXPECT_EQ(mix->getParam(0)->m_combineMode, 0);
    mix->setupExpressions();
    mix->prepareExpressions();
    // "0.5" contains no labels, so setting up its expressions must produce no externals.
    EXPECT_EQ(mix->getNbExternal(), 0);
    mix->evaluate();
    // An exact compare is sound here because 0.5 is exactly representable as a float.
    EXPECT_EQ(mix->getParamValue(0), 0.5f);
    EXPECT_EQ(sink.count(), 0u);
}

// A colour controller is loaded, then written back by hand: root 10, then chunk 12 with the type
// int, then the controller's own save inside 12. The output must match the builder's bytes for the
// same entry.
TEST(KECXControllerFile, SaveWritesTheLayoutLoadReads)
{
    RecordingSink sink;
    ScratchFolder folder;
    KECXControllerManager manager;
    manager.load(folder.write("in.kecx", kecxFile({kColourB})).c_str());
    ASSERT_NE(manager.getController(), nullptr);
    const std::string out = folder.path("out.kecx");
    {
        ChunkFileWriterManager writer(out.c_str(), 0);
        // root and chunk share the one writer manager; chunk 12 is begun after 10 and ended before
        // it, so it nests inside 10.
        ChunkFileWriter root(&writer);
        root.beginChunk(10);
        ChunkFileWriter chunk(&writer);
        chunk.beginChunk(12);
        chunk.writeInt(manager.getController()->m_type);
        manager.getController()->save(&writer);
        chunk.endChunk();
        root.endChunk();
    }
    // Byte for byte what the builder makes: chunk 101 stores the record count.
    EXPECT_EQ(ScratchFolder::read(out), kecxFile({kColourB}));
    EXPECT_EQ(sink.count(), 0u);
}

// --- labels ---

TEST(KECXControllerLabels, ExternalNamesComeInOrderWithoutRepeats)
{
    RecordingSink sink;
    // The controller gets one expression per string; "a" appears in both, but only once as an
    // external, in first-seen order, while time1 is not an external at all.
    ExpressionController s({"a + time1", "a * b"});
    EXPECT_EQ(externalNames(s.controller), (std::vector<std::string>{"a", "b"}));
    // Both labels a read one float, the one external a is evaluated into.
    const MathExpression* first = s.controller.getExpression(0);
    const MathExpression* second = s.controller.getExpression(1);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->getNbLabel(), 2);
    ASSERT_EQ(second->getNbLabel(), 2);
    // An out-of-range index, too high or negative, must give the name "NULL"; externals not yet
    // set must read as null.
    EXPECT_EQ(s.controller.getExternalName(2), StringC("NULL"));
    EXPECT_EQ(s.controller.getExternalName(-1), StringC("NULL"));
    EXPECT_EQ(s.controller.getExternal(0), nullptr);
    EXPECT_EQ(s.controller.getExternal(1), nullptr);
    EXPECT_EQ(sink.count(), 0u);
}

namespace {

// An animation controller of a fixed value that counts the times asked.
class FixedController : public KCXController {
public:
    explicit FixedController(float value) : KCXController(TYPE_KEY_FRAMER), m_value(value) {}
    void load(ChunkFileReader&) override {}
    void save(ChunkFileWriterManager*) override {}
    // Each query's time is recorded, so a test can check both how often and at which time the
    // controller was asked.
    float getValue(float t) override
    {
        times.push_back(t);
        return m_value;
    }
    std::vector<float> times;

private:
    float m_value;
};

}  // namespace

TEST(KECXControllerLabels, EachNameIsAskedOnceAtTime1AndReadByAllItsLabels)
{
    RecordingSink sink;
    // a is used four times and b twice over three expressions, yet each controller must be queried
    // exactly once per evaluate.
    ExpressionController s({"a + time1", "a * b", "b - a - a"});
    FixedController a(2.0f);
    FixedController b(5.0f);
    ASSERT_EQ(externalNames(s.controller), (std::vector<std::string>{"a", "b"}));
    s.controller.setExternal(0, &a);
    s.controller.setExternal(1, &b);
    // Index 2 is past the two externals, so this call must change nothing; the next two checks
    // confirm the first two bindings are intact.
    s.controller.setExternal(2, &a);  // out of range: ignored
    EXPECT_EQ(s.controller.getExternal(0), &a);
    EXPECT_EQ(s.controller.getExternal(1), &b);
    s.controller.prepareExpressions();
    // The times are set directly before evaluate; time2 is 99 so the check on a.times and b.times
    // shows the externals are asked at time1, not time2.
    s.controller.m_time1 = 10.0f;
    s.controller.m_time2 = 99.0f;
    s.controller.evaluate();
    // 2 + 10; 2 * 5; 5 - (2 - 2), right to left.
    EXPECT_EQ(s.controller.getParamValue(0), 12.0f);
    EXPECT_EQ(s.controller.getParamValue(1), 10.0f);
    EXPECT_EQ(s.controller.getParamValue(2), 5.0f);
    EXPECT_EQ(a.times, std::vector<float>{10.0f});
    EXPECT_EQ(b.times, std::vector<float>{10.0f});
    EXPECT_EQ(sink.count(), 0u);
}

// Only lowercase time1 and time2 are the built-in times; any other case is an external name, names
// differ by case ("a" and "A" are two), functions and constants such as sin, pi and rand are not
// names, and repeats across expressions are kept once.
TEST(KECXControllerLabels, LabelCaseCountsAndRepeatsAcrossExpressionsAreKeptOnce)
{
    const struct {
        std::vector<std::string> expressions;
        std::vector<std::string> names;
    } cases[] = {
        {{"Time1 + 1"}, {"Time1"}},
        {{"time1 * time2"}, {}},
        {{"b + a + b", "c - a", "A"}, {"b", "a", "c", "A"}},
        {{"sin ( wave ) * pi + rand"}, {"wave"}},
        {{"TIME2", "time2"}, {"TIME2"}},
    };
    for (const auto& c : cases) {
        // The trace names each case by its first expression only.
        SCOPED_TRACE(c.expressions[0]);
        RecordingSink sink;
        ExpressionController s(c.expressions);
        EXPECT_EQ(externalNames(s.controller), c.names);
    }
}

TEST(KECXControllerLabels, TimesAreReadAtEveryEvaluation)
{
    RecordingSink sink;
    // No precedence, right to left: time2 - time1 * 0.5 is time2 - (time1 * 0.5).
    ExpressionController s({"time1", "time2 - time1 * 0.5", "( time2 - time1 ) / 1000"});
    // Prepared once, then evaluated three times with new times, so the times must be read at each
    // evaluation, not fixed when preparing.
    s.controller.prepareExpressions();
    const struct {
        float time1, time2;
        float v0, v1, v2;
    } cases[] = {
        {0.0f, 2000.0f, 0.0f, 2000.0f, 2.0f},
        {1500.0f, 2000.0f, 1500.0f, 1250.0f, 0.5f},
        {4000.0f, 3000.0f, 4000.0f, 1000.0f, -1.0f},
    };
    for (const auto& c : cases) {
        s.controller.m_time1 = c.time1;
        s.controller.m_time2 = c.time2;
        s.controller.evaluate();
        EXPECT_FLOAT_EQ(s.controller.getParamValue(0), c.v0);
        EXPECT_FLOAT_EQ(s.controller.getParamValue(1), c.v1);
        EXPECT_FLOAT_EQ(s.controller.getParamValue(2), c.v2);
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KECXControllerLabels, Time1WrittenInOtherCaseIsANameNotTheTime)
{
    RecordingSink sink;
    ExpressionController s({"Time1 + 1"});
    // No external is set before preparing, so the label Time1 has no controller behind it.
    s.controller.prepareExpressions();
    s.controller.m_time1 = 100.0f;
    s.controller.evaluate();
    // Time1 names an animation controller that nobody set: it reads 0, so
    // the value is 0 + 1, not 100 + 1.
    EXPECT_EQ(s.controller.getParamValue(0), 1.0f);
    EXPECT_EQ(sink.count(), 0u);
}

TEST(KECXControllerLabels, ABrokenExpressionEvaluatesWithoutHarm)
{
    // Each text warns while it is prepared and then evaluates to 1, whatever
    // the times; its neighbour is not disturbed.
    const struct {
        const char* text;
        const char* warning;
    } cases[] = {
        {"( time1 + 2", "prepareGroup: bad order/number of '(' and ')'"},
        {"2 3", "prepareGroup: can't find operator"},
        {"( )", "prepareGroup: nbElement <= 0"},
        {"cos time1", "prepareGroup: function call without '(' !!!"},
        {"1 ) + 2", "prepareGroup: groupSize <= 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingSink sink;
        // The neighbour "time1 + 1" gives 41 + 1 = 42 below, showing the broken expression does
        // not disturb it.
        ExpressionController s({c.text, "time1 + 1"});
        s.controller.prepareExpressions();
        ASSERT_GE(sink.count(), 1u);
        // Only the last message is compared, since preparing may warn more than once.
        EXPECT_EQ(sink.messages().back().text, c.warning);
        s.controller.m_time1 = 41.0f;
        s.controller.evaluate();
        EXPECT_EQ(s.controller.getParamValue(0), 1.0f);
        EXPECT_EQ(s.controller.getParamValue(1), 42.0f);
    }
}

TEST(KECXControllerLabels, AnEmptyControllerSetsUpNothing)
{
    RecordingSink sink;
    // A controller with no records and no expressions runs every step with nothing to do.
    KECXControllerMixBlit controller;
    controller.setupExpressions();
    controller.prepareExpressions();
    controller.evaluate();
    controller.prepare();
    EXPECT_EQ(controller.getNbExternal(), 0);
    // The test expects 0 for index 0 though the controller holds no params, and 0 from update.
    EXPECT_EQ(controller.getParamValue(0), 0.0f);
    EXPECT_EQ(controller.update(), 0);
    controller.setExternal(0, nullptr);  // out of range: ignored
    EXPECT_EQ(sink.count(), 0u);
}

// A file whose sizes or counts lie keeps what it holds and says so once,
// naming the file; the same file whole says nothing.
namespace {

// A colour controller whose two records are ("Red", "0.25", 0) and a second
// one the caller writes, damaged or whole.
std::vector<uint8_t> colourWithSecondRecord(const std::function<void(ChunkBuilder&)>& second)
{
    // Builds a colour controller whose chunk 101 stores a count of 2; the first 102 record is
    // whole and the second is filled in by the callback, between its begin and end.
    ChunkBuilder b;
    b.begin(10).begin(12).i32(KECXController::TYPE_EFFECT_COLOR);
    b.begin(100).begin(101).i32(2);
    b.begin(102).begin(1).str("Red").end().begin(2).str("0.25").end().begin(3).i32(0).end().end();
    b.begin(102);
    second(b);
    b.end();
    // These close 101 and 100, and the next line closes 12 and 10.
    b.end().end();
    b.end().end();
    return ChunkBuilder::rawFile(b.tree());
}

}  // namespace

// Each damaged file must send exactly one message, naming the file's path, and must still keep the
// first record that came before the damage.
TEST(KECXControllerFile, DamageIsSaidOnceAndWhatWasReadIsKept)
{
    const std::vector<uint8_t> whole = colourWithSecondRecord(
        [](ChunkBuilder& b) { b.begin(1).str("Blue").end().begin(2).str("time1").end().begin(3).i32(2).end(); });
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        // The key's NUL is missing: the string runs into the chunk's end.
        {"a key without its end", colourWithSecondRecord([](ChunkBuilder& b) {
             // u8 writes bare bytes, so unlike str this key has no terminating NUL.
             b.begin(1).u8('B').u8('l').u8('u').u8('e').end().begin(2).str("time1").end();
         })},
        {"a combine mode cut to two bytes",
         colourWithSecondRecord([](ChunkBuilder& b) { b.begin(3).u16(2).end(); })},
        {"root size 0xFFFFFFFF", ChunkBuilder::withSizeAt(whole, 0, 0xFFFFFFFFu)},
        {"controller chunk past the root's end", ChunkBuilder::withSizeAt(whole, 6, 0x7FFFFFF0u)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DamagedFiles::expect();
        RecordingSink sink;
        ScratchFolder folder;
        const std::string path = folder.write("damaged.kecx", c.file);
        KECXControllerManager manager;
        manager.load(path.c_str());
        // On failure, every message text is printed, showing what was sent in place of the single
        // expected one.
        ASSERT_EQ(sink.count(), 1u) << ::testing::PrintToString(sink.texts());
        EXPECT_EQ(sink.messages()[0].caption, "KECXControllerManager");
        EXPECT_EQ(sink.messages()[0].text, "damaged file! fileName: " + path);
        // The first record, before the damage, is there as written.
        const KECXController* controller = manager.getController();
        ASSERT_NE(controller, nullptr);
        EXPECT_EQ(controller->m_type, KECXController::TYPE_EFFECT_COLOR);
        ASSERT_GE(controller->getNbParam(), 1);
        EXPECT_STREQ(controller->getParam(0)->m_key.getName(), "Red");
        EXPECT_STREQ(controller->getParam(0)->m_expression.getName(), "0.25");
    }
    // The same file undamaged must load both records without any message, so the message in the
    // cases above comes from the damage alone.
    RecordingSink sink;
    KECXControllerManager manager;
    loadBytes(manager, whole);
    ASSERT_NE(manager.getController(), nullptr);
    EXPECT_EQ(manager.getController()->getNbParam(), 2);
    EXPECT_EQ(sink.count(), 0u) << ::testing::PrintToString(sink.texts());
}
