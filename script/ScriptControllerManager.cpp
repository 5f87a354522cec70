#include "script/ScriptControllerManager.h"

#include "image2d/CImage32.h"

void ScriptControllerManager::drawCursor(CImage32* image) const
{
    (void)image;  // no input device exists until an input controller asks for one
}

void drawInputMarker(CImage32* image, int x, int y)
{
    if (!image)
        return;
    for (int dy = -15; dy <= 15; dy += 15)
        for (int dx = -15; dx <= 15; dx += 15)
            for (int py = -1; py <= 1; ++py)
                for (int px = -1; px <= 1; ++px)
                    image->setPixel(x + dx + px, y + dy + py, 0xFFFFFF);
}
