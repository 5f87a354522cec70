// Packs a show folder into one input of the whole-show fuzz target:
// packshow <folder> <output> [first-frame-ms]
#include "tools/ShowArchive.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    // Two or three arguments: the folder, the output file and an optional first frame in ms.
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: packshow <folder> <output> [first-frame-ms]\n");
        return 2;
    }
    ShowArchive::Show show;
    // Text that is not a number gives 0 ms.
    if (argc == 4)
        show.firstFrameMs = static_cast<uint32_t>(std::strtoul(argv[3], nullptr, 10));
    // A folder with no regular files reads successfully but holds no script, so it is refused as
    // well.
    if (!ShowArchive::readFolder(argv[1], show) || show.entries.empty()) {
        std::fprintf(stderr, "packshow: could not read a show from %s\n", argv[1]);
        return 1;
    }
    const std::vector<uint8_t> bytes = ShowArchive::pack(show);
    std::FILE* out = std::fopen(argv[2], "wb");
    // ok needs the file open and every byte written; the result of the close counts too.
    bool ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    if (out)
        ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "packshow: could not write %s\n", argv[2]);
        return 1;
    }
    std::printf("%s: %zu files, %zu bytes\n", argv[2], show.entries.size(), bytes.size());
    return 0;
}
