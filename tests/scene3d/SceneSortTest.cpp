// Linking tri-objects into a scene and the scene-wide transparent lists:
// which lists are gathered, their depth keys, and the player's own sort,
// whose order of equal keys decides how blended pixels mix.
#include "SceneFiles.h"
#include "TriObjectScenes.h"
#include "core/Random.h"
#include "image2d/CImage32.h"
#include "scene3d/ViewPort.h"
#include "scene3d/S3DModifierMorph.h"
#include "scene3d/S3DModifierSkin.h"
#include "support/K3xModifiers.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>

namespace {

using Texts = std::vector<std::string>;

struct Item {
    float key;
    int id;
};

// The sort as written down: recursion on the right part, a loop on the left.
void referenceSort(Item** a, int lo, int hi)
{
    while (lo < hi) {
        const float pivot = a[(lo + hi) / 2]->key;
        int i = lo, j = hi;
        while (i <= j) {
            while (a[i]->key > pivot)
                ++i;
            while (a[j]->key < pivot)
                --j;
            if (j < i)
                break;
            std::swap(a[i], a[j]);
            ++i;
            --j;
        }
        if (i < hi)
            referenceSort(a, i, hi);
        hi = j;
    }
}

std::vector<int> sortedIds(std::vector<Item>& items)
{
    std::vector<Item*> p;
    for (Item& it : items)
        p.push_back(&it);
    std::vector<int> stack(2 * items.size() + 2);
    if (p.size() > 1)
        S3DScene::sortDescending(
            p.data(), 0, int(p.size()) - 1, [](const Item* i) { return i->key; }, stack.data());
    std::vector<int> ids;
    for (Item* i : p)
        ids.push_back(i->id);
    return ids;
}

K3xTriObject sorting(K3xTriObject t)
{
    t.sortTransparent = 1;
    return t;
}

// The same quicksort on entry ids: recursion on the right part, a loop on
// the left. `choose` is told each pivot's entry before its key is read.
template <class Key, class Choose>
void plainSort(int* ids, int lo, int hi, Key key, Choose choose)
{
    while (lo < hi) {
        choose(ids[(lo + hi) / 2]);
        const float pivot = key(ids[(lo + hi) / 2]);
        int i = lo, j = hi;
        while (i <= j) {
            while (key(ids[i]) > pivot)
                ++i;
            while (key(ids[j]) < pivot)
                --j;
            if (j < i)
                break;
            std::swap(ids[i], ids[j]);
            ++i;
            --j;
        }
        if (i < hi)
            plainSort(ids, i, hi, key, choose);
        hi = j;
    }
}

// Keys by position that make every middle pivot the smallest key of its
// range. The plain sort runs on undecided entries, which compare as larger
// than any decided key; each pivot is decided as it is chosen, taking the
// next key up. Every comparison made holds for the keys found, so the sort
// takes the same path on them: one entry peeled per pass.
std::vector<float> middlePivotKiller(int n)
{
    const float undecided = float(n);
    std::vector<float> keys(static_cast<size_t>(n), undecided);
    std::vector<int> ids(static_cast<size_t>(n));
    std::iota(ids.begin(), ids.end(), 0);
    float next = 0.0f;
    plainSort(
        ids.data(), 0, n - 1, [&](int id) { return keys[size_t(id)]; },
        [&](int id) {
            if (keys[size_t(id)] == undecided)
                keys[size_t(id)] = next++;
        });
    for (float& k : keys)
        if (k == undecided)
            k = next++;
    return keys;
}

// Ids in the order the plain sort leaves them, and how many keys it read.
std::vector<int> plainOrder(const std::vector<float>& keys, long* reads = nullptr)
{
    std::vector<int> ids(keys.size());
    std::iota(ids.begin(), ids.end(), 0);
    long count = 0;
    plainSort(
        ids.data(), 0, int(keys.size()) - 1,
        [&](int id) {
            ++count;
            return keys[size_t(id)];
        },
        [](int) {});
    if (reads)
        *reads = count;
    return ids;
}

// Ids in the order the player's sort leaves them, and how many keys it read.
std::vector<int> playerOrder(const std::vector<float>& keys, long* reads = nullptr)
{
    std::vector<int> ids(keys.size());
    std::iota(ids.begin(), ids.end(), 0);
    std::vector<int> stack(2 * keys.size());
    long count = 0;
    S3DScene::sortDescending(
        ids.data(), 0, int(keys.size()) - 1,
        [&](int id) {
            ++count;
            return keys[size_t(id)];
        },
        stack.data());
    if (reads)
        *reads = count;
    return ids;
}

}  // namespace

TEST(SceneSortTest, EqualKeysEndWhereTheExchangesLeaveThem)
{
    // Worked by hand: keys 1, 2, 2, 1. The pivot is item 1 (key 2); items 0
    // and 2 trade places, then the right part (items A and D, both 1) trades
    // once more. A stable sort would give B, C, A, D.
    std::vector<Item> items = {{1, 0}, {2, 1}, {2, 2}, {1, 3}};
    EXPECT_EQ(sortedIds(items), (std::vector<int>{2, 1, 3, 0}));
    // Three equal keys are reversed.
    std::vector<Item> equal = {{5, 0}, {5, 1}, {5, 2}};
    EXPECT_EQ(sortedIds(equal), (std::vector<int>{2, 1, 0}));
    std::vector<Item> one = {{5, 0}};
    EXPECT_EQ(sortedIds(one), (std::vector<int>{0}));
}

TEST(SceneSortTest, TheSortMatchesTheRecursiveFormOnManyKeys)
{
    Random::seed(1234);
    for (int round = 0; round < 200; ++round) {
        const int n = 1 + Random::next() % 300;
        // Few distinct keys, so most have equals.
        const int distinct = 1 + Random::next() % 8;
        std::vector<Item> items;
        for (int i = 0; i < n; ++i)
            items.push_back({float(Random::next() % distinct) * 0.5f - 1.0f, i});
        std::vector<Item> copy = items;
        std::vector<Item*> p;
        for (Item& it : copy)
            p.push_back(&it);
        referenceSort(p.data(), 0, n - 1);
        std::vector<int> expected;
        for (Item* i : p)
            expected.push_back(i->id);
        ASSERT_EQ(sortedIds(items), expected) << round;
        for (int i = 1; i < n; ++i)
            ASSERT_GE(items[size_t(expected[size_t(i - 1)])].key, items[size_t(expected[size_t(i)])].key);
    }
}

TEST(SceneSortTest, KeysLaidOutAgainstTheMiddlePivotSortAsThePlainQuicksortDoes)
{
    for (int n : {2, 3, 4, 17, 100, 1000, 5000}) {
        const std::vector<float> keys = middlePivotKiller(n);
        long plainReads = 0;
        const std::vector<int> expected = plainOrder(keys, &plainReads);
        // The layout is the plain sort's worst case: a pass per entry.
        if (n >= 100) {
            EXPECT_GT(plainReads, long(n) * n / 4) << n;
        }
        for (int k = 0; k < n; ++k)
            ASSERT_EQ(keys[size_t(expected[size_t(k)])], float(n - 1 - k)) << n;
        EXPECT_EQ(playerOrder(keys), expected) << n;
    }
}

TEST(SceneSortTest, TheSortReadsKeysAtMostEightNLog2NTimes)
{
    // The quicksort's passes down to a depth of 4 log2 n read each key about
    // once per level, then heapsort reads at most three keys per level of
    // its heap for each entry: within 8 n log2 n. Keys laid out against the
    // pivot would take about n^2 / 2 reads without a bound.
    Random::seed(99);
    for (int n : {100, 1000, 4096, 20000}) {
        const double bound = 8.0 * n * std::log2(double(n));
        std::vector<float> random(static_cast<size_t>(n));
        for (float& k : random)
            k = float(Random::next() * 32768 + Random::next());
        std::vector<float> few(static_cast<size_t>(n));
        for (float& k : few)
            k = float(Random::next() % 16);
        for (const std::vector<float>* keys : {&random, &few}) {
            long reads = 0;
            playerOrder(*keys, &reads);
            EXPECT_LE(double(reads), bound) << n;
        }
        long reads = 0;
        const std::vector<int> order = playerOrder(middlePivotKiller(n), &reads);
        std::printf("%d keys against the pivot: %ld reads, %.2f n log2 n\n", n, reads,
                    double(reads) / (double(n) * std::log2(double(n))));
        EXPECT_LE(double(reads), bound) << n << " keys against the pivot";
        EXPECT_EQ(order.size(), size_t(n));
    }
}

TEST(SceneSortTest, RandomKeysSortAsThePlainQuicksortDoes)
{
    Random::seed(4321);
    for (int round = 0; round < 12; ++round) {
        const int n = 2000 + Random::next() % 30000;
        // Distinct keys deep enough for the depth bound to end some ranges;
        // and keys of a few values, which the quicksort splits evenly, whose
        // equal keys must keep the order its exchanges give them.
        std::vector<float> distinct(static_cast<size_t>(n));
        std::iota(distinct.begin(), distinct.end(), 0.0f);
        for (int k = n - 1; k > 0; --k)
            std::swap(distinct[size_t(k)], distinct[size_t((Random::next() * 32768 + Random::next()) % (k + 1))]);
        std::vector<float> equals(static_cast<size_t>(n));
        const int values = 1 + Random::next() % 64;
        for (float& k : equals)
            k = float(Random::next() % values) * 0.25f;
        EXPECT_EQ(playerOrder(distinct), plainOrder(distinct)) << round;
        EXPECT_EQ(playerOrder(equals), plainOrder(equals)) << round;
    }
}

TEST(SceneSortTest, EqualKeysAmongManyValuesSortAsThePlainQuicksortDoesAtLargeCounts)
{
    // Depth keys of an ordinary scene: 65535 faces between 200 and 220 away,
    // each the float nearest a random depth. Floats there lie 2^-16 apart,
    // so about 1600 pairs of faces share a key among 65000 others. Their
    // ranges go deep enough that a limit of twice log2 n handed some to the
    // heapsort, which left such equal keys in another order; the quicksort's
    // own order must hold on every layout.
    const int n = 65535;
    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        Random::seed(seed);
        std::vector<float> keys(static_cast<size_t>(n));
        for (float& k : keys) {
            const double u = double(Random::next() * 32768 + Random::next()) / (32768.0 * 32768.0);
            k = float(-200.0 - 20.0 * u);
        }
        std::vector<float> sorted = keys;
        std::sort(sorted.begin(), sorted.end());
        const long shared = long(sorted.size()) - long(std::unique(sorted.begin(), sorted.end()) - sorted.begin());
        EXPECT_GT(shared, 1000) << "seed " << seed;
        EXPECT_EQ(playerOrder(keys), plainOrder(keys)) << "seed " << seed;
    }
}

TEST(SceneSortTest, FacesAloneBuildNoMixedList)
{
    K3xTriObject t = sorting(quad());
    LinkedScene linked(sceneWith({t}, {materialOf({transparentSub("t")})}));
    S3DScene& scene = linked.scene;
    EXPECT_EQ(scene.getNbSortedEntries(), 0);
    ASSERT_EQ(scene.getNbSortedFaces(), 2);
    // Every record carries its batch's routine and type.
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(scene.getSortedFaces()[i]->drawType, DRAW_TYPE_SHADE);
        EXPECT_EQ(scene.getSortedFaces()[i]->drawFace, &RecordingDraw::faceShade);
    }
    scene.update(0.0f);
    scene.prepare();
    linked.draw.calls.clear();
    scene.render();
    // The object's own second pass leaves them to the scene's list.
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "faceList 2"}));
    // Keys are the mean camera-space depth, far first.
    const S3DFaceDrawRecord* first = scene.getSortedFaces()[0];
    const S3DFaceDrawRecord* second = scene.getSortedFaces()[1];
    const float expected =
        (first->pCamera[0]->z + first->pCamera[1]->z + first->pCamera[2]->z) * 0.33333334f;
    EXPECT_EQ(first->depthKey, expected);
    EXPECT_GE(first->depthKey, second->depthKey);
}

TEST(SceneSortTest, FacesAndSpritesBuildAMixedListFacesFirst)
{
    K3xSubMaterial sub = transparentSub("t");
    sub.sprites = K3xSpriteLayer{};
    LinkedScene linked(sceneWith({sorting(quad())}, {materialOf({sub})}));
    S3DScene& scene = linked.scene;
    ASSERT_EQ(scene.getNbSortedEntries(), 6);
    EXPECT_EQ(scene.getNbSortedFaces(), 2);
    EXPECT_EQ(scene.getNbSortedSprites(), 4);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(scene.getSortedEntries()[i]->kind, i < 2 ? SORT_KIND_FACE : SORT_KIND_SPRITE);
    EXPECT_EQ(scene.getSortedEntries()[2]->pRecord, scene.getSortedSprites()[0]);
    EXPECT_EQ(scene.getSortedEntries()[2]->pKey, &scene.getSortedSprites()[0]->depthKey);
    scene.update(0.0f);
    scene.prepare();
    linked.draw.calls.clear();
    scene.render();
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "sorted 6"}));
    for (int i = 1; i < 6; ++i)
        EXPECT_GE(*scene.getSortedEntries()[i - 1]->pKey, *scene.getSortedEntries()[i]->pKey);
    // A sprite's key is its vertex's depth.
    const S3DSpriteDrawRecord* sprite = scene.getSortedSprites()[0];
    EXPECT_EQ(sprite->depthKey, sprite->pCamera->z);
}

TEST(SceneSortTest, LinesAreKeyedTenNearerThanTheirMiddle)
{
    K3xSubMaterial sub = transparentSub("t");
    sub.lines = K3xLineLayer{};
    LinkedScene linked(sceneWith({sorting(quad())}, {materialOf({sub})}));
    S3DScene& scene = linked.scene;
    ASSERT_EQ(scene.getNbSortedLines(), 5);
    ASSERT_EQ(scene.getNbSortedEntries(), 7);
    EXPECT_EQ(scene.getSortedEntries()[2]->kind, SORT_KIND_LINE);
    scene.update(0.0f);
    scene.prepare();
    scene.render();
    const S3DLineDrawRecord* line = linked.object().m_lineList.ppRecords[0];
    EXPECT_EQ(line->depthKey, (line->pCamera[0]->z + line->pCamera[1]->z) * 0.5f - 10.0f);
}

TEST(SceneSortTest, LinesAloneAreDrawnFarthestFirst)
{
    // Faces without a polygon layer leave the lines as the only sorted parts.
    K3xSubMaterial sub = subMaterial("l");
    sub.polygons->drawn = 0;
    sub.lines = K3xLineLayer{};
    K3xTriObject near = sorting(quad("near"));
    K3xTriObject far = sorting(quad("far"));
    far.node.position = {0.0f, 0.0f, -5.0f};
    LinkedScene linked(sceneWith({near, far}, {materialOf({sub})}));
    S3DScene& scene = linked.scene;
    ASSERT_EQ(scene.getNbSortedLines(), 10);
    EXPECT_EQ(scene.getNbSortedEntries(), 0);
    EXPECT_EQ(scene.getNbSortedFaces(), 0);
    scene.update(0.0f);
    scene.prepare();
    linked.draw.calls.clear();
    scene.render();
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "lines 10"}));
    ASSERT_EQ(linked.draw.calls.size(), 2u);
    auto drawn = static_cast<S3DLineDrawRecord* const*>(linked.draw.calls[1].first);
    // The far quad's five lines first, then the near one's.
    for (int k = 0; k < 10; ++k) {
        const S3DLineDrawRecord* line = drawn[k];
        EXPECT_EQ(line->depthKey, (line->pCamera[0]->z + line->pCamera[1]->z) * 0.5f - 10.0f);
        if (k > 0) {
            EXPECT_GE(drawn[k - 1]->depthKey, line->depthKey) << k;
        }
    }
    EXPECT_EQ(drawn[0]->pCamera[0]->z, 15.0f);
    EXPECT_EQ(drawn[9]->pCamera[0]->z, 10.0f);
}

TEST(SceneSortTest, LinesAloneShowTheNearestLineLast)
{
    // Two triangles that the camera sees as one: a far red one 20 away and a
    // near green one 15 away, their top edges both on the middle row 16 of
    // a 64 x 32 picture from column 16 to 48. The near one comes first in
    // the file. Blended at weight 255 the line drawn last gives the middle
    // of the row its colour alone: floor(255 x 255 / 256) = 254.
    auto triangle = [](const std::string& name, float distance) {
        K3xTriObject t = sorting(quad(name));
        const float z = 10.0f - distance;
        const float half = distance * 0.5f;
        t.vertices = {{0.5f - half, 0.5f, z}, {0.5f + half, 0.5f, z}, {0.5f - half, 0.5f - half * 0.5f, z}};
        t.faces = {{0, 2, 1}};
        return t;
    };
    auto lines = [](uint32_t colour) {
        K3xSubMaterial sub = subMaterial("l");
        sub.polygons->drawn = 0;
        K3xLineLayer layer;
        layer.blend = 0;
        layer.allEdges = 1;
        layer.colour = int32_t(colour);
        sub.lines = layer;
        return materialOf({sub});
    };
    K3xTriObject near = triangle("near", 15.0f);
    K3xTriObject far = triangle("far", 20.0f);
    far.materialId = 1;
    K3xScene description = sceneWith({near, far}, {lines(0x0000FF00), lines(0x00FF0000)});
    description.zBuffer = 0;
    LoadedScene loaded(description);
    CImage32Buffered image(64, 32);
    ViewPort viewPort;
    viewPort.setZBufferEnabled(false);
    viewPort.setScreen(&image);
    loaded.scene.setViewPort(&viewPort);
    loaded.scene.update(0.0f);
    loaded.scene.prepare();
    loaded.scene.render();
    EXPECT_EQ(loaded.texts(), Texts{});
    for (int x = 20; x <= 30; ++x)
        EXPECT_EQ(image.getPixels()[16 * 64 + x], 0x0000FE00u) << x;
}

TEST(SceneSortTest, ObjectsThatDoNotSortDrawTheirOwnTransparentParts)
{
    LinkedScene linked(sceneWith({quad()}, {materialOf({transparentSub("t")})}));
    EXPECT_EQ(linked.scene.getNbSortedFaces(), 0);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    linked.draw.calls.clear();
    linked.scene.render();
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "faces 2"}));
}

TEST(SceneSortTest, AMaterialIdEqualToTheMaterialCountLeavesNoMaterial)
{
    K3xTriObject t = sorting(quad());
    t.materialId = 5;
    std::vector<K3xMaterial> five(5, materialOf({transparentSub("t")}));
    LinkedScene linked(sceneWith({t}, five));
    const S3DTriObject& o = linked.object();
    EXPECT_EQ(o.m_pMaterial, nullptr);
    EXPECT_EQ(linked.texts(), Texts{"prepareMaterial: m_pMaterial NULL"});
    EXPECT_EQ(linked.sink.messages()[0].caption, "S3DTriObject warning: quad");
    EXPECT_FALSE(o.isVisible());
    EXPECT_EQ(o.m_nbOpaqueBatch + o.m_nbTransparentBatch + o.m_lineList.count + o.m_spriteList.count, 0);
    EXPECT_EQ(linked.scene.getNbSortedFaces(), 0);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    linked.draw.calls.clear();
    linked.scene.render();
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0"}));
    EXPECT_EQ(linked.object().m_bVisible, 0);
    // Id 4 finds the last one.
    t.materialId = 4;
    LinkedScene last(sceneWith({t}, five));
    EXPECT_EQ(last.object().m_pMaterial, last.scene.getMaterial(4));
}

TEST(SceneSortTest, TriObjectsComeFirstInTheHierarchyButAfterTheirParents)
{
    // D's parent is the tri-object T, whose parent is the dummy P.
    K3xScene s = sceneWith({quad("T")}, {materialOf({subMaterial("a")})});
    s.triObjects[0].node.parent = "P";
    s.dummies = {k3xDummy("D", "T"), k3xDummy("P")};
    LinkedScene linked(s);
    ASSERT_EQ(linked.scene.getNbHierarchy(), 2);
    EXPECT_EQ(linked.scene.getHierarchy(0), &linked.object());
    EXPECT_EQ(linked.scene.getHierarchy(1)->m_name, "D");
    EXPECT_EQ(linked.object().m_pParent, linked.scene.findNode("P"));
    EXPECT_EQ(linked.scene.findNode("T"), &linked.object());
    EXPECT_EQ(linked.scene.findTriObject("T"), &linked.object());
}

TEST(SceneSortTest, LightNamesResolveAtLinking)
{
    K3xTriObject t = quad();
    t.lightNames = {"omni", "missing"};
    K3xScene s = sceneWith({t}, {materialOf({subMaterial("a")})});
    K3xLight light;
    light.node = k3xNode("omni");
    s.lights = {light};
    LinkedScene linked(s);
    EXPECT_EQ(linked.object().m_ppLight[0], linked.scene.getLight(0));
    EXPECT_EQ(linked.object().m_ppLight[1], nullptr);
    EXPECT_EQ(linked.texts(), Texts{"Can t find light: missing"});
}

TEST(SceneSortTest, ATriObjectListWithMoreRecordsThanItsCountWarns)
{
    K3xScene s = sceneWith({quad("a"), quad("b")}, {materialOf({subMaterial("a")})});
    s.triObjectCount = 1;
    LinkedScene linked(s);
    EXPECT_EQ(linked.scene.getNbTriObject(), 1);
    EXPECT_EQ(linked.texts(), Texts{"loading TriObject error"});
}

TEST(SceneSortTest, ASortedFrameAllocatesNothing)
{
    K3xSubMaterial sub = transparentSub("t");
    sub.sprites = K3xSpriteLayer{};
    sub.lines = K3xLineLayer{};
    K3xTriObject t = sorting(cube());
    t.node.rotationTrack = K3xRotationTrack{{{0, {0, 0, 1, 0}}, {10, {1.5f, 0, 1, 0}}}};
    LinkedScene linked(sceneWith({t}, {materialOf({sub})}));
    AllocationWatch heap;
    for (float time : {0.0f, 4.0f, 9.0f}) {
        linked.scene.update(time);
        linked.scene.prepare();
        linked.scene.render();
    }
    if (AllocationWatch::available()) {
        EXPECT_EQ(heap.total(), 0u);
    }
    EXPECT_EQ(linked.scene.getNbSortedEntries(), 12 + 18 + 8);
}

TEST(SceneSortTest, BonesAndMorphTargetsAreBoundAndOnlyTriObjectsHidden)
{
    K3xTriObject skinned = quad("skinned");
    K3xSkin skin;
    skin.bones = {{"bone", {0, 0, 0}}, {"omni", {0, 0, 0}}, {"nobody", {0, 0, 0}}};
    skin.vertices.assign(4, {{1.0f, 0}});
    K3xMorph morph{{K3xMorphTarget{"ghost", 1.0f, std::nullopt}, K3xMorphTarget{"target", 0.5f, std::nullopt}}};
    skinned.modifiers = {{1, k3xBody(skin)}, {2, k3xBody(morph)}};
    K3xScene s = sceneWith({skinned, quad("bone"), quad("target")}, {materialOf({subMaterial("a")})});
    K3xLight light;
    light.node = k3xNode("omni");
    s.lights = {light};
    LinkedScene linked(s);
    EXPECT_EQ(linked.texts(), (Texts{"cant find bone", "cant find morph target"}));
    EXPECT_EQ(linked.sink.messages()[0].caption, "S3DScene warning:");
    EXPECT_EQ(linked.object(0).m_bRender, 1);
    EXPECT_EQ(linked.object(1).m_bRender, 0);
    EXPECT_EQ(linked.object(2).m_bRender, 0);
    // The light found as a bone stays a light: nothing hides it.
    auto* skinModifier = static_cast<S3DModifierSkin*>(linked.object(0).m_ppModifier[0]);
    EXPECT_EQ(skinModifier->m_pBone[1].m_pMatrix, &linked.scene.getLight(0)->m_node.getStoredMatrix());
    EXPECT_EQ(skinModifier->m_pBone[0].m_pMatrix, &linked.object(1).m_node.getStoredMatrix());
    EXPECT_EQ(skinModifier->m_pBone[2].m_pMatrix, nullptr);
    auto* morphModifier = static_cast<S3DModifierMorph*>(linked.object(0).m_ppModifier[1]);
    EXPECT_EQ(morphModifier->m_pTarget[1].m_pVertex, linked.object(2).m_pVertex);
    EXPECT_EQ(morphModifier->m_pTarget[0].m_pVertex, nullptr);
    linked.scene.update(0.0f);
    linked.scene.prepare();
    linked.draw.calls.clear();
    linked.scene.render();
    EXPECT_EQ(linked.draw.names(), (Texts{"setup 0", "faces 2"}));
}
