// A float track restarted at every beat: between beat i and beat i + 1 the
// value is the track at the time since beat i, plus i times the track's last
// key value when accumulating (a curve that climbs step by step).
#pragma once

#include "animation/KCXController.h"

class PointList;
class TrackManagerFloat;

class KCXControllerKeyFramer : public KCXController {
public:
    KCXControllerKeyFramer() : KCXController(TYPE_KEY_FRAMER) {}
    ~KCXControllerKeyFramer() override;

    void load(ChunkFileReader& chunk) override;
    void save(ChunkFileWriterManager* pManager) override;
    // 0 without beats or without a track.
    float getValue(float t) override;

    // Beat times := the points' x values in list order.
    void createBeatPosition(const PointList* pPoint);
    // A new empty holder unless the held track already has this type; then
    // type 1 linear, 4 Bezier, any other Hermite, from the points.
    void setInterpolationModel(const PointList* pPoint, int type);
    void createInterpolationModelLinear(const PointList* pPoint);
    void createInterpolationModelHermite(const PointList* pPoint);
    void createInterpolationModelBezier(const PointList* pPoint);

    int32_t getNbBeat() const { return m_nbBeat; }
    // Beat i; 0 out of range.
    float getBeat(int i) const { return i >= 0 && i < m_nbBeat && m_pBeat ? m_pBeat[i] : 0.0f; }
    bool isAccumulating() const { return m_accumulate != 0; }
    void setAccumulate(bool on) { m_accumulate = on ? 1 : 0; }
    float getLastKeyValue() const { return m_lastKeyValue; }
    TrackManagerFloat* getTrackManager() const { return m_pTrackManager; }

private:
    void warning(const char* text) const;
    void loadBeats(ChunkFileReader& chunk);
    void freeBeats();
    // The builders' common part: the track of the type with one key per
    // point, Bezier keys with the points' tangent types.
    void buildTrack(const PointList* pPoint, int type, const char* nullMessage);
    void takeLastKeyValue();

    float m_value = 0.0f;
    TrackManagerFloat* m_pTrackManager = nullptr;
    int32_t m_nbBeat = 0;
    float* m_pBeat = nullptr;
    int32_t m_accumulate = 0;
    float m_lastKeyValue = 0.0f;
};
