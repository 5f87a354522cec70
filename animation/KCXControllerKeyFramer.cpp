/*
 * Evaluates a float track that restarts at each beat time, builds that track and the beat list
 * from point lists, and reads and writes both in the controller file. The beats and the track are
 * set apart from each other. createBeatPosition or chunk 10 fills m_pBeat, and
 * setInterpolationModel or chunk 11 replaces the track. Each change of track refreshes
 * m_lastKeyValue through takeLastKeyValue, and getValue adds it per beat when accumulating. Like
 * the other controllers, getValue computes once while stale and then answers the cached m_value.
 */
#include "animation/KCXControllerKeyFramer.h"

#include "animation/PointList.h"
#include "animation/TrackFloatBezier.h"
#include "animation/TrackManager.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Messages.h"

#include <new>

namespace {

// Bezier handles of built keys; the length is that of a fresh key.
constexpr float BUILT_HANDLE_LENGTH = 0.001f;

}  // namespace

KCXControllerKeyFramer::~KCXControllerKeyFramer()
{
    delete m_pTrackManager;
    delete[] m_pBeat;
}

void KCXControllerKeyFramer::warning(const char* text) const
{
    showWarning("KCXControllerKeyFramer", text);
}

float KCXControllerKeyFramer::getValue(float t)
{
    // While not stale, the cached value is answered whatever t is.
    if (!m_dirty)
        return m_value;
    m_value = 0.0f;
    // The flag is cleared before the checks, so a controller without beats or track answers 0 for
    // the rest of the frame without trying again.
    m_dirty = 0;
    if (m_nbBeat < 1 || !m_pBeat || !m_pTrackManager)
        return 0.0f;
    int i = 0;
    // Finds the last beat at or before t, expecting the beats in ascending order. Example: beats
    // 0, 500, 1000 and t 700 give i 1, so the track is read at 200. When t is before the first
    // beat, i stays 0 and the track is read at a negative time.
    while (i < m_nbBeat - 1 && t >= m_pBeat[i + 1])
        ++i;
    TrackFloat* pTrack = m_pTrackManager->getTrack();
    float v = pTrack ? pTrack->getValue(t - m_pBeat[i]) : 0.0f;
    // Example: at i 1 with a last key value of 2, the value is raised by 2; at i 2 it is raised by
    // 4.
    if (m_accumulate)
        v += static_cast<float>(i) * m_lastKeyValue;
    m_value = v;
    return m_value;
}

void KCXControllerKeyFramer::freeBeats()
{
    delete[] m_pBeat;
    m_pBeat = nullptr;
    m_nbBeat = 0;
}

void KCXControllerKeyFramer::createBeatPosition(const PointList* pPoint)
{
    if (!pPoint) {
        warning("createBeatPosition: pPoint NULL");
        return;
    }
    const int n = pPoint->getNbPoint();
    // An empty list leaves the previous beats unchanged.
    if (n < 1)
        return;
    // The array is reused when the count matches. When a new array cannot be allocated, freeBeats
    // has already left no beats and a count of 0.
    if (n != m_nbBeat || !m_pBeat) {
        freeBeats();
        m_pBeat = new (std::nothrow) float[static_cast<size_t>(n)];
        if (!m_pBeat)
            return;
        m_nbBeat = n;
    }
    // The beats are taken in list order and are not sorted here.
    for (int i = 0; i < n; ++i)
        m_pBeat[i] = pPoint->getPoint(i)->x;
}

void KCXControllerKeyFramer::takeLastKeyValue()
{
    TrackFloat* pTrack = m_pTrackManager ? m_pTrackManager->getTrack() : nullptr;
    // A keyless track has no last key; getKey would answer a zero key.
    m_lastKeyValue = pTrack && pTrack->getNbKey() > 0 ? pTrack->getKey(pTrack->getNbKey() - 1).value : 0.0f;
}

void KCXControllerKeyFramer::setInterpolationModel(const PointList* pPoint, int type)
{
    TrackFloat* pTrack = m_pTrackManager ? m_pTrackManager->getTrack() : nullptr;
    // A missing track or a track of another type gets a new empty holder. A track of the same type
    // keeps its holder, so buildTrack can reuse its keys when the count matches.
    if (!pTrack || pTrack->getType() != type) {
        delete m_pTrackManager;
        m_pTrackManager = new TrackManagerFloat;
    }
    if (type == Track::TYPE_LINEAR)
        createInterpolationModelLinear(pPoint);
    else if (type == Track::TYPE_BEZIER)
        createInterpolationModelBezier(pPoint);
    else
        createInterpolationModelHermite(pPoint);
    // This runs after the build, so accumulation uses the last key of the new track.
    takeLastKeyValue();
}

void KCXControllerKeyFramer::createInterpolationModelLinear(const PointList* pPoint)
{
    buildTrack(pPoint, Track::TYPE_LINEAR, "createInterpolationModelLinear: pPoint NULL");
}

void KCXControllerKeyFramer::createInterpolationModelHermite(const PointList* pPoint)
{
    buildTrack(pPoint, Track::TYPE_HERMITE, "createInterpolationModelHermite: pPoint NULL");
}

void KCXControllerKeyFramer::createInterpolationModelBezier(const PointList* pPoint)
{
    buildTrack(pPoint, Track::TYPE_BEZIER, "createInterpolationModelBezier: pPoint NULL");
}

void KCXControllerKeyFramer::buildTrack(const PointList* pPoint, int type, const char* nullMessage)
{
    if (!pPoint) {
        warning(nullMessage);
        return;
    }
    const int n = pPoint->getNbPoint();
    // An empty list leaves the held track as it was.
    if (n < 1)
        return;
    if (!m_pTrackManager)
        m_pTrackManager = new TrackManagerFloat;
    if (!m_pTrackManager->getTrack())
        m_pTrackManager->createTrack(type);
    // On a different key count, a new track of the requested type is made with n keys. Only the
    // direct create calls can reach this with a held track of another type, because
    // setInterpolationModel replaces such a track.
    if (m_pTrackManager->getTrack() && m_pTrackManager->getTrack()->getNbKey() != n) {
        m_pTrackManager->createTrack(type);
        if (m_pTrackManager->getTrack())
            m_pTrackManager->getTrack()->createKey(n);
    }
    TrackFloat* pTrack = m_pTrackManager->getTrack();
    if (!pTrack)
        return;
    // A held track of another kind (kept when its key count matched) takes
    // the plain keys.
    TrackFloatBezier* pBezier =
        pTrack->getType() == Track::TYPE_BEZIER ? static_cast<TrackFloatBezier*>(pTrack) : nullptr;
    for (int i = 0; i < n; ++i) {
        const CurvePoint* p = pPoint->getPoint(i);
        // Bezier keys take the points' in and out types and handles of BUILT_HANDLE_LENGTH; any
        // other track takes only time and value.
        if (pBezier && type == Track::TYPE_BEZIER)
            pBezier->setKey(i, p->x, p->y, p->inType, p->outType, 0.0f, BUILT_HANDLE_LENGTH, 0.0f,
                            BUILT_HANDLE_LENGTH);
        else
            pTrack->setKey(i, p->x, p->y);
    }
    pTrack->prepare();
}

void KCXControllerKeyFramer::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 10:
            loadBeats(child);
            break;
        case 11:
            // Chunk 11 replaces whatever track was held, of any type, and the last key value is
            // taken again from the loaded track.
            delete m_pTrackManager;
            m_pTrackManager = new TrackManagerFloat;
            m_pTrackManager->load(child);
            takeLastKeyValue();
            break;
        case 12:
            // Any nonzero value turns accumulation on.
            m_accumulate = child.readInt();
            break;
        default:
            break;
        }
    }
}

void KCXControllerKeyFramer::loadBeats(ChunkFileReader& chunk)
{
    // The beats are freed first, so an empty or damaged chunk 10 leaves no beats rather than the
    // previous ones.
    freeBeats();
    const int32_t n = chunk.readInt();
    // A count the chunk has no bytes for is damage, not a list to allocate.
    if (n < 1 || !chunk.canRead(static_cast<size_t>(n), 4))
        return;
    m_pBeat = new (std::nothrow) float[static_cast<size_t>(n)];
    if (!m_pBeat)
        return;
    m_nbBeat = n;
    for (int i = 0; i < n; ++i)
        m_pBeat[i] = chunk.readFloat();
}

void KCXControllerKeyFramer::save(ChunkFileWriterManager* pManager)
{
    ChunkFileWriter chunk(pManager);
    chunk.beginChunk(10);
    // Without an array the count is written as 0, and loadBeats reads that back as no beats.
    chunk.writeInt(m_pBeat ? m_nbBeat : 0);
    for (int i = 0; m_pBeat && i < m_nbBeat; ++i)
        chunk.writeFloat(m_pBeat[i]);
    chunk.endChunk();
    // Chunk 11 is written only when there is a track; loading a file without it keeps whatever
    // track was held before.
    if (m_pTrackManager && m_pTrackManager->getTrack()) {
        chunk.beginChunk(11);
        m_pTrackManager->save(pManager);
        chunk.endChunk();
    }
    chunk.beginChunk(12);
    chunk.writeInt(m_accumulate);
    chunk.endChunk();
}
