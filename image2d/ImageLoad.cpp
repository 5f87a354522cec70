// Loading of image files into a CImage32FromData.
#include "image2d/CImage32.h"

void CImage32FromData::load(const char* fileName)
{
    // The BMP and TGA readers are not built yet: the image stays empty.
    (void)fileName;
}
