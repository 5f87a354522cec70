// Materials and sub-materials: their records and per-frame passes.
#include "scene3d/S3DMaterial.h"

#include "core/ChunkFileReader.h"

#include <algorithm>

void S3DSubMaterial::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        switch (child.getId()) {
        case 1:
            child.readString(m_name);
            break;
        case 2:
            m_poly.load(child);
            break;
        case 3:
            m_line.load(child);
            break;
        case 4:
            m_sprite.load(child);
            break;
        case 5:
            m_opacityMap.load(child);
            break;
        default:
            break;
        }
    }
}

void S3DSubMaterial::update(float time)
{
    m_poly.update(time);
    m_line.update(time);
    m_sprite.update(time);
    m_opacityMap.update(time);
}

void S3DSubMaterial::prepare()
{
    m_poly.prepare();
    m_opacityMap.computeUVMatrix();
}

void S3DSubMaterial::takeLinksFrom(const S3DSubMaterial& other)
{
    m_poly.m_pVertexOpacity = other.m_poly.m_pVertexOpacity;
    m_poly.m_pSoftSelectionView = other.m_poly.m_pSoftSelectionView;
    m_line.m_channel = other.m_line.m_channel;
    m_sprite.m_channel = other.m_sprite.m_channel;
}

S3DMaterial::~S3DMaterial() { freeSubMaterials(); }

void S3DMaterial::freeSubMaterials()
{
    delete[] m_pSubMaterial;
    m_pSubMaterial = nullptr;
    delete m_pShared;
    m_pShared = nullptr;
    for (Taken& taken : m_taken)
        delete taken.subMaterial;
    m_taken.clear();
    m_nbFilled = 0;
    m_nbSubMaterial = 0;
}

void S3DMaterial::load(ChunkFileReader& chunk)
{
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        if (child.getId() == 101)
            child.readString(m_name);
        else if (child.getId() == 200)
            loadSubMaterials(child);
    }
}

void S3DMaterial::createSubMaterials(uint32_t count, uint32_t filled)
{
    freeSubMaterials();
    if (count == 0)
        return;
    m_nbSubMaterial = count;
    m_nbFilled = filled < 1 ? 1 : (filled > count ? count : filled);
    m_pSubMaterial = new S3DSubMaterial[m_nbFilled];
    if (m_nbFilled < count)
        m_pShared = new S3DSubMaterial;
}

void S3DMaterial::loadSubMaterials(ChunkFileReader& chunk)
{
    // The count is 4 bytes here, unlike the scene's 16-bit lists. It is the
    // sub-material count even when fewer records follow: faces find theirs
    // at (id modulo count), and those no record filled have the defaults.
    const int32_t stated = chunk.readInt();
    const uint32_t count = stated > 0 ? static_cast<uint32_t>(stated) : 0;

    // The records are counted first, so that the array holds what they fill
    // and no more: a count of millions with one record costs one.
    uint32_t records = 0;
    if (count > 0) {
        ChunkFileReaderManager* manager = chunk.getManager();
        const size_t ownFieldsEnd = manager->getCursor();
        ChunkFileReader walk = chunk;
        ChunkFileReader child;
        while (records < count && walk.getNextChunk(child))
            records += child.getId() == 201 ? 1 : 0;
        manager->seek(ownFieldsEnd);
    }
    createSubMaterials(count, records);

    uint32_t filled = 0;
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        // Records past the count are passed over without a word.
        if (child.getId() != 201 || filled >= records)
            continue;
        m_pSubMaterial[filled++].load(child);
    }
}

uint32_t S3DMaterial::getNbHeld() const
{
    return m_nbFilled + static_cast<uint32_t>(m_taken.size()) + (m_pShared ? 1u : 0u);
}

S3DSubMaterial* S3DMaterial::getHeld(uint32_t i) const
{
    if (i < m_nbFilled)
        return &m_pSubMaterial[i];
    i -= m_nbFilled;
    if (i < m_taken.size())
        return m_taken[i].subMaterial;
    return i == m_taken.size() ? m_pShared : nullptr;
}

void S3DMaterial::update(float time)
{
    const uint32_t n = getNbHeld();
    for (uint32_t i = 0; i < n; ++i)
        getHeld(i)->update(time);
}

void S3DMaterial::prepare()
{
    const uint32_t n = getNbHeld();
    for (uint32_t i = 0; i < n; ++i)
        getHeld(i)->prepare();
}

int S3DMaterial::countOpaque() const
{
    int n = 0;
    for (uint32_t i = 0; i < getNbHeld(); ++i)
        n += getHeld(i)->m_poly.isOpaque() ? 1 : 0;
    return n;
}

int S3DMaterial::countTransparent() const
{
    int n = 0;
    for (uint32_t i = 0; i < getNbHeld(); ++i)
        n += getHeld(i)->m_poly.isTransparent() ? 1 : 0;
    return n;
}

int S3DMaterial::countLine() const
{
    int n = 0;
    for (uint32_t i = 0; i < getNbHeld(); ++i)
        n += getHeld(i)->m_line.m_bLine ? 1 : 0;
    return n;
}

int S3DMaterial::countSprite() const
{
    int n = 0;
    for (uint32_t i = 0; i < getNbHeld(); ++i)
        n += getHeld(i)->m_sprite.m_bSprite ? 1 : 0;
    return n;
}

namespace {

// The first taken entry whose index is not below `index`.
template <class Taken>
auto firstAtOrAfter(Taken& taken, uint32_t index)
{
    return std::lower_bound(taken.begin(), taken.end(), index,
                            [](const auto& entry, uint32_t i) { return entry.index < i; });
}

}  // namespace

S3DSubMaterial* S3DMaterial::getSubMaterial(int index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_nbSubMaterial)
        return nullptr;
    const uint32_t i = static_cast<uint32_t>(index);
    if (i < m_nbFilled)
        return &m_pSubMaterial[i];
    const auto it = firstAtOrAfter(m_taken, i);
    if (it != m_taken.end() && it->index == i)
        return it->subMaterial;
    return m_pShared;
}

S3DSubMaterial* S3DMaterial::takeSubMaterial(int index, const S3DSubMaterial** shared)
{
    if (shared)
        *shared = nullptr;
    S3DSubMaterial* found = getSubMaterial(index);
    if (found == nullptr || found != m_pShared)
        return found;
    // The shared one has the defaults and what linking pointed it at, and
    // nothing else ever writes to it: a fresh sub-material with its links is
    // the same sub-material, now free to change alone.
    S3DSubMaterial* made = new S3DSubMaterial;
    made->takeLinksFrom(*m_pShared);
    const uint32_t i = static_cast<uint32_t>(index);
    m_taken.insert(firstAtOrAfter(m_taken, i), Taken{i, made});
    if (shared)
        *shared = m_pShared;
    return made;
}
