// The spherify deformer.
#include "scene3d/S3DModifierSphery.h"

#include "animation/TrackManager.h"
#include "scene3d/S3DModifierRecord.h"

#include <algorithm>
#include <cmath>

using namespace ModifierRecord;

namespace {

// Chunks 1 and 201 are top-level. Chunk 100 lives inside chunk 1, and chunk 301 lives inside chunk
// 201.
enum : uint16_t {
    CHUNK_PARAMS = 1,
    CHUNK_TRACKS = 201,
    CHUNK_PERCENT = 100,
    CHUNK_PERCENT_TRACK = 301,
};

// Zero counts as positive here. pull multiplies by the sign, so a zero component of d must still
// give a finite factor.
float signOf(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

}  // namespace

S3DModifierSphery::~S3DModifierSphery()
{
    delete m_pPercentTrack;
}

void S3DModifierSphery::save(ChunkFileWriterManager* pManager)
{
    writeChunk(pManager, CHUNK_PARAMS, [&](ChunkFileWriter&) { saveParams(pManager); });
    writeChunk(pManager, CHUNK_TRACKS, [&](ChunkFileWriter&) { saveTracks(pManager); });
}

void S3DModifierSphery::load(ChunkFileReader& reader)
{
    forEachChild(reader, [this](ChunkFileReader& chunk) {
        if (chunk.getId() == CHUNK_PARAMS)
            loadParams(chunk);
        else if (chunk.getId() == CHUNK_TRACKS)
            loadTracks(chunk);
    });
}

void S3DModifierSphery::update(float time)
{
    updateGizmo(time);
    evaluate(m_pPercentTrack, time, m_percent);
}

void S3DModifierSphery::prepare()
{
    prepareGizmo();
    invertObjectToGizmo();
    Point3D bmin, bmax;
    // For example, a box from (-2, -1, 0) to (2, 1, 4) has size (4, 2, 4), centre (0, 0, 2) and
    // radius 2. A percent of 50 gives factor 0.5.
    objectBox(bmin, bmax);
    const Point3D size(bmax.x - bmin.x, bmax.y - bmin.y, bmax.z - bmin.z);
    m_boxCenter = Point3D(bmin.x + size.x * 0.5f, bmin.y + size.y * 0.5f, bmin.z + size.z * 0.5f);
    m_radius = std::max({size.x, size.y, size.z}) * 0.5f;
    m_factor = m_percent * 0.01f;
}

Point3D& S3DModifierSphery::deformPoint(Point3D& out, float x, float y, float z, int)
{
    if (m_bDegenerate)
        return unchanged(out, x, y, z);
    const Point3D g = toGizmo(x, y, z);
    const Point3D& c = m_boxCenter;
    Point3D d(g.x - c.x, g.y - c.y, g.z - c.z);
    // A point exactly at the centre has no direction, and dividing by its zero length would fail.
    // It is sent out along the (1, 1, 1) diagonal instead.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f)
        d = Point3D(1.0f, 1.0f, 1.0f);
    const float k = m_radius / d.length();
    const float f = m_factor;
    // For k > 0, each component becomes c + d × (1 + f × (k - 1)). With f = 1, the point lands
    // exactly on the sphere of radius m_radius. For example, radius 2 and d = (1, 0, 0) give k = 2
    // and x = c.x + 2; with f = 0, the point stays put.
    auto pull = [k, f](float ci, float di) { return ci + di + f * (std::fabs(di * k) - std::fabs(di)) * signOf(di); };
    return fromGizmo(out, Point3D(pull(c.x, d.x), pull(c.y, d.y), pull(c.z, d.z)));
}

void S3DModifierSphery::saveParams(ChunkFileWriterManager* pManager)
{
    writeFloat(pManager, CHUNK_PERCENT, m_percent);
}

void S3DModifierSphery::loadParams(ChunkFileReader& chunk)
{
    // Only the percent chunk is read here; any other child is skipped.
    forEachChild(chunk, [this](ChunkFileReader& child) {
        if (child.getId() == CHUNK_PERCENT)
            m_percent = child.readFloat();
    });
}

void S3DModifierSphery::saveTracks(ChunkFileWriterManager* pManager)
{
    saveFloatTrack(pManager, CHUNK_PERCENT_TRACK, m_pPercentTrack);
}

void S3DModifierSphery::loadTracks(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        if (child.getId() == CHUNK_PERCENT_TRACK)
            loadFloatTrack(m_pPercentTrack, child);
    });
}
