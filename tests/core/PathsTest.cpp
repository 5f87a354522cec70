/*
 * Tests for Paths, which turns paths written on the authoring platform (backslashes, drive
 * letters, server prefixes) into relative '/' paths, orders and matches names without regard to
 * case, and finds on disk the entry that each part of a path names. The on-disk cases run in a
 * TempFolder that the fixture fills with files differing only in case, so the exact-match and
 * listing-order rules can be seen. Relative paths in those cases resolve against that folder,
 * which listing "" shows is the current directory.
 */
#include "core/Paths.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <unistd.h>
#include <vector>

TEST(Paths, NormalizeTurnsAuthoredPathsIntoRelativeOnes)
{
    struct Case {
        const char* authored;
        const char* normalized;
    };
    // A drive letter, a leading backslash and a double-backslash server prefix are all dropped, so
    // an authored Windows path becomes relative; only a letter followed by ':' counts as a drive,
    // so "1:x" is kept.
    const Case cases[] = {
        {"data\\kcx\\wave01.kcx", "data/kcx/wave01.kcx"},
        {"C:\\shows\\demo.kscx", "shows/demo.kscx"},
        {"c:demo.kscx", "demo.kscx"},
        {"\\shows\\demo.kscx", "shows/demo.kscx"},  // the drive's root means nothing here
        {"\\\\server\\share\\x", "server/share/x"},
        {"/home/show/x.bmp", "/home/show/x.bmp"},  // written with '/', it is ours
        {"data\\", "data/"},
        {"1:x", "1:x"},  // not a drive letter
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::normalize(c.authored), c.normalized) << c.authored;
}

TEST(Paths, NamesSortWithoutRegardToCaseThenByBytes)
{
    // Folded to lower case: "_x" (0x5F) < "a" < "b" < "b1"; "A" and "a" tie
    // and go by bytes ('A' 0x41 < 'a' 0x61).
    std::vector<std::string> names = {"b", "B1", "a", "_x", "A"};
    // Case is folded first and raw bytes break ties, so equal strings are never less than each
    // other and the sorted order is fixed.
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return Paths::lessName(a, b);
    });
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "A", "a", "b", "B1"}));
    EXPECT_FALSE(Paths::lessName("abc", "abc"));
    // Once the folded names tie, 'Z' (0x5A) comes before 'z' (0x7A).
    EXPECT_TRUE(Paths::lessName("Zeta", "zeta"));
    EXPECT_FALSE(Paths::lessName("zeta", "Zeta"));
}

TEST(Paths, MatchPatternLikeTheAuthoringPlatform)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool match;
    };
    // Matching ignores case, '*' may match nothing (as with ".kscx"), '?' takes exactly one
    // character, and "*.*" also accepts a name with no dot.
    const Case cases[] = {
        {"show.kscx", "*.kscx", true},
        {"SHOW.KSCX", "*.kscx", true},
        {".kscx", "*.kscx", true},
        {"show.kscx.bak", "*.kscx", false},
        {"showkscx", "*.kscx", false},
        {"wave01.kcx", "wave??.kcx", true},
        {"wave1.kcx", "wave??.kcx", false},
        {"noext", "*.*", true},
        {"a.b", "*.*", true},
        {"noext", "*.", true},  // a trailing '.' asks for names without extension
        {"a.b", "*.", false},
        {"a.kcx.bak", "*.kcx*", true},
        {"abc", "a*b*c", true},
        {"abxc", "a*b*c*d", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::matchPattern(c.name, c.pattern), c.match) << c.name << " ~ " << c.pattern;
}

// Data/README and Data/readme differ only in case, so the case-insensitive lookups below have two
// candidates; the folder must be usable before any file is made.
class PathsOnDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_folder.valid());
        TempFolder::makeFile("Data/KCX/Wave01.kcx");
        TempFolder::makeFile("Data/README");
        TempFolder::makeFile("Data/readme");
        TempFolder::makeFile("Data/b1");
        TempFolder::makeFile("Data/_x");
    }
    TempFolder m_folder;
};

TEST_F(PathsOnDisk, ResolveMatchesEveryPartWithoutRegardToCase)
{
    struct Case {
        const char* authored;
        std::string resolved;
    };
    // Each part is looked up in turn; from the first missing part on, the rest is kept as written,
    // '.' and '..' pass through unresolved, and the empty part of a doubled separator is dropped.
    const Case cases[] = {
        {"data\\kcx\\wave01.KCX", "Data/KCX/Wave01.kcx"},
        {"DATA\\KCX\\", "Data/KCX/"},  // the trailing separator stays
        {"Data/KCX/Wave01.kcx", "Data/KCX/Wave01.kcx"},
        {"C:\\data\\kcx\\WAVE01.kcx", "Data/KCX/Wave01.kcx"},
        {"data\\nothing\\wave01.kcx", "Data/nothing/wave01.kcx"},  // kept as written
        {"data\\.\\kcx\\..\\KCX\\wave01.kcx", "Data/./KCX/../KCX/Wave01.kcx"},
        {"data\\\\kcx", "Data/KCX"},
        // An exact match wins; otherwise the first in listing order.
        {"data\\readme", "Data/readme"},
        {"data\\README", "Data/README"},
        {"data\\ReadMe", "Data/README"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::resolve(c.authored), c.resolved) << c.authored;
    // An absolute path keeps its prefix, and only the parts below it take their case from the
    // disk.
    EXPECT_EQ(Paths::resolve(m_folder.path() + "/data/kcx/wave01.kcx"),
              m_folder.path() + "/Data/KCX/Wave01.kcx");
    EXPECT_EQ(Paths::resolve("/"), "/");
}

TEST_F(PathsOnDisk, ResolveInMatchesOneNameInAFolderOnDisk)
{
    // The name holds a literal backslash, which this platform allows in a file name.
    TempFolder::makeFile("Data/a\\b");
    struct Case {
        const char* folder;
        const char* name;
        const char* resolved;
    };
    // An empty folder means the current directory; a folder that does not exist leaves the name
    // appended as written.
    const Case cases[] = {
        {"", "DATA", "Data"},
        {"Data/", "readme", "Data/readme"},
        {"Data/", "Readme", "Data/README"},
        {"Data/", "A\\B", "Data/a\\b"},  // the name is taken as it stands
        {"Data/", "missing", "Data/missing"},
        {"nowhere/", "x", "nowhere/x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::resolveIn(c.folder, c.name), c.resolved) << c.folder << c.name;
}

TEST_F(PathsOnDisk, ListFolderIsSortedAndMarksFoldersAndLinks)
{
    // The link's target is relative to Data, so it points at Data/KCX.
    ASSERT_EQ(symlink("KCX", "Data/alink"), 0);
    std::vector<Paths::Entry> entries;
    ASSERT_TRUE(Paths::listFolder("Data", entries));
    std::vector<std::string> names;
    for (const Paths::Entry& entry : entries)
        names.push_back(entry.name);
    // Names come in lessName order, and the case-only pair README and readme both appear, upper
    // case first.
    EXPECT_EQ(names, (std::vector<std::string>{"_x", "alink", "b1", "KCX", "README", "readme"}));
    EXPECT_FALSE(entries[0].isFolder);
    EXPECT_TRUE(entries[1].isLink);
    EXPECT_FALSE(entries[1].isFolder);  // a link to a folder is no folder
    EXPECT_TRUE(entries[3].isFolder);
    EXPECT_FALSE(entries[3].isLink);

    ASSERT_TRUE(Paths::listFolder("", entries));  // the current directory
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "Data");

    // On failure the output is emptied, so no entries from the previous call remain.
    EXPECT_FALSE(Paths::listFolder("missing", entries));
    EXPECT_TRUE(entries.empty());
}

TEST_F(PathsOnDisk, ExistsSeesFilesFoldersAndDanglingLinks)
{
    // The target does not exist, so exists must see the link itself rather than follow it.
    ASSERT_EQ(symlink("nowhere", "dangling"), 0);
    EXPECT_TRUE(Paths::exists("Data"));
    EXPECT_TRUE(Paths::exists("Data/KCX/Wave01.kcx"));
    EXPECT_TRUE(Paths::exists("dangling"));
    // exists does no case folding, so an authored name needs resolve before it.
    EXPECT_FALSE(Paths::exists("data"));  // as written only
    EXPECT_FALSE(Paths::exists(""));
}

TEST(Paths, CurrentDirectoryLongerThanAnyFixedBuffer)
{
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    // 12 levels of 40 characters: well past 260 and the first buffer size.
    const std::string level(40, 'f');
    // Each chdir goes one level deeper, so the expected path grows by "/" plus 40 characters
    // twelve times, 492 characters past the folder's path.
    std::string expected = folder.path();
    for (int i = 0; i < 12; ++i) {
        TempFolder::makeFolder(level);
        ASSERT_EQ(chdir(level.c_str()), 0);
        expected += "/" + level;
    }
    std::string current;
    ASSERT_TRUE(Paths::currentDirectory(current));
    EXPECT_EQ(current, expected);
}

TEST(Paths, CurrentDirectoryThatWasRemoved)
{
    TempFolder folder;
    ASSERT_TRUE(folder.valid());
    TempFolder::makeFolder("gone");
    ASSERT_EQ(chdir("gone"), 0);
    // The process still sits in the removed directory, so asking for its path fails; the value
    // left in current is not checked.
    ASSERT_EQ(rmdir((folder.path() + "/gone").c_str()), 0);
    std::string current = "old";
    EXPECT_FALSE(Paths::currentDirectory(current));
}
