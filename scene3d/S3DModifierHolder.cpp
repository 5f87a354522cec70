// The modifier part of an object's record, its linking and its frame steps,
// shared by tri-objects and point shapes.
#include "scene3d/S3DModifierHolder.h"

#include "core/ChunkFileReader.h"
#include "core/ChunkFileWriter.h"
#include "scene3d/S3DModifier.h"
#include "scene3d/S3DModifierRecord.h"

#include <cstdio>
#include <string>

namespace {

// Reads and writes an object's modifier chunks (2000 to 2060) and runs the per-frame deformation
// built from them. loadModifierChunk hands each chunk to a loader that reads a 16-bit count,
// reallocates the matching arrays and fills them from the records; saveModifierChunks writes the
// same lists back in the same layout. After loading, resolveStack, prepareChannels and
// resolveModifierChannelRefs turn stored index strings and channel names into pointers into the
// holder's own arrays and the owner's channels. The per-frame steps updateModifiers,
// computeChannels, applyStack and applyWorldSpace then work only through those arrays and
// pointers.
enum : uint16_t {
    CHUNK_MODIFIERS = 2000,
    MODIFIER_RECORD = 2001,
    CHUNK_STACK = 2010,
    STACK_RECORD = 2011,
    STACK_REFERENCE = 2012,
    STACK_CHANNEL = 2013,
    CHUNK_WS_BINDINGS = 2020,
    WS_RECORD = 2021,
    WS_NAME = 2022,
    WS_CHANNEL = 2023,
    CHUNK_LIGHTS = 2030,
    LIGHT_NAME = 2031,
    CHUNK_MIX_CHANNELS = 2040,
    MIX_RECORD = 2041,
    CHUNK_DISTANCE_CHANNELS = 2050,
    DISTANCE_RECORD = 2051,
    CHUNK_OBJECT_CHANNELS = 2060,
    OBJECT_RECORD = 2061,
};

// The records with `recordId` while fewer than the count were read; further
// ones are skipped.
template <class Fill>
void readSubList(ChunkFileReader& list, uint16_t recordId, int count, Fill fill)
{
    // filled counts only matching records, so a record with another id takes no slot; once count
    // slots are filled, the rest of the list is left unread.
    int filled = 0;
    ChunkFileReader record;
    while (filled < count && list.getNextChunk(record))
        if (record.getId() == recordId)
            fill(filled++, record);
}

// An array of count new (value-initialised) elements in place of the old
// one, or none for a count of 0.
template <class T>
void renew(T*& array, int count)
{
    delete[] array;
    // Value-initialisation leaves pointer slots null and numbers zero, which the loaders rely on
    // for records that never arrive: a count of 3 with two matching records leaves the third
    // element as constructed.
    array = count > 0 ? new T[count]() : nullptr;
}

// Records of a name and a channel reference, as the stack and the space
// warp bindings keep them.
void readNamedChannels(ChunkFileReader& list, uint16_t recordId, uint16_t nameId, uint16_t channelId, int count,
                       StringC* names, S3DChannelRef* channels)
{
    // A record's children may come in any order; a record without a name child keeps whatever the
    // caller put in names[i] beforehand (the loaders preset "NULL").
    readSubList(list, recordId, count, [&](int i, ChunkFileReader& record) {
        ChunkFileReader child;
        while (record.getNextChunk(child)) {
            if (child.getId() == nameId)
                child.readString(names[i]);
            else if (child.getId() == channelId)
                channels[i].load(child);
        }
    });
}

void writeNamedChannels(ChunkFileWriterManager* pManager, uint16_t listId, uint16_t recordId, uint16_t nameId,
                        uint16_t channelId, int count, const StringC* names, const S3DChannelRef* channels)
{
    using ModifierRecord::writeChunk;
    // An empty list writes no chunk at all, so on reading its count stays as the holder already
    // had it.
    if (count <= 0)
        return;
    writeChunk(pManager, listId, [&](ChunkFileWriter& list) {
        // The count goes first as a 16-bit value, then one record per entry holding a name chunk
        // and a channel chunk, the layout readNamedChannels reads back.
        list.writeShort(uint16_t(count));
        for (int i = 0; i < count; ++i)
            writeChunk(pManager, recordId, [&](ChunkFileWriter&) {
                writeChunk(pManager, nameId, [&](ChunkFileWriter& c) { c.writeString(names[i]); });
                writeChunk(pManager, channelId, [&](ChunkFileWriter&) { channels[i].save(pManager); });
            });
    });
}

}  // namespace

S3DModifierHolder::~S3DModifierHolder()
{
    // Modifiers are owned and deleted one by one. m_ppStackModifier repeats pointers from
    // m_ppModifier, so only its array is freed; the world-space modifier and light arrays are
    // likewise freed without their elements.
    for (int i = 0; i < m_nbModifier; ++i)
        delete m_ppModifier[i];
    delete[] m_ppModifier;
    delete[] m_pMixChannel;
    delete[] m_pObjectChannel;
    delete[] m_pDistanceChannel;
    delete[] m_pStackRef;
    delete[] m_ppStackModifier;
    delete[] m_pStackIndex;
    delete[] m_pStackChannel;
    delete[] m_pWSName;
    delete[] m_ppWSModifier;
    delete[] m_pWSChannel;
    delete[] m_pLightName;
    delete[] m_ppLight;
}

bool S3DModifierHolder::loadModifierChunk(ChunkFileReader& chunk, const Point3D& bboxMin, const Point3D& bboxMax,
                                          const Point3D& pivot)
{
    // Ids outside this set return false so the owner can handle the chunk itself.
    switch (chunk.getId()) {
    case CHUNK_MODIFIERS:
        loadModifiers(chunk, bboxMin, bboxMax, pivot);
        return true;
    case CHUNK_STACK:
        loadStack(chunk);
        return true;
    case CHUNK_WS_BINDINGS:
        loadWSBindings(chunk);
        return true;
    case CHUNK_LIGHTS:
        loadLightNames(chunk);
        return true;
    case CHUNK_MIX_CHANNELS:
        loadChannels(chunk, MIX_RECORD, m_pMixChannel, m_nbMixChannel);
        return true;
    case CHUNK_DISTANCE_CHANNELS:
        loadChannels(chunk, DISTANCE_RECORD, m_pDistanceChannel, m_nbDistanceChannel);
        return true;
    case CHUNK_OBJECT_CHANNELS:
        loadChannels(chunk, OBJECT_RECORD, m_pObjectChannel, m_nbObjectChannel);
        return true;
    default:
        return false;
    }
}

template <class Channel>
void S3DModifierHolder::loadChannels(ChunkFileReader& chunk, uint16_t recordId, Channel*& pChannels, int& count)
{
    // The count is read before the records; fewer matching records than n leave the remaining
    // channels value-initialised.
    const uint16_t n = chunk.readShort();
    renew(pChannels, n);
    count = n;
    // pChannels is captured after renew, so the lambda fills the new array.
    readSubList(chunk, recordId, n, [pChannels](int i, ChunkFileReader& record) { pChannels[i].load(record); });
}

void S3DModifierHolder::loadModifiers(ChunkFileReader& chunk, const Point3D& bboxMin, const Point3D& bboxMax,
                                      const Point3D& pivot)
{
    const uint16_t count = chunk.readShort();
    // renew frees only the pointer array, so the modifiers it points at are deleted first.
    for (int i = 0; i < m_nbModifier; ++i)
        delete m_ppModifier[i];
    renew(m_ppModifier, count);
    m_nbModifier = count;
    readSubList(chunk, MODIFIER_RECORD, count, [&](int i, ChunkFileReader& record) {
        const uint8_t type = record.readByte();
        // A type outside the object-list set, or one create() cannot build, leaves slot i null;
        // the slot still counts in m_nbModifier, so later records keep their file positions and
        // index references stay valid.
        if (!S3DModifier::isObjectListType(type))
            return;
        S3DModifier* modifier = S3DModifier::create(type);
        if (!modifier)
            return;
        modifier->load(record);
        // The owner's box and pivot are applied after load(), so they are the last values set on
        // the modifier.
        modifier->setBoundingBox(bboxMin, bboxMax);
        modifier->setPivot(pivot);
        m_ppModifier[i] = modifier;
    });
}

void S3DModifierHolder::loadStack(ChunkFileReader& chunk)
{
    const uint16_t count = chunk.readShort();
    renew(m_pStackRef, count);
    renew(m_ppStackModifier, count);
    renew(m_pStackIndex, count);
    renew(m_pStackChannel, count);
    m_nbStack = count;
    // Presets for entries the file does not fill: "NULL" as the reference and -1 as the resolved
    // index until resolveStack runs.
    for (int i = 0; i < count; ++i) {
        m_pStackRef[i] = "NULL";
        m_pStackIndex[i] = -1;
    }
    readNamedChannels(chunk, STACK_RECORD, STACK_REFERENCE, STACK_CHANNEL, count, m_pStackRef, m_pStackChannel);
}

void S3DModifierHolder::loadWSBindings(ChunkFileReader& chunk)
{
    const uint16_t count = chunk.readShort();
    renew(m_pWSName, count);
    renew(m_ppWSModifier, count);
    renew(m_pWSChannel, count);
    m_nbWSBinding = count;
    for (int i = 0; i < count; ++i)
        m_pWSName[i] = "NULL";
    readNamedChannels(chunk, WS_RECORD, WS_NAME, WS_CHANNEL, count, m_pWSName, m_pWSChannel);
}

void S3DModifierHolder::loadLightNames(ChunkFileReader& chunk)
{
    const uint16_t count = chunk.readShort();
    renew(m_pLightName, count);
    renew(m_ppLight, count);
    m_nbLight = count;
    for (int i = 0; i < count; ++i)
        m_pLightName[i] = "NULL";
    // Each LIGHT_NAME chunk is itself the record and holds one string; m_ppLight is left
    // value-initialised, all null.
    readSubList(chunk, LIGHT_NAME, count, [this](int i, ChunkFileReader& record) { record.readString(m_pLightName[i]); });
}

void S3DModifierHolder::saveModifierChunks(ChunkFileWriterManager* pManager) const
{
    using ModifierRecord::writeChunk;
    if (m_nbModifier > 0)
        writeChunk(pManager, CHUNK_MODIFIERS, [&](ChunkFileWriter& list) {
            list.writeShort(uint16_t(m_nbModifier));
            // An empty slot (an unknown type at load) is written as type 0,
            // which reads back as an empty slot.
            for (int i = 0; i < m_nbModifier; ++i)
                writeChunk(pManager, MODIFIER_RECORD, [&](ChunkFileWriter& record) {
                    S3DModifier* modifier = m_ppModifier[i];
                    record.writeByte(modifier ? uint8_t(modifier->getType()) : uint8_t(0));
                    if (modifier)
                        modifier->save(pManager);
                });
        });
    writeNamedChannels(pManager, CHUNK_STACK, STACK_RECORD, STACK_REFERENCE, STACK_CHANNEL, m_nbStack, m_pStackRef,
                       m_pStackChannel);
    writeNamedChannels(pManager, CHUNK_WS_BINDINGS, WS_RECORD, WS_NAME, WS_CHANNEL, m_nbWSBinding, m_pWSName,
                       m_pWSChannel);
    if (m_nbLight > 0)
        writeChunk(pManager, CHUNK_LIGHTS, [&](ChunkFileWriter& list) {
            list.writeShort(uint16_t(m_nbLight));
            for (int i = 0; i < m_nbLight; ++i)
                writeChunk(pManager, LIGHT_NAME, [&](ChunkFileWriter& c) { c.writeString(m_pLightName[i]); });
        });
    // One generic lambda serves the three channel arrays of different types; each writes its count
    // and then one record per channel, the layout loadChannels expects.
    auto saveChannels = [pManager](uint16_t listId, uint16_t recordId, const auto* pChannels, int count) {
        if (count <= 0)
            return;
        writeChunk(pManager, listId, [&](ChunkFileWriter& list) {
            list.writeShort(uint16_t(count));
            for (int i = 0; i < count; ++i)
                writeChunk(pManager, recordId, [&](ChunkFileWriter&) { pChannels[i].save(pManager); });
        });
    };
    saveChannels(CHUNK_MIX_CHANNELS, MIX_RECORD, m_pMixChannel, m_nbMixChannel);
    saveChannels(CHUNK_DISTANCE_CHANNELS, DISTANCE_RECORD, m_pDistanceChannel, m_nbDistanceChannel);
    saveChannels(CHUNK_OBJECT_CHANNELS, OBJECT_RECORD, m_pObjectChannel, m_nbObjectChannel);
}

float* S3DModifierHolder::findVertexChannel(StringC name)
{
    S3DVertexChannel* channel = findChannel(name);
    // Null when the owner has no channel by that name.
    return channel ? channel->m_pValues : nullptr;
}

S3DVertexChannel* S3DModifierHolder::findComputedChannel(const StringC& name)
{
    // Distance channels are searched before object channels, so a name used by both resolves to
    // the distance channel.
    for (int i = 0; i < m_nbDistanceChannel; ++i)
        if (m_pDistanceChannel[i].hasValues() && name == m_pDistanceChannel[i].m_name)
            return &m_pDistanceChannel[i];
    for (int i = 0; i < m_nbObjectChannel; ++i)
        if (m_pObjectChannel[i].hasValues() && name == m_pObjectChannel[i].m_name)
            return &m_pObjectChannel[i];
    return nullptr;
}

S3DVertexChannel* S3DModifierHolder::findNamedChannel(
    StringC name, std::initializer_list<std::pair<const char*, S3DVertexChannel*>> own)
{
    // The case flag is cleared on a copy, since name is taken by value, so the caller's string is
    // untouched.
    name.setCaseFlag(0);
    if (name.isNull() || name == "NULL")
        return nullptr;
    // Own channels win over computed ones; an own channel with the right name but no values is
    // passed over and the search goes on to the computed channels.
    for (const auto& [channelName, channel] : own)
        if (name == channelName && channel->hasValues())
            return channel;
    if (S3DVertexChannel* channel = findComputedChannel(name))
        return channel;
    warning(("Can t find valid vertex channel: " + std::string(name.getName())).c_str());
    return nullptr;
}

int S3DModifierHolder::resolveModifierRef(const StringC& reference) const
{
    if (m_nbModifier <= 0) {
        warning(("can t find modifier: " + std::string(reference.getName() ? reference.getName() : "NULL")).c_str());
        return -1;
    }
    int index = 0;
    // Worked cases with 3 modifiers: "5" gives 5 % 3 = 2, "-4" gives 0, and a string without a
    // leading number, or no string at all, gives 0.
    if (!reference.getName() || std::sscanf(reference.getName(), "%d", &index) != 1)
        index = 0;
    if (index < 0)
        index = 0;
    return index % m_nbModifier;
}

void S3DModifierHolder::resolveStack()
{
    for (int i = 0; i < m_nbStack; ++i) {
        // With no modifiers, every entry gets -1 and a null modifier, with one warning per entry.
        m_pStackIndex[i] = resolveModifierRef(m_pStackRef[i]);
        m_ppStackModifier[i] = m_pStackIndex[i] >= 0 ? m_ppModifier[m_pStackIndex[i]] : nullptr;
    }
    // The stack list borrows the holder's arrays rather than copying them, so resolveStack has to
    // run again whenever loadStack replaces them.
    m_stackList.m_nbModifier = m_nbStack;
    m_stackList.m_ppModifier = m_ppStackModifier;
    m_stackList.m_pChannelRef = m_pStackChannel;
    // The scene has bound the elements by now.
    m_wsStack.setBindings(m_ppWSModifier, m_nbWSBinding, m_pWSChannel);
}

void S3DModifierHolder::prepareChannels(const Point3D* pReference, int count)
{
    // An object channel gets storage only when it lists at least one light.
    for (int i = 0; i < m_nbObjectChannel; ++i)
        if (m_pObjectChannel[i].m_nbLight > 0)
            m_pObjectChannel[i].allocate(count);
    for (int i = 0; i < m_nbDistanceChannel; ++i) {
        S3DVertexChannelDistance& channel = m_pDistanceChannel[i];
        // Each distance channel's modifier references resolve the same way as the stack's: index
        // string modulo the list size.
        for (int k = 0; k < channel.m_nbModifier; ++k) {
            const int index = resolveModifierRef(channel.m_pModifierRef[k]);
            channel.m_ppModifier[k] = index >= 0 ? m_ppModifier[index] : nullptr;
        }
        channel.setReference(pReference);
        // A channel without modifiers is still given the rest positions but gets no buffers.
        if (channel.m_nbModifier > 0) {
            channel.allocate(count);
            channel.allocateDeformed(count);
        }
    }
    // Mix channels come last, after the distance and object channels have storage, because
    // findComputedChannel skips channels that hold no values.
    for (int i = 0; i < m_nbMixChannel; ++i) {
        S3DVertexChannelMix& channel = m_pMixChannel[i];
        channel.allocate(count);
        channel.m_pFirst = findChannel(channel.m_firstName);
        channel.m_pSecond = findChannel(channel.m_secondName);
    }
}

void S3DModifierHolder::resolveModifierChannelRefs()
{
    // Disabled references are skipped and keep their previous m_pValues.
    for (int i = 0; i < m_nbStack; ++i)
        if (m_pStackChannel[i].m_bEnabled)
            m_pStackChannel[i].m_pValues = findVertexChannel(m_pStackChannel[i].m_name);
    for (int i = 0; i < m_nbWSBinding; ++i)
        if (m_pWSChannel[i].m_bEnabled)
            m_pWSChannel[i].m_pValues = findVertexChannel(m_pWSChannel[i].m_name);
}

void S3DModifierHolder::updateModifiers(float time)
{
    // Every modifier of the list, not only those the stack uses: scripts
    // and distance channels may read the others.
    for (int i = 0; i < m_nbModifier; ++i)
        if (m_ppModifier[i])
            m_ppModifier[i]->update(time);
}

void S3DModifierHolder::computeChannels(const Point3D* pLocal, int count, const Matrix& world)
{
    if (m_nbObjectChannel > 0) {
        // The inverse of the world matrix is built only when object channels exist, and one
        // inverse serves all of them.
        Matrix toLocal;
        world.getInverse(toLocal);
        for (int i = 0; i < m_nbObjectChannel; ++i)
            m_pObjectChannel[i].compute(pLocal, count, toLocal);
    }
    for (int i = 0; i < m_nbDistanceChannel; ++i) {
        // Each distance channel applies its own modifiers first, then computes its values.
        m_pDistanceChannel[i].applyModifiers();
        m_pDistanceChannel[i].compute();
    }
    // A mix of the lighting reads last frame's: the lighting comes later.
    for (int i = 0; i < m_nbMixChannel; ++i)
        m_pMixChannel[i].compute();
}

void S3DModifierHolder::applyStack(Point3D* pOut, const Point3D* pIn, int count)
{
    if (m_nbStack > 0)
        applyModifierList(m_stackList, pOut, pIn, count);
}

void S3DModifierHolder::applyWorldSpace(Point3D* pCamera, int count)
{
    if (m_nbWSBinding > 0) {
        // fillSlots runs on every call, before the world-space list is applied.
        m_wsStack.fillSlots();
        applyWSModifierList(m_wsStack, pCamera, count);
    }
}
