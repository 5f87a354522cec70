// One frame's work on lights and materials allocates nothing: tracks,
// palettes, UV matrices, video frames and every lighting loop.
#include "RecordBytes.h"

#include "core/Messages.h"
#include "scene3d/S3DCamera.h"
#include "scene3d/S3DLight.h"
#include "scene3d/S3DMaterial.h"
#include "support/AllocationWatch.h"
#include "support/AviWriter.h"
#include "support/TempFolder.h"
#include "tests/animation/TrackTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace recordbytes;

TEST(LightMaterialFrame, AllocatesNothing)
{
    // The video is written and later loaded by the bare name spr.avi.
    TempFolder folder;
    RecordingSink sink;
    testdata::AviContent video;
    video.width = 4;
    video.height = 4;
    // Three 4x4 frames, each one solid colour that differs from the others, give the sprite image
    // several frames to step through.
    for (int k = 0; k < 3; ++k)
        video.frames.push_back(testdata::aviFrame24(4, 4, std::vector<uint32_t>(16, 0x00102030u * (k + 1))));
    ASSERT_TRUE(testdata::writeFile("spr.avi", testdata::makeAvi(video)));

    // The begin and end calls must balance. The float and point tracks give the material animated
    // values for each frame's update to evaluate.
    ChunkBuilder m;
    m.begin(131).begin(200).i32(1).begin(201);
    m.begin(2).begin(1);
    intChunk(m, 10, 1);
    m.begin(22).begin(1);
    intChunk(m, 20, 1);
    intChunk(m, 23, 1);
    m.end().begin(100);
    floatTrack(m, 115, 0.5f);
    floatTrack(m, 118, 0.5f);
    m.end().end();
    m.end().begin(100);
    floatTrack(m, 110, 0.5f);
    pointTrack(m, 112, 0.5f, 0.2f, 0.1f);
    m.end().end();
    m.begin(3).begin(100);
    pointTrack(m, 110, 0.5f, 0.2f, 0.1f);
    m.end().end();
    m.begin(4).begin(1);
    intChunk(m, 10, 1);
    m.begin(12);
    stringChunk(m, 1, "spr.avi");
    m.end().end().end();
    m.end().end().end();
    OpenedTree materialFile(m);
    S3DMaterial material;
    material.load(materialFile.root());
    // Exactly one sub-material is needed, because index 0 is used in the frame loop and in the
    // final check.
    ASSERT_EQ(material.m_nbSubMaterial, 1u);

    ChunkBuilder l;
    l.begin(111).begin(100);
    intChunk(l, 105, 2);
    l.end().begin(200);
    floatTrack(l, 201, 0.8f);
    floatTrack(l, 205, 0.9f);
    l.end().end();
    OpenedTree lightFile(l);
    S3DLight lights[3];
    lights[0].load(lightFile.root());
    // One light is loaded from the record, one is switched to plane type and one is left at the
    // defaults, so the lighting loops meet different light types.
    lights[1].m_type = S3DLight::TYPE_PLANE;
    // The count of 4 includes the null slot, which each lighting call must pass over.
    S3DLight* list[] = {&lights[0], nullptr, &lights[1], &lights[2]};
    S3DCamera camera;
    const std::vector<Point3D> positions(64, Point3D(1.0f, 2.0f, 30.0f));
    const std::vector<Point3D> normals(64, Point3D(0.0f, 0.0f, 1.0f));
    std::vector<float> out(64);
    ASSERT_EQ(sink.count(), 0u);

    // Everything allocated by loading exists before this point, so only the frame loop is
    // measured.
    AllocationWatch heap;
    for (int frame = 0; frame < 3; ++frame) {
        const float t = static_cast<float>(frame);
        material.update(t);
        material.prepare();
        // The camera is prepared before the lights because each light's prepare takes the camera.
        camera.update(t);
        camera.prepare();
        for (S3DLight& light : lights) {
            light.update(t);
            light.prepare(camera);
        }
        // The list is a stack aggregate built again each frame, so building it adds no heap use.
        S3DLightList onObject{4, list, &camera};
        onObject.lightVertices(out.data(), positions.data(), normals.data(), 64);
        onObject.lightVerticesNoNormal(out.data(), positions.data(), 64);
        onObject.lightVerticesLocal(out.data(), positions.data(), 64, Matrix());
        float u = 0.5f, v = 0.5f;
        material.m_pSubMaterial[0].m_poly.m_map.applyUVNoise(u, v);
    }
    if (AllocationWatch::available()) {
        EXPECT_EQ(heap.total(), 0u);
    }
    // After the frames, the sprite's video still has a current frame.
    EXPECT_NE(material.m_pSubMaterial[0].m_sprite.m_image.getCurrent(), nullptr);
    EXPECT_EQ(sink.count(), 0u);
}
