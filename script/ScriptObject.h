// The named base of every script object, and the layer dimension.
#pragma once

#include "core/StringC.h"

class ScriptObject {
public:
    ScriptObject() : m_name("NULL") {}
    virtual ~ScriptObject() = default;
    ScriptObject(const ScriptObject&) = default;
    ScriptObject& operator=(const ScriptObject&) = default;

    const StringC& getName() const { return m_name; }
    void setName(const StringC& name) { m_name = name; }

protected:
    StringC m_name;
};

class ScriptLayerDim : public ScriptObject {
public:
    int m_width = 0;
    int m_height = 0;
};
