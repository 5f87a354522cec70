// What tri-objects and point shapes share to deform their vertices: the
// modifier list and the stack that applies it, the world-space bindings, the
// computed channels (mix, distance, light) and the lights, with their records,
// their linking and their per-frame steps. The owner supplies its vertices and
// its built-in channels.
#pragma once

#include "core/Matrix.h"
#include "core/Point3D.h"
#include "core/StringC.h"
#include "scene3d/S3DChannelRef.h"
#include "scene3d/S3DModifierStack.h"
#include "scene3d/S3DVertexChannel.h"

#include <cstdint>
#include <initializer_list>
#include <utility>

class ChunkFileReader;
class ChunkFileWriterManager;
class S3DLight;
class S3DModifier;
class S3DWSModifier;

class S3DModifierHolder {
public:
    S3DModifierHolder() = default;
    virtual ~S3DModifierHolder();
    S3DModifierHolder(const S3DModifierHolder&) = delete;
    S3DModifierHolder& operator=(const S3DModifierHolder&) = delete;

    // Chunks 2000 to 2060 of an object's record; false for any other chunk.
    // Modifiers read here start with the owner's box and pivot as they are.
    bool loadModifierChunk(ChunkFileReader& chunk, const Point3D& bboxMin, const Point3D& bboxMax, const Point3D& pivot);

    // Chunks 2000 to 2060, each only when its list is not empty, in the
    // order the loader knows them.
    void saveModifierChunks(ChunkFileWriterManager* pManager) const;

    // The owner's channels by name, letter case ignored; "NULL" finds
    // nothing silently, an unknown name warns.
    virtual S3DVertexChannel* findChannel(StringC name) = 0;
    float* findVertexChannel(StringC name);
    virtual void warning(const char* text) const = 0;

    int m_nbMixChannel = 0;
    S3DVertexChannelMix* m_pMixChannel = nullptr;
    int m_nbObjectChannel = 0;
    S3DVertexChannelObject* m_pObjectChannel = nullptr;
    int m_nbDistanceChannel = 0;
    S3DVertexChannelDistance* m_pDistanceChannel = nullptr;
    // What the stack and the world-space bindings are applied through; they
    // point at the arrays below.
    S3DModifierList m_stackList;
    S3DModifierStack m_wsStack;

    // The modifier list (file order; a record of an unknown type leaves its
    // slot empty) and the stack that applies it.
    int m_nbModifier = 0;
    S3DModifier** m_ppModifier = nullptr;
    int m_nbStack = 0;
    StringC* m_pStackRef = nullptr;
    S3DModifier** m_ppStackModifier = nullptr;
    // The index each entry resolved to, -1 for none.
    int* m_pStackIndex = nullptr;
    S3DChannelRef* m_pStackChannel = nullptr;
    int m_nbWSBinding = 0;
    StringC* m_pWSName = nullptr;
    S3DWSModifier** m_ppWSModifier = nullptr;
    S3DChannelRef* m_pWSChannel = nullptr;

    // Chunk 2030: the lights by name, bound by the scene at linking.
    int m_nbLight = 0;
    S3DLight** m_ppLight = nullptr;
    StringC* m_pLightName = nullptr;

protected:
    // The distance and light channels by name (already without case); a
    // channel counts only when it holds values.
    S3DVertexChannel* findComputedChannel(const StringC& name);
    // What the owners' findChannel shares: no channel for no name or "NULL"
    // (in any case); else the first of the owner's own channels (name,
    // channel) whose name matches and which holds values, then the computed
    // ones; else a warning and none.
    S3DVertexChannel* findNamedChannel(StringC name,
                                       std::initializer_list<std::pair<const char*, S3DVertexChannel*>> own);
    // "%d" of the reference, a negative value as 0, modulo the modifier
    // count; -1 with a warning when there are no modifiers.
    int resolveModifierRef(const StringC& reference) const;
    // The stack entries to modifiers, and both lists to their arrays.
    void resolveStack();
    // Sizes the computed channels for count vertices and binds what they
    // read: the distance channels take pReference as their rest positions.
    void prepareChannels(const Point3D* pReference, int count);
    // The enabled stack and binding references to their channels.
    void resolveModifierChannelRefs();
    void updateModifiers(float time);
    // Light, distance and mix channels, in that order; pLocal are the
    // vertices before deformation, world the owner's world matrix.
    void computeChannels(const Point3D* pLocal, int count, const Matrix& world);
    // The stack (when it has entries) from in to out.
    void applyStack(Point3D* pOut, const Point3D* pIn, int count);
    // The bound world-space modifiers (when there are any), in place.
    void applyWorldSpace(Point3D* pCamera, int count);

private:
    void loadModifiers(ChunkFileReader& chunk, const Point3D& bboxMin, const Point3D& bboxMax, const Point3D& pivot);
    void loadStack(ChunkFileReader& chunk);
    void loadWSBindings(ChunkFileReader& chunk);
    void loadLightNames(ChunkFileReader& chunk);
    template <class Channel>
    void loadChannels(ChunkFileReader& chunk, uint16_t recordId, Channel*& pChannels, int& count);
};
