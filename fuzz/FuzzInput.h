// What every fuzz target shares: the input written to a file of a given name
// in a folder of this process, so that readers take it the way a show gives
// it to them, through the file system. The folder is in memory where it can
// be: a disk under load would set the pace of the whole run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline const std::string& fuzzFolder()
{
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        for (std::string folder : {std::string("/dev/shm"), std::string(base && *base ? base : "/tmp")}) {
            folder += "/player-fuzz-XXXXXX";
            if (mkdtemp(folder.data())) {
                static std::string made = folder;
                std::atexit([] { std::filesystem::remove_all(made); });
                return folder;
            }
        }
        return std::string(".");
    }();
    return folder;
}

inline std::string fuzzInputFile(const uint8_t* data, size_t size, const char* name)
{
    const std::string path = fuzzFolder() + "/" + name;
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        if (size)
            std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    return path;
}

// Headless: no window, no sound device; and whatever a file makes the
// program write in its current folder lands in the scratch folder.
inline void fuzzHeadless()
{
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (chdir(fuzzFolder().c_str()) != 0)
        std::abort();
}
