// A growable array of pointers that it does not own: room for 40 at first,
// 40 more each time it is full. The owners of the pointed-to objects free them.
#pragma once

class PointerArray {
public:
    static constexpr int GROW_BY = 40;

    PointerArray();
    ~PointerArray();
    PointerArray(const PointerArray&) = delete;
    PointerArray& operator=(const PointerArray&) = delete;

    // Appends; false (and nothing changes) when the array cannot grow.
    bool add(void* pointer);
    // Inserts at index (0..count), moving the later entries up.
    bool insert(int index, void* pointer);
    // Removes entry index, moving the later entries down; ignored out of range.
    void remove(int index);
    // Removes and returns the last entry; null when empty.
    void* pop();
    // The last entry; null when empty.
    void* top() const;
    // Entry index; null out of range.
    void* get(int index) const;
    // Replaces entry index; ignored out of range.
    void set(int index, void* pointer);
    // Makes room for n entries in one step when there is less; false when
    // the memory is not there (nothing changes then).
    bool reserve(int n);
    // Forgets every entry and keeps the room.
    void clear() { m_nb = 0; }

    template <class T> T* getAs(int index) const { return static_cast<T*>(get(index)); }

    int getNb() const { return m_nb; }
    int getCapacity() const { return m_capacity; }
    void** getData() const { return m_pData; }

private:
    bool grow();

    void** m_pData;
    int m_nb;
    int m_capacity;
};
