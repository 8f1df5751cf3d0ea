// Arrays, lists and maps: their archive forms (golden bytes worked out by
// hand from the count, string and object rules of the archive format), the
// checks on counts read from damaged files, and the index and POSITION
// semantics the suite's code relies on.
#include "platform/Collections.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

Bytes collectionsConcat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

Bytes collectionsText(const char* s)
{
    // The closing zero is left out, because archived names and strings carry a length in front
    // instead.
    return Bytes(s, s + std::strlen(s));
}

template <class C>
Bytes store(C& collection)
{
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    collection.Serialize(ar);
    // Close writes out what the archive still buffers; read before that, the file could lack the
    // last bytes.
    ar.Close();
    return Bytes(f.GetData(), f.GetData() + f.GetLength());
}

// Lays the bytes into a memory file and reads the collection from it. An exception from Serialize
// passes to the caller, which the test of damaged counts relies on.
template <class C>
void load(const Bytes& bytes, C& collection)
{
    CMemFile f;
    f.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Write leaves the position at the end, where the archive would find nothing to read.
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    collection.Serialize(ar);
    ar.Close();
}

// Stores filled, compares with golden, then loads golden into a new
// collection and checks it stores the same bytes again.
template <class C>
void expectGolden(C& filled, const Bytes& golden)
{
    EXPECT_EQ(store(filled), golden);
    C copy;
    load(golden, copy);
    EXPECT_EQ(store(copy), golden);
}

// The object kept in the pointer collections below. Its whole data is one DWORD, so it adds four
// bytes, low byte first, after its class tag: 7 becomes 07 00 00 00.
class CColTestItem : public CObject
{
    DECLARE_SERIAL(CColTestItem)
public:
    // Loading creates the object without arguments and then calls Serialize, so this constructor
    // has to stay.
    CColTestItem() = default;
    explicit CColTestItem(DWORD value) : m_value(value) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_value;
        else
            ar >> m_value;
    }
    DWORD m_value = 0;
};
// Schema 1 and the class name are both written to the archive, so a change to either means
// changing kItemClass.
IMPLEMENT_SERIAL(CColTestItem, CObject, 1)

// The new-class record of CColTestItem: tag, schema 1, name.
const Bytes kItemClass = collectionsConcat({{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00}, collectionsText("CColTestItem")});

// An element type without its own SerializeElements, so it is stored as it lies in memory: 1 + 3 +
// 4 = 8 bytes, padding included.
struct SPlain
{
    BYTE b;
    DWORD d;  // three padding bytes before it
};

// Stored through its own SerializeElements: one 16-bit word per element,
// fewer bytes than the structure holds in memory.
struct SCustom
{
    WORD w;
    // Makes the memory form much larger than the stored one, 16 bytes against 2, so a check of the
    // count against sizeof would wrongly refuse good data.
    LONGLONG unused;
};

template <class C>
std::vector<typename C::BASE_TYPE> contents(const C& c)
{
    return std::vector<typename C::BASE_TYPE>(c.begin(), c.end());
}

} // namespace

// Chosen over the general template for CArray<SCustom>. It stands outside the unnamed namespace
// because it specialises a global template, and before the tests because a specialisation must be
// declared ahead of its first use.
template <>
void SerializeElements<SCustom>(CArchive& ar, SCustom* elements, INT_PTR count)
{
    for (INT_PTR i = 0; i < count; ++i) {
        if (ar.IsStoring())
            ar << elements[i].w;
        else
            ar >> elements[i].w;
    }
}

// ---------------------------------------------------------------------------
// archive forms

TEST(CollectionsArchive, ValueCollectionsStoreTheFrameworkForm)
{
    {
        SCOPED_TRACE("CWordArray");
        CWordArray a;
        a.Add(1);
        a.Add(0x0203);
        expectGolden(a, {0x02, 0x00, 0x01, 0x00, 0x03, 0x02});
    }
    {
        SCOPED_TRACE("CByteArray");
        CByteArray a;
        a.Add(0xAB);
        a.Add(0x00);
        a.Add(0x7F);
        expectGolden(a, {0x03, 0x00, 0xAB, 0x00, 0x7F});
    }
    {
        SCOPED_TRACE("CDWordArray");
        CDWordArray a;
        a.Add(0x01020304);
        a.Add(0xFFFFFFFF);
        expectGolden(a, {0x02, 0x00, 0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    {
        SCOPED_TRACE("CStringArray with a long string");
        // A string shorter than 255 has one length byte in front. For 300, which is 0x012C, the
        // byte FF comes first and the length follows as the word 2C 01.
        CStringArray a;
        a.Add("ab");
        a.Add("");
        a.Add(CString('x', 300));
        expectGolden(a, collectionsConcat({{0x03, 0x00, 0x02, 'a', 'b', 0x00, 0xFF, 0x2C, 0x01}, Bytes(300, 'x')}));
    }
    {
        SCOPED_TRACE("CArray<LONGLONG>");
        CArray<LONGLONG, LONGLONG> a;
        a.Add(-2);
        expectGolden(a, {0x01, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    }
    {
        SCOPED_TRACE("CArray<CString>");
        CArray<CString> a;
        a.Add("q");
        expectGolden(a, {0x01, 0x00, 0x01, 'q'});
    }
    {
        SCOPED_TRACE("CStringList");
        CStringList l;
        l.AddTail("x");
        l.AddTail("yz");
        expectGolden(l, {0x02, 0x00, 0x01, 'x', 0x02, 'y', 'z'});
    }
    {
        SCOPED_TRACE("CList<WORD>");
        CList<WORD, WORD> l;
        l.AddTail(6);
        l.AddHead(5);
        expectGolden(l, {0x02, 0x00, 0x05, 0x00, 0x06, 0x00});
    }
    {
        SCOPED_TRACE("CMapStringToString in insertion order");
        CMapStringToString m;
        m.SetAt("k", "v");
        m.SetAt("a", "bc");
        m.SetAt("k", "w");  // a key set again keeps its place
        expectGolden(m, {0x02, 0x00, 0x01, 'k', 0x01, 'w', 0x01, 'a', 0x02, 'b', 'c'});
    }
    {
        SCOPED_TRACE("CMap<WORD, WORD, DWORD, DWORD>");
        CMap<WORD, WORD, DWORD, DWORD> m;
        // Key and value are written in turn, each in its own width: two bytes for 1, four for 2.
        m[1] = 2;
        expectGolden(m, {0x01, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00});
    }
    {
        SCOPED_TRACE("CArray with its own element form");
        CArray<SCustom> a;
        for (WORD w : {0x0102, 0x0304, 0x0506})
            a.Add(SCustom{w, 0});
        expectGolden(a, {0x03, 0x00, 0x02, 0x01, 0x04, 0x03, 0x06, 0x05});
    }
    {
        SCOPED_TRACE("empty array");
        CDWordArray a;
        expectGolden(a, {0x00, 0x00});
    }
}

// Counts up to 0xFFFE fit in one word. The word 0xFFFF is the mark that a 32-bit count follows, so
// 0xFFFF itself already needs six bytes. The three cases stand on both sides of that edge.
TEST(CollectionsArchive, LargeCountsUseTheEscapedForm)
{
    struct Case
    {
        DWORD count;
        Bytes prefix;
    };
    const Case cases[] = {
        {0xFFFE, {0xFE, 0xFF}},
        {0xFFFF, {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        CByteArray a;
        a.SetSize(c.count);
        // Only the last element is marked, so a prefix of the wrong length or a short read shows
        // up at the end of the data.
        a[c.count - 1] = 0x5A;
        Bytes stored = store(a);
        // This has to hold before the prefix is compared, as std::equal reads that many stored
        // bytes without a check.
        ASSERT_EQ(stored.size(), c.prefix.size() + c.count);
        EXPECT_TRUE(std::equal(c.prefix.begin(), c.prefix.end(), stored.begin()));
        EXPECT_EQ(stored.back(), 0x5A);

        CByteArray back;
        load(stored, back);
        ASSERT_EQ(back.GetSize(), static_cast<INT_PTR>(c.count));
        EXPECT_EQ(back[c.count - 1], 0x5A);
    }
}

// The archive numbers classes and objects from 1 as they first appear. A later use of the same
// object writes just its number; a later object of a known class writes 0x8000 plus the class
// number. Null is tag 0.
TEST(CollectionsArchive, ObjectCollectionsWriteSharedObjectsOnceThenReferences)
{
    CColTestItem a(0x11223344), b(7);
    const Bytes aData = {0x44, 0x33, 0x22, 0x11};
    const Bytes bData = {0x07, 0x00, 0x00, 0x00};

    // Index 1 is the class, 2 the first object, 3 the second.
    {
        SCOPED_TRACE("CObArray");
        CTypedPtrArray<CObArray, CColTestItem*> arr;
        arr.Add(&a);
        arr.Add(&a);
        arr.Add(nullptr);
        arr.Add(&b);
        // Count 4; new class with the data of a; 02 00 is a again, by its index; 00 00 is null; 01
        // 80 is 0x8001, the known class 1, followed by the data of b.
        Bytes golden = collectionsConcat({{0x04, 0x00}, kItemClass, aData, {0x02, 0x00}, {0x00, 0x00}, {0x01, 0x80}, bData});
        EXPECT_EQ(store(arr), golden);

        CTypedPtrArray<CObArray, CColTestItem*> back;
        load(golden, back);
        ASSERT_EQ(back.GetSize(), 4);
        EXPECT_EQ(back[0], back[1]);  // one object, referenced twice
        EXPECT_EQ(back[2], nullptr);
        EXPECT_EQ(back[0]->m_value, 0x11223344u);
        EXPECT_EQ(back.GetAt(3)->m_value, 7u);
        EXPECT_EQ(store(back), golden);
        // The array holds plain pointers and does not free them. Entries 0 and 1 are the same
        // object, so it is deleted once.
        delete back[0];
        delete back[3];
    }
    {
        SCOPED_TRACE("CObList");
        CObList l;
        l.AddTail(&b);
        l.AddTail(&a);
        l.AddTail(&b);
        // Here b comes first and gets index 2, so the closing 02 00 means b, not a.
        Bytes golden = collectionsConcat({{0x03, 0x00}, kItemClass, bData, {0x01, 0x80}, aData, {0x02, 0x00}});
        EXPECT_EQ(store(l), golden);

        CTypedPtrList<CObList, CColTestItem*> back;
        load(golden, back);
        ASSERT_EQ(back.GetCount(), 3);
        EXPECT_EQ(back.GetHead(), back.GetTail());
        EXPECT_EQ(back.GetHead()->m_value, 7u);
        EXPECT_EQ(store(back), golden);
        // Two removals free both objects; the entry left is the first object again and must not be
        // deleted a second time.
        delete back.RemoveHead();
        delete back.RemoveHead();
    }
    {
        SCOPED_TRACE("CMapWordToOb and CMapStringToOb");
        CMapWordToOb byWord;
        byWord.SetAt(0x0102, &a);
        Bytes golden = collectionsConcat({{0x01, 0x00, 0x02, 0x01}, kItemClass, aData});
        EXPECT_EQ(store(byWord), golden);
        CMapWordToOb backByWord;
        load(golden, backByWord);
        CObject* found = nullptr;
        ASSERT_TRUE(backByWord.Lookup(0x0102, found));
        EXPECT_EQ(static_cast<CColTestItem*>(found)->m_value, 0x11223344u);
        delete found;

        CMapStringToOb byName;
        byName.SetAt("n", &b);
        golden = collectionsConcat({{0x01, 0x00, 0x01, 'n'}, kItemClass, bData});
        EXPECT_EQ(store(byName), golden);
        CTypedPtrMap<CMapStringToOb, CString, CColTestItem*> backByName;
        load(golden, backByName);
        CColTestItem* item = nullptr;
        ASSERT_TRUE(backByName.Lookup("n", item));
        EXPECT_EQ(item->m_value, 7u);
        delete item;
    }
}

// A named array is itself an object: new-class tag, schema 0, name length 10, name, then the usual
// array form of count and elements.
TEST(CollectionsArchive, NamedCollectionsAreStoredAsObjectsBySchemaZero)
{
    CByteArray bytes;
    bytes.Add(7);
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << &bytes;
        ar.Close();
    }
    Bytes golden = collectionsConcat({{0xFF, 0xFF, 0x00, 0x00, 0x0A, 0x00}, collectionsText("CByteArray"), {0x01, 0x00, 0x07}});
    EXPECT_EQ(Bytes(f.GetData(), f.GetData() + f.GetLength()), golden);

    f.SeekToBegin();
    CArchive in(&f, CArchive::load);
    // The archive creates the array on loading, and the test owns it from then on.
    CByteArray* back = nullptr;
    in >> back;
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetSize(), 1);
    EXPECT_EQ((*back)[0], 7);
    delete back;

    // CUIntArray, CPtrArray and the pointer maps have no archive form: as
    // objects they are refused, and their own Serialize writes nothing.
    CUIntArray uints;
    // One element is added so that an empty result of store means no form at all, not even the
    // count word an empty array has.
    uints.Add(5);
    CMemFile g;
    CArchive out(&g, CArchive::store);
    EXPECT_THROW(out << &uints, CNotSupportedException);
    EXPECT_TRUE(store(uints).empty());
    CMapPtrToPtr ptrs;
    ptrs.SetAt(&uints, &g);
    EXPECT_TRUE(store(ptrs).empty());
}

TEST(CollectionsArchive, PlainStructureElementsCarryNoStaleBytes)
{
    CArray<SPlain> a;
    a.SetSize(3);
    std::memset(static_cast<void*>(a.GetData()), 0xEE, 3 * sizeof(SPlain));
    a.SetSize(0);
    a.SetSize(2);      // storage reused: must be zeroed again, padding included
    // SetAtGrow takes the size from 2 to 4 and leaves element 2 as a gap; InsertAt then goes from
    // 4 to 7 with gaps at 4 and 5.
    a.SetAtGrow(3, SPlain{1, 2});
    a.InsertAt(6, SPlain{3, 4});
    Bytes stored = store(a);
    ASSERT_EQ(stored.size(), 2 + 7 * sizeof(SPlain));
    // Elements 3 and 6 are left out: they hold values, and copying a structure need not keep its
    // padding. Bytes are compared one by one because a comparison of members would miss the
    // padding.
    for (INT_PTR i : {0, 1, 2, 4, 5}) {
        for (size_t k = 0; k < sizeof(SPlain); ++k)
            EXPECT_EQ(stored[2 + i * sizeof(SPlain) + k], 0) << "element " << i << " byte " << k;
    }
}

// The count in huge is 0xFFFFFFFE with eight bytes behind it. Each load must end as endOfFile;
// allocating first could instead end in a memory error of another type.
TEST(CollectionsArchive, DamagedCountsFailWithoutAllocatingForThem)
{
    // A count far beyond what follows it, then eight bytes of data.
    const Bytes huge = collectionsConcat({{0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}, Bytes(8, 'A')});
    // A count that fits the data, but elements that do not.
    const Bytes shortStrings = {0x03, 0x00, 0x01, 'a', 0x05, 'b'};
    // Five elements need 40 bytes and only 2 * 8 + 3 = 19 follow, so the data ends inside the
    // third element.
    const Bytes shortPlain = collectionsConcat({{0x05, 0x00}, Bytes(2 * sizeof(SPlain) + 3, 0)});

    struct Case
    {
        const char* name;
        const Bytes* bytes;
        std::function<void(const Bytes&)> load;
    };
    // std::type_identity hands the collection type to the generic lambda as a value without
    // creating a collection; the returned lambda then makes a new one for its load.
    auto loader = [](auto tag) {
        return [](const Bytes& b) {
            typename decltype(tag)::type c;
            load(b, c);
        };
    };
    // A CObArray does not free its objects, so those already read when the load fails are deleted
    // here. The exception is then passed on unchanged, so the loop below can still check its
    // cause.
    auto objectsLoader = [](const Bytes& b) {
        CObArray c;
        try {
            load(b, c);
        } catch (...) {
            for (CObject* o : c)
                delete o;
            throw;
        }
    };
    const Case cases[] = {
        {"CByteArray", &huge, loader(std::type_identity<CByteArray>{})},
        {"CWordArray", &huge, loader(std::type_identity<CWordArray>{})},
        {"CDWordArray", &huge, loader(std::type_identity<CDWordArray>{})},
        {"CStringArray", &huge, loader(std::type_identity<CStringArray>{})},
        {"CObArray", &huge, objectsLoader},
        {"CObList", &huge, loader(std::type_identity<CObList>{})},
        {"CStringList", &huge, loader(std::type_identity<CStringList>{})},
        {"CMapStringToString", &huge, loader(std::type_identity<CMapStringToString>{})},
        {"CMapWordToOb", &huge, loader(std::type_identity<CMapWordToOb>{})},
        {"CArray<LONGLONG>", &huge, loader(std::type_identity<CArray<LONGLONG, LONGLONG>>{})},
        {"CArray<SPlain>", &huge, loader(std::type_identity<CArray<SPlain>>{})},
        {"CList<DWORD>", &huge, loader(std::type_identity<CList<DWORD, DWORD>>{})},
        {"CMap<WORD,WORD,DWORD,DWORD>", &huge, loader(std::type_identity<CMap<WORD, WORD, DWORD, DWORD>>{})},
        {"CStringArray, string cut short", &shortStrings, loader(std::type_identity<CStringArray>{})},
        {"CStringList, string cut short", &shortStrings, loader(std::type_identity<CStringList>{})},
        {"CArray<SPlain>, elements cut short", &shortPlain, loader(std::type_identity<CArray<SPlain>>{})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Caught by hand instead of with EXPECT_THROW because the cause inside the exception
        // matters too. Another type of exception passes this catch and fails the whole test.
        try {
            c.load(*c.bytes);
            ADD_FAILURE() << "loaded";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

// ---------------------------------------------------------------------------
// arrays

TEST(CollectionsArray, EditingOperations)
{
    struct Case
    {
        const char* name;
        std::function<INT_PTR(CArray<int>&)> op;  // returns a result to check, or -99
        std::vector<int> expected;
        INT_PTR result;
    };
    // Each operation starts from {1, 2, 3}. The own-element cases pass a reference into the
    // array's storage, which growing may move, so the value has to be saved first: InsertAt(0,
    // a[2], 2) must give 3, 3, 1, 2, 3. Inserting the array into itself at 1 uses its elements as
    // they were before: 1, then 1, 2, 3, then 2, 3.
    const Case cases[] = {
        {"SetSize grows with zeros", [](auto& a) { a.SetSize(5); return -99; }, {1, 2, 3, 0, 0}, -99},
        {"SetSize shrinks", [](auto& a) { a.SetSize(1, 16); return -99; }, {1}, -99},
        {"SetSize 0", [](auto& a) { a.SetSize(0); return a.GetUpperBound(); }, {}, -1},
        {"Add returns the index", [](auto& a) { return a.Add(4); }, {1, 2, 3, 4}, 3},
        {"Add of an own element", [](auto& a) { return a.Add(a[0]); }, {1, 2, 3, 1}, 3},
        {"SetAtGrow inside", [](auto& a) { a.SetAtGrow(1, 9); return -99; }, {1, 9, 3}, -99},
        {"SetAtGrow past the end", [](auto& a) { a.SetAtGrow(4, 8); return -99; }, {1, 2, 3, 0, 8}, -99},
        {"SetAtGrow of an own element", [](auto& a) { a.SetAtGrow(40, a[2]); return a[40]; },
         [] { std::vector<int> v(41, 0); v[0] = 1; v[1] = 2; v[2] = 3; v[40] = 3; return v; }(), 3},
        {"InsertAt with a count", [](auto& a) { a.InsertAt(1, 9, 2); return -99; }, {1, 9, 9, 2, 3}, -99},
        {"InsertAt at the end", [](auto& a) { a.InsertAt(3, 7); return -99; }, {1, 2, 3, 7}, -99},
        {"InsertAt past the end", [](auto& a) { a.InsertAt(5, 7); return -99; }, {1, 2, 3, 0, 0, 7}, -99},
        {"InsertAt of an own element", [](auto& a) { a.InsertAt(0, a[2], 2); return -99; }, {3, 3, 1, 2, 3}, -99},
        {"InsertAt an array",
         [](auto& a) {
             CArray<int> other;
             other.Add(8);
             other.Add(9);
             a.InsertAt(1, &other);
             return -99;
         },
         {1, 8, 9, 2, 3},
         -99},
        {"InsertAt the array itself", [](auto& a) { a.InsertAt(1, &a); return -99; }, {1, 1, 2, 3, 2, 3}, -99},
        {"RemoveAt one", [](auto& a) { a.RemoveAt(1); return -99; }, {1, 3}, -99},
        {"RemoveAt a run to the end", [](auto& a) { a.RemoveAt(1, 2); return -99; }, {1}, -99},
        {"RemoveAt nothing at the end", [](auto& a) { a.RemoveAt(3, 0); return -99; }, {1, 2, 3}, -99},
        {"Append returns the old size",
         [](auto& a) {
             CArray<int> other;
             other.Add(4);
             return a.Append(other);
         },
         {1, 2, 3, 4},
         3},
        {"Append itself", [](auto& a) { return a.Append(a); }, {1, 2, 3, 1, 2, 3}, 3},
        {"Copy",
         [](auto& a) {
             CArray<int> other;
             other.Add(5);
             a.Copy(other);
             return a.GetCount();
         },
         {5},
         1},
        {"RemoveAll", [](auto& a) { a.RemoveAll(); return a.GetData() == nullptr ? 1 : 0; }, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CArray<int> a;
        for (int v : {1, 2, 3})
            a.Add(v);
        EXPECT_EQ(c.op(a), c.result);
        EXPECT_EQ(contents(a), c.expected);
        EXPECT_EQ(a.GetSize(), static_cast<INT_PTR>(c.expected.size()));
        EXPECT_EQ(a.IsEmpty(), c.expected.empty() ? TRUE : FALSE);
    }
}

// The range has to be checked before anything is changed. With three elements the valid indexes
// are 0 to 2, and only the growing calls accept more. RemoveAt(2, 2) starts inside but would reach
// index 3.
TEST(CollectionsArray, OutOfRangeThrowsAndChangesNothing)
{
    const std::pair<const char*, std::function<void(CArray<int>&)>> cases[] = {
        {"GetAt -1", [](auto& a) { (void)a.GetAt(-1); }},
        {"GetAt size", [](auto& a) { (void)a.GetAt(3); }},
        {"const operator[]", [](auto& a) { (void)std::as_const(a)[3]; }},
        {"operator[]", [](auto& a) { a[3] = 1; }},
        {"ElementAt", [](auto& a) { a.ElementAt(100) = 1; }},
        {"SetAt", [](auto& a) { a.SetAt(3, 1); }},
        {"SetAtGrow -1", [](auto& a) { a.SetAtGrow(-1, 1); }},
        {"SetSize -1", [](auto& a) { a.SetSize(-1); }},
        {"InsertAt -1", [](auto& a) { a.InsertAt(-1, 1); }},
        {"InsertAt count -1", [](auto& a) { a.InsertAt(0, 1, -1); }},
        {"RemoveAt -1", [](auto& a) { a.RemoveAt(-1); }},
        {"RemoveAt size", [](auto& a) { a.RemoveAt(3); }},
        {"RemoveAt past the end", [](auto& a) { a.RemoveAt(2, 2); }},
    };
    for (const auto& [name, op] : cases) {
        SCOPED_TRACE(name);
        CArray<int> a;
        for (int v : {1, 2, 3})
            a.Add(v);
        EXPECT_THROW(op(a), std::out_of_range);
        EXPECT_EQ(contents(a), (std::vector<int>{1, 2, 3}));
    }
}

TEST(CollectionsArray, TypedPointerArrays)
{
    CColTestItem x(1), y(2);
    CTypedPtrArray<CObArray, CColTestItem*> items;
    items.Add(&x);
    // The size goes from 1 to 3 and index 1 stays null, so the next line has to fill it before the
    // loop reads through each pointer. The sum is then 1 + 2 + 2 = 5.
    items.SetAtGrow(2, &y);
    items.ElementAt(1) = &y;
    DWORD sum = 0;
    for (CColTestItem* p : items)
        sum += p->m_value;
    EXPECT_EQ(sum, 5u);
    EXPECT_EQ(items.GetAt(2), &y);
    // The base sees the same pointers.
    CObArray& base = items;
    EXPECT_EQ(base[1], &y);

    CTypedPtrArray<CPtrArray, SPlain*> plain;
    SPlain s{1, 2};
    plain.InsertAt(0, &s, 2);
    EXPECT_EQ(plain.GetSize(), 2);
    EXPECT_EQ(plain[1]->d, 2u);
}

// ---------------------------------------------------------------------------
// lists

TEST(CollectionsList, PositionWalking)
{
    CList<int, int> l;
    for (int v = 1; v <= 6; ++v)
        l.AddTail(v);

    std::vector<int> backward;
    // GetPrev returns the element at pos and moves pos on, which becomes null past the head and
    // ends the loop.
    for (POSITION pos = l.GetTailPosition(); pos;)
        backward.push_back(l.GetPrev(pos));
    EXPECT_EQ(backward, (std::vector<int>{6, 5, 4, 3, 2, 1}));

    // Removing the element just passed, as the suite's loops do.
    for (POSITION pos = l.GetHeadPosition(); pos;) {
        // GetNext moves pos to the following element, so the old position is saved for RemoveAt.
        // By then pos no longer refers to the removed element, and the walk can go on.
        POSITION current = pos;
        if (l.GetNext(pos) % 2 == 0)
            l.RemoveAt(current);
    }
    EXPECT_EQ(contents(l), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(l.GetCount(), 3);
    EXPECT_EQ(l.GetTail(), 5);

    // The position stays usable while other elements are inserted around it; the calls below
    // depend on that.
    POSITION three = l.Find(3);
    ASSERT_NE(three, nullptr);
    EXPECT_EQ(l.GetAt(three), 3);
    EXPECT_EQ(l.Find(3, three), nullptr);
    EXPECT_EQ(l.Find(1, three), nullptr);  // searching starts after the position
    EXPECT_EQ(l.Find(5, three), l.GetTailPosition());

    l.InsertBefore(three, 2);
    l.InsertAfter(three, 4);
    l.InsertBefore(nullptr, 0);  // at the head
    l.InsertAfter(nullptr, 6);   // at the tail
    // After the four inserts the list is 0 to 6 in order, so index 1 holds the value 1, which
    // becomes 10.
    l.SetAt(l.FindIndex(1), 10);
    EXPECT_EQ(contents(l), (std::vector<int>{0, 10, 2, 3, 4, 5, 6}));
    // An index outside the list gives null instead of an exception, unlike array access.
    EXPECT_EQ(l.FindIndex(7), nullptr);
    EXPECT_EQ(l.FindIndex(-1), nullptr);
    EXPECT_EQ(l.GetAt(l.FindIndex(6)), 6);

    EXPECT_EQ(l.RemoveHead(), 0);
    EXPECT_EQ(l.RemoveTail(), 6);
    CList<int, int> other;
    other.AddTail(-2);
    other.AddTail(-1);
    l.AddHead(&other);
    // The list grows while it is read, so the copy has to stop at the old tail: 7 elements become
    // 14.
    l.AddTail(&l);  // its own elements, once
    EXPECT_EQ(contents(l), (std::vector<int>{-2, -1, 10, 2, 3, 4, 5, -2, -1, 10, 2, 3, 4, 5}));

    l.RemoveAll();
    EXPECT_TRUE(l.IsEmpty());
    EXPECT_EQ(l.GetHeadPosition(), nullptr);
    EXPECT_THROW(l.GetHead(), std::out_of_range);
    EXPECT_THROW(l.RemoveTail(), std::out_of_range);
    POSITION none = nullptr;
    EXPECT_THROW(l.GetNext(none), std::out_of_range);
    EXPECT_THROW(l.RemoveAt(nullptr), std::out_of_range);
}

TEST(CollectionsList, NamedAndTypedLists)
{
    CStringList names;
    names.AddTail("b");
    names.AddHead("a");
    names.AddTail("b");
    // The list is a, b, b: this search stops at the second element, and the next one, starting
    // after it, at the tail.
    POSITION first = names.Find("b");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(names.Find("b", first), names.GetTailPosition());
    EXPECT_EQ(names.Find("c"), nullptr);

    CColTestItem x(1), y(2);
    CTypedPtrList<CObList, CColTestItem*> items;
    items.AddTail(&x);
    items.AddHead(&y);
    EXPECT_EQ(items.Find(&x), items.GetTailPosition());
    POSITION pos = items.GetHeadPosition();
    EXPECT_EQ(items.GetNext(pos)->m_value, 2u);
    EXPECT_EQ(items.GetNext(pos)->m_value, 1u);
    EXPECT_EQ(pos, nullptr);

    // A list given to AddTail adds its elements, not itself.
    CObList base, more;
    more.AddTail(&x);
    more.AddTail(&y);
    base.AddTail(&more);
    EXPECT_EQ(base.GetCount(), 2);
    EXPECT_EQ(base.GetTail(), &y);

    CPtrList ptrs;
    ptrs.AddTail(&x);
    EXPECT_EQ(ptrs.GetHead(), &x);
}

// ---------------------------------------------------------------------------
// maps

TEST(CollectionsMap, LookupRemoveAndInsertionOrderedWalk)
{
    CMap<CString, LPCTSTR, int, int> m;
    m.SetAt("a", 1);
    m.SetAt("b", 2);
    m.SetAt("c", 3);
    m.SetAt("a", 10);
    EXPECT_EQ(m.GetCount(), 3);
    int v = -1;
    EXPECT_TRUE(m.Lookup("a", v));
    EXPECT_EQ(v, 10);
    // Reset so the next check can tell whether a failed Lookup leaves the output alone.
    v = -1;
    EXPECT_FALSE(m.Lookup("z", v));
    EXPECT_EQ(v, -1);
    EXPECT_EQ(m["d"], 0);  // entered with a zero value
    EXPECT_TRUE(m.RemoveKey("b"));
    EXPECT_FALSE(m.RemoveKey("b"));

    std::vector<std::pair<std::string, int>> walked;
    CString key;
    for (POSITION pos = m.GetStartPosition(); pos;) {
        // pos has already moved to the next entry when the key is returned, and key is a copy of
        // its own, so removing that entry disturbs neither.
        m.GetNextAssoc(pos, key, v);
        walked.emplace_back(key.str(), v);
        m.RemoveKey(key);  // removing the entry just returned is allowed
    }
    // The key a keeps its first place although it was set again, b was removed before the walk,
    // and d came last through operator[].
    EXPECT_EQ(walked, (std::vector<std::pair<std::string, int>>{{"a", 10}, {"c", 3}, {"d", 0}}));
    EXPECT_TRUE(m.IsEmpty());
    EXPECT_EQ(m.GetStartPosition(), nullptr);
    POSITION none = nullptr;
    EXPECT_THROW(m.GetNextAssoc(none, key, v), std::out_of_range);
}

TEST(CollectionsMap, NamedAndTypedMaps)
{
    CMapStringToString s;
    s["x"] = "1";
    CString value;
    EXPECT_TRUE(s.Lookup("x", value));
    EXPECT_EQ(value, "1");

    SPlain p1{1, 1}, p2{2, 2};
    CMapPtrToWord ptrToWord;
    ptrToWord.SetAt(&p1, 7);
    // operator[] enters the missing key with 0, so adding 2 gives 2.
    ptrToWord[&p2] += 2;
    WORD w = 0;
    EXPECT_TRUE(ptrToWord.Lookup(&p2, w));
    EXPECT_EQ(w, 2);

    CTypedPtrMap<CMapWordToPtr, WORD, SPlain*> byNumber;
    byNumber.SetAt(5, &p1);
    byNumber[6] = &p2;
    SPlain* found = nullptr;
    EXPECT_TRUE(byNumber.Lookup(6, found));
    EXPECT_EQ(found, &p2);
    WORD number = 0;
    POSITION pos = byNumber.GetStartPosition();
    byNumber.GetNextAssoc(pos, number, found);
    EXPECT_EQ(number, 5);
    EXPECT_EQ(found, &p1);

    // The map keeps just the pointer: the item lives on the stack, so RemoveKey must not delete
    // it.
    CColTestItem item(3);
    CTypedPtrMap<CMapStringToOb, CString, CColTestItem*> byName;
    byName.SetAt("i", &item);
    CColTestItem* got = nullptr;
    EXPECT_TRUE(byName.Lookup("i", got));
    EXPECT_EQ(got, &item);
    EXPECT_TRUE(byName.RemoveKey("i"));
    EXPECT_FALSE(byName.Lookup("i", got));
}
