// What a scene's materials cost: what their records hold, not the
// sub-material counts they state. A count costs nothing by itself; faces
// still name sub-materials modulo it.
#include "TriObjectScenes.h"
#include "scene3d/S3DShape.h"
#include "support/AllocationWatch.h"
#include "support/ResidentMemory.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

constexpr int32_t STATED = 4096;

// n materials, each stating 4096 sub-materials and holding one record that
// draws its polygons; a quad of the last material whose faces name
// sub-material 4095 (no record) and 0 (the record).
K3xScene statedMaterials(int n)
{
    std::vector<K3xMaterial> materials;
    for (int i = 0; i < n; ++i) {
        K3xMaterial m = materialOf({subMaterial("only" + std::to_string(i))});
        m.name = "m" + std::to_string(i);
        m.storedCount = STATED;
        materials.push_back(m);
    }
    K3xTriObject t = quad();
    t.materialId = uint16_t(n - 1);
    t.faceMaterials = {4095, 0};
    return sceneWith({t}, materials);
}

void loadsWithinItsRecords(int n)
{
    const std::vector<uint8_t> file = k3xFile(statedMaterials(n));
    const long startKb = testdata::statusKb("VmRSS");
    const bool peakKnown = testdata::resetPeakResident();
    {
        LinkedScene linked(statedMaterials(n));
        S3DScene& scene = linked.scene;
        ASSERT_EQ(scene.getNbMaterial(), n);
        EXPECT_EQ(linked.texts(), Texts{});
        for (int i = 0; i < n; ++i) {
            const S3DMaterial& m = *scene.getMaterial(i);
            ASSERT_EQ(m.m_nbSubMaterial, uint32_t(STATED)) << i;
            EXPECT_EQ(m.getSubMaterial(0)->m_name, ("only" + std::to_string(i)).c_str());
            const S3DSubMaterial* last = m.getSubMaterial(STATED - 1);
            ASSERT_NE(last, nullptr) << i;
            EXPECT_EQ(last->m_name, "NULL");
            EXPECT_EQ(last->m_poly.m_bPoly, 0);
            EXPECT_EQ(last->m_poly.m_opacity, 1.0f);
            EXPECT_EQ(m.getSubMaterial(STATED), nullptr);
        }
        const S3DMaterial& used = *scene.getMaterial(n - 1);
        S3DTriObject& quadObject = linked.object();
        EXPECT_EQ(quadObject.m_pFace[0].pSubMaterial, used.getSubMaterial(4095));
        EXPECT_EQ(quadObject.m_pFace[1].pSubMaterial, used.getSubMaterial(0));
        // Only the record's sub-material draws: one opaque batch of one face.
        ASSERT_EQ(quadObject.m_nbOpaqueBatch, 1);
        EXPECT_EQ(quadObject.m_pOpaqueBatch[0].count, 1);

        // Frames go through every material and allocate nothing.
        AllocationWatch heap;
        for (float time : {0.0f, 1.0f}) {
            scene.update(time);
            scene.prepare();
            scene.render();
        }
        if (AllocationWatch::available()) {
            EXPECT_EQ(heap.total(), 0u);
        }
    }
    const long peakKb = testdata::statusKb(peakKnown ? "VmHWM" : "VmRSS");
    std::printf("%d materials stating %d sub-materials, one record each (file of %zu bytes): resident %ld kB "
                "before, %s %ld kB\n",
                n, STATED, file.size(), startKb, peakKnown ? "peak" : "after", peakKb);
    ASSERT_GT(peakKb, 0);
    // What the scene added to the test program's own memory (the sanitizer's
    // baseline is large, the growth is what the scene costs).
    EXPECT_LT(peakKb - startKb, 300L * 1024);
}

}  // namespace

TEST(MaterialCost, TwoHundredMaterialsStatingManySubMaterialsLoadWithinTheirRecords) { loadsWithinItsRecords(200); }

TEST(MaterialCost, AThousandMaterialsStatingManySubMaterialsLoadWithinTheirRecords) { loadsWithinItsRecords(1000); }

TEST(MaterialCost, AShapeDrawsWithTheFirstSubMaterialThatWritersFind)
{
    // A plain shape draws its lines with sub-material 0 whatever its flags.
    // With five stated and no record, 0 is still one of its own, so what a
    // writer finds at 0 (or 5) is what the shape draws with, and the others
    // stay apart.
    K3xShape shape;
    shape.points = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    K3xMaterial material = materialOf({});
    material.name = "m";
    material.storedCount = 5;
    K3xScene s = sceneWith({}, {material});
    s.shapes = {shape};
    LinkedScene linked(s);
    const S3DShape* plain = linked.scene.getShape(0);
    ASSERT_NE(plain, nullptr);
    ASSERT_EQ(plain->getNbLine(), 2);
    S3DSubMaterial* first = linked.scene.findSubMaterial(StringC("m"), 5);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(plain->getLine(0)->pSubMaterial, first);
    EXPECT_EQ(plain->getLine(1)->pSubMaterial, first);
    EXPECT_EQ(linked.scene.getMaterial(0)->getSubMaterial(0), first);
    first->m_line.m_color = 0x00102030;
    EXPECT_EQ(linked.scene.getMaterial(0)->getSubMaterial(1)->m_line.m_color, 0x00FFFFFFu);
    EXPECT_EQ(linked.texts(), Texts{});
}
