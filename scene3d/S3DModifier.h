// The base of every modifier: what the object lists, the world-space
// elements and the effect controllers call on each frame, and the table of
// the type numbers that a "k3x" file stores in front of a modifier record.
#pragma once
#include "core/Point3D.h"

#include <cstdint>

class ChunkFileReader;
class ChunkFileWriterManager;

class S3DModifier {
public:
    enum Type : uint8_t {
        TYPE_NONE = 0,
        TYPE_SKIN = 1,
        TYPE_MORPH = 2,
        TYPE_BEND = 3,
        TYPE_STRETCH = 4,
        TYPE_NOISE = 5,
        TYPE_WAVE = 6,
        TYPE_TWIST = 7,
        TYPE_TAPE = 8,
        TYPE_SKEW = 9,
        TYPE_SPHERY = 10,
        TYPE_MELT = 11,
        TYPE_EXPLODE = 12,
    };

    S3DModifier() = default;
    virtual ~S3DModifier() = default;
    S3DModifier(const S3DModifier&) = delete;
    S3DModifier& operator=(const S3DModifier&) = delete;

    // The record's child chunks; the type byte in front of them is the
    // owner's to write and read.
    virtual void save(ChunkFileWriterManager* pManager) = 0;
    // reader is the chunk that holds the record, its cursor just after the
    // type byte.
    virtual void load(ChunkFileReader& reader) = 0;
    // Evaluates the tracks at time (scene frames).
    virtual void update(float time) = 0;
    // The per-frame constants; runs once per frame before any deformPoint.
    virtual void prepare() = 0;
    // Only the explosion fills it, and no list calls it.
    virtual void deformArray(Point3D* pOut, const Point3D* pIn, int count) = 0;
    // Writes the deformed position of one vertex into out and returns out.
    virtual Point3D& deformPoint(Point3D& out, float x, float y, float z, int vertexIndex) = 0;

    // A new modifier of a type number 1 to 12, with its defaults; null for
    // any other number.
    static S3DModifier* create(int type);
    // Which lists accept a type: the objects' own lists take 1 to 11, a
    // world-space element 3, 4, 5, 7, 8, 9 and 12.
    static bool isObjectListType(int type);
    static bool isWorldSpaceType(int type);
    // The class name of a type, "" for an unknown one.
    static const char* typeName(int type);

    uint8_t getType() const { return m_type; }
    bool needsBoundingBox() const { return m_bNeedBoundingBox != 0; }
    // The owner's box and pivot, copied in right after loading.
    void setBoundingBox(const Point3D& min, const Point3D& max)
    {
        m_bboxMin = min;
        m_bboxMax = max;
    }
    void setPivot(const Point3D& pivot) { m_pivot = pivot; }

    uint8_t m_type = TYPE_NONE;
    int32_t m_bNeedBoundingBox = 0;
    Point3D m_bboxMin{-100.0f, -100.0f, -100.0f};
    Point3D m_bboxMax{100.0f, 100.0f, 100.0f};
    Point3D m_pivot;
};
