// Path resolver and sorted folder listings over POSIX directories.
#include "core/Paths.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Paths {

namespace {

// Only ASCII letters fold; every other byte, UTF-8 bytes included, compares exactly.
unsigned char lowerAscii(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

bool isAsciiLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Glob with '*' and '?' over whole names, letter case ignored; backtracks only
// to the last '*', so it runs in time proportional to name x pattern at worst.
bool globNoCase(std::string_view name, std::string_view pattern)
{
    // starP and starN remember the last '*' and how far into the name it currently reaches. On a
    // mismatch the '*' takes one more character and matching restarts after it. Example: "ab.txt"
    // against "*.TXT": the '*' grows to "ab" before '.' matches, then "txt" matches "TXT".
    size_t n = 0;
    size_t p = 0;
    size_t starP = std::string_view::npos;
    size_t starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size()
                   && (pattern[p] == '?' || lowerAscii(pattern[p]) == lowerAscii(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc" matches "abc*".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

}  // namespace

std::string normalize(std::string_view authored)
{
    std::string path(authored);
    std::replace(path.begin(), path.end(), '\\', '/');
    // The check is on authored, not on path. A leading backslash has already become '/' but is
    // still dropped below, so only a '/' written as such stays absolute.
    if (!authored.empty() && authored[0] == '/')
        return path;
    size_t start = 0;
    // Example: "C:\Show\a.bmp" becomes "C:/Show/a.bmp", then loses "C:" and the '/' to give
    // "Show/a.bmp".
    if (path.size() >= 2 && isAsciiLetter(path[0]) && path[1] == ':')
        start = 2;
    while (start < path.size() && path[start] == '/')
        ++start;
    return path.substr(start);
}

std::string resolve(std::string_view authored)
{
    const std::string path = normalize(authored);
    if (path.empty())
        return path;
    const bool absolute = path[0] == '/';
    const bool trailing = path.back() == '/';

    std::vector<std::string_view> parts;
    std::string_view rest(path);
    // Empty parts are dropped, so "a//b" is rebuilt as "a/b".
    while (!rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (!part.empty())
            parts.push_back(part);
        if (slash == std::string_view::npos)
            break;
        rest.remove_prefix(slash + 1);
    }

    std::string result = absolute ? "/" : "";
    bool lost = false;  // once a part matched nothing, the rest cannot exist
    for (size_t i = 0; i < parts.size(); ++i) {
        const std::string_view part = parts[i];
        // "." and ".." are kept as written with no lookup, and after a lost part no more folders
        // are listed.
        if (lost || part == "." || part == "..") {
            result += part;
        } else {
            // Example: with data/pics/a.bmp on disk, "Data/Pics/A.BMP" resolves part by part to
            // "data/", "data/pics/", then "data/pics/a.bmp".
            result = resolveIn(result, part);
            lost = !exists(result);
        }
        // A separator goes between parts, and after the last part only when the input ended with
        // one.
        if (i + 1 < parts.size() || trailing)
            result += '/';
    }
    return result;
}

std::string resolveIn(const std::string& folder, std::string_view name)
{
    // The exact name is tried first, so it wins even when a differently cased entry sorts earlier
    // in the listing.
    const std::string asWritten = folder + std::string(name);
    if (exists(asWritten))
        return asWritten;
    std::vector<Entry> entries;
    if (listFolder(folder, entries)) {
        for (const Entry& entry : entries) {
            if (equalNoCase(entry.name, name))
                return folder + entry.name;
        }
    }
    // When the folder cannot be read or nothing matches, the name as written is returned, and
    // resolve then marks it lost.
    return asWritten;
}

bool exists(const std::string& path)
{
    struct stat info;
    // lstat does not follow links, so a link whose target is gone still counts as existing.
    return !path.empty() && lstat(path.c_str(), &info) == 0;
}

bool listFolder(const std::string& folder, std::vector<Entry>& out)
{
    out.clear();
    // An empty folder path is opened as ".", the current directory.
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return false;
    const int fd = dirfd(dir);
    while (const dirent* item = readdir(dir)) {
        const std::string_view name(item->d_name);
        if (name == "." || name == "..")
            continue;
        Entry entry{std::string(name), item->d_type == DT_DIR, item->d_type == DT_LNK};
        // Some file systems report no type in readdir. fstatat, relative to the open folder and
        // without following links, fills it in; if that also fails, both flags stay false.
        if (item->d_type == DT_UNKNOWN) {
            struct stat info;
            if (fstatat(fd, item->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
                entry.isFolder = S_ISDIR(info.st_mode);
                entry.isLink = S_ISLNK(info.st_mode);
            }
        }
        out.push_back(std::move(entry));
    }
    closedir(dir);
    // readdir order depends on the file system; sorting by lessName makes the listing the same
    // everywhere.
    std::sort(out.begin(), out.end(),
              [](const Entry& a, const Entry& b) { return lessName(a.name, b.name); });
    return true;
}

bool lessName(std::string_view a, std::string_view b)
{
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char ca = lowerAscii(a[i]);
        const unsigned char cb = lowerAscii(b[i]);
        if (ca != cb)
            return ca < cb;
    }
    // Example: "ab" < "abc" (shorter first), "a" < "B" (folded a < b), "B" < "b" (equal when
    // folded, then byte 66 < 98).
    if (a.size() != b.size())
        return a.size() < b.size();
    return a < b;
}

bool equalNoCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    }
    return true;
}

bool containsNoCase(std::string_view haystack, std::string_view needle)
{
    if (needle.size() > haystack.size())
        return false;
    // Every start position is tried; an empty needle matches at 0 and gives true.
    for (size_t i = 0; i + needle.size() <= haystack.size(); ++i) {
        if (equalNoCase(haystack.substr(i, needle.size()), needle))
            return true;
    }
    return false;
}

bool matchPattern(std::string_view name, std::string_view pattern)
{
    // This shortcut is needed because glob alone would reject names with no dot.
    if (pattern == "*.*")
        return true;
    // Example: "*." takes "readme" but not "a.txt", then globs "*". A lone "." is too short for
    // this case and is matched literally.
    if (pattern.size() > 1 && pattern.back() == '.') {
        if (name.find('.') != std::string_view::npos)
            return false;
        pattern.remove_suffix(1);
    }
    return globNoCase(name, pattern);
}

bool currentDirectory(std::string& out)
{
    // A path may be longer than any fixed buffer; grow until it fits.
    constexpr size_t LIMIT = size_t(1) << 22;
    // The buffer doubles from 256 bytes while getcwd reports ERANGE. At the 4 MiB limit (1 << 22),
    // or on any other error, it gives up.
    std::vector<char> buffer(256);
    for (;;) {
        if (getcwd(buffer.data(), buffer.size())) {
            out.assign(buffer.data());
            return true;
        }
        if (errno != ERANGE || buffer.size() >= LIMIT)
            return false;
        buffer.resize(buffer.size() * 2);
    }
}

}  // namespace Paths
