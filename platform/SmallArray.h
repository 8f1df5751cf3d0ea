// CSmallArray<TYPE, N>: an indexed array of plain elements (pointers
// mostly) that holds up to N of them inside itself and takes a heap block
// only beyond that.
//
// It is meant for the many short child lists of an item tree, where a heap
// list per item costs an allocation and, on every walk, a dependent cache
// miss. It has the array operations of CArray that such lists use, with
// their behaviour:
// - an index outside the array, a negative size or count throw
//   std::out_of_range and change nothing;
// - new elements (SetSize, InsertAt past the end) are zeroed;
// - GetData is nullptr when the array is empty;
// - RemoveAll and FreeExtra give back heap room (RemoveAll all of it,
//   FreeExtra what the elements do not need); SetSize(0) keeps it.
// Unlike CArray it is no CObject and is not serialized itself: its owner
// writes and reads the elements.
#pragma once

#include "platform/Collections.h"
#include "platform/Types.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

template <class TYPE, int N>
class CSmallArray
{
    static_assert(std::is_trivially_copyable_v<TYPE> && std::is_trivially_default_constructible_v<TYPE>,
                  "elements are moved as bytes");
    static_assert(N >= 1);

public:
    CSmallArray() noexcept {}
    ~CSmallArray() { freeHeap(); }
    CSmallArray(const CSmallArray& other) { assignFrom(other); }
    CSmallArray(CSmallArray&& other) noexcept { take(other); }
    CSmallArray& operator=(const CSmallArray& other)
    {
        if (&other != this)
            assignFrom(other);
        return *this;
    }
    CSmallArray& operator=(CSmallArray&& other) noexcept
    {
        if (&other != this) {
            freeHeap();
            take(other);
        }
        return *this;
    }

    // How many elements fit without a heap block.
    static constexpr int kInline = N;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_size); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_size == 0 ? TRUE : FALSE; }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }
    // The elements the array holds without growing.
    INT_PTR GetCapacity() const { return static_cast<INT_PTR>(m_capacity); }

    // Grows (new elements zeroed) or shrinks to newSize, keeping the room.
    void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1)
    {
        if (newSize < 0)
            collections_detail::throwIndex("CSmallArray::SetSize", newSize, GetSize());
        resize(toCount(newSize));
    }
    // Gives back the heap room the elements do not need.
    void FreeExtra()
    {
        if (onHeap() && m_size < m_capacity)
            moveTo(m_size);
    }
    // Removes every element and gives back the heap room.
    void RemoveAll()
    {
        freeHeap();
        m_size = 0;
        m_capacity = N;
    }
    // Trades the elements (and the room) with other's.
    void Swap(CSmallArray& other) noexcept
    {
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
        std::swap(m_storage, other.m_storage);
    }
    // Makes room for count elements without adding any.
    void Reserve(INT_PTR count)
    {
        if (count > 0 && toCount(count) > m_capacity)
            moveTo(toCount(count));
    }

    const TYPE& GetAt(INT_PTR index) const { return data()[checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return data()[checked(index)]; }
    void SetAt(INT_PTR index, TYPE newElement) { data()[checked(index)] = newElement; }
    const TYPE& ElementAt(INT_PTR index) const { return data()[checked(index)]; }
    TYPE& ElementAt(INT_PTR index) { return data()[checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return data()[checked(index)]; }
    TYPE& operator[](INT_PTR index) { return data()[checked(index)]; }

    // The elements, or nullptr when there are none.
    const TYPE* GetData() const { return m_size == 0 ? nullptr : data(); }
    TYPE* GetData() { return m_size == 0 ? nullptr : data(); }

    // Appends; returns the new element's index.
    INT_PTR Add(TYPE newElement)
    {
        if (m_size == m_capacity)
            moveTo(grownCapacity(m_size + 1));
        data()[m_size] = newElement;
        return static_cast<INT_PTR>(m_size++);
    }
    // Inserts count copies of newElement before index. An index past the
    // end first grows the array to index.
    void InsertAt(INT_PTR index, TYPE newElement, INT_PTR count = 1)
    {
        if (index < 0 || count < 0)
            collections_detail::throwIndex("CSmallArray::InsertAt", index, GetSize());
        if (count == 0)
            return;
        const size_t at = toCount(index);
        const size_t n = toCount(count);
        if (at > m_size)
            resize(at);
        const size_t newSize = m_size + n;
        if (newSize > m_capacity)
            moveTo(grownCapacity(newSize));
        TYPE* elements = data();
        std::memmove(static_cast<void*>(elements + at + n), elements + at, (m_size - at) * sizeof(TYPE));
        for (size_t i = 0; i < n; ++i)
            elements[at + i] = newElement;
        m_size = static_cast<UINT>(newSize);
    }
    // Removes count elements from index; they must all be in the array.
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count < 0 || index > GetSize() || count > GetSize() - index)
            collections_detail::throwIndex("CSmallArray::RemoveAt", index, GetSize());
        TYPE* elements = data();
        const size_t at = static_cast<size_t>(index);
        const size_t n = static_cast<size_t>(count);
        std::memmove(static_cast<void*>(elements + at), elements + at + n, (m_size - at - n) * sizeof(TYPE));
        m_size -= static_cast<UINT>(n);
    }

    TYPE* begin() { return data(); }
    TYPE* end() { return data() + m_size; }
    const TYPE* begin() const { return data(); }
    const TYPE* end() const { return data() + m_size; }

private:
    // The most elements an array holds (its sizes are 32-bit).
    static constexpr size_t kMaxSize = 0x7FFFFFFF / sizeof(TYPE);

    bool onHeap() const { return m_capacity > static_cast<UINT>(N); }
    TYPE* data() { return onHeap() ? m_storage.heap : m_storage.local; }
    const TYPE* data() const { return onHeap() ? m_storage.heap : m_storage.local; }

    static size_t toCount(INT_PTR n)
    {
        if (static_cast<size_t>(n) > kMaxSize)
            throw std::bad_alloc();
        return static_cast<size_t>(n);
    }
    size_t checked(INT_PTR index) const
    {
        if (index < 0 || index >= GetSize())
            collections_detail::throwIndex("CSmallArray index", index, GetSize());
        return static_cast<size_t>(index);
    }
    // Room for at least needed elements: double, as a vector grows.
    size_t grownCapacity(size_t needed) const
    {
        if (needed > kMaxSize)
            throw std::bad_alloc();
        const size_t doubled = std::min(kMaxSize, size_t{m_capacity} * 2);
        return std::max(needed, doubled);
    }
    void resize(size_t newSize)
    {
        if (newSize > m_capacity)
            moveTo(grownCapacity(newSize));
        if (newSize > m_size)
            std::memset(static_cast<void*>(data() + m_size), 0, (newSize - m_size) * sizeof(TYPE));
        m_size = static_cast<UINT>(newSize);
    }
    // Moves the elements into room for capacity elements (inside when it
    // fits, else a new heap block).
    void moveTo(size_t capacity)
    {
        if (capacity <= static_cast<size_t>(N)) {
            if (!onHeap())
                return;
            TYPE* heap = m_storage.heap;
            std::memcpy(static_cast<void*>(m_storage.local), heap, m_size * sizeof(TYPE));
            std::free(heap);
            m_capacity = N;
            return;
        }
        auto* block = static_cast<TYPE*>(std::malloc(capacity * sizeof(TYPE)));
        if (!block)
            throw std::bad_alloc();
        if (m_size != 0)
            std::memcpy(static_cast<void*>(block), data(), m_size * sizeof(TYPE));
        freeHeap();
        m_storage.heap = block;
        m_capacity = static_cast<UINT>(capacity);
    }
    void freeHeap()
    {
        if (onHeap())
            std::free(m_storage.heap);
    }
    void assignFrom(const CSmallArray& other)
    {
        m_size = 0;
        if (other.m_size > m_capacity)
            moveTo(other.m_size);
        if (other.m_size != 0)
            std::memcpy(static_cast<void*>(data()), other.data(), other.m_size * sizeof(TYPE));
        m_size = other.m_size;
    }
    // Takes other's elements and room; other is left empty (inline).
    void take(CSmallArray& other) noexcept
    {
        m_size = other.m_size;
        m_capacity = other.m_capacity;
        m_storage = other.m_storage;
        other.m_size = 0;
        other.m_capacity = N;
    }

    UINT m_size = 0;
    UINT m_capacity = N;
    union UStorage
    {
        TYPE local[N];
        TYPE* heap;
    } m_storage{};
};
