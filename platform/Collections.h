// The framework's collections: arrays, lists and maps.
//
//   CArray<TYPE, ARG_TYPE>            indexed array (std::vector underneath)
//   CList<TYPE, ARG_TYPE>             doubly linked list walked by POSITION
//   CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>  hash map walked by POSITION
//   CByteArray, CWordArray, CDWordArray, CUIntArray, CStringArray,
//   CObArray, CPtrArray, CObList, CPtrList, CStringList,
//   CMapStringToString, CMapStringToOb, CMapStringToPtr, CMapWordToOb,
//   CMapWordToPtr, CMapPtrToPtr, CMapPtrToWord  the named collections
//   CTypedPtrArray, CTypedPtrList, CTypedPtrMap  typed views of the
//                                     pointer collections
//
// Behaviour beyond the framework's:
// - An index outside an array, a null or start position given to a list
//   operation, a negative size or count, and RemoveHead/RemoveTail/GetHead/
//   GetTail on an empty list throw std::out_of_range and change nothing.
//   (These are program errors; nothing is read or written outside the
//   collection.)
// - New array elements (SetSize, SetAtGrow, InsertAt past the end) are
//   value-initialised: zero for numbers, pointers and plain structures.
// - Maps iterate in insertion order; setting a key again keeps its place.
// - The grow step and block size arguments are accepted and ignored;
//   storage grows geometrically.
// - The collections of object pointers (CObArray, CObList, the ...ToOb
//   maps) do not own the objects: RemoveAll and the destructor leave them.
//
// Archive forms (Serialize), as the framework stores them:
// - arrays: the element count (CArchive::WriteCount), then the elements;
// - lists: the count, then the elements from head to tail;
// - maps: the count, then per entry its key and its value;
// where an element is written by SerializeElements: numbers, enums and
// plain structures as their bytes (little-endian, natural size), CString in
// the archive string form, CObject pointers through WriteObject/ReadObject.
// Other types are customised by explicitly specialising SerializeElements
// for them (declare the specialisation next to the type, before any
// collection of it is used):
//
//   template <> void SerializeElements<SEntry>(CArchive& ar, SEntry* p, INT_PTR n);
//
// CUIntArray, CPtrArray, CPtrList and the ...ToPtr/PtrTo... maps are not
// serializable in the framework: their Serialize writes and reads nothing,
// and WriteObject refuses them.
//
// Loading checks a count read from a file against what the archive still
// holds and throws CArchiveException::endOfFile for a count that cannot be
// there, before allocating anything for it.
#pragma once

#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/Object.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <iterator>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

namespace collections_detail {

// Throw std::out_of_range.
[[noreturn]] void throwIndex(const char* what, INT_PTR index, INT_PTR size);
[[noreturn]] void throwInvalid(const char* message);

// Throws CArchiveException::endOfFile when count elements of at least
// minSize bytes each cannot be in what the archive still holds.
void checkStoredCount(CArchive& ar, DWORD_PTR count, ULONGLONG minSize);

// Raw element bytes, in pieces of what CArchive::Write/Read take at once.
void writeRaw(CArchive& ar, const void* data, size_t bytes);
void readRaw(CArchive& ar, void* data, size_t bytes);

// A pointer to CObject or to a class derived from it.
template <class T>
inline constexpr bool isObjectPointer =
    std::is_pointer_v<T> && std::is_base_of_v<CObject, std::remove_cv_t<std::remove_pointer_t<T>>>;

// Stored as its bytes. Pointers have no meaning in a file, and `long`
// differs in size between the platforms the files move between.
template <class T>
inline constexpr bool isRaw = std::is_trivially_copyable_v<T> && !std::is_pointer_v<T> &&
                              !std::is_member_pointer_v<T> && !std::is_same_v<T, long> &&
                              !std::is_same_v<T, unsigned long>;

// Fewest bytes an element takes in an archive. Exact for numbers and
// enums; other types (which may have their own SerializeElements) are
// assumed to take at least one byte.
template <class T>
constexpr ULONGLONG minStoredSize()
{
    if constexpr ((std::is_arithmetic_v<T> || std::is_enum_v<T>) && isRaw<T>)
        return sizeof(T);
    else if constexpr (isObjectPointer<T>)
        return 2;  // at least a 16-bit tag
    else
        return 1;
}

template <class T>
inline POSITION toPosition(T* node)
{
    return reinterpret_cast<POSITION>(node);
}

} // namespace collections_detail

// Writes or reads count elements (see the top of this file).
template <class TYPE>
void SerializeElements(CArchive& ar, TYPE* elements, INT_PTR count)
{
    using namespace collections_detail;
    if (count <= 0)
        return;
    if constexpr (std::is_same_v<TYPE, CString>) {
        for (INT_PTR i = 0; i < count; ++i) {
            if (ar.IsStoring())
                ar << elements[i];
            else
                ar >> elements[i];
        }
    } else if constexpr (isObjectPointer<TYPE>) {
        for (INT_PTR i = 0; i < count; ++i) {
            if (ar.IsStoring()) {
                ar.WriteObject(elements[i]);
            } else {
                CObject* object = ar.ReadObject(nullptr);
                if constexpr (std::is_same_v<std::remove_cv_t<std::remove_pointer_t<TYPE>>, CObject>) {
                    elements[i] = object;
                } else {
                    elements[i] = dynamic_cast<TYPE>(object);
                    if (object && !elements[i])
                        AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
                }
            }
        }
    } else if constexpr (isRaw<TYPE>) {
        size_t bytes = static_cast<size_t>(count) * sizeof(TYPE);
        if (ar.IsStoring())
            writeRaw(ar, elements, bytes);
        else
            readRaw(ar, elements, bytes);
    } else {
        // No archive form: specialise SerializeElements for the type.
        AfxThrowNotSupportedException();
    }
}

// ---------------------------------------------------------------------------
// CArray

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray : public CObject
{
    static_assert(!std::is_same_v<TYPE, bool>, "use BOOL or BYTE elements");

public:
    using BASE_TYPE = TYPE;
    using BASE_ARG_TYPE = ARG_TYPE;

    CArray() = default;
    ~CArray() override = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(m_data.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return m_data.empty() ? TRUE : FALSE; }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // Grows (new elements value-initialised) or shrinks to newSize.
    void SetSize(INT_PTR newSize, INT_PTR /*growBy*/ = -1)
    {
        if (newSize < 0)
            collections_detail::throwIndex("CArray::SetSize", newSize, GetSize());
        resize(static_cast<size_t>(newSize));
    }
    void FreeExtra() { m_data.shrink_to_fit(); }
    void RemoveAll() { std::vector<TYPE>().swap(m_data); }
    // Trades the elements with other's, without copying them.
    void Swap(CArray& other) noexcept { m_data.swap(other.m_data); }
    // Makes room for count elements without adding any.
    void Reserve(INT_PTR count) { m_data.reserve(count > 0 ? static_cast<size_t>(count) : 0); }

    const TYPE& GetAt(INT_PTR index) const { return m_data[checked(index)]; }
    TYPE& GetAt(INT_PTR index) { return m_data[checked(index)]; }
    void SetAt(INT_PTR index, ARG_TYPE newElement) { m_data[checked(index)] = newElement; }
    const TYPE& ElementAt(INT_PTR index) const { return m_data[checked(index)]; }
    TYPE& ElementAt(INT_PTR index) { return m_data[checked(index)]; }
    const TYPE& operator[](INT_PTR index) const { return m_data[checked(index)]; }
    TYPE& operator[](INT_PTR index) { return m_data[checked(index)]; }

    // The elements, or nullptr when there are none.
    const TYPE* GetData() const { return m_data.empty() ? nullptr : m_data.data(); }
    TYPE* GetData() { return m_data.empty() ? nullptr : m_data.data(); }

    // Sets the element at index, growing the array to index + 1 first when
    // needed.
    void SetAtGrow(INT_PTR index, ARG_TYPE newElement)
    {
        if (index < 0)
            collections_detail::throwIndex("CArray::SetAtGrow", index, GetSize());
        TYPE value(newElement);  // newElement may be one of ours
        if (index >= GetSize())
            resize(static_cast<size_t>(index) + 1);
        m_data[static_cast<size_t>(index)] = std::move(value);
    }
    // Appends; returns the new element's index.
    INT_PTR Add(ARG_TYPE newElement)
    {
        INT_PTR index = GetSize();
        m_data.push_back(newElement);
        return index;
    }
    // Appends the elements of src (which may be this array); returns the
    // index of the first one appended.
    INT_PTR Append(const CArray& src)
    {
        INT_PTR oldSize = GetSize();
        if (&src == this) {
            m_data.reserve(m_data.size() * 2);
            for (size_t i = 0, n = m_data.size(); i < n; ++i)
                m_data.push_back(m_data[i]);
        } else {
            m_data.insert(m_data.end(), src.m_data.begin(), src.m_data.end());
        }
        return oldSize;
    }
    void Copy(const CArray& src)
    {
        if (&src != this)
            m_data = src.m_data;
    }

    // Inserts count copies of newElement before index. An index past the
    // end first grows the array to index.
    void InsertAt(INT_PTR index, ARG_TYPE newElement, INT_PTR count = 1)
    {
        if (index < 0 || count < 0)
            collections_detail::throwIndex("CArray::InsertAt", index, GetSize());
        if (count == 0)
            return;
        TYPE value(newElement);
        if (index > GetSize())
            resize(static_cast<size_t>(index));
        m_data.insert(m_data.begin() + index, static_cast<size_t>(count), value);
    }
    // Inserts the elements of newArray (which may be this array) before
    // startIndex, growing the array to startIndex first when needed.
    void InsertAt(INT_PTR startIndex, const CArray* newArray)
    {
        if (startIndex < 0)
            collections_detail::throwIndex("CArray::InsertAt", startIndex, GetSize());
        if (!newArray || newArray->m_data.empty())
            return;
        std::vector<TYPE> copy;
        const std::vector<TYPE>* source = &newArray->m_data;
        if (newArray == this) {
            copy = m_data;
            source = &copy;
        }
        if (startIndex > GetSize())
            resize(static_cast<size_t>(startIndex));
        m_data.insert(m_data.begin() + startIndex, source->begin(), source->end());
    }
    // Removes count elements from index; they must all be in the array.
    void RemoveAt(INT_PTR index, INT_PTR count = 1)
    {
        if (index < 0 || count < 0 || index > GetSize() || count > GetSize() - index)
            collections_detail::throwIndex("CArray::RemoveAt", index, GetSize());
        m_data.erase(m_data.begin() + index, m_data.begin() + index + count);
    }

    TYPE* begin() { return m_data.data(); }
    TYPE* end() { return m_data.data() + m_data.size(); }
    const TYPE* begin() const { return m_data.data(); }
    const TYPE* end() const { return m_data.data() + m_data.size(); }

    void Serialize(CArchive& ar) override;

private:
    // Value-initialises new elements; those of plain types are zeroed byte
    // by byte, so no padding byte of theirs can carry stale memory into a
    // file.
    void resize(size_t newSize)
    {
        size_t oldSize = m_data.size();
        m_data.resize(newSize);
        if constexpr (std::is_trivially_default_constructible_v<TYPE> && std::is_trivially_copyable_v<TYPE>) {
            if (newSize > oldSize)
                std::memset(static_cast<void*>(m_data.data() + oldSize), 0, (newSize - oldSize) * sizeof(TYPE));
        }
    }
    size_t checked(INT_PTR index) const
    {
        if (index < 0 || index >= GetSize())
            collections_detail::throwIndex("CArray index", index, GetSize());
        return static_cast<size_t>(index);
    }

    std::vector<TYPE> m_data;
};

template <class TYPE, class ARG_TYPE>
void CArray<TYPE, ARG_TYPE>::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_data.size()));
        SerializeElements<TYPE>(ar, GetData(), GetSize());
        return;
    }
    DWORD_PTR count = ar.ReadCount();
    collections_detail::checkStoredCount(ar, count, collections_detail::minStoredSize<TYPE>());
    if constexpr (collections_detail::isRaw<TYPE> && (std::is_arithmetic_v<TYPE> || std::is_enum_v<TYPE>)) {
        // The check above is exact for these.
        SetSize(static_cast<INT_PTR>(count));
        SerializeElements<TYPE>(ar, GetData(), GetSize());
    } else {
        // Elements of a variable stored size: grow with what is actually
        // read, so a damaged count fails at the end of the data without
        // having allocated for all of it.
        constexpr DWORD_PTR kChunk = 1024;
        m_data.clear();
        for (DWORD_PTR done = 0; done < count;) {
            DWORD_PTR n = std::min(kChunk, count - done);
            resize(static_cast<size_t>(done + n));
            SerializeElements<TYPE>(ar, m_data.data() + done, static_cast<INT_PTR>(n));
            done += n;
        }
    }
}

// ---------------------------------------------------------------------------
// CList

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList : public CObject
{
    struct Node
    {
        template <class A>
        explicit Node(A&& value) : data(std::forward<A>(value))
        {
        }
        Node* next = nullptr;
        Node* prev = nullptr;
        TYPE data;
    };

public:
    using BASE_TYPE = TYPE;
    using BASE_ARG_TYPE = ARG_TYPE;

    explicit CList(INT_PTR /*blockSize*/ = 10) {}
    ~CList() override { RemoveAll(); }

    INT_PTR GetCount() const { return m_count; }
    INT_PTR GetSize() const { return m_count; }
    BOOL IsEmpty() const { return m_count == 0 ? TRUE : FALSE; }

    TYPE& GetHead() { return nonEmpty("CList::GetHead")->data; }
    const TYPE& GetHead() const { return nonEmpty("CList::GetHead")->data; }
    TYPE& GetTail() { return nonEmpty("CList::GetTail", true)->data; }
    const TYPE& GetTail() const { return nonEmpty("CList::GetTail", true)->data; }

    TYPE RemoveHead()
    {
        Node* n = nonEmpty("CList::RemoveHead");
        TYPE value(std::move(n->data));
        unlink(n);
        return value;
    }
    TYPE RemoveTail()
    {
        Node* n = nonEmpty("CList::RemoveTail", true);
        TYPE value(std::move(n->data));
        unlink(n);
        return value;
    }

    POSITION AddHead(ARG_TYPE newElement) { return collections_detail::toPosition(linkBefore(m_head, newElement)); }
    POSITION AddTail(ARG_TYPE newElement) { return collections_detail::toPosition(linkBefore(nullptr, newElement)); }
    // Adds the elements of newList (which may be this list), keeping their
    // order, before the head or after the tail.
    void AddHead(const CList* newList)
    {
        if (!newList)
            return;
        Node* first = m_head;
        INT_PTR n = newList->m_count;
        Node* p = newList->m_head;
        for (INT_PTR i = 0; i < n; ++i, p = p->next)
            linkBefore(first, p->data);
    }
    void AddTail(const CList* newList)
    {
        if (!newList)
            return;
        INT_PTR n = newList->m_count;
        Node* p = newList->m_head;
        for (INT_PTR i = 0; i < n; ++i, p = p->next)
            linkBefore(nullptr, p->data);
    }

    void RemoveAll()
    {
        for (Node* n = m_head; n;) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        m_head = m_tail = nullptr;
        m_count = 0;
    }

    POSITION GetHeadPosition() const { return collections_detail::toPosition(m_head); }
    POSITION GetTailPosition() const { return collections_detail::toPosition(m_tail); }

    // The element at position; position moves to the next (nullptr after
    // the tail) or the previous one (nullptr before the head).
    TYPE& GetNext(POSITION& position)
    {
        Node* n = node(position);
        position = collections_detail::toPosition(n->next);
        return n->data;
    }
    const TYPE& GetNext(POSITION& position) const
    {
        Node* n = node(position);
        position = collections_detail::toPosition(n->next);
        return n->data;
    }
    TYPE& GetPrev(POSITION& position)
    {
        Node* n = node(position);
        position = collections_detail::toPosition(n->prev);
        return n->data;
    }
    const TYPE& GetPrev(POSITION& position) const
    {
        Node* n = node(position);
        position = collections_detail::toPosition(n->prev);
        return n->data;
    }

    TYPE& GetAt(POSITION position) { return node(position)->data; }
    const TYPE& GetAt(POSITION position) const { return node(position)->data; }
    void SetAt(POSITION position, ARG_TYPE newElement) { node(position)->data = newElement; }
    void RemoveAt(POSITION position) { unlink(node(position)); }

    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION position, ARG_TYPE newElement)
    {
        return collections_detail::toPosition(linkBefore(position ? node(position) : m_head, newElement));
    }
    POSITION InsertAfter(POSITION position, ARG_TYPE newElement)
    {
        return collections_detail::toPosition(linkBefore(position ? node(position)->next : nullptr, newElement));
    }

    // The first element equal to searchValue after startAfter (from the head
    // when null), or nullptr.
    POSITION Find(ARG_TYPE searchValue, POSITION startAfter = nullptr) const
    {
        for (Node* n = startAfter ? node(startAfter)->next : m_head; n; n = n->next) {
            if (n->data == searchValue)
                return collections_detail::toPosition(n);
        }
        return nullptr;
    }
    // The position of the element at index (0 = head), or nullptr.
    POSITION FindIndex(INT_PTR index) const
    {
        if (index < 0 || index >= m_count)
            return nullptr;
        Node* n = m_head;
        while (index--)
            n = n->next;
        return collections_detail::toPosition(n);
    }

    template <class NODE, class REF>
    class Iterator
    {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = TYPE;
        using difference_type = std::ptrdiff_t;
        using pointer = std::remove_reference_t<REF>*;
        using reference = REF;
        Iterator() = default;
        explicit Iterator(NODE* n) : m_node(n) {}
        REF operator*() const { return m_node->data; }
        pointer operator->() const { return &m_node->data; }
        Iterator& operator++()
        {
            m_node = m_node->next;
            return *this;
        }
        Iterator operator++(int)
        {
            Iterator old = *this;
            m_node = m_node->next;
            return old;
        }
        bool operator==(const Iterator& o) const { return m_node == o.m_node; }

    private:
        NODE* m_node = nullptr;
    };
    using iterator = Iterator<Node, TYPE&>;
    using const_iterator = Iterator<const Node, const TYPE&>;
    iterator begin() { return iterator(m_head); }
    iterator end() { return iterator(); }
    const_iterator begin() const { return const_iterator(m_head); }
    const_iterator end() const { return const_iterator(); }

    void Serialize(CArchive& ar) override;

private:
    static Node* node(POSITION position)
    {
        if (!position || position == BEFORE_START_POSITION)
            collections_detail::throwInvalid("CList: invalid POSITION");
        return reinterpret_cast<Node*>(position);
    }
    Node* nonEmpty(const char* what, bool tail = false) const
    {
        if (!m_head)
            collections_detail::throwInvalid(what);
        return tail ? m_tail : m_head;
    }
    // Links a new node before next (at the tail when next is null).
    template <class A>
    Node* linkBefore(Node* next, A&& value)
    {
        Node* n = new Node(std::forward<A>(value));
        n->next = next;
        n->prev = next ? next->prev : m_tail;
        (n->prev ? n->prev->next : m_head) = n;
        (next ? next->prev : m_tail) = n;
        ++m_count;
        return n;
    }
    void unlink(Node* n)
    {
        (n->prev ? n->prev->next : m_head) = n->next;
        (n->next ? n->next->prev : m_tail) = n->prev;
        delete n;
        --m_count;
    }

    Node* m_head = nullptr;
    Node* m_tail = nullptr;
    INT_PTR m_count = 0;
};

template <class TYPE, class ARG_TYPE>
void CList<TYPE, ARG_TYPE>::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(m_count));
        for (Node* n = m_head; n; n = n->next)
            SerializeElements<TYPE>(ar, &n->data, 1);
        return;
    }
    DWORD_PTR count = ar.ReadCount();
    collections_detail::checkStoredCount(ar, count, collections_detail::minStoredSize<TYPE>());
    for (DWORD_PTR i = 0; i < count; ++i) {
        TYPE value{};
        SerializeElements<TYPE>(ar, &value, 1);
        linkBefore(nullptr, std::move(value));
    }
}

// ---------------------------------------------------------------------------
// CMap

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap : public CObject
{
    struct Assoc
    {
        explicit Assoc(const KEY& k) : key(k), value() {}
        Assoc* next = nullptr;
        Assoc* prev = nullptr;
        KEY key;
        VALUE value;
    };

public:
    using BASE_KEY = KEY;
    using BASE_ARG_KEY = ARG_KEY;
    using BASE_VALUE = VALUE;
    using BASE_ARG_VALUE = ARG_VALUE;

    explicit CMap(INT_PTR /*blockSize*/ = 10) {}
    ~CMap() override { RemoveAll(); }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_index.size()); }
    INT_PTR GetSize() const { return GetCount(); }
    BOOL IsEmpty() const { return m_index.empty() ? TRUE : FALSE; }

    // Copies the value of key into value; FALSE (value unchanged) when the
    // key is not in the map.
    BOOL Lookup(ARG_KEY key, VALUE& value) const
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return FALSE;
        value = it->second->value;
        return TRUE;
    }
    // The value of key, entered with a value-initialised value when new.
    VALUE& operator[](ARG_KEY key) { return at(key); }
    void SetAt(ARG_KEY key, ARG_VALUE newValue) { at(key) = newValue; }
    BOOL RemoveKey(ARG_KEY key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return FALSE;
        Assoc* a = it->second;
        m_index.erase(it);
        (a->prev ? a->prev->next : m_head) = a->next;
        (a->next ? a->next->prev : m_tail) = a->prev;
        delete a;
        return TRUE;
    }
    void RemoveAll()
    {
        for (Assoc* a = m_head; a;) {
            Assoc* next = a->next;
            delete a;
            a = next;
        }
        m_head = m_tail = nullptr;
        m_index.clear();
    }

    // Walking: nullptr when the map is empty. The entry just returned by
    // GetNextAssoc may be removed without disturbing the walk.
    POSITION GetStartPosition() const { return collections_detail::toPosition(m_head); }
    void GetNextAssoc(POSITION& nextPosition, KEY& key, VALUE& value) const
    {
        if (!nextPosition || nextPosition == BEFORE_START_POSITION)
            collections_detail::throwInvalid("CMap: invalid POSITION");
        const Assoc* a = reinterpret_cast<const Assoc*>(nextPosition);
        key = a->key;
        value = a->value;
        nextPosition = collections_detail::toPosition(a->next);
    }

    UINT GetHashTableSize() const { return static_cast<UINT>(m_index.bucket_count()); }
    void InitHashTable(UINT hashSize, BOOL /*allocNow*/ = TRUE) { m_index.reserve(hashSize); }

    void Serialize(CArchive& ar) override;

private:
    VALUE& at(const KEY& key)
    {
        auto it = m_index.find(key);
        if (it != m_index.end())
            return it->second->value;
        Assoc* a = new Assoc(key);
        try {
            m_index.emplace(key, a);
        } catch (...) {
            delete a;
            throw;
        }
        a->prev = m_tail;
        (m_tail ? m_tail->next : m_head) = a;
        m_tail = a;
        return a->value;
    }

    Assoc* m_head = nullptr;
    Assoc* m_tail = nullptr;
    std::unordered_map<KEY, Assoc*> m_index;
};

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
void CMap<KEY, ARG_KEY, VALUE, ARG_VALUE>::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
        for (Assoc* a = m_head; a; a = a->next) {
            SerializeElements<KEY>(ar, &a->key, 1);
            SerializeElements<VALUE>(ar, &a->value, 1);
        }
        return;
    }
    DWORD_PTR count = ar.ReadCount();
    collections_detail::checkStoredCount(
        ar, count, collections_detail::minStoredSize<KEY>() + collections_detail::minStoredSize<VALUE>());
    for (DWORD_PTR i = 0; i < count; ++i) {
        KEY key{};
        VALUE value{};
        SerializeElements<KEY>(ar, &key, 1);
        SerializeElements<VALUE>(ar, &value, 1);
        at(key) = std::move(value);
    }
}

// ---------------------------------------------------------------------------
// The named collections

class CByteArray : public CArray<BYTE, BYTE>
{
    DECLARE_SERIAL(CByteArray)
};

class CWordArray : public CArray<WORD, WORD>
{
    DECLARE_SERIAL(CWordArray)
};

class CDWordArray : public CArray<DWORD, DWORD>
{
    DECLARE_SERIAL(CDWordArray)
};

class CUIntArray : public CArray<UINT, UINT>
{
    DECLARE_DYNAMIC(CUIntArray)
public:
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }  // not serializable
};

class CStringArray : public CArray<CString, const CString&>
{
    DECLARE_SERIAL(CStringArray)
};

class CObArray : public CArray<CObject*, CObject*>
{
    DECLARE_SERIAL(CObArray)
};

class CPtrArray : public CArray<void*, void*>
{
    DECLARE_DYNAMIC(CPtrArray)
public:
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }  // not serializable
};

class CObList : public CList<CObject*, CObject*>
{
    DECLARE_SERIAL(CObList)
public:
    explicit CObList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class CPtrList : public CList<void*, void*>
{
    DECLARE_DYNAMIC(CPtrList)
public:
    explicit CPtrList(INT_PTR blockSize = 10) : CList(blockSize) {}
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }  // not serializable
};

class CStringList : public CList<CString, const CString&>
{
    DECLARE_SERIAL(CStringList)
public:
    explicit CStringList(INT_PTR blockSize = 10) : CList(blockSize) {}
};

class CMapStringToString : public CMap<CString, LPCTSTR, CString, LPCTSTR>
{
    DECLARE_SERIAL(CMapStringToString)
public:
    explicit CMapStringToString(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapStringToOb : public CMap<CString, LPCTSTR, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapStringToOb)
public:
    explicit CMapStringToOb(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapStringToPtr : public CMap<CString, LPCTSTR, void*, void*>
{
    DECLARE_DYNAMIC(CMapStringToPtr)
public:
    explicit CMapStringToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }  // not serializable
};

class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*>
{
    DECLARE_SERIAL(CMapWordToOb)
public:
    explicit CMapWordToOb(INT_PTR blockSize = 10) : CMap(blockSize) {}
};

class CMapWordToPtr : public CMap<WORD, WORD, void*, void*>
{
    DECLARE_DYNAMIC(CMapWordToPtr)
public:
    explicit CMapWordToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }  // not serializable
};

class CMapPtrToPtr : public CMap<void*, void*, void*, void*>
{
    DECLARE_DYNAMIC(CMapPtrToPtr)
public:
    explicit CMapPtrToPtr(INT_PTR blockSize = 10) : CMap(blockSize) {}
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }  // not serializable
};

class CMapPtrToWord : public CMap<void*, void*, WORD, WORD>
{
    DECLARE_DYNAMIC(CMapPtrToWord)
public:
    explicit CMapPtrToWord(INT_PTR blockSize = 10) : CMap(blockSize) {}
    void Serialize(CArchive& ar) override { CObject::Serialize(ar); }  // not serializable
};

// ---------------------------------------------------------------------------
// Typed views of the pointer collections: BASE_CLASS is CObArray, CPtrArray,
// CObList, CPtrList or one of the pointer maps; TYPE a pointer type stored
// in it.

template <class BASE_CLASS, class TYPE>
class CTypedPtrArray : public BASE_CLASS
{
    static_assert(std::is_pointer_v<TYPE>);
    using Base = BASE_CLASS;

public:
    TYPE GetAt(INT_PTR index) const { return static_cast<TYPE>(Base::GetAt(index)); }
    TYPE& ElementAt(INT_PTR index) { return reinterpret_cast<TYPE&>(Base::ElementAt(index)); }
    void SetAt(INT_PTR index, TYPE ptr) { Base::SetAt(index, ptr); }
    void SetAtGrow(INT_PTR index, TYPE newElement) { Base::SetAtGrow(index, newElement); }
    INT_PTR Add(TYPE newElement) { return Base::Add(newElement); }
    INT_PTR Append(const CTypedPtrArray& src) { return Base::Append(src); }
    void Copy(const CTypedPtrArray& src) { Base::Copy(src); }
    void InsertAt(INT_PTR index, TYPE newElement, INT_PTR count = 1) { Base::InsertAt(index, newElement, count); }
    void InsertAt(INT_PTR startIndex, const CTypedPtrArray* newArray) { Base::InsertAt(startIndex, newArray); }
    TYPE operator[](INT_PTR index) const { return GetAt(index); }
    TYPE& operator[](INT_PTR index) { return ElementAt(index); }
    TYPE* GetData() { return reinterpret_cast<TYPE*>(Base::GetData()); }
    const TYPE* GetData() const { return reinterpret_cast<const TYPE*>(Base::GetData()); }

    TYPE* begin() { return reinterpret_cast<TYPE*>(Base::begin()); }
    TYPE* end() { return reinterpret_cast<TYPE*>(Base::end()); }
    const TYPE* begin() const { return reinterpret_cast<const TYPE*>(Base::begin()); }
    const TYPE* end() const { return reinterpret_cast<const TYPE*>(Base::end()); }
};

template <class BASE_CLASS, class TYPE>
class CTypedPtrList : public BASE_CLASS
{
    static_assert(std::is_pointer_v<TYPE>);
    using Base = BASE_CLASS;

public:
    explicit CTypedPtrList(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

    TYPE& GetHead() { return reinterpret_cast<TYPE&>(Base::GetHead()); }
    TYPE GetHead() const { return static_cast<TYPE>(Base::GetHead()); }
    TYPE& GetTail() { return reinterpret_cast<TYPE&>(Base::GetTail()); }
    TYPE GetTail() const { return static_cast<TYPE>(Base::GetTail()); }
    TYPE RemoveHead() { return static_cast<TYPE>(Base::RemoveHead()); }
    TYPE RemoveTail() { return static_cast<TYPE>(Base::RemoveTail()); }
    TYPE& GetNext(POSITION& position) { return reinterpret_cast<TYPE&>(Base::GetNext(position)); }
    TYPE GetNext(POSITION& position) const { return static_cast<TYPE>(Base::GetNext(position)); }
    TYPE& GetPrev(POSITION& position) { return reinterpret_cast<TYPE&>(Base::GetPrev(position)); }
    TYPE GetPrev(POSITION& position) const { return static_cast<TYPE>(Base::GetPrev(position)); }
    TYPE& GetAt(POSITION position) { return reinterpret_cast<TYPE&>(Base::GetAt(position)); }
    TYPE GetAt(POSITION position) const { return static_cast<TYPE>(Base::GetAt(position)); }
    void SetAt(POSITION position, TYPE newElement) { Base::SetAt(position, newElement); }
    POSITION AddHead(TYPE newElement) { return Base::AddHead(newElement); }
    POSITION AddTail(TYPE newElement) { return Base::AddTail(newElement); }
    void AddHead(const CTypedPtrList* newList) { Base::AddHead(newList); }
    void AddTail(const CTypedPtrList* newList) { Base::AddTail(newList); }
};

template <class BASE_CLASS, class KEY, class VALUE>
class CTypedPtrMap : public BASE_CLASS
{
    using Base = BASE_CLASS;

public:
    explicit CTypedPtrMap(INT_PTR blockSize = 10) : BASE_CLASS(blockSize) {}

    BOOL Lookup(typename Base::BASE_ARG_KEY key, VALUE& value) const
    {
        typename Base::BASE_VALUE found{};
        if (!Base::Lookup(key, found))
            return FALSE;
        value = static_cast<VALUE>(found);
        return TRUE;
    }
    VALUE& operator[](typename Base::BASE_ARG_KEY key) { return reinterpret_cast<VALUE&>(Base::operator[](key)); }
    void SetAt(KEY key, VALUE newValue) { Base::SetAt(key, newValue); }
    BOOL RemoveKey(KEY key) { return Base::RemoveKey(key); }
    void GetNextAssoc(POSITION& nextPosition, KEY& key, VALUE& value) const
    {
        typename Base::BASE_KEY k{};
        typename Base::BASE_VALUE v{};
        Base::GetNextAssoc(nextPosition, k, v);
        key = static_cast<KEY>(k);
        value = static_cast<VALUE>(v);
    }
};
