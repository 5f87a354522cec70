// One loaded 3D scene: the lists of everything its "k3x" file declares, the
// order in which parented elements inherit their parents' transforms, and the
// frame operations a 3D layer drives: setViewPort, setCamera, update,
// prepare, render. Effect controllers find its objects by name.
#pragma once

#include "core/StringC.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DDrawRecords.h"
#include "scene3d/S3DDummy.h"

#include <cstdint>
#include <string>

class ChunkFileReader;
class S3DShape;
class S3DTriObject;
class S3DLight;
class S3DMaterial;
class S3DSubMaterial;
class S3DWSModifier;
class S3DModifier;
class ViewPort;

class S3DScene {
public:
    // Root chunk id of a scene file.
    static constexpr uint16_t K3X_ROOT = 53454;

    S3DScene();
    ~S3DScene();
    S3DScene(const S3DScene&) = delete;
    S3DScene& operator=(const S3DScene&) = delete;

    // Reads the file, then links the scene, whatever was read. Problems are
    // reported and leave the scene as far as it was read.
    void load(const StringC& path);

    // The draw manager the scene's lists are linked against and drawn with;
    // set before load. Not owned. Null returns to the scene's own.
    void setDrawManager(S3DDrawRoutines* drawManager);
    S3DDrawRoutines& getDrawManager() const { return *m_pDrawManager; }

    void setViewPort(ViewPort* viewPort);
    void setCamera(int index);
    void update(float time);
    void prepare();
    void render();

    // The shape table: a negative count warns and changes nothing.
    void createShape(int count);
    // Kinds 1 to 3 make a shape of that kind; another kind warns and leaves
    // the entry empty; an index outside the table does nothing.
    void newShape(int index, int kind);

    S3DMaterial* getMaterial(int id) const;

    S3DElement* findNode(StringC name);
    S3DTriObject* findTriObject(StringC name);
    S3DShape* findShape(StringC name);
    S3DCamera* findCamera(StringC name);
    S3DWSModifier* findWSModifierElement(StringC name);
    S3DWSModifier* findWSModifier(StringC name);
    S3DLight* findLight(StringC name);
    S3DModifier* findModifier(StringC name, int type);
    S3DSubMaterial* findSubMaterial(StringC name, int index);
    S3DModifier* findModifierGizmo(StringC name, int index);
    static bool isGizmoType(int type);

    int getNbFrames() const { return m_nbFrames; }
    float getTime() const { return m_time; }
    int getCurrentCamera() const { return m_currentCamera; }
    int isZBufferNeeded() const { return m_bZBuffer; }
    const StringC& getName() const { return m_name; }
    ViewPort* getViewPort() const { return m_pViewPort; }

    int getNbTriObject() const { return m_nbTriObject; }
    S3DTriObject* getTriObject(int i) const;
    int getNbLight() const { return m_nbLight; }
    S3DLight* getLight(int i) const;
    int getNbMaterial() const { return m_nbMaterial; }

    // The scene-wide transparent lists of the objects that sort theirs.
    int getNbSortedFaces() const { return m_faceList.count; }
    S3DFaceDrawRecord* const* getSortedFaces() const { return m_faceList.ppRecords; }
    int getNbSortedLines() const { return m_edgeList.count; }
    S3DLineDrawRecord* const* getSortedLines() const { return m_edgeList.ppRecords; }
    int getNbSortedSprites() const { return m_pointList.count; }
    S3DSpriteDrawRecord* const* getSortedSprites() const { return m_pointList.ppRecords; }
    int getNbSortedEntries() const { return m_nbMixed; }
    S3DSortEntry* const* getSortedEntries() const { return m_ppMixed; }

    // Orders items[lo..hi] by descending key with the player's own
    // quicksort: items of equal key end in the order its exchanges leave,
    // which decides how blended pixels mix. Its depth is bounded: a range
    // still longer than a few items past four times log2 of the count is
    // finished by heapsort, so keys laid out against the middle pivot cost
    // n log n, not n^2 (distinct keys end in the same order either way).
    // `stack` holds at least 2 x (hi - lo + 1) ints.
    template <class Item, class Key>
    static void sortDescending(Item* items, int lo, int hi, Key key, int* stack);

    int getNbWSModifier() const { return m_nbWSModifier; }
    S3DWSModifier* getWSModifier(int i) const;
    int getNbDummy() const { return m_nbDummy; }
    S3DDummy* getDummy(int i) const { return i >= 0 && i < m_nbDummy ? &m_pDummy[i] : nullptr; }
    int getNbCamera() const { return m_nbCamera; }
    S3DCamera* getCamera(int i) const { return i >= 0 && i < m_nbCamera ? &m_pCamera[i] : nullptr; }
    int getNbShape() const { return m_nbShape; }
    S3DShape* getShape(int i) const { return i >= 0 && i < m_nbShape ? m_pShape[i] : nullptr; }
    // Parents before their children.
    int getNbHierarchy() const { return m_nbHierarchy; }
    S3DElement* getHierarchy(int i) const { return i >= 0 && i < m_nbHierarchy ? m_pHierarchy[i] : nullptr; }

    static void warning(const char* text);
    static void warning(const std::string& text) { warning(text.c_str()); }
    // The "not so much camera" warning is shown once per run; a new run in
    // the same process (a test) starts afresh.
    static void resetRunWarnings();

private:
    // File reading (S3DSceneFile.cpp).
    void readRoot(ChunkFileReader& root);
    void readDummies(ChunkFileReader& list);
    void readCameras(ChunkFileReader& list);
    void readShapes(ChunkFileReader& list);
    void readShapeRecord(int index, ChunkFileReader& record);
    void readTriObjects(ChunkFileReader& list);
    void readLights(ChunkFileReader& list);
    void readMaterials(ChunkFileReader& list);
    void readWSModifiers(ChunkFileReader& list);

    // Linking (S3DSceneLink.cpp).
    void link();
    void buildHierarchyOrder();
    void linkSkinsAndMorphs();
    void resolveWSModifiers();
    void hideBonesAndTargets();
    void resolveLights();
    void bindMaterials();
    void resolvePlaneObjects();
    void buildSortList();
    void computeDepthKeys();
    void drawSortedList();

    // The caption of the scene's warnings.
    static constexpr const char* WARNING_CAPTION = "S3DScene warning:";

    // Ranges this short finish with the quicksort whatever their depth.
    static constexpr int SORT_SMALL_RANGE = 16;
    // The quicksort's depth limit, per halving of the count (per level of
    // log2 n).
    static constexpr int SORT_DEPTH_PER_LEVEL = 4;
    template <class Item, class Key>
    static void heapSortDescending(Item* items, int count, Key key);

    void deleteShapes();
    template <class Visit>
    void forEachElement(Visit visit);
    template <class Visit>
    void forEachModifierHolder(Visit visit);

    template <class Record, class Routine>
    struct SortedList {
        Routine draw = nullptr;
        Record** ppRecords = nullptr;
        int count = 0;
    };

    S3DTriObject* m_pTriObject = nullptr;
    uint16_t m_nbTriObject = 0;
    S3DLight* m_pLight = nullptr;
    uint16_t m_nbLight = 0;
    S3DMaterial* m_pMaterial = nullptr;
    uint16_t m_nbMaterial = 0;
    S3DShape** m_pShape = nullptr;
    uint16_t m_nbShape = 0;
    S3DWSModifier* m_pWSModifier = nullptr;
    uint16_t m_nbWSModifier = 0;
    S3DDummy* m_pDummy = nullptr;
    uint16_t m_nbDummy = 0;
    S3DCamera* m_pCamera = nullptr;
    uint16_t m_nbCamera = 0;
    ViewPort* m_pViewPort = nullptr;
    uint16_t m_nbFrames = 0;
    S3DElement** m_pHierarchy = nullptr;
    int m_nbHierarchy = 0;
    int m_currentCamera = 0;
    float m_time = 0.0f;
    int m_bZBuffer = 1;
    StringC m_name{"NULL"};
    int32_t m_value501 = 0;
    SortedList<S3DFaceDrawRecord, S3DFaceListRoutine> m_faceList;
    SortedList<S3DSpriteDrawRecord, S3DSpriteListRoutine> m_pointList;
    SortedList<S3DLineDrawRecord, S3DLineListRoutine> m_edgeList;
    S3DSortedListRoutine m_drawMixed = nullptr;
    S3DSortEntry* m_pMixed = nullptr;
    S3DSortEntry** m_ppMixed = nullptr;
    int m_nbMixed = 0;
    // Room for the sort's pending ranges, sized with the lists.
    int* m_pSortStack = nullptr;
    // The scene's own draw manager, which draws into the view port.
    S3DDrawRoutines* m_pOwnDrawManager;
    S3DDrawRoutines* m_pDrawManager;
};

template <class Item, class Key>
void S3DScene::sortDescending(Item* items, int lo, int hi, Key key, int* stack)
{
    if (lo >= hi)
        return;
    // Unlucky keys (a file can lay them out against the middle pivot) make
    // the quicksort peel one entry per pass. Past a depth of four times log2
    // of the count a range of more than a few entries is finished by
    // heapsort, whose worst case is n log n; before that, and for the small
    // ranges, the partitions and so the order of equal keys are the
    // quicksort's. Ordinary keys stay well within the limit: in random
    // layouts of 65535 keys no range of more than 16 entries lies deeper
    // than about 2.6 log2 n, so their equal keys keep the quicksort's order
    // (a limit of twice log2 n sent most such layouts to the heapsort).
    int limit = 0;
    for (unsigned n = unsigned(hi - lo + 1); n > 1; n >>= 1)
        limit += SORT_DEPTH_PER_LEVEL;
    // The ranges the recursive form would sort later wait on a stack of our
    // own, so a long list of unlucky keys cannot exhaust the call stack.
    // Each pending range holds two entries or more and none overlap, so at
    // most (count / 2) triples of lo, hi and depth wait at once.
    int top = 0;
    int depth = 0;
    for (;;) {
        while (lo < hi) {
            if (depth >= limit && hi - lo >= SORT_SMALL_RANGE) {
                heapSortDescending(items + lo, hi - lo + 1, key);
                break;
            }
            ++depth;
            const float pivot = key(items[(lo + hi) / 2]);
            int i = lo;
            int j = hi;
            while (i <= j) {
                while (i < hi && key(items[i]) > pivot)
                    ++i;
                while (j > lo && key(items[j]) < pivot)
                    --j;
                if (j < i)
                    break;
                Item swap = items[i];
                items[i] = items[j];
                items[j] = swap;
                ++i;
                --j;
            }
            if (i < hi) {
                stack[top++] = i;
                stack[top++] = hi;
                stack[top++] = depth;
            }
            hi = j;
        }
        if (top == 0)
            return;
        depth = stack[--top];
        hi = stack[--top];
        lo = stack[--top];
    }
}

template <class Item, class Key>
void S3DScene::heapSortDescending(Item* items, int count, Key key)
{
    // A heap whose root holds the smallest key; each smallest in turn goes
    // to the end of what is left.
    auto siftDown = [&](int root, int end) {
        const Item moving = items[root];
        const float movingKey = key(moving);
        for (;;) {
            int child = 2 * root + 1;
            if (child >= end)
                break;
            if (child + 1 < end && key(items[child + 1]) < key(items[child]))
                ++child;
            if (!(key(items[child]) < movingKey))
                break;
            items[root] = items[child];
            root = child;
        }
        items[root] = moving;
    };
    for (int root = count / 2 - 1; root >= 0; --root)
        siftDown(root, count);
    for (int end = count - 1; end > 0; --end) {
        Item smallest = items[0];
        items[0] = items[end];
        items[end] = smallest;
        siftDown(0, end);
    }
}
