// Tri-object tests' shared pieces: a draw manager that records what it is
// asked for and what it draws, a scene linked against it, and small meshes
// (a quad of two triangles, a cube, a strip).
#pragma once

#include "SceneFiles.h"
#include "scene3d/S3DDrawRecords.h"
#include "scene3d/S3DMaterial.h"
#include "scene3d/S3DTriObject.h"

#include <string>
#include <vector>

// Every routine it hands out logs its name and count when called; each kind
// of list gets its own routine, so a test sees which one an object stored.
class RecordingDraw : public S3DDrawRoutines {
public:
    struct Call {
        std::string routine;
        int count;
        const void* first;
    };

    void setup(S3DCamera*, ViewPort*) override { calls.push_back({"setup", 0, nullptr}); }
    S3DFaceListRoutine getDrawFaceFunction(const S3DFaceDrawRecord& first) override
    {
        return first.drawType == DRAW_TYPE_FLAT ? &facesFlat : &facesOther;
    }
    S3DFaceListRoutine getDrawFaceListFunction(S3DFaceDrawRecord* const*, int) override { return &faceList; }
    S3DLineListRoutine getDrawLineFunction(S3DLineDrawRecord* const*, int) override { return &lines; }
    S3DSpriteListRoutine getDrawVertexSpriteFunction(S3DSpriteDrawRecord* const*, int) override
    {
        return &sprites;
    }
    S3DSortedListRoutine getDrawSortedListFunction() override { return &sorted; }
    S3DFaceRoutine getDrawFaceShade() override { return &faceShade; }
    S3DFaceRoutine getDrawFaceFlat() override { return &faceFlat; }

    static void facesFlat(S3DDrawRoutines& m, S3DFaceDrawRecord* const* r, int n) { log(m, "facesFlat", n, r); }
    static void facesOther(S3DDrawRoutines& m, S3DFaceDrawRecord* const* r, int n) { log(m, "faces", n, r); }
    static void faceList(S3DDrawRoutines& m, S3DFaceDrawRecord* const* r, int n) { log(m, "faceList", n, r); }
    static void lines(S3DDrawRoutines& m, S3DLineDrawRecord* const* r, int n) { log(m, "lines", n, r); }
    static void sprites(S3DDrawRoutines& m, S3DSpriteDrawRecord* const* r, int n) { log(m, "sprites", n, r); }
    static void sorted(S3DDrawRoutines& m, S3DSortEntry* const* r, int n) { log(m, "sorted", n, r); }
    static void faceShade(S3DDrawRoutines&, S3DFaceDrawRecord*) {}
    static void faceFlat(S3DDrawRoutines&, S3DFaceDrawRecord*) {}

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const Call& c : calls)
            out.push_back(c.routine + " " + std::to_string(c.count));
        return out;
    }

    // Reserved so that recording a frame allocates nothing.
    RecordingDraw() { calls.reserve(256); }
    std::vector<Call> calls;

private:
    static void log(S3DDrawRoutines& m, const char* name, int n, const void* first)
    {
        static_cast<RecordingDraw&>(m).calls.push_back({name, n, first});
    }
};

// A scene loaded from a description and linked against a recording draw
// manager, messages recorded.
struct LinkedScene {
    explicit LinkedScene(const K3xScene& description)
    {
        S3DScene::resetRunWarnings();
        scene.setDrawManager(&draw);
        scene.load(StringC(folder.write("scene.k3x", k3xFile(description)).c_str()));
    }
    std::vector<std::string> texts() const { return sink.texts(); }
    S3DTriObject& object(int i = 0) { return *scene.getTriObject(i); }

    RecordingSink sink;
    ScratchFolder folder;
    RecordingDraw draw;
    S3DScene scene;
};

inline K3xSubMaterial subMaterial(const std::string& name)
{
    K3xSubMaterial s;
    s.name = name;
    return s;
}

// A transparent sub-material: drawn with an additive blend.
inline K3xSubMaterial transparentSub(const std::string& name)
{
    K3xSubMaterial s = subMaterial(name);
    s.polygons->blend = 1;
    return s;
}

inline K3xMaterial materialOf(std::vector<K3xSubMaterial> subs)
{
    K3xMaterial m;
    m.subMaterials = std::move(subs);
    return m;
}

// The unit square in z = 0 as faces {0,1,2} and {0,2,3}: they share the
// diagonal 0-2, which is edge 2 of the first face and edge 0 of the second.
inline K3xTriObject quad(const std::string& name = "quad")
{
    K3xTriObject t;
    t.node = k3xNode(name);
    t.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
    t.faces = {{0, 1, 2}, {0, 2, 3}};
    return t;
}

// A unit cube: 8 vertices, 12 faces wound outwards.
inline K3xTriObject cube(const std::string& name = "cube")
{
    K3xTriObject t;
    t.node = k3xNode(name);
    t.vertices = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    t.faces = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
               {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
    return t;
}

// A strip of n triangles over n + 2 vertices; consecutive faces share an edge.
inline K3xTriObject strip(int n, const std::string& name = "strip")
{
    K3xTriObject t;
    t.node = k3xNode(name);
    t.vertices.clear();
    for (int i = 0; i < n + 2; ++i)
        t.vertices.push_back({float(i / 2), float(i % 2), 0.0f});
    t.faces.clear();
    for (int i = 0; i < n; ++i)
        t.faces.push_back({uint16_t(i), uint16_t(i + 1), uint16_t(i + 2)});
    return t;
}

// One camera on the z axis looking at the origin, one material, the objects.
inline K3xScene sceneWith(std::vector<K3xTriObject> objects, std::vector<K3xMaterial> materials)
{
    K3xScene s;
    s.cameras = {k3xCamera("camera", {0.5f, 0.5f, 10.0f}, {0.5f, 0.5f, 0.0f})};
    s.materials = std::move(materials);
    s.triObjects = std::move(objects);
    return s;
}
