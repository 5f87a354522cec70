// Operations on the current directory and on the entries of a folder that
// carry one extension. Folders are listed in case-insensitive name order.
#pragma once

#include "core/StringC.h"

namespace FileTools {

bool getCurrentDirectory(StringC& out);
bool setCurrentDirectory(const StringC& path);
bool findFirstFile(StringC& out, const StringC& ext);
int countFile(const StringC& dir, const StringC& ext);
StringC getFile(const StringC& dir, const StringC& ext, int index);

}  // namespace FileTools
