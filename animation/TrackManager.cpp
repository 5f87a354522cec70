// Track holders: the type byte, the file and memory forms around the tracks.
#include "animation/TrackManager.h"

#include "animation/TrackFloatBezier.h"
#include "animation/TrackFloatLinear.h"
#include "animation/TrackFloatTCB.h"
#include "animation/TrackPoint3DLinear.h"
#include "animation/TrackRotation.h"
#include "core/MemoryReader.h"
#include "core/Messages.h"

namespace {

const char* const UNKNOWN_TYPE = "unknow type";

// Maps a type byte to a new float track. An unknown type gets a warning and nullptr, which leaves
// the holder empty.
TrackFloat* newFloatTrack(int type)
{
    switch (type) {
    case Track::TYPE_LINEAR:
        return new TrackFloatLinear;
    case Track::TYPE_HERMITE:
        return new TrackFloatHermite;
    case Track::TYPE_TCB:
        return new TrackFloatTCB;
    case Track::TYPE_BEZIER:
        return new TrackFloatBezier;
    default:
        showWarning("TrackManagerFloat :", UNKNOWN_TYPE);
        return nullptr;
    }
}

TrackPoint3D* newPoint3DTrack(int type)
{
    // Point3D tracks have no Bezier kind, so that type takes the warning path here.
    switch (type) {
    case Track::TYPE_LINEAR:
        return new TrackPoint3DLinear;
    case Track::TYPE_HERMITE:
        return new TrackPoint3DHermite;
    case Track::TYPE_TCB:
        return new TrackPoint3DTCB;
    default:
        showWarning("TrackManagerPoint3D :", UNKNOWN_TYPE);
        return nullptr;
    }
}

TrackRotation* newRotationTrack(int type)
{
    // Rotation tracks exist only in the linear and TCB kinds.
    switch (type) {
    case Track::TYPE_LINEAR:
        return new TrackRotationLinear;
    case Track::TYPE_TCB:
        return new TrackRotationTCB;
    default:
        showWarning("TrackManagerRotation :", UNKNOWN_TYPE);
        return nullptr;
    }
}

void saveHeld(ChunkFileWriterManager* pManager, Track* pTrack)
{
    // An empty holder writes no chunk, so loading that data back leaves whatever track the holder
    // already had.
    if (!pTrack)
        return;
    ChunkFileWriter writer(pManager);
    writer.beginChunk(1);
    // The type byte comes first so that loadHeld can build the right class before the track reads
    // its own data.
    writer.writeByte(pTrack->getType());
    pTrack->save(pManager);
    writer.endChunk();
}

// Each chunk 1 replaces the held track by a new one of its type, loaded
// from that chunk; an unknown type leaves the holder empty.
template <class TrackKind, class Make>
void loadHeld(ChunkFileReader& chunk, TrackKind*& pTrack, Make make)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        if (child.getId() != 1)
            continue;
        const uint8_t type = child.readByte();
        // The old track is deleted before the new one is made, so an unknown type leaves the
        // holder null rather than keeping the old track.
        delete pTrack;
        pTrack = make(type);
        if (pTrack)
            pTrack->load(child);
    }
}

// Bytes per key of the memory form: the u16 time and the fields.
size_t memoryKeyBytes(int type)
{
    // After the u16 time, TCB keys hold six floats, Bezier keys five floats and two u16 types, and
    // the others one float; these sizes match the reads below.
    switch (type) {
    case Track::TYPE_TCB:
        return 2 + 6 * 4;
    case Track::TYPE_BEZIER:
        return 2 + 5 * 4 + 2 * 2;
    default:
        return 2 + 4;
    }
}

}  // namespace

TrackManagerFloat::~TrackManagerFloat() { delete m_pTrack; }

void TrackManagerFloat::createTrack(int type)
{
    delete m_pTrack;
    m_pTrack = newFloatTrack(type);
}

void TrackManagerFloat::createTrackFromMemory(MemoryReader& reader)
{
    // The old track is dropped first, so any early return leaves the holder empty.
    delete m_pTrack;
    m_pTrack = nullptr;
    const uint8_t type = reader.readByte();
    m_pTrack = newFloatTrack(type);
    if (!m_pTrack)
        return;

    const uint16_t count = reader.readShort();
    // The count is checked up front, so a count beyond the data never reaches createKey or the
    // read loop.
    if (count > 0 && !reader.canRead(count, memoryKeyBytes(type))) {
        // A count beyond the data: a damaged file. No keys are taken, and the
        // reader is left failed at its end, as a short read would leave it.
        while (reader.remaining() > 0)
            reader.readByte();
        reader.readByte();
        m_pTrack->prepare();
        return;
    }
    // Keys are allocated before any setKey call, because setKey ignores indices the track does not
    // accept.
    m_pTrack->createKey(count);
    for (int i = 0; i < count; ++i) {
        // Times in this form are whole unsigned 16-bit values.
        const float time = static_cast<float>(reader.readShort());
        switch (type) {
        case Track::TYPE_TCB: {
            TrackKeyFloatTCB key;
            key.time = time;
            key.value = reader.readFloat();
            key.bias = reader.readFloat();
            // Tension before continuity here, unlike the chunk files.
            key.tension = reader.readFloat();
            key.continuity = reader.readFloat();
            key.easeFrom = reader.readFloat();
            key.easeTo = reader.readFloat();
            // The full setKey is needed here, because the simple one does nothing on TCB tracks.
            static_cast<TrackFloatTCB*>(m_pTrack)->setKey(i, key);
            break;
        }
        case Track::TYPE_BEZIER: {
            // The 2D editor stores slopes per 1/160 of the time unit.
            const float value = reader.readFloat();
            // For example, a stored slope of 0.01 becomes 1.6 value units per time unit.
            const float inSlope = reader.readFloat() * 160.0f;
            const float inLength = reader.readFloat();
            const uint16_t inType = reader.readShort();
            const float outSlope = reader.readFloat() * 160.0f;
            const float outLength = reader.readFloat();
            const uint16_t outType = reader.readShort();
            static_cast<TrackFloatBezier*>(m_pTrack)
                ->setKey(i, time, value, inType, outType, inSlope, inLength, outSlope, outLength);
            break;
        }
        default:
            // Linear and Hermite keys carry only a value after the time.
            m_pTrack->setKey(i, time, reader.readFloat());
            break;
        }
    }
    // Slopes and tangents depend on neighbouring keys, so prepare runs once, after every key is
    // set.
    m_pTrack->prepare();
}

void TrackManagerFloat::save(ChunkFileWriterManager* pManager) { saveHeld(pManager, m_pTrack); }

void TrackManagerFloat::load(ChunkFileReader& chunk) { loadHeld(chunk, m_pTrack, newFloatTrack); }

TrackManagerPoint3D::~TrackManagerPoint3D() { delete m_pTrack; }

void TrackManagerPoint3D::save(ChunkFileWriterManager* pManager) { saveHeld(pManager, m_pTrack); }

void TrackManagerPoint3D::load(ChunkFileReader& chunk) { loadHeld(chunk, m_pTrack, newPoint3DTrack); }

void TrackManagerPoint3D::setTrack(TrackPoint3D* pTrack)
{
    // Passing the held track again must not delete it. Any other pointer replaces the old track,
    // and the holder owns the new one from then on.
    if (pTrack == m_pTrack)
        return;
    delete m_pTrack;
    m_pTrack = pTrack;
}

TrackManagerRotation::~TrackManagerRotation() { delete m_pTrack; }

void TrackManagerRotation::save(ChunkFileWriterManager* pManager) { saveHeld(pManager, m_pTrack); }

void TrackManagerRotation::load(ChunkFileReader& chunk) { loadHeld(chunk, m_pTrack, newRotationTrack); }

void TrackManagerRotation::setTrack(TrackRotation* pTrack)
{
    // The rotation holder follows the same rule: the current track is kept as is, and any other
    // pointer replaces and is owned.
    if (pTrack == m_pTrack)
        return;
    delete m_pTrack;
    m_pTrack = pTrack;
}
