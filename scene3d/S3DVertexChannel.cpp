// The computed vertex channels: their records and their per-frame values.
#include "scene3d/S3DVertexChannel.h"

#include "scene3d/S3DLight.h"
#include "scene3d/S3DModifierRecord.h"
#include "scene3d/S3DModifierStack.h"

#include <algorithm>
#include <cmath>

using namespace ModifierRecord;

namespace {

// Chunk ids, each meaningful only among one record's children: 1 is the name in all three kinds,
// and 10 and 11 mean different things in Mix, Object and Distance records.
enum : uint16_t {
    CHUNK_NAME = 1,
    // Mix.
    CHUNK_FIRST = 10,
    CHUNK_SECOND = 11,
    CHUNK_OPERATION = 12,
    // Object (lights).
    CHUNK_LIGHTS = 10,
    CHUNK_LIGHT_NAME = 11,
    // Distance.
    CHUNK_MAX_DISTANCE = 2,
    CHUNK_MODIFIERS = 3,
    CHUNK_MODIFIER = 10,
    CHUNK_MODIFIER_REF = 11,
};

// A chunk of the given id whose only content is the text.
void writeString(ChunkFileWriterManager* pManager, uint16_t id, const StringC& text)
{
    writeChunk(pManager, id, [&text](ChunkFileWriter& c) { c.writeString(text); });
}

// A count read from a file, limited to the child chunks that could follow
// it (each at least a header), so that a damaged count allocates nothing
// unreasonable.
int32_t boundedCount(ChunkFileReader& chunk, int32_t count)
{
    // A zero or negative count is returned unchanged; resetNamedList then floors it at 0.
    if (count <= 0)
        return count;
    // For example, a count of 1000 in a chunk with room left for only 3 headers yields 3.
    const size_t most = chunk.remaining() / ChunkFileReaderManager::HEADER_SIZE;
    return static_cast<int32_t>(std::min<size_t>(static_cast<size_t>(count), most));
}

// A list of names read from a file and the objects they resolve to later,
// made anew for the count in chunk: the names empty, no object found yet.
template <class T>
void resetNamedList(ChunkFileReader& chunk, StringC*& pNames, T**& ppResolved, int32_t& nb)
{
    // The old arrays are freed first, so a repeated chunk of this kind replaces the list instead
    // of adding to it.
    delete[] pNames;
    delete[] ppResolved;
    pNames = nullptr;
    ppResolved = nullptr;
    // The count is read as the chunk's first value, ahead of its child chunks, in the order save
    // writes them.
    const int32_t count = boundedCount(chunk, chunk.readInt());
    nb = std::max(count, 0);
    if (nb > 0) {
        pNames = new StringC[static_cast<size_t>(nb)];
        // The () value-initialises the array, so each resolved pointer starts null until linking
        // fills it.
        ppResolved = new T*[static_cast<size_t>(nb)]();
    }
}

}  // namespace

S3DVertexChannel::~S3DVertexChannel()
{
    delete[] m_pValues;
}

void S3DVertexChannel::create(const StringC& name, int count)
{
    // A non-positive count leaves the name, values and count as they were.
    if (count <= 0)
        return;
    m_name = name;
    allocate(count);
}

void S3DVertexChannel::free()
{
    delete[] m_pValues;
    m_pValues = nullptr;
    m_count = 0;
}

void S3DVertexChannel::allocate(int count)
{
    if (count <= 0)
        return;
    // Any previous values are discarded; only the new count is kept.
    delete[] m_pValues;
    // Zeroed rather than left uninitialised: a channel read before its first
    // computation then weights nothing instead of garbage.
    m_pValues = new float[static_cast<size_t>(count)]();
    m_count = count;
}

void S3DVertexChannelMix::save(ChunkFileWriterManager* pManager) const
{
    writeString(pManager, CHUNK_NAME, m_name);
    writeString(pManager, CHUNK_FIRST, m_firstName);
    writeString(pManager, CHUNK_SECOND, m_secondName);
    writeInt(pManager, CHUNK_OPERATION, m_operation);
}

void S3DVertexChannelMix::load(ChunkFileReader& chunk)
{
    // Unknown ids are skipped, and a field whose chunk is absent keeps its previous value.
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_NAME:
            child.readString(m_name);
            break;
        case CHUNK_FIRST:
            child.readString(m_firstName);
            break;
        case CHUNK_SECOND:
            child.readString(m_secondName);
            break;
        case CHUNK_OPERATION:
            m_operation = child.readInt();
            break;
        default:
            break;
        }
    });
}

void S3DVertexChannelMix::compute()
{
    // With an input unresolved or without values, nothing is written and the values keep what they
    // last held (zero if never computed).
    if (!m_pFirst || !m_pSecond || !m_pFirst->m_pValues || !m_pSecond->m_pValues || !m_pValues)
        return;
    // The inputs are the same object's channels; the shortest array bounds
    // the loop all the same.
    const int count = std::min({m_count, m_pFirst->m_count, m_pSecond->m_count});
    const float* a = m_pFirst->m_pValues;
    const float* b = m_pSecond->m_pValues;
    for (int i = 0; i < count; ++i) {
        // With a = 0.7 and b = 0.5: operation 0 gives 1.0 (1.2 capped), 1 gives 0.2, any other
        // gives 0.35.
        switch (m_operation) {
        case 0:
            m_pValues[i] = std::min(a[i] + b[i], 1.0f);
            break;
        case 1:
            m_pValues[i] = std::max(a[i] - b[i], 0.0f);
            break;
        default:
            m_pValues[i] = a[i] * b[i];
            break;
        }
    }
}

S3DVertexChannelObject::~S3DVertexChannelObject()
{
    // Only the name array and the pointer array are freed, not the lights the pointers reach.
    delete[] m_pLightName;
    delete[] m_ppLight;
}

void S3DVertexChannelObject::save(ChunkFileWriterManager* pManager) const
{
    writeString(pManager, CHUNK_NAME, m_name);
    writeChunk(pManager, CHUNK_LIGHTS, [&](ChunkFileWriter& c) {
        // The count precedes the names so that load can size its arrays before reading them.
        c.writeInt(m_nbLight);
        // Without a name array the count is still written with no names after it, and load then
        // keeps that many empty names.
        for (int i = 0; i < m_nbLight && m_pLightName; ++i)
            writeString(pManager, CHUNK_LIGHT_NAME, m_pLightName[i]);
    });
}

void S3DVertexChannelObject::load(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        if (child.getId() == CHUNK_NAME) {
            child.readString(m_name);
        } else if (child.getId() == CHUNK_LIGHTS) {
            resetNamedList(child, m_pLightName, m_ppLight, m_nbLight);
            // Counts the names stored: names past the count are dropped, and slots with no name
            // chunk stay empty.
            int read = 0;
            forEachChild(child, [&](ChunkFileReader& name) {
                if (name.getId() == CHUNK_LIGHT_NAME && read < m_nbLight)
                    name.readString(m_pLightName[read++]);
            });
        }
    });
}

void S3DVertexChannelObject::compute(const Point3D* pLocal, int count, const Matrix& toLocal)
{
    // Until linking fills m_ppLight or values exist, the channel is left untouched.
    if (m_nbLight == 0 || !m_pValues || !m_ppLight || !pLocal)
        return;
    // A stack list is built around this channel's own light array and count, so the lights are lit
    // without copying them.
    S3DLightList lights;
    lights.m_nbLight = m_nbLight;
    lights.m_ppLight = m_ppLight;
    // The count is capped at m_count, so no vertex past the channel's array is written.
    lights.lightVerticesLocal(m_pValues, pLocal, std::min(count, m_count), toLocal);
}

S3DVertexChannelDistance::~S3DVertexChannelDistance()
{
    // The deformed array is owned here as well; the reference positions are the owner's and are
    // not freed.
    delete[] m_pModifierRef;
    delete[] m_ppModifier;
    delete[] m_pDeformed;
}

void S3DVertexChannelDistance::save(ChunkFileWriterManager* pManager) const
{
    writeString(pManager, CHUNK_NAME, m_name);
    writeFloat(pManager, CHUNK_MAX_DISTANCE, m_maxDistance);
    writeChunk(pManager, CHUNK_MODIFIERS, [&](ChunkFileWriter& c) {
        // The count comes first; each reference sits in its own chunk 10, wrapped around a chunk
        // 11.
        c.writeInt(m_nbModifier);
        for (int i = 0; i < m_nbModifier && m_pModifierRef; ++i)
            writeChunk(pManager, CHUNK_MODIFIER,
                       [&](ChunkFileWriter&) { writeString(pManager, CHUNK_MODIFIER_REF, m_pModifierRef[i]); });
    });
}

void S3DVertexChannelDistance::load(ChunkFileReader& chunk)
{
    forEachChild(chunk, [this](ChunkFileReader& child) {
        switch (child.getId()) {
        case CHUNK_NAME:
            child.readString(m_name);
            break;
        case CHUNK_MAX_DISTANCE:
            m_maxDistance = child.readFloat();
            break;
        case CHUNK_MODIFIERS: {
            resetNamedList(child, m_pModifierRef, m_ppModifier, m_nbModifier);
            int read = 0;
            forEachChild(child, [&](ChunkFileReader& entry) {
                // Entries past the count are ignored, and an entry with no chunk 11 leaves its
                // reference empty.
                if (entry.getId() != CHUNK_MODIFIER || read >= m_nbModifier)
                    return;
                StringC& ref = m_pModifierRef[read++];
                forEachChild(entry, [&](ChunkFileReader& name) {
                    if (name.getId() == CHUNK_MODIFIER_REF)
                        name.readString(ref);
                });
            });
            break;
        }
        default:
            break;
        }
    });
}

void S3DVertexChannelDistance::allocateDeformed(int count)
{
    // A channel without modifiers never gets a deformed array, so applyModifiers and compute stay
    // no-ops for it.
    if (m_nbModifier == 0 || count <= 0)
        return;
    delete[] m_pDeformed;
    m_pDeformed = new Point3D[static_cast<size_t>(count)];
    m_nbDeformed = count;
}

void S3DVertexChannelDistance::applyModifiers()
{
    if (m_nbModifier == 0 || !m_pDeformed || !m_pReference || !m_ppModifier)
        return;
    S3DModifierList list;
    list.m_nbModifier = m_nbModifier;
    list.m_ppModifier = m_ppModifier;
    applyModifierList(list, m_pDeformed, m_pReference, m_nbDeformed);
}

void S3DVertexChannelDistance::compute()
{
    // Each of modifiers, deformed points, values and reference is required; with any missing the
    // values keep their last contents.
    if (m_nbModifier == 0 || !m_pDeformed || !m_pValues || !m_pReference)
        return;
    // A maximum distance of 0 has no reciprocal: any movement counts as
    // full, none as nothing.
    const float inverse = m_maxDistance != 0.0f ? 1.0f / m_maxDistance : 0.0f;
    // Only vertices present in both the values and the deformed array are computed.
    const int count = std::min(m_count, m_nbDeformed);
    for (int i = 0; i < count; ++i) {
        const Point3D& d = m_pDeformed[i];
        const Point3D& r = m_pReference[i];
        const float dx = d.x - r.x;
        const float dy = d.y - r.y;
        const float dz = d.z - r.z;
        const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
        // With m_maxDistance 2, a move of (3, 4, 0) has distance 5, giving 2.5, then clamped to 1;
        // a move of 1 gives 0.5. A negative maximum gives negative values, which the clamp sets to
        // 0.
        float value = m_maxDistance != 0.0f ? distance * inverse : (distance > 0.0f ? 1.0f : 0.0f);
        m_pValues[i] = std::clamp(value, 0.0f, 1.0f);
    }
}
