// Builds script text with every section in the order the engine reads them;
// sections not given stand there empty. Bodies are pasted as written.
#pragma once

#include <map>
#include <string>

inline std::string scriptText(const std::map<std::string, std::string>& bodies,
                              const std::string& music = "file: NULL\noffset: 0\n")
{
    static const char* order[] = {"LAYER_DIMENSION", "CONTROLLER", "IMAGE", "2D", "3D", "SKYBOX",
                                  "SCREEN_LAYER", "2D_DESC", "3D_DESC", "SKYBOX_DESC", "SPE_LAYER",
                                  "LAYER_DEPENDENCY", "MIX", "EFFECT", "MIX_DESC", "EFFECT_DESC",
                                  "LAYER_MANAGER"};
    std::string text = "<MUSIC>\n" + music + "</MUSIC>\n";
    for (const char* section : order) {
        auto it = bodies.find(section);
        text += std::string("<") + section + ">\n" + (it != bodies.end() ? it->second : "") + "</" + section +
                ">\n";
    }
    return text;
}

// A show whose one full-screen 3D layer, "d3", draws the scene of that file
// ("NULL" for none) from time 0.
inline std::string sceneScript(const std::string& sceneFile)
{
    return scriptText({
        {"LAYER_DIMENSION", "desc: full 512 256\n"},
        {"3D", "file: s " + sceneFile + "\n"},
        {"SCREEN_LAYER", "desc: out full\n"},
        {"3D_DESC", "desc: d3 s full NULL 0 0\n"},
        {"LAYER_MANAGER", "desc: out 1 0 100000 w d3\n"},
    });
}
