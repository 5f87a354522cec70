/*
 * Checks StringC's behaviour with Google Test: null text versus empty text, the case flag that
 * decides whether comparisons ignore case, copying, concatenation, tokenizing, path splitting and
 * a file search below the current directory. Each test creates a RecordingSink and then checks
 * both the resulting text and flag and the exact list of messages StringC reported. A change that
 * adds or drops a warning therefore fails just as a wrong value does. The findFile tests run
 * inside a TempFolder that is the current directory, and they build their files with
 * TempFolder::makeFile before searching.
 */
#include "core/Messages.h"
#include "core/StringC.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

// Gives "<null>" for a null string, so a null result from splitPath or toFileTitle shows readably
// in a failure and can never match an expected path.
const char* text(const StringC& s)
{
    return s.getName() ? s.getName() : "<null>";
}

// Sets the flag after construction and returns the string by value, so tests start from a string
// with exactly the given flag.
StringC withFlag(const char* value, char flag)
{
    StringC s(value);
    s.setCaseFlag(flag);
    return s;
}

// Compares the whole list of texts in order, so both the number and the order of warnings matter.
// Every message must also be a Warning under caption "StringC"; show() uses "StringC:" with
// Information, so it could not pass here.
void expectStringCWarnings(const RecordingSink& sink, const Texts& expected)
{
    EXPECT_EQ(sink.texts(), expected);
    for (const Message& message : sink.messages()) {
        EXPECT_EQ(message.caption, "StringC");
        EXPECT_EQ(message.kind, MessageKind::Warning);
    }
}

}  // namespace

// A default StringC is null with flag 1, while "" gives a non-null string with empty text. Neither
// raises a message.
TEST(StringC, DefaultIsNullWithExactFlagAndDiffersFromEmpty)
{
    RecordingSink sink;
    StringC none;
    StringC empty("");
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.getCaseFlag(), 1);
    ASSERT_FALSE(empty.isNull());
    EXPECT_STREQ(empty.getName(), "");
    EXPECT_EQ(sink.count(), 0u);
}

// A null pointer gives the same "=: name NULL" warning that assigning a null pointer gives.
TEST(StringC, ConstructingFromNullTextWarnsAndStaysNull)
{
    RecordingSink sink;
    const char* nothing = nullptr;
    StringC s(nothing);
    EXPECT_TRUE(s.isNull());
    expectStringCWarnings(sink, {"=: name NULL"});
}

TEST(StringC, CopyTakesTextAndFlag)
{
    RecordingSink sink;
    const StringC source = withFlag("Abc", 0);
    StringC copy(source);
    EXPECT_STREQ(copy.getName(), "Abc");
    EXPECT_EQ(copy.getCaseFlag(), 0);
    // Compares pointers, so a copy that shared the source's buffer would fail.
    EXPECT_NE(copy.getName(), source.getName());  // its own buffer

    StringC target = withFlag("x", 1);
    target = source;
    EXPECT_STREQ(target.getName(), "Abc");
    EXPECT_EQ(target.getCaseFlag(), 0);
    EXPECT_EQ(sink.count(), 0u);
}

// Each copy of a null string warns "making NULL copy", whether by construction or by assignment.
// The assignment leaves the target's text and flag as they were.
TEST(StringC, CopyingANullStringWarnsOncePerCopyAndLeavesTheTarget)
{
    RecordingSink sink;
    const StringC none;
    StringC copy(none);  // one copy: one warning, a null string with flag 1
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(copy.getCaseFlag(), 1);

    StringC target = withFlag("keep", 0);
    target = none;  // second copy: target keeps text and flag
    EXPECT_STREQ(target.getName(), "keep");
    EXPECT_EQ(target.getCaseFlag(), 0);
    expectStringCWarnings(sink, {"making NULL copy", "making NULL copy"});
}

// Assigning text replaces only the text, so the flag 0 survives. A null pointer changes nothing
// and warns once.
TEST(StringC, AssigningTextKeepsTheFlag)
{
    RecordingSink sink;
    StringC s = withFlag("old", 0);
    s = "new";
    EXPECT_STREQ(s.getName(), "new");
    EXPECT_EQ(s.getCaseFlag(), 0);

    const char* nothing = nullptr;
    s = nothing;
    EXPECT_STREQ(s.getName(), "new");
    EXPECT_EQ(s.getCaseFlag(), 0);
    expectStringCWarnings(sink, {"=: name NULL"});
}

// Self-assignment and text that points into the string's own buffer must both work. For example,
// "value" + 2 gives "lue". This requires the text to be copied before the old buffer is released;
// otherwise these lines would read released memory.
TEST(StringC, AssigningToItselfKeepsTheValue)
{
    RecordingSink sink;
    StringC s = withFlag("value", 0);
    StringC& alias = s;
    s = alias;
    EXPECT_STREQ(s.getName(), "value");
    EXPECT_EQ(s.getCaseFlag(), 0);
    s = s.getName();  // its own buffer as text
    EXPECT_STREQ(s.getName(), "value");
    s = s.getName() + 2;  // a tail of its own buffer
    EXPECT_STREQ(s.getName(), "lue");
    EXPECT_EQ(sink.count(), 0u);
}

// The sum has flag 1 even though both operands have flag 0. "" + "" gives an empty string, not a
// null one.
TEST(StringC, ConcatenationGivesFlagOne)
{
    RecordingSink sink;
    const StringC left = withFlag("ab", 0);
    const StringC right = withFlag("CD", 0);
    const StringC sum = left + right;
    EXPECT_STREQ(sum.getName(), "abCD");
    EXPECT_EQ(sum.getCaseFlag(), 1);
    EXPECT_STREQ((StringC("") + StringC("")).getName(), "");
    EXPECT_EQ(sink.count(), 0u);
}

TEST(StringC, ConcatenationWithANullSideIsNullWithOneWarning)
{
    struct Case {
        bool leftNull;
        bool rightNull;
        const char* warning;
    };
    // The left side is checked first, so two null sides give only its warning.
    const Case cases[] = {
        {true, false, "+: src1 name NULL"},
        {false, true, "+: src2 name NULL"},
        {true, true, "+: src1 name NULL"},
    };
    // A fresh sink per case keeps each case's warning list apart from the others.
    for (const Case& c : cases) {
        RecordingSink sink;
        const StringC left = c.leftNull ? StringC() : StringC("a");
        const StringC right = c.rightNull ? StringC() : StringC("b");
        const StringC sum = left + right;  // initialised from the result: no copy
        EXPECT_TRUE(sum.isNull());
        expectStringCWarnings(sink, {c.warning});
    }
}

// Both += forms set the flag to 1. Appending a string to itself must read the old text before
// growing it: "abcd" becomes "abcdabcd".
TEST(StringC, AppendingJoinsAndSetsFlagOne)
{
    RecordingSink sink;
    StringC s = withFlag("Path", 0);
    s += StringC("\\file");
    EXPECT_STREQ(s.getName(), "Path\\file");
    EXPECT_EQ(s.getCaseFlag(), 1);

    StringC t = withFlag("ab", 0);
    t += "cd";
    EXPECT_STREQ(t.getName(), "abcd");
    EXPECT_EQ(t.getCaseFlag(), 1);

    t += t;  // appending itself
    EXPECT_STREQ(t.getName(), "abcdabcd");
    EXPECT_EQ(sink.count(), 0u);
}

// A failed += gives the same pair of warnings as a failed + followed by assigning its null sum.
// The target keeps its text and flag, and a null target stays null with flag 1.
TEST(StringC, FailedAppendWarnsTwiceAndKeepsTextAndFlag)
{
    RecordingSink sink;
    StringC s = withFlag("keep", 0);
    s += StringC();
    EXPECT_STREQ(s.getName(), "keep");
    EXPECT_EQ(s.getCaseFlag(), 0);
    expectStringCWarnings(sink, {"+: src2 name NULL", "making NULL copy"});

    sink.clear();
    const char* nothing = nullptr;
    s += nothing;
    EXPECT_STREQ(s.getName(), "keep");
    expectStringCWarnings(sink, {"+: src2 name NULL", "making NULL copy"});

    sink.clear();
    StringC none;
    none += StringC("x");
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(none.getCaseFlag(), 1);
    expectStringCWarnings(sink, {"+: src1 name NULL", "making NULL copy"});
}

// Only the left flag counts: 0 compares ignoring case for A to Z, and 1 compares exactly. For
// example, "ABC" with flag 0 equals "abc", but "abc" with flag 1 does not equal "ABC". Each row is
// checked against both the StringC and the char pointer form of ==.
TEST(StringC, EqualityFollowsTheLeftFlag)
{
    struct Case {
        const char* left;
        char leftFlag;
        const char* right;
        char rightFlag;
        bool equal;
    };
    const Case cases[] = {
        {"ABC", 0, "abc", 1, true},
        {"abc", 1, "ABC", 0, false},  // the right flag has no say
        {"abc", 1, "abc", 0, true},
        {"abc", 0, "abcd", 0, false},
        {"", 1, "", 1, true},
        {"Wave01", 0, "wAVE01", 1, true},
        {"a b", 0, "A B", 1, true},
        {"a", 0, "b", 0, false},
        {"\xC4", 0, "\xE4", 1, false},  // only A to Z have a lower case
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        const StringC left = withFlag(c.left, c.leftFlag);
        const StringC right = withFlag(c.right, c.rightFlag);
        EXPECT_EQ(left == right, c.equal) << c.left << " == " << c.right;
        EXPECT_EQ(left == c.right, c.equal) << c.left << " == text " << c.right;
        EXPECT_EQ(sink.count(), 0u);
    }
}

// A null left side warns "src1" and a null right side warns "src2", and the result is false. none
// == none gives false, so a null string is not even equal to itself.
TEST(StringC, EqualityWithANullSideIsFalseWithAWarning)
{
    RecordingSink sink;
    const StringC none;
    const StringC some("x");
    const char* nothing = nullptr;
    EXPECT_FALSE(none == some);
    EXPECT_FALSE(some == none);
    EXPECT_FALSE(some == nothing);
    EXPECT_FALSE(none == none);  // left checked first: one warning
    expectStringCWarnings(sink, {"==: src1 name NULL", "==: src2 name NULL", "==: src2 name NULL",
                                 "==: src1 name NULL"});
}

// The pattern must occur somewhere in the text, and the pattern's flag decides the case handling.
// For example, ".KSCX" with flag 0 is in "show.kscx", but "BC" with flag 1 is not in "abc". The
// subject's flag 0 never turns a flag-1 search case-blind.
TEST(StringC, IsInTestsForASubstringUnderThePatternFlag)
{
    struct Case {
        const char* pattern;
        char flag;
        const char* text;
        bool found;
    };
    const Case cases[] = {
        {"", 1, "abc", true},  // an empty pattern is in every text
        {"", 0, "", true},
        {"bc", 1, "abc", true},
        {"abc", 1, "abc", true},
        {"abcd", 1, "abc", false},
        {"BC", 1, "abc", false},
        {"BC", 0, "aBc", true},
        {".KSCX", 0, "show.kscx", true},
        {"ac", 0, "ABC", false},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        const StringC pattern = withFlag(c.pattern, c.flag);
        const StringC subject = withFlag(c.text, 0);
        EXPECT_EQ(pattern.isIn(subject), c.found) << c.pattern << " in " << c.text;
        // The lower-casing works on copies.
        EXPECT_STREQ(pattern.getName(), c.pattern);
        EXPECT_STREQ(subject.getName(), c.text);
        EXPECT_EQ(sink.count(), 0u);
    }
}

// Unlike ==, isIn gives false without any message when either side is null, even for an empty
// pattern.
TEST(StringC, IsInWithANullSideIsFalseSilently)
{
    RecordingSink sink;
    EXPECT_FALSE(StringC().isIn(StringC("abc")));
    EXPECT_FALSE(StringC("").isIn(StringC()));
    EXPECT_FALSE(withFlag("a", 0).isIn(StringC()));
    EXPECT_EQ(sink.count(), 0u);
}

// Lower-cases in place and keeps the flag. A null string stays null and is not reported.
TEST(StringC, ToLowerWorksInPlaceAndLeavesNullAlone)
{
    RecordingSink sink;
    StringC s = withFlag("Data\\KCX\\Wave01.KCX", 1);
    s.toLower();
    EXPECT_STREQ(s.getName(), "data\\kcx\\wave01.kcx");
    EXPECT_EQ(s.getCaseFlag(), 1);
    StringC none;
    none.toLower();
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(sink.count(), 0u);
}

// Blank, comma, tab and newline all separate tokens, and a run of them counts as one, so ",,"
// yields no empty token. The maximum caps how many slots are written; 0 and -1 write none, and
// unwritten slots stay null.
TEST(StringC, TokenizeSplitsAtBlankCommaTabAndNewline)
{
    RecordingSink sink;
    const StringC line("  word1,,word2\t\nword3 ");
    struct Case {
        int maxCount;
        int expected;
    };
    // Three tokens in all; the maximum cuts the list.
    const Case cases[] = {{2, 2}, {5, 3}, {3, 3}, {0, 0}, {-1, 0}};
    const char* const words[] = {"word1", "word2", "word3"};
    for (const Case& c : cases) {
        StringC out[5];
        out[0].setCaseFlag(0);  // assignment of text keeps the flag
        EXPECT_EQ(line.tokenize(out, c.maxCount), c.expected) << c.maxCount;
        for (int i = 0; i < 5; ++i) {
            if (i < c.expected)
                EXPECT_STREQ(out[i].getName(), words[i]);
            else
                EXPECT_TRUE(out[i].isNull()) << i;
        }
        // out[0] keeps flag 0 both when a token is assigned into it and when maxCount leaves it
        // untouched.
        EXPECT_EQ(out[0].getCaseFlag(), 0);
    }
    // Tokenizing leaves the source text unchanged.
    EXPECT_STREQ(line.getName(), "  word1,,word2\t\nword3 ");
    EXPECT_EQ(sink.count(), 0u);
}

// Empty text, delimiters only, or a null string all give zero tokens and no warning.
TEST(StringC, TokenizeWithoutTokens)
{
    RecordingSink sink;
    StringC out[2];
    const char* const texts[] = {"", " ,\t\n , ", "\n"};
    for (const char* t : texts)
        EXPECT_EQ(StringC(t).tokenize(out, 2), 0) << '"' << t << '"';
    EXPECT_EQ(StringC().tokenize(out, 2), 0);
    // A character not in the delimiter set, such as ';', stays inside the token.
    EXPECT_EQ(StringC("one;two three").tokenize(out, 2), 2);  // ';' is no delimiter
    EXPECT_STREQ(out[0].getName(), "one;two");
    EXPECT_STREQ(out[1].getName(), "three");
    EXPECT_EQ(sink.count(), 0u);
}

// Tokens are counted from 0. A negative index gives a string whose text is "NULL", not a null
// string, even when the source is null. The token's flag is 1.
TEST(StringC, GetTokenGivesTheNthToken)
{
    RecordingSink sink;
    const StringC s(",first second,\tthird");
    EXPECT_STREQ(s.getToken(0).getName(), "first");
    EXPECT_STREQ(s.getToken(1).getName(), "second");
    EXPECT_STREQ(s.getToken(2).getName(), "third");
    EXPECT_STREQ(s.getToken(-1).getName(), "NULL");
    EXPECT_STREQ(StringC().getToken(-5).getName(), "NULL");
    EXPECT_EQ(s.getToken(1).getCaseFlag(), 1);
    EXPECT_EQ(sink.count(), 0u);
}

// An index past the last token gives a null string with exactly two warnings. This holds for index
// 2 right after "beta" and for 1000000 alike.
TEST(StringC, MissingTokenIsNullWithTwoNullCopyWarnings)
{
    const StringC twoWords("alpha beta");
    const int missing[] = {2, 3, 1000000};
    for (int n : missing) {
        RecordingSink sink;
        const StringC token = twoWords.getToken(n);
        EXPECT_TRUE(token.isNull()) << n;
        // Once when the token is taken, once when it is returned.
        expectStringCWarnings(sink, {"making NULL copy", "making NULL copy"});
    }
    RecordingSink sink;
    EXPECT_TRUE(StringC().getToken(0).isNull());
    // A null source with index 0 is a missing token too, and gives the same two messages.
    EXPECT_EQ(sink.count(), 2u);

    // Assigning the missing token is one more copy of a null string.
    sink.clear();
    StringC target("kept");
    target = twoWords.getToken(3);
    EXPECT_STREQ(target.getName(), "kept");
    // The third warning comes from the assignment, which keeps "kept" as it does for any null
    // copy.
    expectStringCWarnings(sink, {"making NULL copy", "making NULL copy", "making NULL copy"});
}

// Takes the argument by value and moves it twice. The test below relies on moves of a null string
// raising no warning.
StringC passThrough(StringC value)
{
    StringC local = std::move(value);
    return local;  // may or may not be elided: a move either way
}

// Passing through passThrough leaves the warning counts of getToken and + unchanged, so only real
// copies are reported.
TEST(StringC, NullCopyWarningsDoNotDependOnElidedCopies)
{
    const StringC twoWords("alpha beta");
    RecordingSink sink;
    const StringC token = passThrough(twoWords.getToken(7));
    EXPECT_TRUE(token.isNull());
    expectStringCWarnings(sink, {"making NULL copy", "making NULL copy"});

    sink.clear();
    const StringC sum = passThrough(StringC() + twoWords);
    EXPECT_TRUE(sum.isNull());
    expectStringCWarnings(sink, {"+: src1 name NULL"});
}

// Splits after the last '\\', '/' or ':', and the folder part keeps that separator. For example,
// "C:tex.bmp" gives "C:" and "tex.bmp". With no separator the folder part is empty; with a
// trailing one the name is empty. Both outputs start as "old dir"/"old name" to show they are
// always overwritten.
TEST(StringC, SplitPathAtEitherSeparator)
{
    struct Case {
        const char* path;
        const char* dir;
        const char* name;
    };
    const Case cases[] = {
        {"data\\kcx\\wave01.kcx", "data\\kcx\\", "wave01.kcx"},
        {"C:\\shows\\tex.bmp", "C:\\shows\\", "tex.bmp"},
        {"maps/old/tex.bmp", "maps/old/", "tex.bmp"},
        {"mixed\\a/b.c", "mixed\\a/", "b.c"},
        {"tex.bmp", "", "tex.bmp"},
        {"C:tex.bmp", "C:", "tex.bmp"},
        {"folder\\", "folder\\", ""},
        {"/abs/x", "/abs/", "x"},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        StringC dir("old dir");
        StringC name("old name");
        StringC(c.path).splitPath(dir, name);
        EXPECT_STREQ(text(dir), c.dir) << c.path;
        EXPECT_STREQ(text(name), c.name) << c.path;
        EXPECT_EQ(sink.count(), 0u);
    }
}

// Keeps the name after the last separator and then cuts it at its last dot.
TEST(StringC, ToFileTitleDropsFoldersAndExtension)
{
    struct Case {
        const char* path;
        const char* title;
    };
    const Case cases[] = {
        {"data\\kcx\\wave01.kcx", "wave01"},
        {"wave01", "wave01"},  // no extension: the name itself
        {"a.kcx.bak", "a.kcx"},  // only the last extension goes
        {"C:\\dir.v2\\readme", "readme"},  // a dot in a folder is no extension
        {"maps/old/tex.bmp", "tex"},
        {"C:name.txt", "name"},
    };
    for (const Case& c : cases) {
        StringC s(c.path);
        s.toFileTitle();
        EXPECT_STREQ(text(s), c.title) << c.path;
    }
}

// Exactly one Information message, with caption "StringC:" and the string's text.
TEST(StringC, ShowInformsWithTheTextUnderItsCaption)
{
    RecordingSink sink;
    StringC("hello").show();
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(sink.messages()[0].caption, "StringC:");
    EXPECT_EQ(sink.messages()[0].text, "hello");
}

// Gives the TempFolder path with "/" appended and keeps the string's flag 0.
TEST(StringC, CurrentDirectoryEndsWithASeparator)
{
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    RecordingSink sink;
    StringC s = withFlag("old", 0);
    ASSERT_TRUE(s.getCurrentDirectory());
    EXPECT_EQ(std::string(s.getName()), folder.path() + "/");
    EXPECT_EQ(s.getCaseFlag(), 0);
    EXPECT_EQ(sink.count(), 0u);
}

// Entering "gone" and then removing it leaves a current directory that no longer exists.
// getCurrentDirectory fails, keeps the text and warns once; findFile on a bare name fails the same
// way.
TEST(StringC, UnreadableCurrentDirectoryWarns)
{
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    TempFolder::makeFolder("gone");
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((folder.path() + "/gone").c_str()), 0);

    RecordingSink sink;
    StringC s("old");
    EXPECT_FALSE(s.getCurrentDirectory());
    EXPECT_STREQ(s.getName(), "old");
    // A bare name is looked for in the current directory, which cannot be read.
    StringC bare("tex.bmp");
    EXPECT_FALSE(bare.findFile());
    EXPECT_STREQ(bare.getName(), "tex.bmp");
    expectStringCWarnings(sink, {"can t getCurrentDirectory !", "can t getCurrentDirectory !"});
}

// findFile works in a folder tree of its own, which is the current directory.
class FindFile : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }

    // Runs findFile on the path; gives the path found, or "" when not found
    // (the string must then be unchanged).
    std::string find(const char* path)
    {
        StringC s = withFlag(path, 0);
        if (!s.findFile()) {
            EXPECT_STREQ(s.getName(), path);
            return "";
        }
        EXPECT_EQ(s.getCaseFlag(), 0);  // the path is assigned as text
        return s.getName();
    }
    // A bare name that is found comes back absolute: the folder path, "/", then the relative path
    // with '/' separators.
    std::string cwd(const std::string& relative) const { return m_folder.path() + "/" + relative; }

    TempFolder m_folder;
    RecordingSink m_sink;
};

// The bare name is not at the top, so the search goes into subfolders; readme.txt is a file that
// must not stop it.
TEST_F(FindFile, BareNameFoundInASubfolderGivesTheFullPath)
{
    TempFolder::makeFile("maps/old/tex.bmp");
    TempFolder::makeFile("maps/readme.txt");
    EXPECT_EQ(find("tex.bmp"), cwd("maps/old/tex.bmp"));
    EXPECT_EQ(m_sink.count(), 0u);
}

// A file at the path as given is taken before any subfolder is searched.
TEST_F(FindFile, DirectPathWinsOverSubfolders)
{
    TempFolder::makeFile("tex.bmp");
    TempFolder::makeFile("a/tex.bmp");
    EXPECT_EQ(find("tex.bmp"), cwd("tex.bmp"));
}

TEST_F(FindFile, DepthFirstInCaseInsensitiveNameOrder)
{
    // "alpha" < "Beta" without regard to case (byte order would put "Beta"
    // first), and alpha's own subfolder is searched before Beta.
    TempFolder::makeFile("Beta/x.txt");
    // "aaa" is empty and sorts before "deep", so the search enters and leaves it before reaching
    // deep's x.txt.
    TempFolder::makeFile("alpha/deep/x.txt");
    TempFolder::makeFolder("alpha/aaa");
    EXPECT_EQ(find("x.txt"), cwd("alpha/deep/x.txt"));
}

// Backslashes become '/', and each name matches regardless of case.
TEST_F(FindFile, AuthoredPathsWithBackslashesAndAnyCase)
{
    TempFolder::makeFile("maps/old/tex.bmp");
    struct Case {
        const char* path;
        std::string found;
    };
    // A path with folders stays relative: the current directory is added only
    // to a bare name.
    const Case cases[] = {
        {"MAPS\\Old\\TEX.BMP", "maps/old/tex.bmp"},
        {"Maps\\tex.bmp", "maps/old/tex.bmp"},  // found one level down
        {"TeX.bMp", cwd("maps/old/tex.bmp")},
        {"C:\\maps\\OLD\\tex.bmp", "maps/old/tex.bmp"},  // drive means nothing here
        {"maps/old/tex.bmp", "maps/old/tex.bmp"},
        {"old", cwd("maps/old")},  // a folder is an entry too
    };
    // find also checks that a successful search keeps the flag 0.
    for (const Case& c : cases)
        EXPECT_EQ(find(c.path), c.found) << c.path;
    EXPECT_EQ(m_sink.count(), 0u);
}

// Missing files, missing folders and a missing name in an existing folder all fail without a
// message. A null string fails too and stays null.
TEST_F(FindFile, NotFoundLeavesTheStringSilently)
{
    TempFolder::makeFile("maps/old/tex.bmp");
    const char* const missing[] = {"none.bmp", "nowhere\\tex.bmp", "maps\\old\\other.bmp"};
    for (const char* path : missing)
        EXPECT_EQ(find(path), "") << path;
    StringC none;
    EXPECT_FALSE(none.findFile());
    EXPECT_TRUE(none.isNull());
    EXPECT_EQ(m_sink.count(), 0u);
}

// Links to "..", "." and the absolute root would cycle forever if followed. The search must still
// end and report not found.
TEST_F(FindFile, LinksAreNotFollowedSoLoopsEnd)
{
    TempFolder::makeFolder("loop/inner");
    ASSERT_EQ(symlink("..", "loop/inner/up"), 0);
    ASSERT_EQ(symlink(".", "loop/self"), 0);
    ASSERT_EQ(symlink(m_folder.path().c_str(), "loop/root"), 0);
    EXPECT_EQ(find("missing.bmp"), "");

    // A file reachable only through a link to a folder is not found.
    TempFolder::makeFile("outside/tex.bmp");
    TempFolder::makeFolder("tree");
    ASSERT_EQ(symlink("../outside", "tree/linked"), 0);
    EXPECT_EQ(find("tree\\tex.bmp"), "");
}

// 32 "d/" levels put at32.txt within the depth limit and at33.txt one level past it.
TEST_F(FindFile, SearchGoesThirtyTwoFoldersDeepAndNoFurther)
{
    std::string deep;
    for (int i = 0; i < 32; ++i)
        deep += "d/";
    TempFolder::makeFile(deep + "at32.txt");
    TempFolder::makeFile(deep + "d/at33.txt");
    EXPECT_EQ(find("at32.txt"), cwd(deep + "at32.txt"));
    EXPECT_EQ(find("at33.txt"), "");
    // Starting one level down brings the deeper file within reach.
    EXPECT_EQ(find("d\\at33.txt"), deep + "d/at33.txt");
}

// Names are zero-padded with %04d, so name order matches number order and f0998 is the last folder
// visited.
TEST_F(FindFile, SearchVisitsAThousandFoldersAtMost)
{
    // "wide" and its subfolders in name order: wide is the 1st folder visited,
    // f0000 the 2nd, f0998 the 1000th; f0999 is beyond the search.
    for (int i = 0; i < 1000; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%04d", i);
        TempFolder::makeFolder(std::string("wide/") + name);
    }
    TempFolder::makeFile("wide/f0005/early.txt");
    TempFolder::makeFile("wide/f0998/last.txt");
    TempFolder::makeFile("wide/f0999/beyond.txt");
    EXPECT_EQ(find("wide\\early.txt"), "wide/f0005/early.txt");
    EXPECT_EQ(find("wide\\last.txt"), "wide/f0998/last.txt");
    EXPECT_EQ(find("wide\\beyond.txt"), "");
}

// The folder names on disk contain '\\' and ':', and the result keeps both as they stand rather
// than treating them as separators.
TEST_F(FindFile, FolderNamesFoundOnDiskAreTakenAsTheyStand)
{
    // Names read from the disk are not authored paths: a backslash or a
    // colon in them is part of the name.
    TempFolder::makeFile("back\\slash/c:odd/tex.bmp");
    EXPECT_EQ(find("tex.bmp"), cwd("back\\slash/c:odd/tex.bmp"));
}
