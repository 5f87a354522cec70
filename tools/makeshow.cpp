// Writes the sample show into a folder: makeshow <folder>
#include "tools/SampleShow.h"

#include <cstdio>
#include <filesystem>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: makeshow <folder>\n");
        return 2;
    }
    std::error_code error;
    std::filesystem::create_directories(argv[1], error);
    if (!SampleShow::write(argv[1])) {
        std::fprintf(stderr, "makeshow: could not write the show into %s\n", argv[1]);
        return 1;
    }
    std::printf("%s/sample.kscx\n", argv[1]);
    return 0;
}
