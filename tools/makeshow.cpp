// Writes the sample show into a folder: makeshow [--small] <folder>
// (--small: the small copy that seeds the whole-show fuzz target)
#include "tools/SampleShow.h"

#include <cstdio>
#include <cstring>
#include <filesystem>

int main(int argc, char** argv)
{
    SampleShow::Size size;
    if (argc == 3 && std::strcmp(argv[1], "--small") == 0) {
        size = SampleShow::SMALL;
        --argc;
        ++argv;
    }
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeshow [--small] <folder>\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (!SampleShow::write(argv[1], size)) {
        std::fprintf(stderr, "makeshow: could not write the show into %s\n", argv[1]);
        return 1;
    }
    std::printf("%s/sample.kscx\n", argv[1]);
    return 0;
}
