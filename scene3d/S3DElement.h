// The header every scene element but a material begins with: its name, its
// parent's name, its local transform, and the parent bound when the scene is
// linked. Lookups, parent links and the hierarchy work on this alone.
#pragma once

#include "core/StringC.h"
#include "scene3d/S3DNodeTransform.h"

struct S3DElement {
    S3DElement() = default;
    virtual ~S3DElement() = default;
    S3DElement(const S3DElement&) = delete;
    S3DElement& operator=(const S3DElement&) = delete;

    // The node record: chunks 1, 2 and 3 of the record's chunk.
    void loadNode(ChunkFileReader& chunk) { S3DNodeTransform::loadNode(*this, chunk); }
    void saveNode(ChunkFileWriterManager* pManager) const { S3DNodeTransform::saveNode(*this, pManager); }

    StringC m_name{"NULL"};
    StringC m_parentName{"NULL"};
    S3DNodeTransform m_node;
    S3DElement* m_pParent = nullptr;
};
