// A script written to a temporary folder, loaded into an engine whose clock
// the test sets, with a 512x256 output image.
#pragma once

#include "image2d/CImage32.h"
#include "script/ScriptEngine.h"
#include "support/TempFolder.h"

#include <string>
#include <utility>
#include <vector>

struct LoadedScript {
    TempFolder dir;
    ScriptEngine engine;
    CImage32Buffered output{512, 256};
    int clock = 0;

    // files: further files of the show (pictures, controller files), by
    // path relative to the show's folder, written before the script loads.
    explicit LoadedScript(const std::string& script,
                          const std::vector<std::pair<std::string, std::string>>& files = {})
    {
        for (const auto& [relative, content] : files)
            TempFolder::makeFile(relative, content);
        TempFolder::makeFile("show.kscx", script);
        std::string path = dir.path() + "/show.kscx";
        engine.setClockOverride([this] { return clock; });
        engine.load(path.c_str());
        engine.start();
    }

    // Renders the frame at t and returns one pixel of the output.
    uint32_t renderAt(int t, int x = 5, int y = 7)
    {
        clock = t;
        engine.render(&output);
        return output.getPixels()[x + y * output.getWidth()];
    }
};
