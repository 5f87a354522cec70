// A BMP file through the picture loader a show's images use.
#include "core/Messages.h"
#include "fuzz/FuzzInput.h"
#include "image2d/CImage32.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RecordingSink sink;
    CImage32FromData image;
    image.load(fuzzInputFile(data, size, "input.bmp").c_str());
    return 0;
}
