// Materials and sub-materials: their records and per-frame passes.
#include "scene3d/S3DMaterial.h"

#include "core/ChunkFileReader.h"
#include "scene3d/S3DScene.h"

#include <string>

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

S3DMaterial::~S3DMaterial() { delete[] m_pSubMaterial; }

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

void S3DMaterial::loadSubMaterials(ChunkFileReader& chunk)
{
    // The count is 4 bytes here, unlike the scene's 16-bit lists. It makes
    // that many sub-materials even when fewer records follow: the rest keep
    // their defaults, and faces still find theirs at (id modulo count).
    const int32_t stated = chunk.readInt();
    uint32_t count = stated > 0 ? static_cast<uint32_t>(stated) : 0;
    if (count > MAX_NB_SUBMATERIAL) {
        S3DScene::warning("too many sub-materials: " + std::to_string(count) + ", "
                          + std::to_string(MAX_NB_SUBMATERIAL) + " kept");
        count = MAX_NB_SUBMATERIAL;
    }

    delete[] m_pSubMaterial;
    m_pSubMaterial = nullptr;
    m_nbSubMaterial = count;
    if (count == 0)
        return;
    m_pSubMaterial = new S3DSubMaterial[count];

    uint32_t filled = 0;
    ChunkFileReader child;
    while (chunk.getNextChunk(child)) {
        // Records past the count are passed over without a word.
        if (child.getId() != 201 || filled >= count)
            continue;
        m_pSubMaterial[filled++].load(child);
    }
}

void S3DMaterial::update(float time)
{
    for (uint32_t i = 0; i < m_nbSubMaterial; ++i)
        m_pSubMaterial[i].update(time);
}

void S3DMaterial::prepare()
{
    for (uint32_t i = 0; i < m_nbSubMaterial; ++i)
        m_pSubMaterial[i].prepare();
}

int S3DMaterial::countOpaque() const
{
    int n = 0;
    for (uint32_t i = 0; i < m_nbSubMaterial; ++i)
        n += m_pSubMaterial[i].m_poly.isOpaque() ? 1 : 0;
    return n;
}

int S3DMaterial::countTransparent() const
{
    int n = 0;
    for (uint32_t i = 0; i < m_nbSubMaterial; ++i)
        n += m_pSubMaterial[i].m_poly.isTransparent() ? 1 : 0;
    return n;
}

int S3DMaterial::countLine() const
{
    int n = 0;
    for (uint32_t i = 0; i < m_nbSubMaterial; ++i)
        n += m_pSubMaterial[i].m_line.m_bLine ? 1 : 0;
    return n;
}

int S3DMaterial::countSprite() const
{
    int n = 0;
    for (uint32_t i = 0; i < m_nbSubMaterial; ++i)
        n += m_pSubMaterial[i].m_sprite.m_bSprite ? 1 : 0;
    return n;
}

S3DSubMaterial* S3DMaterial::getSubMaterial(int index) const
{
    if (index < 0 || static_cast<uint32_t>(index) >= m_nbSubMaterial)
        return nullptr;
    return &m_pSubMaterial[index];
}
