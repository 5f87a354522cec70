// A whole show folder (script, pictures, AVI clips, 3D and 2D sprite scenes,
// animation- and effect-controller files) unpacked from one input, loaded by
// the engine and rendered for three frames in a row from the time the input
// names, through every layer the script describes.
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"
#include "image2d/CImage32.h"
#include "script/ScriptEngine.h"
#include "tools/ShowArchive.h"

#include <filesystem>
#include <system_error>

#include <unistd.h>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const ShowArchive::Show show = ShowArchive::unpack(data, size);
    if (show.entries.empty())
        return 0;
    const std::filesystem::path folder = std::filesystem::path(fuzzFolder()) / "show";
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    std::filesystem::create_directories(folder, error);
    ShowArchive::writeFolder(show, folder);

    RecordingSink sink;
    int clock = 0;
    {
        ScriptEngine engine;
        engine.setClockOverride([&clock] { return clock; });
        // The shell loads a script from inside its folder.
        if (chdir(folder.c_str()) != 0)
            return 0;
        engine.load(show.entries[0].name.c_str());
        if (chdir(fuzzFolder().c_str()) != 0)
            std::abort();
        engine.start();
        CImage32Buffered output(512, 256);
        // Three frames in a row: a controller that acts a frame late shows in
        // the second. The time is kept small enough not to wrap.
        const int first = static_cast<int>(show.firstFrameMs % 400000);
        for (int frame = 0; frame < 3; ++frame) {
            clock = first + frame * 40;
            engine.render(&output);
        }
    }
    return 0;
}
