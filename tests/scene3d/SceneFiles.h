// Scene tests' shared fixture: a scene loaded from bytes written to a scratch
// file, with every message recorded.
#pragma once

#include "core/Messages.h"
#include "scene3d/S3DScene.h"
#include "support/ChunkBuilder.h"
#include "support/K3xBuilder.h"

#include <string>
#include <vector>

struct LoadedScene {
    explicit LoadedScene(const std::vector<uint8_t>& file)
    {
        S3DScene::resetRunWarnings();
        scene.load(StringC(folder.write("scene.k3x", file).c_str()));
    }
    explicit LoadedScene(const K3xScene& description, bool compressed = false)
        : LoadedScene(k3xFile(description, compressed))
    {
    }

    std::vector<std::string> texts() const { return sink.texts(); }

    RecordingSink sink;
    ScratchFolder folder;
    S3DScene scene;
};

inline const char* const NO_CAMERA = "no camera to render the scene !";
