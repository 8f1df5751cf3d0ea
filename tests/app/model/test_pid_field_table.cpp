// The item layout table: the fields of each packet row, the PIDs of each
// transaction type and the transaction types of each split type.
#include "app/model/PidFieldTable.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Codes = std::vector<UINT>;

// Copies the array through its begin and end iterators into a vector, because the tests compare
// with == and a failed EXPECT_EQ then prints both lists element by element. Order and repeated ids
// are part of that comparison.
Codes CodesOf(const CUIntArray& array)
{
    return Codes(array.begin(), array.end());
}

// Field ids: 0 HSynch, 1 Synch, 2 PID, 3 Check, 4 Device Addr, 5 Endpoint,
// 6 Frame No., 7 Data, 8 Hub Addr, 9 SC, 10 Hub Port, 11 S, 12 E, 13 ET,
// 14 CRC5, 15 CRC16.
TEST(PidFieldTable, PacketRowsShowTheFieldsOfTheirPidAndSpeed)
{
    // One PID with its expected field ids at the three speeds, in display order.
    struct Row
    {
        int pid;
        Codes high, full, low;
    };
    // Rows differ between speeds only in the first id: 0 at high speed and 1 at full and low
    // speed. The exceptions are PIDs 4, 6 and 15, which keep 0 at full speed too, PID 8, which has
    // 0 at all three speeds, and PID 16, which has no sync, PID or check field at all, just field
    // 7.
    const Row rows[] = {
        {1, {0, 2, 3, 4, 5, 14}, {1, 2, 3, 4, 5, 14}, {1, 2, 3, 4, 5, 14}},
        {2, {0, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {3, {0, 2, 3, 7, 15}, {1, 2, 3, 7, 15}, {1, 2, 3, 7, 15}},
        {4, {0, 2, 3, 4, 5, 14}, {0, 2, 3, 4, 5, 14}, {1, 2, 3, 4, 5, 14}},
        {5, {0, 2, 3, 6, 14}, {1, 2, 3, 6, 14}, {1, 2, 3, 6, 14}},
        {6, {0, 2, 3}, {0, 2, 3}, {1, 2, 3}},
        {7, {0, 2, 3, 7, 15}, {1, 2, 3, 7, 15}, {1, 2, 3, 7, 15}},
        {8, {0, 2, 3, 8, 9, 10, 11, 12, 13, 14}, {0, 2, 3, 8, 9, 10, 11, 12, 13, 14},
         {0, 2, 3, 8, 9, 10, 11, 12, 13, 14}},
        {9, {0, 2, 3, 4, 5, 14}, {1, 2, 3, 4, 5, 14}, {1, 2, 3, 4, 5, 14}},
        {10, {0, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {11, {0, 2, 3, 7, 15}, {1, 2, 3, 7, 15}, {1, 2, 3, 7, 15}},
        {12, {0, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {13, {0, 2, 3, 4, 5, 14}, {1, 2, 3, 4, 5, 14}, {1, 2, 3, 4, 5, 14}},
        {14, {0, 2, 3}, {1, 2, 3}, {1, 2, 3}},
        {15, {0, 2, 3, 7, 15}, {0, 2, 3, 7, 15}, {1, 2, 3, 7, 15}},
        {16, {7}, {7}, {7}},
    };
    CPidFieldTable table;
    // 16 PIDs times 3 speeds gives 48 layouts, so a PID added to the table needs three more rows
    // and a new count here.
    EXPECT_EQ(table.GetPacketLayoutCount(), 48);
    for (const Row& row : rows) {
        // The position in this array is the speed flag passed to the lookup: 0 high, 1 full, 2
        // low. Reordering the pointers would compare a layout with the list of another speed.
        const Codes* expected[] = {&row.high, &row.full, &row.low};
        for (BYTE speed = 0; speed < 3; ++speed) {
            const CPidFieldList* layout = table.FindPidFields(row.pid, speed);
            // ASSERT rather than EXPECT, since the next lines dereference the layout and a missing
            // row must end the test first.
            ASSERT_NE(layout, nullptr) << "PID " << row.pid << " speed " << int(speed);
            EXPECT_EQ(layout->GetPid(), row.pid);
            EXPECT_EQ(layout->GetSpeedFlag(), speed);
            EXPECT_EQ(CodesOf(layout->GetFields()), *expected[speed]) << "PID " << row.pid << " speed " << int(speed);
        }
    }
    // Lookups outside the table answer null: a PID below the first row, a PID without a row, and a
    // known PID with a speed flag past low speed.
    EXPECT_EQ(table.FindPidFields(0, 0), nullptr);
    EXPECT_EQ(table.FindPidFields(19, 1), nullptr);
    EXPECT_EQ(table.FindPidFields(1, 3), nullptr);
}

TEST(PidFieldTable, TransactionAndSplitRowsListTheirChildren)
{
    // PIDs: 1 OUT, 2 ACK, 3 DATA0, 4 PING, 8 SPLIT, 9 IN, 12 PRE, 13 SETUP.
    struct Row
    {
        int type;
        Codes children;
    };
    // The children are PIDs in the order they appear on the bus, repeats included: type 21 is PRE,
    // IN, DATA0, PRE, ACK, so 12 stands in it twice. Types 16 and 20 have no row, which leaves 22
    // of the numbers 0 to 23.
    const Row transactions[] = {
        {0, {9, 3, 2}},  {1, {1, 3, 2}},  {2, {9, 3}},       {3, {1, 3}},           {4, {13, 3, 2}},
        {5, {4, 2}},     {6, {8, 9, 2}},  {7, {8, 1, 3, 2}}, {8, {8, 9}},           {9, {8, 1}},
        {10, {8, 9}},    {11, {8, 1, 3}}, {12, {8, 13, 3, 2}}, {13, {8, 9, 3}},     {14, {8, 1, 2}},
        {15, {8, 9, 3}}, {17, {8, 9, 3}}, {18, {8, 1, 2}},   {19, {8, 13, 2}},      {21, {12, 9, 3, 12, 2}},
        {22, {12, 1, 12, 3, 2}},          {23, {12, 13, 12, 3, 2}},
    };
    // Here the children are transaction types, not PIDs. Split type 0 lists 6 and 13, which the
    // rows above resolve to SPLIT IN ACK and SPLIT IN DATA0.
    const Row splits[] = {{0, {6, 13}}, {1, {7, 14}}, {3, {9}}, {5, {11, 18}}, {6, {12, 19}}};

    CPidFieldTable table;
    EXPECT_EQ(table.GetTransactionLayoutCount(), 22);
    for (const Row& row : transactions) {
        const CTransactionPidList* layout = table.FindTransactionPids(row.type);
        ASSERT_NE(layout, nullptr) << "transaction type " << row.type;
        EXPECT_EQ(CodesOf(layout->GetPids()), row.children) << "transaction type " << row.type;
    }
    for (int missing : {16, 20, 24, -1})
        EXPECT_EQ(table.FindTransactionPids(missing), nullptr) << missing;

    EXPECT_EQ(table.GetSplitLayoutCount(), 5);
    for (const Row& row : splits) {
        const CSplitTypeList* layout = table.FindSplitTypes(row.type);
        ASSERT_NE(layout, nullptr) << "split type " << row.type;
        EXPECT_EQ(CodesOf(layout->GetTransactionTypes()), row.children) << "split type " << row.type;
    }
    for (int missing : {2, 4, 7})
        EXPECT_EQ(table.FindSplitTypes(missing), nullptr) << missing;
}

TEST(PidFieldTable, ASecondBuildAppendsButLookupsKeepTheFirst)
{
    // The constructor has already filled the table, so the Build call below is the second one. It
    // does not clear first, and the counts double from 48, 22 and 5 to 96, 44 and 10.
    CPidFieldTable table;
    const CPidFieldList* packet = table.FindPidFields(8, 2);
    const CTransactionPidList* transaction = table.FindTransactionPids(4);
    const CSplitTypeList* split = table.FindSplitTypes(0);
    table.Build();
    EXPECT_EQ(table.GetPacketLayoutCount(), 96);
    EXPECT_EQ(table.GetTransactionLayoutCount(), 44);
    EXPECT_EQ(table.GetSplitLayoutCount(), 10);
    // Compared by address, not by content: the second copy of a row has the same fields, so only
    // the pointer shows that the lookup still returns the first one.
    EXPECT_EQ(table.FindPidFields(8, 2), packet);
    EXPECT_EQ(table.FindTransactionPids(4), transaction);
    EXPECT_EQ(table.FindSplitTypes(0), split);
}

} // namespace

TEST(PidFieldTable, GetFieldWalksTheIdsAndAnswersZeroPastTheEnd)
{
    CPidFieldList list;
    // An empty list answers 0 as well. Because 0 is also the id of HSynch, the answer alone cannot
    // tell a real field from the end, and a caller has to bound its walk with GetFieldCount.
    EXPECT_EQ(list.GetField(0), 0u);
    for (UINT field : {1u, 2u, 3u, 7u, 15u})
        list.AddField(field);
    ASSERT_EQ(list.GetFieldCount(), 5);
    EXPECT_EQ(list.GetField(0), 1u);
    EXPECT_EQ(list.GetField(4), 15u);
    // One past the end and far past it (an index that would turn negative
    // as a signed array index) both answer 0.
    EXPECT_EQ(list.GetField(5), 0u);
    EXPECT_EQ(list.GetField(0xFFFFFFFFu), 0u);
}
