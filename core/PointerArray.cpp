// PointerArray: plain array of pointers grown in steps of 40.
#include "core/PointerArray.h"

#include <climits>
#include <cstring>
#include <new>

// m_capacity is declared after m_pData, so it is set after the allocation and reads 0 when that
// failed; the first add then grows the array to 40.
PointerArray::PointerArray()
    : m_pData(new (std::nothrow) void*[GROW_BY]), m_nb(0), m_capacity(m_pData ? GROW_BY : 0)
{
}

PointerArray::~PointerArray()
{
    delete[] m_pData;
}

bool PointerArray::grow()
{
    // Keeps m_capacity + GROW_BY within int before allocating.
    if (m_capacity > INT_MAX - GROW_BY)
        return false;
    void** data = new (std::nothrow) void*[m_capacity + GROW_BY];
    if (!data)
        return false;
    // Copies only the live entries; the new slots stay uninitialised until they are written.
    if (m_nb > 0)
        std::memcpy(data, m_pData, sizeof(void*) * static_cast<size_t>(m_nb));
    delete[] m_pData;
    m_pData = data;
    m_capacity += GROW_BY;
    return true;
}

bool PointerArray::reserve(int n)
{
    // Never shrinks: any n up to the current room, zero or negative included, succeeds without
    // allocating.
    if (n <= m_capacity)
        return true;
    void** data = new (std::nothrow) void*[static_cast<size_t>(n)];
    if (!data)
        return false;
    if (m_nb > 0)
        std::memcpy(data, m_pData, sizeof(void*) * static_cast<size_t>(m_nb));
    delete[] m_pData;
    m_pData = data;
    m_capacity = n;
    return true;
}

bool PointerArray::add(void* pointer)
{
    return insert(m_nb, pointer);
}

bool PointerArray::insert(int index, void* pointer)
{
    if (index < 0 || index > m_nb)
        return false;
    // Grows only when full, e.g. 40 entries in room for 40 become room for 80.
    if (m_nb == m_capacity && !grow())
        return false;
    // Shifts from the top down so no entry is overwritten; inserting at m_nb moves nothing.
    for (int i = m_nb; i > index; --i)
        m_pData[i] = m_pData[i - 1];
    m_pData[index] = pointer;
    ++m_nb;
    return true;
}

void PointerArray::remove(int index)
{
    if (index < 0 || index >= m_nb)
        return;
    // Shifts later entries down, so order is kept and the room is not released.
    for (int i = index; i + 1 < m_nb; ++i)
        m_pData[i] = m_pData[i + 1];
    --m_nb;
}

void* PointerArray::pop()
{
    if (m_nb == 0)
        return nullptr;
    return m_pData[--m_nb];
}

void* PointerArray::top() const
{
    return m_nb > 0 ? m_pData[m_nb - 1] : nullptr;
}

void* PointerArray::get(int index) const
{
    return (index >= 0 && index < m_nb) ? m_pData[index] : nullptr;
}

void PointerArray::set(int index, void* pointer)
{
    if (index >= 0 && index < m_nb)
        m_pData[index] = pointer;
}
