#include "platform/Archive.h"
#include "platform/File.h"
#include "platform/Object.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

class CObjTestBase : public CObject
{
    DECLARE_DYNAMIC(CObjTestBase)
};
IMPLEMENT_DYNAMIC(CObjTestBase, CObject)

class CObjTestCreatable : public CObjTestBase
{
    DECLARE_DYNCREATE(CObjTestCreatable)
};
IMPLEMENT_DYNCREATE(CObjTestCreatable, CObjTestBase)

class CObjTestSerial : public CObjTestBase
{
    DECLARE_SERIAL(CObjTestSerial)
};
IMPLEMENT_SERIAL(CObjTestSerial, CObjTestBase, 2)

namespace inner {
// A second class under a name another class already uses in C++, stored
// under a name of its own.
class CObjTestSerial : public CObject
{
    DECLARE_SERIAL(CObjTestSerial)
};
IMPLEMENT_SERIAL_NAMED(CObjTestSerial, "CObjTestSerialInner", CObject, 1)
} // namespace inner

TEST(RuntimeClass, KindsBasesAndCreationByName)
{
    CObjTestSerial s;
    EXPECT_TRUE(s.IsKindOf(RUNTIME_CLASS(CObjTestSerial)));
    EXPECT_TRUE(s.IsKindOf(RUNTIME_CLASS(CObjTestBase)));
    EXPECT_TRUE(s.IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(s.IsKindOf(RUNTIME_CLASS(CObjTestCreatable)));
    EXPECT_FALSE(s.IsKindOf(nullptr));
    EXPECT_TRUE(s.IsSerializable());
    EXPECT_FALSE(CObjTestCreatable().IsSerializable());
    EXPECT_STREQ("CObjTestSerial", s.GetRuntimeClass()->m_lpszClassName);
    EXPECT_EQ(2u, s.GetRuntimeClass()->m_wSchema);

    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CObjTestCreatable"));
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObjTestCreatable)));
    EXPECT_EQ(nullptr, CRuntimeClass::CreateObject("CObjTestBase"));  // not creatable
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("CNoSuchClass"));
    EXPECT_EQ(&inner::CObjTestSerial::classCObjTestSerial, CRuntimeClass::FromName("CObjTestSerialInner"));
    EXPECT_EQ(RUNTIME_CLASS(CObjTestSerial), CRuntimeClass::FromName("CObjTestSerial"));
}

TEST(RuntimeClass, RegistryForgetsClassesWhoseLibraryIsGone)
{
    static CRuntimeClass temporary = {"CObjTestTemporary", 8, 1, nullptr, RUNTIME_CLASS(CObject)};
    {
        AFX_CLASSINIT init(&temporary);
        EXPECT_EQ(&temporary, CRuntimeClass::FromName("CObjTestTemporary"));
    }
    EXPECT_EQ(nullptr, CRuntimeClass::FromName("CObjTestTemporary"));
}

class TimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* tz = std::getenv("TZ");
        m_savedTz = tz ? tz : "";
        m_hadTz = tz != nullptr;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    std::string m_savedTz;
    bool m_hadTz = false;
};

TEST_F(TimeTest, FieldsAndFormats)
{
    CTime t(2024, 2, 29, 13, 5, 9);
    EXPECT_EQ(2024, t.GetYear());
    EXPECT_EQ(2, t.GetMonth());
    EXPECT_EQ(29, t.GetDay());
    EXPECT_EQ(13, t.GetHour());
    EXPECT_EQ(5, t.GetMinute());
    EXPECT_EQ(9, t.GetSecond());
    EXPECT_EQ(5, t.GetDayOfWeek());  // Thursday
    EXPECT_STREQ("Thursday, February 29, 2024 , 01:05PM", t.Format("%A, %B %d, %Y , %I:%M%p"));
    EXPECT_STREQ("3/1/2024", (t + CTimeSpan(1, 0, 0, 0)).Format("%#m/%#d/%Y"));
    EXPECT_STREQ("100%", t.Format("100%%"));
    EXPECT_STREQ("", t.Format(""));
}

TEST_F(TimeTest, SpansAndTheirFormat)
{
    CTime a(2024, 1, 1, 0, 0, 0);
    CTime b(2024, 1, 3, 4, 5, 6);
    CTimeSpan d = b - a;
    EXPECT_EQ(2, d.GetDays());
    EXPECT_EQ(4, d.GetHours());
    EXPECT_EQ(52, d.GetTotalHours());
    EXPECT_EQ(5, d.GetMinutes());
    EXPECT_EQ(6, d.GetSeconds());
    EXPECT_STREQ("2 days 04:05:06 %", d.Format("%D days %H:%M:%S %%"));
    EXPECT_TRUE(a < b);
    EXPECT_EQ(b, a + d);
}

TEST_F(TimeTest, ArchiveFormIsThirtyTwoBitSeconds)
{
    CTime t(static_cast<std::time_t>(0x5F5E1000));
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        ar << t << CTimeSpan(-2);
    }
    ASSERT_EQ(8u, f.GetLength());
    const BYTE expected[] = {0x00, 0x10, 0x5E, 0x5F, 0xFE, 0xFF, 0xFF, 0xFF};
    EXPECT_EQ(0, std::memcmp(expected, f.GetData(), 8));
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    CTime back;
    CTimeSpan span;
    ar >> back >> span;
    EXPECT_EQ(t, back);
    EXPECT_EQ(-2, span.GetTotalSeconds());
}

} // namespace
