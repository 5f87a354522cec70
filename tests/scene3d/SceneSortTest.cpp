// Linking tri-objects into a scene and the scene-wide transparent lists:
// which lists are gathered, their depth keys, and the player's own sort,
// whose order of equal keys decides how blended pixels mix.
#include "TriObjectScenes.h"
#include "core/Random.h"
#include "scene3d/S3DModifierMorph.h"
#include "scene3d/S3DModifierSkin.h"
#include "support/K3xModifiers.h"
#include "support/AllocationWatch.h"

#include <gtest/gtest.h>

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
