// A script loaded into an engine whose clock the target sets, and a few frames
// rendered from it.
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"
#include "image2d/CImage32.h"
#include "script/ScriptEngine.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzzHeadless();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    int clock = 0;
    ScriptEngine engine;
    engine.setClockOverride([&clock] { return clock; });
    engine.load(fuzzInputFile(data, size, "show.kscx").c_str());
    engine.start();
    CImage32Buffered output(512, 256);
    for (int t : {0, 1000, 60000}) {
        clock = t;
        engine.render(&output);
    }
    return 0;
}
