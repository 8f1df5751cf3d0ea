// The endpoint table: lookups with their defaults, comparison of two tables
// and the archive record.
#include "app/model/EndpointTable.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

namespace {

using testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le16;
using testsupport::Le32;

TEST(EndpointTable, LookupsTakeTheFirstEntryAndDefaultToEight)
{
    CEndpointTable table;
    EXPECT_EQ(table.GetMaxPacketSize(0, 0), 8);
    EXPECT_EQ(table.GetClassCode(0), 0xFFFF);

    table.Add(3, 0, 64, 9);
    table.Add(3, 1, 512, 0xFFFF);
    table.Add(3, 1, 16, 0xFFFF);  // a second entry for the same endpoint
    table.Add(4, 2, 32, 7);       // a device without an endpoint-0 entry
    EXPECT_EQ(table.GetCount(), 4);
    EXPECT_EQ(table.Find(3, 1), 1);
    EXPECT_EQ(table.GetMaxPacketSize(3, 1), 512);
    EXPECT_EQ(table.GetMaxPacketSize(3, 5), 8);
    EXPECT_TRUE(table.Contains(4, 2));
    EXPECT_FALSE(table.Contains(2, 4));
    EXPECT_EQ(table.GetClassCode(3), 9);
    EXPECT_EQ(table.GetClassCode(4), 0xFFFF) << "only the endpoint-0 entry names the class";

    table.SetAt(1, 3, 1, 256, 0xFFFF);
    EXPECT_EQ(table.GetMaxPacketSize(3, 1), 256);
    table.RemoveAt(1);
    EXPECT_EQ(table.GetMaxPacketSize(3, 1), 16) << "the next entry answers now";

    // Outside the table: ignored, or the "no entry" values.
    table.SetAt(-1, 1, 1, 1, 1);
    table.SetAt(3, 1, 1, 1, 1);
    table.RemoveAt(3);
    EXPECT_EQ(table.GetCount(), 3);
    for (int i : {-1, 3}) {
        BYTE address = 0, endpoint = 0;
        WORD size = 0, classCode = 0;
        table.GetAt(i, address, endpoint, size, classCode);
        EXPECT_EQ(address, 0xFF);
        EXPECT_EQ(endpoint, 0xFF);
        EXPECT_EQ(size, 0xFFFF);
        EXPECT_EQ(classCode, 0xFFFF);
    }
}

TEST(EndpointTable, DiffersOnlyWhereAPacketSizeAnswerChanges)
{
    CEndpointTable a, b, empty;
    a.Add(1, 0, 64, 3);
    a.Add(1, 2, 512, 0xFFFF);
    b.Add(1, 2, 512, 0xFFFF);
    b.Add(1, 0, 64, 0);  // another class code does not count
    EXPECT_FALSE(a.DiffersFrom(b)) << "order does not matter";
    EXPECT_FALSE(b.DiffersFrom(a));

    EXPECT_TRUE(a.DiffersFrom(empty));
    EXPECT_TRUE(empty.DiffersFrom(a)) << "either table's entries count";

    CEndpointTable eight;
    eight.Add(5, 5, 8, 0xFFFF);
    EXPECT_FALSE(eight.DiffersFrom(empty)) << "8 is what an empty table answers";

    b.Add(7, 1, 64, 0xFFFF);
    EXPECT_TRUE(a.DiffersFrom(b));
}

TEST(EndpointTable, AssignmentCopiesEntriesButNotTheLeadingWord)
{
    CEndpointTable source;
    source.m_dwLeading = 0xABCD;
    source.Add(1, 0, 64, 3);
    source.Add(1, 1, 8, 0xFFFF);
    CEndpointTable target;
    target.m_dwLeading = 5;
    target.Add(9, 9, 9, 9);
    target = source;
    EXPECT_EQ(target.m_dwLeading, 5u);
    ASSERT_EQ(target.GetCount(), 2);
    EXPECT_FALSE(target.Contains(9, 9));
    EXPECT_EQ(target.GetClassCode(1), 3);
    EXPECT_FALSE(target.DiffersFrom(source));
}

TEST(EndpointTable, RecordHoldsTheLeadingWordAndFourArrays)
{
    CEndpointTable table;
    table.m_dwLeading = 0x11223344;
    table.Add(1, 0, 64, 3);
    table.Add(1, 2, 512, 0xFFFF);
    const Bytes record = testsupport::StoreBytes([&](CArchive& ar) { table.Serialize(ar); });
    const Bytes expected = Concat({
        Le32(0x11223344),
        Le16(2), {1, 1},                      // addresses
        Le16(2), {0, 2},                      // endpoints
        Le16(2), Le16(64), Le16(512),         // maximum packet sizes
        Le16(2), Le16(3), Le16(0xFFFF),       // class codes
    });
    EXPECT_EQ(record, expected);

    CEndpointTable loaded;
    loaded.Add(9, 9, 9, 9);
    EXPECT_EQ(testsupport::LoadBytes(record, [&](CArchive& ar) { loaded.Serialize(ar); }), 0u);
    EXPECT_EQ(loaded.m_dwLeading, 0x11223344u);
    ASSERT_EQ(loaded.GetCount(), 2);
    BYTE address, endpoint;
    WORD size, classCode;
    loaded.GetAt(1, address, endpoint, size, classCode);
    EXPECT_EQ(address, 1);
    EXPECT_EQ(endpoint, 2);
    EXPECT_EQ(size, 512);
    EXPECT_EQ(classCode, 0xFFFF);
}

TEST(EndpointTable, DamagedRecordsFailClearlyAndLeaveTheTableEmpty)
{
    struct Case
    {
        const char* what;
        Bytes record;
        int cause;
    };
    const Case cases[] = {
        {"a count far beyond the data",
         Concat({Le32(0), Le16(0xFFFF), Le32(0xFFFFFFF0), {1, 2, 3}}), CArchiveException::endOfFile},
        {"sizes cut short",
         Concat({Le32(0), Le16(2), {1, 1}, Le16(2), {0, 2}, Le16(2), Le16(64)}), CArchiveException::endOfFile},
        {"arrays of different lengths",
         Concat({Le32(0), Le16(2), {1, 1}, Le16(1), {0}, Le16(2), Le16(64), Le16(8), Le16(2), Le16(3), Le16(3)}),
         CArchiveException::genericException},
    };
    for (const Case& c : cases) {
        CEndpointTable table;
        table.Add(9, 9, 9, 9);
        try {
            testsupport::LoadBytes(c.record, [&](CArchive& ar) { table.Serialize(ar); });
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        EXPECT_EQ(table.GetCount(), 0) << c.what;
        EXPECT_EQ(table.GetMaxPacketSize(1, 0), 8) << c.what;
    }
}

} // namespace
