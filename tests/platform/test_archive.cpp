// Golden-byte tests of the archive format, worked out by hand from the
// format's rules (see the comment at the top of platform/Archive.h).
#include "platform/Archive.h"
#include "platform/File.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Gives what has reached the file, so a storing archive has to be closed or flushed before.
Bytes bytesOf(const CMemFile& f)
{
    return Bytes(f.GetData(), f.GetData() + f.GetLength());
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Leaves out the terminator, as the archive stores names and strings by length.
Bytes text(const char* s)
{
    return Bytes(s, s + std::strlen(s));
}

// A memory file holding the given bytes, ready to be read.
std::unique_ptr<CMemFile> fileWith(const Bytes& bytes)
{
    auto f = std::make_unique<CMemFile>();
    f->Write(bytes.data(), static_cast<UINT>(bytes.size()));
    // Writing leaves the position at the end; without going back, the first read would meet the
    // end of the file.
    f->SeekToBegin();
    return f;
}

// Six bytes when stored, the int in four and the WORD in two, both low byte first. The golden
// bytes below count on this size and order.
class CArTestPoint : public CObject
{
    DECLARE_SERIAL(CArTestPoint)
public:
    CArTestPoint() = default;
    CArTestPoint(int x, WORD y) : m_x(x), m_y(y) {}
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_x << m_y;
        else
            ar >> m_x >> m_y;
    }
    int m_x = 0;
    WORD m_y = 0;
};
IMPLEMENT_SERIAL(CArTestPoint, CObject, 1)

// Holds a name and a reference to another object (possibly shared).
class CArTestNode : public CObject
{
    DECLARE_SERIAL(CArTestNode)
public:
    // Writing the pointer goes through the object tags, so the referenced object is stored in
    // place the first time and as a back reference after that. Both branches must keep the order
    // name, then reference.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_name;
            ar << m_ref;
        } else {
            ar >> m_name;
            ar >> m_ref;
        }
    }
    CString m_name;
    // Not owned: two nodes can point to one object, so the test that loads them deletes it once.
    CObject* m_ref = nullptr;
};
IMPLEMENT_SERIAL(CArTestNode, CObject, 1)

// Accepts every stored schema and remembers the one it was read with.
class CArTestVersioned : public CObject
{
    DECLARE_SERIAL(CArTestVersioned)
public:
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << m_value;
        } else {
            // Has to be kept at this point, because asking uses the schema up: a second
            // GetObjectSchema gives -1.
            m_loadedSchema = ar.GetObjectSchema();
            ar >> m_value;
        }
    }
    BYTE m_value = 0;
    UINT m_loadedSchema = 0;
};
// The flag lets older schemas be read and is not part of the stored number, which appears as plain
// 3 in the bytes.
IMPLEMENT_SERIAL(CArTestVersioned, CObject, VERSIONABLE_SCHEMA | 3)

// Fails while loading, after reading a byte.
class CArTestFailing : public CObject
{
    DECLARE_SERIAL(CArTestFailing)
public:
    void Serialize(CArchive& ar) override
    {
        BYTE b = 0;
        if (ar.IsStoring()) {
            ar << b;
        } else {
            ar >> b;
            // Thrown when the object already exists and has read a byte, so the archive is left to
            // dispose of a half-loaded object.
            AfxThrowArchiveException(CArchiveException::genericException);
        }
    }
};
IMPLEMENT_SERIAL(CArTestFailing, CObject, 1)

// Creatable by name but not serializable; counts the objects made of it.
class CArTestDynamic : public CObject
{
    DECLARE_DYNCREATE(CArTestDynamic)
public:
    CArTestDynamic() { ++made; }
    // Shared by all instances and never lowered, so a test sets it to 0 before it counts.
    static inline int made = 0;
};
IMPLEMENT_DYNCREATE(CArTestDynamic, CObject)

template <typename Fn>
Bytes store(Fn&& fn, int bufferSize = 4096)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store, bufferSize);
        fn(ar);
        // Closing writes out what is still buffered; the bytes are taken from the file after that.
        ar.Close();
    }
    return bytesOf(f);
}

template <typename Fn>
void load(const Bytes& bytes, Fn&& fn, int bufferSize = 4096)
{
    // The file is declared before the archive, so the archive is destroyed first and does not
    // outlive what it reads from.
    auto f = fileWith(bytes);
    CArchive ar(f.get(), CArchive::load, bufferSize);
    fn(ar);
}

// Turns an archive exception into its cause. Without an exception the result is -1, so a load that
// wrongly succeeds fails the comparison; exceptions of other types pass through.
int archiveCause(const Bytes& bytes, const std::function<void(CArchive&)>& fn)
{
    try {
        load(bytes, fn);
    } catch (const CArchiveException& e) {
        return e.m_cause;
    }
    return -1;
}

TEST(Archive, ScalarsAreLittleEndianAtTheirNaturalSize)
{
    Bytes b = store([](CArchive& ar) {
        // The uncast -1 goes out as an int, four bytes of 0xFF, and LONG takes four bytes as well.
        // With two 1.0f and 2.0 in IEEE form the whole comes to 39 bytes.
        ar << true << static_cast<BYTE>(0xAB) << static_cast<char>('z') << static_cast<WORD>(0x1234)
           << static_cast<short>(-2) << static_cast<DWORD>(0x89ABCDEF) << -1 << static_cast<LONG>(7)
           << 1.0f << static_cast<ULONGLONG>(0x0102030405060708ull) << 2.0;
    });
    Bytes expected = {0x01, 0xAB, 'z', 0x34, 0x12, 0xFE, 0xFF, 0xEF, 0xCD, 0xAB, 0x89, 0xFF, 0xFF, 0xFF, 0xFF,
                      0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02,
                      0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(expected, b);

    load(b, [](CArchive& ar) {
        bool t;
        BYTE by;
        char c;
        WORD w;
        short sh;
        DWORD dw;
        int i;
        LONG l;
        float fl;
        ULONGLONG ull;
        double d;
        ar >> t >> by >> c >> w >> sh >> dw >> i >> l >> fl >> ull >> d;
        EXPECT_TRUE(t);
        EXPECT_EQ(0xAB, by);
        EXPECT_EQ('z', c);
        EXPECT_EQ(0x1234, w);
        EXPECT_EQ(-2, sh);
        EXPECT_EQ(0x89ABCDEFu, dw);
        EXPECT_EQ(-1, i);
        EXPECT_EQ(7, l);
        EXPECT_EQ(1.0f, fl);
        EXPECT_EQ(0x0102030405060708ull, ull);
        EXPECT_EQ(2.0, d);
    });
}

TEST(Archive, StringLengthPrefixForms)
{
    struct Case
    {
        size_t length;
        Bytes prefix;
    };
    // Up to 254 the length is a single byte. From 255 on 0xFF announces a 16-bit length, so 255
    // becomes FF FF 00. The 16-bit value 0xFFFE is taken as the mark of wide strings, so that
    // length already needs 0xFFFF and 32 bits, one earlier than the value range alone would ask.
    const Case cases[] = {
        {0, {0x00}},
        {5, {0x05}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x12345, {0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        CString s(std::string(c.length, 'k'));
        Bytes b = store([&](CArchive& ar) { ar << s; });
        ASSERT_EQ(c.prefix.size() + c.length, b.size()) << c.length;
        EXPECT_EQ(c.prefix, Bytes(b.begin(), b.begin() + static_cast<long>(c.prefix.size()))) << c.length;
        load(b, [&](CArchive& ar) {
            // Starts with text in it, so reading a string of length 0 has to clear it.
            CString back("not empty");
            ar >> back;
            EXPECT_EQ(s, back) << c.length;
        });
    }
}

TEST(Archive, WideStringsAreReadToEightBitText)
{
    // 0xFF 0xFFFE marks 16-bit characters; the count follows in the usual form.
    Bytes b = {0xFF, 0xFE, 0xFF, 0x03, 'a', 0x00, 0xE9, 0x00, 0x3A, 0x26};
    // The three characters are 0x0061, 0x00E9 and 0x263A. The first two fit into eight bits and
    // keep their value; the last does not and becomes a question mark.
    load(b, [](CArchive& ar) {
        CString s;
        ar >> s;
        EXPECT_STREQ("a\xE9?", s);
    });
}

TEST(Archive, CountsUseSixteenBitsOrAnEscapeToThirtyTwo)
{
    Bytes b = store([](CArchive& ar) {
        ar.WriteCount(0);
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(0x12345678);
    });
    // 0xFFFE still goes out in two bytes here, unlike in a string length. 0xFFFF is the escape
    // itself, so that count is written as the escape followed by 0x0000FFFF, six bytes in all.
    Bytes expected = {0x00, 0x00, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xFF, 0x78, 0x56, 0x34, 0x12};
    EXPECT_EQ(expected, b);
    load(b, [](CArchive& ar) {
        EXPECT_EQ(0u, ar.ReadCount());
        EXPECT_EQ(0xFFFEu, ar.ReadCount());
        EXPECT_EQ(0xFFFFu, ar.ReadCount());
        EXPECT_EQ(0x12345678u, ar.ReadCount());
    });
}

TEST(Archive, ObjectTagsForNewClassKnownClassBackReferenceAndNull)
{
    CArTestPoint p1(1, 2), p2(-1, 0xBEEF);
    Bytes b = store([&](CArchive& ar) {
        ar << &p1;  // new class (index 1), object index 2
        ar << &p2;  // class met before: 0x8001, object index 3
        ar << &p1;  // the same object again: back reference 2
        ar << static_cast<CObject*>(nullptr);
    });
    // The first tag 0xFFFF announces a new class: schema 1, name length 12, the name, then the
    // object's six bytes. 0x8001 is the class bit with index 1, a plain 2 refers to an object
    // already stored, and 0 stands for null. Classes and objects draw their indexes from the same
    // count.
    Bytes expected = concat({
        {0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00},
        text("CArTestPoint"),
        {0x01, 0x00, 0x00, 0x00, 0x02, 0x00},
        {0x01, 0x80},
        {0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0xBE},
        {0x02, 0x00},
        {0x00, 0x00},
    });
    EXPECT_EQ(expected, b);

    load(b, [](CArchive& ar) {
        CArTestPoint* a = nullptr;
        CArTestPoint* c = nullptr;
        CArTestPoint* again = nullptr;
        // Starts as something other than null, so the null in the file has to be written into it.
        CObject* none = reinterpret_cast<CObject*>(1);
        ar >> a >> c >> again >> none;
        ASSERT_NE(nullptr, a);
        ASSERT_NE(nullptr, c);
        EXPECT_EQ(1, a->m_x);
        EXPECT_EQ(2, a->m_y);
        EXPECT_EQ(-1, c->m_x);
        EXPECT_EQ(0xBEEF, c->m_y);
        EXPECT_EQ(a, again);
        EXPECT_EQ(nullptr, none);
        // Loaded objects belong to the caller. The variable again points to the same object as a
        // and must not be deleted as well.
        delete a;
        delete c;
    });
}

TEST(Archive, SharedObjectsInsideObjectsKeepTheirIdentity)
{
    CArTestPoint shared(5, 6);
    CArTestNode n1, n2;
    n1.m_name = "first";
    n1.m_ref = &shared;
    n2.m_name = "second";
    n2.m_ref = &shared;
    // Objects stored from within another object's Serialize draw on the same count, which is why
    // the second node gets index 5 after the shared point's class and object took 3 and 4.
    Bytes b = store([&](CArchive& ar) { ar << &n1 << &n2; });
    // n1: class CArTestNode (1), object 2, name, then shared: class 3,
    // object 4; n2: class 0x8001, object 5, name, back reference 4.
    Bytes expected = concat({
        {0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00},
        text("CArTestNode"),
        {0x05},
        text("first"),
        {0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00},
        text("CArTestPoint"),
        {0x05, 0x00, 0x00, 0x00, 0x06, 0x00},
        {0x01, 0x80, 0x06},
        text("second"),
        {0x04, 0x00},
    });
    EXPECT_EQ(expected, b);

    load(b, [](CArchive& ar) {
        CArTestNode* a = nullptr;
        CArTestNode* c = nullptr;
        ar >> a >> c;
        ASSERT_TRUE(a && c);
        EXPECT_STREQ("first", a->m_name);
        EXPECT_STREQ("second", c->m_name);
        ASSERT_NE(nullptr, a->m_ref);
        // Equal pointers, not just equal contents: the back reference gives the very object loaded
        // for the first node.
        EXPECT_EQ(a->m_ref, c->m_ref);
        EXPECT_TRUE(a->m_ref->IsKindOf(RUNTIME_CLASS(CArTestPoint)));
        // Deleted once through the first node, since the second holds the same pointer.
        delete a->m_ref;
        delete a;
        delete c;
    });
}

TEST(Archive, BigIndexFormsFromIndex0x7FFFOn)
{
    // Fill indexes 1..0x7FFE with mapped objects so that the next class
    // gets index 0x7FFF and its first object 0x8000.
    std::vector<std::unique_ptr<CArTestPoint>> fillers;
    // 32,766 objects take the indexes 1 to 0x7FFE without writing a byte, so the golden bytes
    // begin with the class that follows.
    for (int i = 1; i < 0x7FFF; ++i)
        fillers.push_back(std::make_unique<CArTestPoint>());
    CArTestVersioned v1, v2;
    v1.m_value = 0x11;
    v2.m_value = 0x22;
    Bytes b = store([&](CArchive& ar) {
        for (auto& f : fillers)
            ar.MapObject(f.get());
        ar << &v1 << &v2 << &v1;
    });
    // A 16-bit tag has 15 bits for the index, and 0x7FFF is the escape to a 32-bit tag. The class
    // at 0x7FFF therefore needs the long form, with the class bit moved up to 0x80000000; the back
    // reference to 0x8000 has no class bit.
    Bytes expected = concat({
        {0xFF, 0xFF, 0x03, 0x00, 0x10, 0x00},
        text("CArTestVersioned"),
        {0x11},
        {0xFF, 0x7F, 0xFF, 0x7F, 0x00, 0x80},  // class 0x7FFF: escape, 0x80007FFF
        {0x22},
        {0xFF, 0x7F, 0x00, 0x80, 0x00, 0x00},  // object 0x8000: escape, 0x00008000
    });
    EXPECT_EQ(expected, b);

    load(b, [&](CArchive& ar) {
        // The loading side must map as many objects as the storing side did, otherwise its count
        // runs behind and the stored indexes mean something else.
        for (auto& f : fillers)
            ar.MapObject(f.get());
        CArTestVersioned* a = nullptr;
        CArTestVersioned* c = nullptr;
        CArTestVersioned* again = nullptr;
        ar >> a >> c >> again;
        ASSERT_TRUE(a && c);
        EXPECT_EQ(0x11, a->m_value);
        EXPECT_EQ(0x22, c->m_value);
        EXPECT_EQ(a, again);
        delete a;
        delete c;
    });
}

TEST(Archive, VersionableClassesReadOlderSchemasOthersRefuseThem)
{
    // Stored with schema 1 while the class is now at 3; the single byte 0x7E is its value.
    Bytes older = concat({{0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}, text("CArTestVersioned"), {0x7E}});
    load(older, [](CArchive& ar) {
        CArTestVersioned* v = nullptr;
        ar >> v;
        ASSERT_NE(nullptr, v);
        EXPECT_EQ(1u, v->m_loadedSchema);
        EXPECT_EQ(0x7E, v->m_value);
        delete v;
    });

    // The six zero bytes would be enough for a whole point, so the refusal comes from schema 2
    // against the declared 1 and not from missing data.
    Bytes wrongSchema = concat({{0xFF, 0xFF, 0x02, 0x00, 0x0C, 0x00}, text("CArTestPoint"), Bytes(6, 0)});
    EXPECT_EQ(CArchiveException::badSchema, archiveCause(wrongSchema, [](CArchive& ar) {
                  CObject* o = nullptr;
                  ar >> o;
              }));
}

TEST(Archive, AClassMetAgainIsReadWithTheSchemaTheFileStored)
{
    // Two objects of schema 1: the second names its class by index (0x8001).
    Bytes objects = concat({{0xFF, 0xFF, 0x01, 0x00, 0x10, 0x00}, text("CArTestVersioned"), {0x11}, {0x01, 0x80, 0x22}});
    load(objects, [](CArchive& ar) {
        CArTestVersioned* a = nullptr;
        CArTestVersioned* b = nullptr;
        ar >> a >> b;
        ASSERT_TRUE(a && b);
        EXPECT_EQ(1u, a->m_loadedSchema);
        // The second object carries just the class tag, so its schema has to be remembered from
        // the first; the program's own 3 would be wrong here.
        EXPECT_EQ(1u, b->m_loadedSchema);
        EXPECT_EQ(0x22, b->m_value);
        delete a;
        delete b;
    });

    // A class read on its own leaves its stored schema for GetObjectSchema,
    // the first time and when met again by index.
    Bytes classes = concat({{0xFF, 0xFF, 0x02, 0x00, 0x10, 0x00}, text("CArTestVersioned"), {0x01, 0x80}});
    load(classes, [](CArchive& ar) {
        ar.SerializeClass(RUNTIME_CLASS(CArTestVersioned));
        EXPECT_EQ(2u, ar.GetObjectSchema());
        // The first question used the schema up, and -1 says there is none until a class is read
        // again.
        EXPECT_EQ(static_cast<UINT>(-1), ar.GetObjectSchema());
        ar.SerializeClass(RUNTIME_CLASS(CArTestVersioned));
        EXPECT_EQ(2u, ar.GetObjectSchema());
    });
}

TEST(Archive, OnlySerializableClassesAreStoredOrLoaded)
{
    CArTestDynamic dynamic;
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    // Refused when storing, both for an object and for the class alone.
    EXPECT_THROW(ar << &dynamic, CNotSupportedException);
    EXPECT_THROW(ar.SerializeClass(RUNTIME_CLASS(CArTestDynamic)), CNotSupportedException);

    // A file naming a class that is creatable but not serializable (its
    // stored schema matching) gets no object made.
    CArTestDynamic::made = 0;
    // The schema is stored as 0xFFFF to match the class, and the name length 14 is right, so
    // neither can be the reason for the refusal.
    Bytes named = concat({{0xFF, 0xFF, 0xFF, 0xFF, 0x0E, 0x00}, text("CArTestDynamic")});
    EXPECT_EQ(CArchiveException::badClass, archiveCause(named, [](CArchive& a) {
                  CObject* o = nullptr;
                  a >> o;
                  // Not reached when the load throws as expected; it frees the object should one
                  // be made after all.
                  delete o;
              }));
    // Checks that the class is refused before an object is made, not made and then thrown away.
    EXPECT_EQ(0, CArTestDynamic::made);
}

TEST(Archive, MappingNoObjectTakesNoIndex)
{
    CArTestPoint p(7, 8);
    Bytes b = store([&](CArchive& ar) {
        ar.MapObject(nullptr);
        ar << &p << &p;  // class 1, object 2, then a back reference to 2
    });
    // The last two bytes are the reference to p. Had the null taken an index, the class would be
    // 2, the object 3 and this tag 3.
    EXPECT_EQ((Bytes{0x02, 0x00}), Bytes(b.end() - 2, b.end()));
    load(b, [](CArchive& ar) {
        ar.MapObject(nullptr);
        CArTestPoint* a = nullptr;
        CArTestPoint* again = nullptr;
        ar >> a >> again;
        ASSERT_NE(nullptr, a);
        EXPECT_EQ(a, again);
        delete a;
    });
}

TEST(Archive, UnsharedObjectsTakeIndicesAsObjectsDoAndAreNeverReferences)
{
    // The first point as an object (class 1, object 2), three more written
    // as unshared (objects 3, 4, 5: the bytes of three fresh objects), then
    // a versioned object (class 6, object 7) and references to 2 and 7.
    CArTestPoint first(1, 2);
    CArTestVersioned v;
    v.m_value = 0x33;
    const Bytes b = store([&](CArchive& ar) {
        ar << &first;
        for (WORD y = 10; y < 13; ++y) {
            // Writes the class tag and counts the object but keeps no address, so the fields have
            // to be written here in the order and widths of CArTestPoint::Serialize.
            ar.WriteNewObjectClass(RUNTIME_CLASS(CArTestPoint));
            ar << 0 << y;
        }
        ar << &v << &first << &v;
    });
    CArTestPoint a(0, 10), c(0, 11), d(0, 12);
    // Four points stored the usual way must give the same bytes, so a reader cannot tell which way
    // was used.
    const Bytes same = store([&](CArchive& ar) { ar << &first << &a << &c << &d << &v << &first << &v; });
    EXPECT_EQ(same, b);
    // 2 is the first point and 7 the versioned object, which holds only if the three unshared
    // points took 3, 4 and 5.
    EXPECT_EQ((Bytes{0x02, 0x00, 0x07, 0x00}), Bytes(b.end() - 4, b.end()));

    load(b, [](CArchive& ar) {
        CArTestPoint* p = nullptr;
        ar >> p;
        std::unique_ptr<CArTestPoint> owned(p);
        // Read as a scan reads them, in two runs.
        for (int i = 0; i < 3; ++i) {
            // Reads the tag alone and makes no object; the fields are then taken by hand, and the
            // index must be accounted for by MapUnsharedObject.
            ASSERT_EQ(RUNTIME_CLASS(CArTestPoint), ar.ReadClass(RUNTIME_CLASS(CArTestPoint)));
            int x = 0;
            WORD y = 0;
            ar >> x >> y;
            EXPECT_EQ(10 + i, y);
            if (i == 0)
                ar.MapUnsharedObject();
        }
        // Adds the other two at once. Mapping may lag behind the reading, but it has to be
        // complete before the next new class or object, or that one would get too low an index.
        ar.MapUnsharedObject(2);
        // Known again by tag 0x8001 each time, the class keeps index 1 however many points were
        // read.
        EXPECT_EQ(1u, ar.GetLoadedClassIndex(RUNTIME_CLASS(CArTestPoint)));
        CArTestVersioned* w = nullptr;
        CArTestPoint* again = nullptr;
        CArTestVersioned* wAgain = nullptr;
        ar >> w >> again >> wAgain;
        std::unique_ptr<CArTestVersioned> ownedW(w);
        EXPECT_EQ(6u, ar.GetLoadedClassIndex(RUNTIME_CLASS(CArTestVersioned)));
        EXPECT_EQ(p, again);
        EXPECT_EQ(w, wAgain);
        ASSERT_NE(nullptr, w);
        EXPECT_EQ(0x33, w->m_value);
    });

    // A reference to an unshared object is refused.
    Bytes toUnshared(b.begin(), b.end() - 4);
    toUnshared.insert(toUnshared.end(), {0x04, 0x00});
    EXPECT_EQ(CArchiveException::badIndex, archiveCause(toUnshared, [](CArchive& ar) {
                  CArTestPoint* p = nullptr;
                  ar >> p;
                  // Owned before the rest is read, so the point is freed when the last read
                  // throws.
                  std::unique_ptr<CArTestPoint> owned(p);
                  for (int i = 0; i < 3; ++i) {
                      ar.ReadClass(RUNTIME_CLASS(CArTestPoint));
                      int x = 0;
                      WORD y = 0;
                      ar >> x >> y;
                      ar.MapUnsharedObject();
                  }
                  CArTestVersioned* w = nullptr;
                  ar >> w;
                  std::unique_ptr<CArTestVersioned> ownedW(w);
                  CObject* bad = nullptr;
                  ar >> bad;
              }));
}

TEST(Archive, PeekShowsBufferedBytesAndSkipMovesPastThem)
{
    Bytes bytes(10000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 7);
    load(
        bytes,
        [&](CArchive& ar) {
            BYTE head = 0;
            ar >> head;
            EXPECT_EQ(1u, ar.GetPosition());
            UINT available = 0;
            // At most the buffer, filled from the next byte on.
            const BYTE* p = ar.Peek(5000, available);
            // 5000 bytes were asked for, but no more than the buffer's 4096 can be shown at once,
            // and callers have to go by available.
            ASSERT_EQ(4096u, available);
            EXPECT_EQ(0, std::memcmp(p, bytes.data() + 1, available));
            ar.Skip(4000);
            EXPECT_EQ(4001u, ar.GetPosition());
            // After skipping 4000 of the 4096 buffered bytes 96 are left, so showing 200 means
            // moving those and reading more behind them.
            p = ar.Peek(200, available);
            ASSERT_GE(available, 200u);
            EXPECT_EQ(bytes[4001], p[0]);
            ar.Skip(available);
            // The end of the file gives fewer bytes than asked for.
            p = ar.Peek(4096, available);
            // Holds if at most 4096 bytes are left by now, which means the Peek(200) before showed
            // at least 10000 - 4001 - 4096 = 1903 bytes, far more than asked for.
            EXPECT_EQ(bytes.size() - ar.GetPosition(), available);
            // Skip moves within what is buffered; one byte past it at the end of the file throws.
            EXPECT_THROW(ar.Skip(available + 1), CArchiveException);
        },
        4096);
}

// A file in memory that notes how much each read asks for.
class CReadNotingFile : public CMemFile
{
public:
    explicit CReadNotingFile(const Bytes& bytes) { Write(bytes.data(), static_cast<UINT>(bytes.size())); SeekToBegin(); }
    UINT Read(void* buffer, UINT count) override
    {
        // Notes the size asked for before the read, whatever the file then delivers.
        asked.push_back(count);
        return CMemFile::Read(buffer, count);
    }
    std::vector<UINT> asked;
};

TEST(Archive, SkipAheadPassesBytesBeyondTheBufferAndReadsNoMoreThanTheReadSize)
{
    Bytes bytes(100000);
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<BYTE>(i * 13 + i / 256);
    CReadNotingFile file(bytes);
    CArchive ar(&file, CArchive::load, 0x10000);
    // Returns the size set before, 0 for none. The buffer holds 65,536 bytes, so without this
    // limit a refill could ask for that much.
    EXPECT_EQ(0u, ar.SetReadSize(1000));
    BYTE b = 0;
    ar >> b;
    EXPECT_EQ(bytes[0], b);
    // Within what is buffered, then far beyond it: the bytes after are the
    // file's.
    const struct
    {
        ULONGLONG skip;
        // Each pass reads one byte after the skip, so the next start is one further: 1 + 10 = 11,
        // 12 + 5000 = 5012, 5013 + 60000 = 65013, and a skip of 0 stays at 65014.
        ULONGLONG at;
    } steps[] = {{10, 11}, {5000, 5012}, {60000, 65013}, {0, 65014}};
    for (const auto& step : steps) {
        ar.SkipAhead(step.skip);
        EXPECT_EQ(step.at, ar.GetPosition());
        ar >> b;
        EXPECT_EQ(bytes[step.at], b) << step.at;
    }
    // No read of the file asked for more than the read size, though the
    // buffer holds more; a read that needs more asks for what it needs.
    for (UINT n : file.asked)
        EXPECT_LE(n, 1000u);
    UINT available = 0;
    // 3000 bytes are more than the read size and must still arrive, as the limit bounds reading
    // ahead and not what a caller needs.
    ar.Peek(3000, available);
    EXPECT_EQ(3000u, available);
    EXPECT_EQ(1000u, ar.SetReadSize(0));
    // Past the end: refused, as a read there is.
    try {
        // The position is already past 65,000, so skipping the file's full length goes beyond its
        // end.
        ar.SkipAhead(bytes.size());
        ADD_FAILURE() << "skipped past the end";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
    }
}

TEST(Archive, DamagedObjectDataGivesArchiveErrors)
{
    // Asks for a plain CObject, which accepts every serializable class, so the errors come from
    // the data alone.
    auto readOne = [](CArchive& ar) {
        CObject* o = nullptr;
        ar >> o;
        delete o;
    };
    auto readPoint = [](CArchive& ar) {
        CArTestPoint* o = nullptr;
        ar >> o;
        delete o;
    };
    Bytes unknown = concat({{0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}, text("CUnknown")});
    EXPECT_EQ(CArchiveException::badClass, archiveCause(unknown, readOne));

    // 64 characters are all present, so the name is refused for itself and not for a cut file.
    Bytes longName = concat({{0xFF, 0xFF, 0x01, 0x00, 0x40, 0x00}, Bytes(64, 'A')});
    EXPECT_EQ(CArchiveException::badClass, archiveCause(longName, readOne));

    // A node is a valid class on its own, but the caller asked for a point, and an object of
    // another class must not come back through that pointer.
    Bytes otherClass = concat({{0xFF, 0xFF, 0x01, 0x00, 0x0B, 0x00}, text("CArTestNode"), {0x00, 0x00, 0x00}});
    EXPECT_EQ(CArchiveException::badClass, archiveCause(otherClass, readPoint));

    // An object index, a class index and a 32-bit object index in turn, each used before anything
    // has been counted.
    EXPECT_EQ(CArchiveException::badIndex, archiveCause({0x05, 0x00}, readOne));
    EXPECT_EQ(CArchiveException::badIndex, archiveCause({0x01, 0x80}, readOne));
    EXPECT_EQ(CArchiveException::badIndex, archiveCause({0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}, readOne));

    // The class is read in full and the data ends after two of the four bytes of m_x.
    Bytes truncated = concat({{0xFF, 0xFF, 0x01, 0x00, 0x0C, 0x00}, text("CArTestPoint"), {0x01, 0x00}});
    EXPECT_EQ(CArchiveException::endOfFile, archiveCause(truncated, readOne));

    // An object that fails while loading is not handed out (nor leaked).
    Bytes failing = concat({{0xFF, 0xFF, 0x01, 0x00, 0x0E, 0x00}, text("CArTestFailing"), {0x00}});
    EXPECT_EQ(CArchiveException::genericException, archiveCause(failing, readOne));
}

TEST(Archive, StringLongerThanTheFileIsRefusedWithoutAllocating)
{
    // The escapes lead to a 32-bit length of 0x7FFFFFF0, close to two gigabytes, with two
    // characters behind it. The length has to be checked against what the file still holds before
    // memory is taken for it.
    Bytes b = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    EXPECT_EQ(CArchiveException::endOfFile, archiveCause(b, [](CArchive& ar) {
                  CString s;
                  ar >> s;
              }));
    // Two bytes cannot fill a DWORD, and a partly read value is an error too.
    EXPECT_EQ(CArchiveException::endOfFile, archiveCause({0x01, 0x00}, [](CArchive& ar) {
                  DWORD d;
                  ar >> d;
              }));
}

// A loading archive over a pipe: nothing can seek, the length is unknown.
class ArchiveOverPipe : public ::testing::Test
{
protected:
    void feed(const Bytes& bytes)
    {
        int fds[2];
        ASSERT_EQ(0, ::pipe(fds));
        // Everything is written before anyone reads, so the bytes have to fit into the pipe's own
        // buffer or the write would block. Closing the write end afterwards is what lets the
        // reader see an end.
        ASSERT_EQ(static_cast<ssize_t>(bytes.size()), ::write(fds[1], bytes.data(), bytes.size()));
        ::close(fds[1]);
        m_readFd = fds[0];
        m_file = std::make_unique<CFile>(m_readFd);
    }
    void TearDown() override
    {
        // The file goes first, then the descriptor it was reading from, which the test closes
        // itself.
        m_file.reset();
        if (m_readFd >= 0)
            ::close(m_readFd);
    }
    int m_readFd = -1;
    std::unique_ptr<CFile> m_file;
};

TEST_F(ArchiveOverPipe, StringsAndCountsAreReadWithoutSeeking)
{
    // 300 characters need the 16-bit length form, so both a short and a longer prefix pass through
    // the pipe.
    CString longText(std::string(300, 'x').c_str());
    feed(store([&](CArchive& ar) {
        ar << CString("short") << longText;
        ar.WriteCount(3);
        ar << DWORD(0xABCD);
    }));
    CArchive ar(m_file.get(), CArchive::load);
    CString a, b;
    ar >> a >> b;
    EXPECT_STREQ("short", a);
    EXPECT_EQ(longText, b);
    DWORD_PTR count = ar.ReadCount();
    // With the length unknown there is nothing to compare the count with, so the check must let it
    // pass and leave a shortage to the read itself.
    EXPECT_NO_THROW(ar.RequireRemaining(count, 1));
    DWORD d = 0;
    ar >> d;
    EXPECT_EQ(0xABCDu, d);
    EXPECT_NO_THROW(ar.Close());
}

TEST_F(ArchiveOverPipe, ALengthBeyondWhatArrivesIsRefusedAtTheEnd)
{
    // The same bytes as in the file test above. Here no length is known in advance, so the refusal
    // can come only when the stream runs out.
    feed({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 'b'});
    CArchive ar(m_file.get(), CArchive::load);
    CString s;
    try {
        ar >> s;
        FAIL() << "a string longer than the stream was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::endOfFile, e.m_cause);
    }
}

TEST(Archive, WrongDirectionIsRefused)
{
    CMemFile f;
    CArchive st(&f, CArchive::store);
    DWORD d = 0;
    try {
        st >> d;
        FAIL() << "read from a storing archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::writeOnly, e.m_cause);
    }
    auto src = fileWith({1, 2, 3, 4, 5, 6, 7, 8});
    CArchive ld(src.get(), CArchive::load);
    // Takes four of the eight bytes, so the refused write below meets a buffer that still holds
    // read data.
    ld >> d;  // something is buffered now
    try {
        ld << d;
        FAIL() << "write to a loading archive";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(CArchiveException::readOnly, e.m_cause);
    }
}

TEST(Archive, FlushOnLoadingGivesBackReadAheadBytes)
{
    Bytes b = store([](CArchive& ar) { ar << DWORD(10) << DWORD(20) << DWORD(30) << DWORD(40); });
    auto f = fileWith(b);
    CArchive ar(f.get(), CArchive::load);
    DWORD v = 0;
    ar >> v;
    EXPECT_EQ(10u, v);
    // One DWORD was read, yet the file stands at the end of all four, 16 bytes on.
    EXPECT_EQ(16u, f->GetPosition());  // the archive read ahead
    ar.Flush();
    // The 12 unread bytes are given back by moving the file to just behind the value read. Whoever
    // moves the file directly has to flush first, or the next read would come from the old buffer.
    EXPECT_EQ(4u, f->GetPosition());
    f->Seek(12, CFile::begin);
    ar >> v;
    // Offset 12 is the fourth value; 20 here would mean the buffer had been kept.
    EXPECT_EQ(40u, v);
    EXPECT_EQ(0u, ar.GetRemaining());
}

TEST(Archive, LargeBlocksAndSmallBuffersRoundTrip)
{
    Bytes big(10000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = static_cast<BYTE>(i * 7);
    // The 10,000-byte block is larger than the first two buffers and smaller than the third, and
    // the 300-byte one exceeds the smallest buffer too.
    for (int bufferSize : {128, 4096, 65536}) {
        Bytes b = store(
            [&](CArchive& ar) {
                // One byte in front keeps the blocks from starting on a buffer boundary.
                ar << BYTE(1);
                ar.Write(big.data(), static_cast<UINT>(big.size()));
                ar << WORD(0x5151);
                ar.Write(big.data(), 300);
            },
            bufferSize);
        ASSERT_EQ(1 + big.size() + 2 + 300, b.size());
        load(
            b,
            [&](CArchive& ar) {
                BYTE one = 0;
                ar >> one;
                Bytes back(big.size());
                EXPECT_EQ(big.size(), ar.Read(back.data(), static_cast<UINT>(back.size())));
                EXPECT_EQ(big, back);
                WORD w = 0;
                ar >> w;
                EXPECT_EQ(0x5151, w);
                Bytes tail(400);
                // Asking for 400 with 300 left gives a short count and no exception, unlike the
                // typed reads, which throw at the end.
                EXPECT_EQ(300u, ar.Read(tail.data(), 400));
                EXPECT_EQ(0u, ar.GetRemaining());
            },
            bufferSize);
    }
}

TEST(Archive, TextLinesDropLineEnds)
{
    Bytes b = text("first\r\nsecond\nlast");
    // This form takes off "\r\n" as well as "\n" and hands out a last line without a line end;
    // FALSE comes only when nothing is left.
    load(b, [](CArchive& ar) {
        CString line;
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_STREQ("first", line);
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_STREQ("second", line);
        EXPECT_TRUE(ar.ReadString(line));
        EXPECT_STREQ("last", line);
        EXPECT_FALSE(ar.ReadString(line));
    });
    // The buffer form keeps the "\n" and drops the "\r". "second\n" with its terminator fills the
    // eight bytes exactly, and null marks the end.
    load(b, [](CArchive& ar) {
        char buf[8];
        EXPECT_STREQ("first\n", ar.ReadString(buf, sizeof buf));
        EXPECT_STREQ("second\n", ar.ReadString(buf, sizeof buf));
        EXPECT_STREQ("last", ar.ReadString(buf, sizeof buf));
        EXPECT_EQ(nullptr, ar.ReadString(buf, sizeof buf));
    });
}

TEST(Archive, DestructorFlushesAStoringArchive)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << DWORD(0xCAFEF00D);
    }
    EXPECT_EQ((Bytes{0x0D, 0xF0, 0xFE, 0xCA}), bytesOf(f));
    CMemFile g;
    {
        CArchive ar(&g, CArchive::store | CArchive::bNoFlushOnDelete);
        // With this flag the destructor throws away what is buffered, so the four bytes do not
        // reach the file and its length stays 0.
        ar << DWORD(1);
    }
    EXPECT_EQ(0u, g.GetLength());
}

} // namespace
