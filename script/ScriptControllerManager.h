// The script's animation controllers and its input device.
#pragma once

class CImage32;

class ScriptControllerManager {
public:
    // Once per frame, before any layer is drawn: every controller becomes stale
    // and the input device is polled.
    void invalidate() {}

    // The input-position marker: nine white 3x3 dots around the device's position.
    void drawCursor(CImage32* image) const;
    bool hasInputDevice() const { return false; }
};

// Nine 3x3 white dots centred on (x + dx, y + dy), dx and dy in -15, 0, +15.
void drawInputMarker(CImage32* image, int x, int y);
