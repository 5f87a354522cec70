// Writes the sample show's scenes and their textures.
#include "tools/SampleScene.h"

#include "support/AviWriter.h"
#include "support/ImageWriters.h"
#include "support/K3xModifiers.h"
#include "support/S2DSceneBuilder.h"
#include "tools/SceneDescription.h"

#include <cmath>
#include <filesystem>
#include <vector>

namespace SampleScene {

namespace {

using SceneDescription::triObject;

constexpr uint16_t CHECKER = 0, VIDEO = 1, GLASS = 2, SPARK = 3, RING = 4, BLOB = 5;

K3xPolygonLayer lit(K3xVec3 diffuse)
{
    K3xPolygonLayer p;
    p.mode = 0;
    p.ambient = {diffuse[0] * 0.45f, diffuse[1] * 0.45f, diffuse[2] * 0.45f};
    p.diffuse = diffuse;
    p.specular = {1.0f, 1.0f, 1.0f};
    p.specularPower = 20.0f;
    return p;
}

K3xPolygonLayer textured(const std::string& file)
{
    K3xPolygonLayer p;
    p.mode = 201;
    K3xMap map;
    map.texture = file;
    p.texture = map;
    return p;
}

K3xMaterial material(const std::string& name, K3xSubMaterial sub)
{
    K3xMaterial m;
    m.name = name;
    sub.name = name;
    m.subMaterials = {sub};
    return m;
}

std::vector<K3xMaterial> materials()
{
    K3xSubMaterial checker, video, glass, spark, ring, blob;
    checker.polygons = textured("data\\textures\\checker.bmp");
    video.polygons = textured("data\\textures\\clip.avi");
    // Half see-through, both sides, with its edges drawn and a spark on
    // every vertex.
    glass.polygons = lit({0.3f, 0.6f, 1.0f});
    glass.polygons->opacity = 0.5f;
    glass.polygons->twoSided = 1;
    glass.lines = K3xLineLayer{};
    glass.lines->colour = 0x0080C0FF;
    glass.sprites = K3xSpriteLayer{};
    glass.sprites->image = "data\\textures\\spark.tga";
    glass.sprites->depthScale = SPARK_DEPTH_SCALE;
    // Shapes draw only lines and sprites.
    spark.polygons = K3xPolygonLayer{};
    spark.polygons->drawn = 0;
    spark.lines = K3xLineLayer{};
    spark.lines->colour = 0x00FFD040;
    spark.sprites = K3xSpriteLayer{};
    spark.sprites->image = "data\\textures\\spark.tga";
    spark.sprites->depthScale = SPARK_DEPTH_SCALE;
    ring.polygons = lit({1.0f, 0.5f, 0.1f});
    blob.polygons = lit({0.3f, 0.9f, 0.3f});
    return {material("Checker", checker), material("Video", video), material("Glass", glass),
            material("Spark", spark),     material("Ring", ring),   material("Blob", blob)};
}

// The eye goes round the scene once in the world's 8 seconds.
K3xCamera travelling()
{
    K3xCamera c = k3xCamera("Camera01", {0.0f, 140.0f, 380.0f}, {0.0f, -20.0f, 0.0f});
    K3xPointTrack path;
    path.keys.clear();
    const int steps = 12;
    for (int i = 0; i <= steps; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / steps;
        path.keys.push_back({WORLD_FRAMES * i / steps,
                             {static_cast<float>(380.0 * std::sin(a)), 140.0f, static_cast<float>(380.0 * std::cos(a))}});
    }
    c.eye.positionTrack = path;
    return c;
}

// Segments of the meshes: the small copy (which seeds the fuzz target)
// keeps every object and modifier with a few faces each.
int detail(bool small, int segments) { return small ? (segments / 4 > 2 ? segments / 4 : 2) : segments; }

std::vector<K3xTriObject> objects(bool small)
{
    std::vector<K3xTriObject> list;
    // A checkered floor rippled by a wave, whose phase the scene controller drives.
    K3xTriObject floor = triObject("Floor", SceneDescription::grid(480.0f, 480.0f, detail(small, 12), detail(small, 12)), CHECKER, {0, -60, 0});
    K3xWave wave;
    wave.amplitude1 = 6.0f;
    wave.amplitude2 = 6.0f;
    wave.length = 160.0f;
    floor.modifiers.push_back({6, k3xBody(wave)});
    floor.stack = {"0"};
    list.push_back(floor);

    // A column wearing the video, bent by the beat (through the controller).
    K3xTriObject column =
        triObject("Column", SceneDescription::cylinder(26.0f, 120.0f, detail(small, 12), detail(small, 8)), VIDEO, {-130, -60, -40});
    K3xAxisModifier bend;
    bend.axis = 1;
    column.modifiers.push_back({3, k3xBody(bend)});
    column.stack = {"0"};
    list.push_back(column);

    // A glass ball: see-through faces, their edges and a spark at each vertex.
    K3xTriObject ball = triObject("Ball", SceneDescription::sphere(30.0f, detail(small, 6), detail(small, 10)), GLASS, {120, 10, 30});
    ball.lightNames = {"Omni01"};
    list.push_back(ball);

    // A blob that morphs into a flattened copy of itself and back.
    const SceneDescription::Mesh round = SceneDescription::sphere(28.0f, detail(small, 8), detail(small, 12));
    K3xTriObject blob = triObject("Blob", round, BLOB, {0, -20, 130});
    blob.lightNames = {"Omni01"};
    K3xMorph morph;
    K3xMorphTarget target;
    target.name = "BlobTarget";
    K3xFloatTrack weight;
    weight.keys = {{0, 0.0f}, {WORLD_FRAMES / 4, 1.0f}, {WORLD_FRAMES / 2, 0.0f}, {3 * WORLD_FRAMES / 4, 1.0f},
                   {WORLD_FRAMES, 0.0f}};
    target.weightTrack = weight;
    morph.targets = {target};
    blob.modifiers.push_back({2, k3xBody(morph)});
    blob.stack = {"0"};
    list.push_back(blob);
    SceneDescription::Mesh flat = round;
    for (K3xVec3& v : flat.vertices)
        v = {v[0] * 1.5f, v[1] * 0.4f, v[2] * 1.5f};
    list.push_back(triObject("BlobTarget", flat, BLOB, {0, -20, 130}));

    // A lit ring shaken by noise, behind the blob and drawn after it.
    K3xTriObject ring = triObject("Ring", SceneDescription::torus(60.0f, 18.0f, detail(small, 24), detail(small, 10)), RING, {0, -10, 0});
    ring.lightNames = {"Omni01"};
    K3xNoise noise;
    noise.animatePhase = 1;
    noise.scale = 40.0f;
    noise.strength = {3.0f, 3.0f, 3.0f};
    ring.modifiers.push_back({5, k3xBody(noise)});
    ring.stack = {"0"};
    K3xRotationTrack turn;
    turn.keys = {{0, {0.0f, 0.0f, 1.0f, 0.0f}}, {WORLD_FRAMES, {6.2831853f, 0.0f, 1.0f, 0.0f}}};
    ring.node.rotationTrack = turn;
    list.push_back(ring);

    // A textured crate that spins, twisted to and fro.
    K3xTriObject crate = triObject("Crate", SceneDescription::cube(44.0f), CHECKER, {-60, -38, 110});
    K3xRotationTrack spin;
    spin.keys = {{0, {0.0f, 0.0f, 1.0f, 0.0f}}, {WORLD_FRAMES, {-6.2831853f, 0.0f, 1.0f, 0.0f}}};
    crate.node.rotationTrack = spin;
    K3xAxisModifier twist;
    twist.axis = 1;
    K3xFloatTrack angle;
    angle.keys = {{0, -45.0f}, {WORLD_FRAMES / 2, 45.0f}, {WORLD_FRAMES, -45.0f}};
    twist.firstTrack = angle;
    crate.modifiers.push_back({7, k3xBody(twist)});
    crate.stack = {"0"};
    list.push_back(crate);
    return list;
}

std::vector<K3xShape> shapes()
{
    // A halo of sparks joined by lines round the ring.
    K3xShape halo;
    halo.kind = 1;
    halo.node = k3xNode("Halo");
    halo.materialId = SPARK;
    halo.points.clear();
    for (int i = 0; i <= 16; ++i) {
        const double a = 2.0 * 3.14159265358979 * i / 16;
        halo.points.push_back({static_cast<float>(100.0 * std::cos(a)), 30.0f, static_cast<float>(100.0 * std::sin(a))});
    }
    // A stream of particles along a line above the scene.
    K3xShape stream;
    stream.kind = 2;
    stream.node = k3xNode("Stream");
    stream.materialId = SPARK;
    stream.points.clear();
    for (int i = 0; i < STREAM_POINTS; ++i) {
        const float x = STREAM_FROM_X - 2.0f * STREAM_FROM_X * static_cast<float>(i) / (STREAM_POINTS - 1);
        stream.points.push_back({x, STREAM_Y, 0.0f});
    }
    K3xParticleParams p;
    p.count = STREAM_PARTICLES;
    p.periodMean = STREAM_PERIOD;
    p.periodSpread = 0.0f;
    p.intervalMean = STREAM_INTERVAL;
    p.intervalSpread = 0.0f;
    p.weightSpread = 0.0f;
    p.fixedPoints = 1;
    p.lines = 1;
    stream.particles = p;
    return {halo, stream};
}

std::vector<uint32_t> solid(int width, int height, uint32_t colour)
{
    return std::vector<uint32_t>(static_cast<size_t>(width) * height, colour);
}

// A checker of eight squares a side, grey and light blue.
std::vector<uint32_t> checker(int size)
{
    std::vector<uint32_t> pixels(static_cast<size_t>(size) * size);
    const int square = size / 8 > 0 ? size / 8 : 1;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<size_t>(y) * size + x] = ((x / square + y / square) % 2) ? 0x00404850 : 0x00B0D0F0;
    return pixels;
}

// Each frame a hue, with a white bar that runs down the picture.
std::vector<uint32_t> clipFrame(int size, int frame)
{
    std::vector<uint32_t> pixels = solid(size, size, clipColour(frame));
    const int bar = size * frame / CLIP_COUNT;
    const int thick = size / 16 > 0 ? size / 16 : 1;
    for (int y = bar; y < bar + thick && y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<size_t>(y) * size + x] = 0x00FFFFFF;
    return pixels;
}

}  // namespace

uint32_t clipColour(int frame)
{
    static const uint32_t hues[8] = {0x00E03030, 0x00E09030, 0x00D0D030, 0x0040C040,
                                     0x0030B0B0, 0x003060E0, 0x008040D0, 0x00D040A0};
    const int i = ((frame % CLIP_COUNT) + CLIP_COUNT) % CLIP_COUNT;
    return hues[(i / 2) % 8];
}

K3xScene world(bool small)
{
    K3xScene s;
    s.frames = WORLD_FRAMES;
    s.zBuffer = 1;
    s.materials = materials();
    K3xCamera close = k3xCamera("Camera02", {0.0f, 0.0f, CLOSE_EYE_Z}, {0.0f, 0.0f, 0.0f});
    s.cameras = {travelling(), close};
    // An omni light: it lights whatever faces it, wherever the eye is.
    K3xLight omni;
    omni.type = 1;
    omni.node = k3xNode("Omni01");
    omni.node.position = {200.0f, 250.0f, 300.0f};
    omni.farAttenuation = 2000.0f;
    s.lights = {omni};
    s.triObjects = objects(small);
    s.shapes = shapes();
    return s;
}

bool write(const std::string& folder, int pictureDivisor)
{
    const int divisor = pictureDivisor < 1 ? 1 : pictureDivisor;
    namespace fs = std::filesystem;
    std::error_code error;
    fs::create_directories(fs::path(folder) / "data" / "scenes", error);
    fs::create_directories(fs::path(folder) / "data" / "textures", error);
    // Textures keep a power of two a side, however small the copy.
    const int texture = 256 / divisor >= 8 ? 256 / divisor : 8;
    const int clip = CLIP_SIZE / divisor >= 8 ? CLIP_SIZE / divisor : 8;
    bool ok = testdata::writeFile(folder + "/data/textures/checker.bmp",
                                  testdata::makeBmp24(texture, texture, checker(texture)));
    ok = testdata::writeFile(folder + "/data/textures/spark.tga",
                             testdata::makeTga24(SPARK_SIZE, SPARK_SIZE, solid(SPARK_SIZE, SPARK_SIZE, 0x00FFFFFF), false)) &&
         ok;
    testdata::AviContent video;
    video.width = video.height = clip;
    video.framesPerSecond = 30;
    for (int i = 0; i < (divisor > 1 ? 2 : CLIP_COUNT); ++i)
        video.frames.push_back(testdata::aviFrame24(clip, clip, clipFrame(clip, i)));
    ok = testdata::writeFile(folder + "/data/textures/clip.avi", testdata::makeAvi(video)) && ok;

    const std::vector<uint8_t> scene = k3xFile(world(divisor > 1), true);
    ok = testdata::writeFile(folder + "/data/scenes/world.k3x", testdata::Bytes(scene.begin(), scene.end())) && ok;

    // One sprite at the centre of the 2D layer, showing the clip.
    s2dtest::Scene sprites;
    sprites.frames = CLIP_FRAMES;
    s2dtest::Image image;
    image.name = "Clip";
    image.colorFile = "data\\textures\\clip.avi";
    sprites.images = {image};
    sprites.sprites = {0};
    const std::vector<uint8_t> clipScene = sprites.bytes();
    ok = testdata::writeFile(folder + "/data/scenes/clip.s2d", testdata::Bytes(clipScene.begin(), clipScene.end())) &&
         ok;
    return ok;
}

}  // namespace SampleScene
