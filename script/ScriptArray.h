// The engine's lists: allocated once to the exact count of their section's
// lines and never grown, so that pointers into them stay valid.
#pragma once

#include <memory>

template <class T>
class ScriptArray {
public:
    void allocate(int count)
    {
        m_items = std::make_unique<T[]>(static_cast<size_t>(count));
        m_count = count;
    }
    void release()
    {
        m_items.reset();
        m_count = 0;
    }
    int size() const { return m_count; }
    T& operator[](int i) { return m_items[static_cast<size_t>(i)]; }
    const T& operator[](int i) const { return m_items[static_cast<size_t>(i)]; }
    T* begin() { return m_items.get(); }
    T* end() { return m_items.get() + m_count; }

private:
    std::unique_ptr<T[]> m_items;
    int m_count = 0;
};

// A list of owned objects of several kinds; an entry is null where its line
// named an unknown type.
template <class T>
using ScriptPointerArray = ScriptArray<std::unique_ptr<T>>;
