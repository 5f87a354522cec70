// Operations on the current directory and on the entries of a folder that
// carry one extension. Folders are listed in case-insensitive name order, so
// "the first" entry is the same on every machine. Problems are shown with the
// caption "FileTools:" as information and the operation returns false.
#pragma once

#include "core/StringC.h"

namespace FileTools {

// out := current directory followed by '/'.
bool getCurrentDirectory(StringC& out);
// The path may be written with backslashes and in any letter case.
bool setCurrentDirectory(const StringC& path);
// out := the name of the first entry of the current directory that matches
// "*." + ext; false and out unchanged when there is none.
bool findFirstFile(StringC& out, const StringC& ext);
// The entries of dir (normally ending with a separator) that carry ext; a
// name holding ext anywhere, such as a.kcx.bak for kcx, counts as well.
int countFile(const StringC& dir, const StringC& ext);
// dir + the name of entry index among those countFile counts, or "NULL".
StringC getFile(const StringC& dir, const StringC& ext, int index);

}  // namespace FileTools
