// The animation track: a list of keys with one interpolation, chosen by a
// type byte. Track is the common base; TrackFloat, TrackPoint3D and
// TrackRotation are the three value kinds the holders keep; TrackKeyed holds
// the key array of a concrete class and its file form.
//
// Keys are expected in ascending time and are never sorted. Key times and
// getValue's time share the caller's unit (scene frames, or milliseconds).
#pragma once

#include "animation/TrackKeys.h"
#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "core/Point3D.h"
#include "core/Quaternion.h"

#include <cstddef>
#include <cstdint>

class Track {
public:
    // The type bytes the holders write and read.
    static constexpr uint8_t TYPE_LINEAR = 1;
    static constexpr uint8_t TYPE_HERMITE = 2;
    static constexpr uint8_t TYPE_TCB = 3;
    static constexpr uint8_t TYPE_BEZIER = 4;

    virtual ~Track() = default;
    // Derives what the interpolation needs from the keys; run it after every
    // change of keys (load does).
    virtual void prepare() = 0;
    // One chunk 1: int32 key count, then the records.
    virtual void save(ChunkFileWriterManager* pManager) = 0;
    // Walks the children of chunk; each chunk 1 replaces the keys. Prepares.
    virtual void load(ChunkFileReader& chunk) = 0;
    // n < 1 warns and changes nothing; otherwise n fresh keys replace the old.
    virtual void createKey(int n) = 0;
    virtual void deleteKeys() = 0;

    int getNbKey() const { return m_nbKey; }
    uint8_t getType() const { return m_type; }

protected:
    explicit Track(uint8_t type) : m_type(type) {}
    Track(const Track&) = delete;
    Track& operator=(const Track&) = delete;

    int32_t m_nbKey = 0;
    uint8_t m_type;
};

class TrackFloat : public Track {
public:
    virtual float getValue(float t) = 0;
    // The simple form; the TCB track ignores it.
    virtual void setKey(int index, float time, float value) = 0;
    // (time, value); the TCB track answers a zero key.
    virtual TrackKeyFloat getKey(int index) const = 0;

protected:
    using Track::Track;
};

class TrackPoint3D : public Track {
public:
    virtual Point3D getValue(float t) = 0;
    virtual void setKey(int index, float time, float x, float y, float z) = 0;
    virtual TrackKeyPoint3D getKey(int index) const = 0;

protected:
    using Track::Track;
};

class TrackRotation : public Track {
public:
    virtual Quaternion getValue(float t) = 0;
    virtual void setKey(int index, const TrackKeyRotation& key) = 0;
    virtual TrackKeyRotation getKey(int index) const = 0;

protected:
    using Track::Track;
};

// Shared by the track classes.
namespace TrackSupport {

// A warning with the tracks' caption.
void warn(const char* text);

// A time for the int32 of a file record: truncated toward zero, with NaN as
// 0 and values beyond int32 at its limits.
int32_t timeToInt(float time);

// floor(value) as an int32, with NaN as 0 and values beyond int32 at its limits.
int32_t floorToInt(float value);

// The ease of a TCB segment: u reshaped by the ease-from a of its first key
// and the ease-to b of its second.
float ease(float u, float a, float b);

// The cubic Hermite blend of two values and their tangents at u.
float hermite(float u, float v0, float tangent0, float v1, float tangent1);

// Where t falls among the keys: on the first key (one key, t at or before
// its time, or a t that compares with nothing, NaN), on the last key (t at
// or after its time), or inside segment i (0 <= i <= n - 2). The segment is
// the first whose end time is above t (strict) or at or above t (not strict);
// the search never passes the last segment, whatever the times hold.
enum class Spot { First, Last, Inside };

template <class Key>
Spot locate(const Key* keys, int n, float t, bool strict, int& segment)
{
    segment = 0;
    if (n <= 1 || !(t > keys[0].time))
        return Spot::First;
    if (t >= keys[n - 1].time)
        return Spot::Last;
    int i = 0;
    if (strict) {
        while (i < n - 2 && !(t < keys[i + 1].time))
            ++i;
    } else {
        while (i < n - 2 && !(t <= keys[i + 1].time))
            ++i;
    }
    segment = i;
    return Spot::Inside;
}

// A time difference to divide by: 0, which only keys at one time make,
// counts as 1 so that such keys give finite slopes and tangents.
inline float nonZero(float length) { return length == 0.0f ? 1.0f : length; }

// The length of a segment for the linear, Hermite and rotation-linear
// tracks: a zero length warns and is taken as 0.0000001.
float checkedInterval(float length);

}  // namespace TrackSupport

// The key array of one concrete class: createKey, deleteKeys, the file form
// and the checks of setKey and getKey.
template <class Base, class Key>
class TrackKeyed : public Base {
public:
    ~TrackKeyed() override { freeKeys(); }

    void createKey(int n) override
    {
        if (n < 1) {
            TrackSupport::warn("createKey: nbKey <= 0");
            return;
        }
        freeKeys();
        m_pKey = new Key[static_cast<size_t>(n)]();
        this->m_nbKey = n;
    }

    void deleteKeys() override { freeKeys(); }

    void save(ChunkFileWriterManager* pManager) override
    {
        ChunkFileWriter writer(pManager);
        writer.beginChunk(1);
        writer.writeInt(this->m_nbKey);
        for (int i = 0; i < this->m_nbKey; ++i)
            writeTrackRecord(writer, m_pKey[i]);
        writer.endChunk();
    }

    void load(ChunkFileReader& chunk) override
    {
        ChunkFileReader child;
        while (chunk.getNextChunk(child)) {
            if (child.getId() != 1)
                continue;
            const int32_t n = child.readInt();
            if (n >= 1 && !child.canRead(static_cast<size_t>(n), Key::FILE_BYTES)) {
                // More keys than the chunk has bytes for: a damaged record,
                // nothing of it is taken.
                freeKeys();
                continue;
            }
            this->createKey(n);
            if (n < 1)
                continue;
            for (int i = 0; i < n; ++i)
                readTrackRecord(child, m_pKey[i]);
        }
        this->prepare();
    }

    // The keys as they stand (derived fields included), or null.
    const Key* getKeys() const { return m_pKey; }

protected:
    explicit TrackKeyed(uint8_t type) : Base(type) {}

    bool hasKeys() const { return m_pKey && this->m_nbKey > 0; }

    // The checks of every setKey, in order, with their warnings.
    bool canSetKey(int index) const
    {
        if (index < 0) {
            TrackSupport::warn("setKey: index < 0");
            return false;
        }
        if (!hasKeys()) {
            TrackSupport::warn("setKey: pKey NULL");
            return false;
        }
        if (index >= this->m_nbKey) {
            TrackSupport::warn("setKey: not so much key");
            return false;
        }
        return true;
    }

    // The checks of getKey: a negative index fails without a warning.
    bool canGetKey(int index) const
    {
        if (index < 0)
            return false;
        if (!hasKeys()) {
            TrackSupport::warn("getKey: pKey NULL");
            return false;
        }
        if (index >= this->m_nbKey) {
            TrackSupport::warn("getKey: not so much key");
            return false;
        }
        return true;
    }

    TrackSupport::Spot locate(float t, bool strict, int& segment) const
    {
        return TrackSupport::locate(m_pKey, this->m_nbKey, t, strict, segment);
    }

    // Where t falls among the keys: false with the value set when no segment
    // is involved (the first or last key's value; without keys the default,
    // after a warning for the tracks that give one); true with the segment
    // and u, t's place in it.
    template <class Value>
    bool findSegment(float t, bool strict, bool warnWhenKeyless, Value& value, int& segment, float& u) const
    {
        if (!hasKeys()) {
            if (warnWhenKeyless)
                TrackSupport::warn("getValue: no key");
            value = Value();
            return false;
        }
        switch (locate(t, strict, segment)) {
        case TrackSupport::Spot::First:
            value = m_pKey[0].value;
            return false;
        case TrackSupport::Spot::Last:
            value = m_pKey[this->m_nbKey - 1].value;
            return false;
        case TrackSupport::Spot::Inside:
            break;
        }
        const Key& k0 = m_pKey[segment];
        const Key& k1 = m_pKey[segment + 1];
        u = (t - k0.time) / TrackSupport::checkedInterval(k1.time - k0.time);
        return true;
    }

    Key* m_pKey = nullptr;

private:
    void freeKeys()
    {
        delete[] m_pKey;
        m_pKey = nullptr;
        this->m_nbKey = 0;
    }
};
