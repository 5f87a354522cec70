// FileTools: current directory and extension listings through the resolver.
#include "core/FileTools.h"

#include "core/Messages.h"
#include "core/Paths.h"

#include <string>
#include <unistd.h>
#include <vector>

namespace {

const char* const CAPTION = "FileTools:";

// The entries that dir + "*." + ext lists and whose name holds ext. The
// authoring platform's listing also gave names whose extension merely starts
// with ext, which is why the name test exists at all; here the listing takes
// every name with "." + ext in it, so a.kcx.bak is found for kcx as it was
// meant to be.
std::vector<std::string> listWithExtension(const StringC& dir, const StringC& ext)
{
    std::vector<std::string> accepted;
    if (!dir.getName() || !ext.getName())
        return accepted;
    // dir + pattern is split again at its last separator, so a dir without a
    // trailing separator lists its parent with a name prefix, as it used to.
    const std::string whole = std::string(dir.getName()) + "*." + ext.getName();
    const size_t lastSeparator = whole.find_last_of("/\\");
    const std::string folder = lastSeparator == std::string::npos ? "" : whole.substr(0, lastSeparator + 1);
    const std::string pattern = whole.substr(lastSeparator == std::string::npos ? 0 : lastSeparator + 1);

    std::vector<Paths::Entry> entries;
    if (!Paths::listFolder(Paths::resolve(folder), entries))
        return accepted;
    for (const Paths::Entry& entry : entries) {
        const bool listed = Paths::matchPattern(entry.name, pattern) || Paths::matchPattern(entry.name, pattern + "*");
        if (listed && Paths::containsNoCase(entry.name, ext.getName()))
            accepted.push_back(entry.name);
    }
    return accepted;
}

}  // namespace

namespace FileTools {

bool getCurrentDirectory(StringC& out)
{
    std::string dir;
    if (!Paths::currentDirectory(dir)) {
        showInformation(CAPTION, "Can't getCurrentDirectory !");
        return false;
    }
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    out = dir.c_str();
    return true;
}

bool setCurrentDirectory(const StringC& path)
{
    if (!path.getName() || chdir(Paths::resolve(path.getName()).c_str()) != 0) {
        showInformation(CAPTION, "Can't setCurrentDirectory !");
        return false;
    }
    return true;
}

bool findFirstFile(StringC& out, const StringC& ext)
{
    if (!ext.getName())
        return false;
    const std::string pattern = std::string("*.") + ext.getName();
    std::vector<Paths::Entry> entries;
    if (!Paths::listFolder("", entries))
        return false;
    for (const Paths::Entry& entry : entries) {
        if (Paths::matchPattern(entry.name, pattern)) {
            out = entry.name.c_str();
            return true;
        }
    }
    return false;
}

int countFile(const StringC& dir, const StringC& ext)
{
    return static_cast<int>(listWithExtension(dir, ext).size());
}

StringC getFile(const StringC& dir, const StringC& ext, int index)
{
    const std::vector<std::string> accepted = listWithExtension(dir, ext);
    if (index < 0 || static_cast<size_t>(index) >= accepted.size())
        return StringC("NULL");
    return StringC((std::string(dir.getName()) + accepted[static_cast<size_t>(index)]).c_str());
}

}  // namespace FileTools
