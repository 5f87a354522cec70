// Paths as the shows wrote them (backslashes, any letter case, drive letters)
// turned into paths of this machine, and folder listings in one fixed order so
// that "the first file" of a folder is the same everywhere.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Paths {

// Deepest folder level a recursive search descends to below its start.
constexpr int MAX_SEARCH_DEPTH = 32;
// Folders one recursive search may list: a show's data is a few folders, and a
// name that climbs out of it ("..\..\x") must not walk the whole disk.
constexpr int MAX_SEARCH_FOLDERS = 1000;

// Text only, no look at the disk: '\' becomes '/'; a drive prefix ("C:") and
// a leading '\' are dropped, since the authoring machine's drive root means
// nothing here, so such a path is taken relative to the current directory.
// Only a path that starts with '/' as written stays absolute.
std::string normalize(std::string_view authored);

// The path of an entry as it lies on disk: normalize, then every part that
// does not exist as written is matched without regard to case in its folder
// (the first match in listing order; an exact match always wins). Parts that
// match nothing are kept as written. A trailing separator is kept.
std::string resolve(std::string_view authored);

// One name inside a folder that exists as written (its path as it lies on
// disk, ending with '/', or "" for the current directory): folder + the name
// as written when that entry exists, else + the first entry in listing order
// that matches it without regard to case, else + the name as written. The
// name is taken as it stands, separators and colons included.
std::string resolveIn(const std::string& folder, std::string_view name);

// True when an entry (file, folder or link) exists at exactly this path.
bool exists(const std::string& path);

struct Entry {
    std::string name;
    bool isFolder;  // a real folder; a link to a folder is not one
    bool isLink;
};

// The entries of a folder ("" is the current directory) without "." and
// "..", sorted by lessName. False when the folder cannot be read.
bool listFolder(const std::string& folder, std::vector<Entry>& out);

// Case-insensitive name order (ASCII letters folded to lower case), ties
// broken by plain byte order, so the order is total and machine-independent.
bool lessName(std::string_view a, std::string_view b);
bool equalNoCase(std::string_view a, std::string_view b);
// True when needle occurs in haystack, ASCII letter case ignored.
bool containsNoCase(std::string_view haystack, std::string_view needle);

// Folder wildcards as the authoring platform read them: '*' any run, '?' any
// one character, letter case ignored; "*.*" takes every name and a pattern
// ending in "." takes the names that have no extension.
bool matchPattern(std::string_view name, std::string_view pattern);

// The current directory without a trailing separator, read into a buffer
// that grows as needed. False when it cannot be read (it was removed, or a
// part of it can no longer be reached).
bool currentDirectory(std::string& out);

}  // namespace Paths
