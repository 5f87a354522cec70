// A named array of one float per vertex: lighting, soft selection, sampled
// opacity, and the computed channels that weight modifiers, lines and
// sprites. A channel without values is found by no name.
#pragma once

#include "core/StringC.h"

class S3DVertexChannel {
public:
    S3DVertexChannel() = default;
    virtual ~S3DVertexChannel() { delete[] m_pValues; }
    S3DVertexChannel(const S3DVertexChannel&) = delete;
    S3DVertexChannel& operator=(const S3DVertexChannel&) = delete;

    // Zeroed, so that a channel read before its first computation (a mix of
    // last frame's lighting, say) reads 0 rather than leftover memory.
    void create(const StringC& name, int count)
    {
        if (count <= 0)
            return;
        m_name = name;
        allocate(count);
    }
    void allocate(int count)
    {
        if (count <= 0)
            return;
        delete[] m_pValues;
        m_pValues = new float[size_t(count)]();
        m_count = count;
    }
    bool hasValues() const { return m_pValues != nullptr; }

    StringC m_name{"NULL"};
    float* m_pValues = nullptr;
    int m_count = 0;
};
