// Morphing: the target records, the weights of the frame and the blend.
#include "scene3d/S3DModifierMorph.h"

#include "animation/TrackManager.h"
#include "core/Messages.h"
#include "scene3d/S3DModifierRecord.h"

using namespace ModifierRecord;

namespace {

// Holds the morph targets with their names, weights and weight tracks, reads and writes them as
// nested chunks, and blends an object's vertices towards the target vertices. update reads each
// tracked weight at the frame time, prepare lists the targets whose weight passes the threshold,
// and deformPoint adds each listed target's weighted offset from the point. Target vertices are
// pointers handed in through setTargetVertex, and the modifier does not copy them.
enum : uint16_t {
    CHUNK_PARAMS = 50,
    CHUNK_TARGET_LIST = 100,
    CHUNK_TARGET = 101,
    // Inside a target.
    CHUNK_TARGET_PARAMS = 50,
    CHUNK_TARGET_TRACKS = 250,
    // 101 is also the outer target id and 50 serves both levels; each id is compared only at its
    // own nesting level.
    CHUNK_NAME = 101,
    CHUNK_WEIGHT = 102,
    CHUNK_WEIGHT_TRACK = 301,
};

// Targets weighted at this or less are left out of the frame.
constexpr float NEGLIGIBLE_WEIGHT = 0.01f;

void warn(const char* message)
{
    showWarning(message, "S3DModifierMorph");
}

}  // namespace

S3DMorphTarget::~S3DMorphTarget()
{
    delete m_pWeightTrack;
}

void S3DMorphTarget::save(ChunkFileWriterManager* pManager)
{
    writeChunk(pManager, CHUNK_TARGET_PARAMS, [&](ChunkFileWriter&) { saveParams(pManager); });
    // The tracks chunk is written only when a weight track exists.
    if (m_pWeightTrack)
        writeChunk(pManager, CHUNK_TARGET_TRACKS, [&](ChunkFileWriter&) { saveTracks(pManager); });
}

void S3DMorphTarget::load(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        if (child.getId() == CHUNK_TARGET_PARAMS)
            loadParams(child);
        else if (child.getId() == CHUNK_TARGET_TRACKS)
            loadTracks(child);
    });
}

void S3DMorphTarget::saveParams(ChunkFileWriterManager* pManager)
{
    writeChunk(pManager, CHUNK_NAME, [&](ChunkFileWriter& c) { c.writeString(m_name); });
    writeFloat(pManager, CHUNK_WEIGHT, m_weight);
}

void S3DMorphTarget::saveTracks(ChunkFileWriterManager* pManager)
{
    if (m_pWeightTrack)
        writeChunk(pManager, CHUNK_WEIGHT_TRACK, [&](ChunkFileWriter&) { m_pWeightTrack->save(pManager); });
}

void S3DMorphTarget::loadParams(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        if (child.getId() == CHUNK_NAME)
            child.readString(m_name);
        else if (child.getId() == CHUNK_WEIGHT)
            m_weight = child.readFloat();
    });
}

void S3DMorphTarget::loadTracks(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        if (child.getId() != CHUNK_WEIGHT_TRACK)
            return;
        // A second weight-track chunk replaces the first.
        delete m_pWeightTrack;
        m_pWeightTrack = new TrackManagerFloat;
        m_pWeightTrack->load(child);
    });
}

S3DModifierMorph::~S3DModifierMorph()
{
    delete[] m_pTarget;
    delete[] m_pActive;
}

void S3DModifierMorph::save(ChunkFileWriterManager* pManager)
{
    writeChunk(pManager, CHUNK_PARAMS, [&](ChunkFileWriter&) { saveParams(pManager); });
}

void S3DModifierMorph::load(ChunkFileReader& reader)
{
    forEachChild(reader, [this](ChunkFileReader& chunk) {
        if (chunk.getId() == CHUNK_PARAMS)
            loadParams(chunk);
    });
}

void S3DModifierMorph::saveParams(ChunkFileWriterManager* pManager)
{
    writeChunk(pManager, CHUNK_TARGET_LIST, [&](ChunkFileWriter&) { saveTargetList(pManager); });
}

void S3DModifierMorph::loadParams(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        if (child.getId() == CHUNK_TARGET_LIST)
            loadTargetList(child);
    });
}

void S3DModifierMorph::saveTargetList(ChunkFileWriterManager* pManager)
{
    // Count 0 is written when there is no array, so the list reads back as empty.
    pManager->writeShort(m_pTarget ? m_nbTarget : 0);
    for (int i = 0; m_pTarget && i < m_nbTarget; ++i)
        writeChunk(pManager, CHUNK_TARGET, [&](ChunkFileWriter&) { m_pTarget[i].save(pManager); });
}

void S3DModifierMorph::loadTargetList(ChunkFileReader& chunk)
{
    const uint16_t count = chunk.readShort();
    // An empty list only zeroes the count and keeps the current arrays.
    if (count == 0) {
        m_nbTarget = 0;
        warn("loadTargetList: m_nbTarget <= 0");
        return;
    }
    create(count);
    int read = 0;
    // Records beyond the count are ignored; missing ones leave their targets default-constructed.
    forEachChild(chunk, [&](ChunkFileReader& child) {
        if (child.getId() == CHUNK_TARGET && read < m_nbTarget)
            m_pTarget[read++].load(child);
    });
}

void S3DModifierMorph::create(int count)
{
    if (count <= 0) {
        warn("create: nbTarget <= 0");
        return;
    }
    delete[] m_pTarget;
    delete[] m_pActive;
    // The count is clamped to 65535 to fit the 16-bit size. The active list restarts empty because
    // its indices referred to the old targets.
    const uint16_t n = static_cast<uint16_t>(count > 0xFFFF ? 0xFFFF : count);
    m_pTarget = new S3DMorphTarget[n];
    m_pActive = new int[n]();
    m_nbTarget = n;
    m_nbActive = 0;
}

StringC S3DModifierMorph::getTargetName(int index) const
{
    if (index < 0 || index >= m_nbTarget || !m_pTarget) {
        warn("getTargetName: not so much target");
        return StringC("");
    }
    return m_pTarget[index].m_name;
}

void S3DModifierMorph::setTargetVertex(int index, const Point3D* pVertex, int count)
{
    if (index < 0 || index >= m_nbTarget || !m_pTarget) {
        warn("setTargetVertex: not so much target");
        return;
    }
    // Only the pointer is kept, so the vertex array has to stay alive while deformPoint uses it; a
    // null pointer or a non-positive count makes the target pull nothing.
    m_pTarget[index].m_pVertex = pVertex;
    m_pTarget[index].m_nbVertex = pVertex && count > 0 ? count : 0;
}

void S3DModifierMorph::update(float time)
{
    for (int i = 0; m_pTarget && i < m_nbTarget; ++i) {
        TrackManagerFloat* pHolder = m_pTarget[i].m_pWeightTrack;
        // A target without a track holder keeps its loaded weight; a holder with no track sets the
        // weight to 0.
        if (!pHolder)
            continue;
        TrackFloat* pTrack = pHolder->getTrack();
        m_pTarget[i].m_weight = pTrack ? pTrack->getValue(time) : 0.0f;
    }
}

void S3DModifierMorph::prepare()
{
    m_nbActive = 0;
    // This runs after update so the list reflects the frame's weights; deformPoint blends only the
    // targets listed here, those weighted above 0.01.
    for (int i = 0; m_pTarget && i < m_nbTarget; ++i)
        if (m_pTarget[i].m_weight > NEGLIGIBLE_WEIGHT)
            m_pActive[m_nbActive++] = i;
}

Point3D& S3DModifierMorph::deformPoint(Point3D& out, float x, float y, float z, int vertexIndex)
{
    Point3D sum(x, y, z);
    for (int a = 0; a < m_nbActive; ++a) {
        const S3DMorphTarget& target = m_pTarget[m_pActive[a]];
        // A target that found no object, or has fewer vertices than this
        // object, pulls nothing where it has no vertex.
        if (!target.m_pVertex || vertexIndex < 0 || vertexIndex >= target.m_nbVertex)
            continue;
        const Point3D& t = target.m_pVertex[vertexIndex];
        const float w = target.m_weight;
        // Weights are not normalised: the result is p + Σ w·(t − p). Point (0,0,0) with target
        // (2,0,0) at 0.5 and target (0,4,0) at 0.25 gives (1,1,0), and weights summing above 1
        // overshoot.
        sum = Point3D(sum.x + w * (t.x - x), sum.y + w * (t.y - y), sum.z + w * (t.z - z));
    }
    out = sum;
    return out;
}
