// A video file through the reader that decodes every frame when opened.
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"
#include "image2d/CAvi.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    CAvi video(fuzzInputFile(data, size, "input.avi").c_str());
    for (int i = 0; i < 3; ++i)
        video.getFrame(i);
    return 0;
}
