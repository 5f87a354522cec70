/*
 * Tests FileTools against a scratch folder that the tests expect to be the current directory when
 * each one starts. Each test installs a RecordingSink and checks what was reported. A failure to
 * read or change the current directory gives one information message captioned "FileTools:".
 * Lookups that find nothing return false, 0 or "NULL" and report nothing.
 */
#include "core/FileTools.h"
#include "core/Messages.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

void expectFileToolsMessage(const RecordingSink& sink, const char* text)
{
    // ASSERT_EQ returns from this helper at once, so an empty sink never reaches messages()[0].
    ASSERT_EQ(sink.count(), 1u);
    EXPECT_EQ(sink.messages()[0].kind, MessageKind::Information);
    EXPECT_EQ(sink.messages()[0].caption, "FileTools:");
    EXPECT_EQ(sink.messages()[0].text, text);
}

std::string currentPath()
{
    return std::filesystem::current_path().string();
}

}  // namespace

class FileToolsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_folder.valid()); }

    TempFolder m_folder;
};

TEST_F(FileToolsTest, CurrentDirectoryEndsWithASeparator)
{
    RecordingSink sink;
    StringC out;
    ASSERT_TRUE(FileTools::getCurrentDirectory(out));
    // The reported path carries a trailing "/", so callers can append a file name to it directly.
    EXPECT_EQ(std::string(out.getName()), m_folder.path() + "/");
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(FileToolsTest, UnreadableCurrentDirectoryIsReported)
{
    // The process enters a folder that is then removed, so reading the current directory fails;
    // out must keep "old".
    TempFolder::makeFolder("gone");
    ASSERT_EQ(chdir("gone"), 0);
    ASSERT_EQ(rmdir((m_folder.path() + "/gone").c_str()), 0);
    RecordingSink sink;
    StringC out("old");
    EXPECT_FALSE(FileTools::getCurrentDirectory(out));
    EXPECT_STREQ(out.getName(), "old");
    expectFileToolsMessage(sink, "Can't getCurrentDirectory !");
}

TEST_F(FileToolsTest, SetCurrentDirectoryTakesAuthoredPaths)
{
    TempFolder::makeFolder("Shows/Demo");
    RecordingSink sink;
    // Backslashes, a trailing separator and a letter case unlike the folder's all resolve:
    // "shows\\DEMO\\" reaches Shows/Demo.
    EXPECT_TRUE(FileTools::setCurrentDirectory(StringC("shows\\DEMO\\")));
    EXPECT_EQ(currentPath(), m_folder.path() + "/Shows/Demo");
    EXPECT_TRUE(FileTools::setCurrentDirectory(StringC("..")));
    EXPECT_EQ(currentPath(), m_folder.path() + "/Shows");
    EXPECT_TRUE(FileTools::setCurrentDirectory(StringC(m_folder.path().c_str())));
    EXPECT_EQ(currentPath(), m_folder.path());
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(FileToolsTest, SetCurrentDirectoryFailureLeavesItUnchanged)
{
    TempFolder::makeFile("plain.txt");
    // A missing name and a plain file both fail, and the current directory stays where it was.
    const char* const bad[] = {"missing", "plain.txt"};
    for (const char* path : bad) {
        RecordingSink sink;
        EXPECT_FALSE(FileTools::setCurrentDirectory(StringC(path)));
        EXPECT_EQ(currentPath(), m_folder.path());
        expectFileToolsMessage(sink, "Can't setCurrentDirectory !");
    }
    RecordingSink sink;
    // An empty path fails with the same message.
    EXPECT_FALSE(FileTools::setCurrentDirectory(StringC()));
    expectFileToolsMessage(sink, "Can't setCurrentDirectory !");
}

TEST_F(FileToolsTest, FindFirstFileTakesTheFirstNameWithTheExtension)
{
    // Listed in order: a.txt, Alpha.KSCX, beta.kscx.bak, zeta.kscx; the
    // pattern "*.kscx" takes names ending so, letter case ignored.
    TempFolder::makeFile("zeta.kscx");
    TempFolder::makeFile("beta.kscx.bak");
    TempFolder::makeFile("Alpha.KSCX");
    TempFolder::makeFile("a.txt");
    TempFolder::makeFile("sub/aaa.kscx");  // only the current directory counts
    RecordingSink sink;
    StringC out("old");
    ASSERT_TRUE(FileTools::findFirstFile(out, StringC("kscx")));
    EXPECT_STREQ(out.getName(), "Alpha.KSCX");

    // The extension decides the match: "bak" reaches the full name beta.kscx.bak.
    ASSERT_TRUE(FileTools::findFirstFile(out, StringC("bak")));
    EXPECT_STREQ(out.getName(), "beta.kscx.bak");

    out = "old";
    // No match leaves out as it was and reports nothing.
    EXPECT_FALSE(FileTools::findFirstFile(out, StringC("k3x")));
    EXPECT_STREQ(out.getName(), "old");
    EXPECT_EQ(sink.count(), 0u);
}

// The folder of the controller files: entries in listing order are
//   A.KCX, a.kcx.bak, kcx.txt, kcxnotes, notes.txt, wave01.kcx
// "*.kcx" with the name test accepts A.KCX, a.kcx.bak and wave01.kcx, in
// that order; kcx.txt and kcxnotes hold "kcx" but do not match the pattern.
class FileToolsExtension : public FileToolsTest {
protected:
    void SetUp() override
    {
        FileToolsTest::SetUp();
        for (const char* name : {"wave01.kcx", "A.KCX", "a.kcx.bak", "notes.txt", "kcx.txt", "kcxnotes"})
            TempFolder::makeFile(std::string("data/kcx/") + name);
        // top.kcx lies one level up, so it counts only when "data\\" is searched, giving 1 there.
        TempFolder::makeFile("data/top.kcx");
    }
};

TEST_F(FileToolsExtension, CountAndGetInListingOrder)
{
    RecordingSink sink;
    // Backslashes, another letter case and forward slashes all name the same folder, and getFile
    // prefixes each name with the folder text exactly as it was passed.
    const char* const dirs[] = {"data\\kcx\\", "Data\\KCX\\", "data/kcx/"};
    for (const char* dirText : dirs) {
        const StringC dir(dirText);
        const StringC ext("kcx");
        ASSERT_EQ(FileTools::countFile(dir, ext), 3) << dirText;
        const std::string d(dirText);
        EXPECT_STREQ(FileTools::getFile(dir, ext, 0).getName(), (d + "A.KCX").c_str());
        EXPECT_STREQ(FileTools::getFile(dir, ext, 1).getName(), (d + "a.kcx.bak").c_str());
        EXPECT_STREQ(FileTools::getFile(dir, ext, 2).getName(), (d + "wave01.kcx").c_str());
        // An index equal to the count, or below 0, names nothing.
        EXPECT_STREQ(FileTools::getFile(dir, ext, 3).getName(), "NULL");
        EXPECT_STREQ(FileTools::getFile(dir, ext, -1).getName(), "NULL");
    }
    EXPECT_EQ(sink.count(), 0u);
}

TEST_F(FileToolsExtension, ExtensionIsMatchedWithoutRegardToCase)
{
    EXPECT_EQ(FileTools::countFile(StringC("data\\kcx\\"), StringC("KCX")), 3);
    EXPECT_EQ(FileTools::countFile(StringC("data\\"), StringC("kcx")), 1);
    // kcx.txt and notes.txt both end in ".txt", so the count is 2.
    EXPECT_EQ(FileTools::countFile(StringC("data\\kcx\\"), StringC("txt")), 2);
}

TEST_F(FileToolsExtension, MissingFolderHasNoEntries)
{
    RecordingSink sink;
    EXPECT_EQ(FileTools::countFile(StringC("nothing\\"), StringC("kcx")), 0);
    EXPECT_STREQ(FileTools::getFile(StringC("nothing\\"), StringC("kcx"), 0).getName(), "NULL");
    // An empty folder text or an empty extension gives 0 or "NULL" without a message, like a
    // missing folder.
    EXPECT_EQ(FileTools::countFile(StringC(), StringC("kcx")), 0);
    EXPECT_STREQ(FileTools::getFile(StringC("data\\kcx\\"), StringC(), 0).getName(), "NULL");
    EXPECT_EQ(sink.count(), 0u);
}
