// The performance analyzer's lookup tables built from counter and timer
// expressions and the transaction matrix.
#include "app/hardware/MemoryImages.h"
#include "app/projects/PerfTableBuilder.h"
#include "app/sequencer/SeqEventExpr.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace {

// Checks the tables that CPerfTableBuilder fills from four counter expressions, four timer
// expressions and a 12 by 9 matrix. SetUp clears the three images, empties the expressions and
// hands the builder pointers to all of them. A test then changes the expressions or the matrix,
// calls the build methods and reads entries back through Word, Dword and Marked.
class PerfTables : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (CHwRam* image : {static_cast<CHwRam*>(&m_event), static_cast<CHwRam*>(&m_packet),
                              static_cast<CHwRam*>(&m_transaction)}) {
            ASSERT_TRUE(image->Allocate());
            ASSERT_TRUE(image->Clear());
        }
        // A lone end code makes an expression empty, so only those a test sets can mark entries.
        for (auto& e : m_counters)
            e.SetCodes(&kEnd, 1);
        for (auto& e : m_timers)
            e.SetCodes(&kEnd, 1);
        // The builder gets addresses, not contents, so tests can change the fixture's expressions
        // and matrix after this.
        m_builder.m_pCounters = m_counters.data();
        m_builder.m_pTimers = m_timers.data();
        m_builder.m_pMatrix = m_matrix;
        m_builder.m_pEventImage = &m_event;
        m_builder.m_pPacketImage = &m_packet;
        m_builder.m_pTransactionImage = &m_transaction;
    }

    static void Set(CSeqEventExpr& e, std::vector<BYTE> codes)
    {
        // The end code is added here and counted in the length, so callers list only the codes
        // before it.
        codes.push_back(kEnd);
        e.SetCodes(codes.data(), static_cast<int>(codes.size()));
    }
    WORD Word(const CHwRam& image, int entry) const
    {
        const BYTE* p = image.GetBuffer() + entry * 2;
        return static_cast<WORD>(p[0] | (p[1] << 8));
    }
    DWORD Dword(int entry) const
    {
        const BYTE* p = m_transaction.GetBuffer() + entry * 4;
        // The top byte is widened before the shift, since a value of 128 or more shifted by 24
        // would not fit in an int.
        return static_cast<DWORD>(p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24));
    }
    // The entries holding a nonzero word.
    std::vector<int> Marked(const CHwRam& image, int entries) const
    {
        std::vector<int> out;
        for (int e = 0; e < entries; ++e)
            if (Word(image, e))
                out.push_back(e);
        return out;
    }

    static constexpr BYTE kEnd = 255;
    std::array<CSeqEventExpr, 4> m_counters;
    std::array<CSeqEventExpr, 4> m_timers;
    BYTE m_matrix[12][9] = {};
    CPerfEventRam m_event;
    CPerfPacketRam m_packet;
    CPerfTransactionRam m_transaction;
    CPerfTableBuilder m_builder;
};

TEST_F(PerfTables, CounterOnAPatternMarksPacketsAndPacketEvents)
{
    // Counter 2 is bit 2, hence the word 0x0004. Code 3 selects the packet entries with bit 3 set,
    // which is half of 256.
    Set(m_counters[2], {3});
    m_builder.BuildEventTable();
    m_builder.BuildPacketTable();
    EXPECT_EQ(Marked(m_event, 32), (std::vector<int>{1, 5, 9, 13, 17, 21, 25, 29}));
    EXPECT_EQ(Word(m_event, 29), 0x0004);
    const std::vector<int> packets = Marked(m_packet, 256);
    EXPECT_EQ(packets.size(), 128u);
    for (int v : packets) {
        EXPECT_NE(v & 8, 0);
        EXPECT_EQ(Word(m_packet, v), 0x0004);
    }
    // The sizes count bytes: 32 and 256 entries of two bytes each.
    EXPECT_EQ(m_event.GetUsedBytes(), 64);
    EXPECT_EQ(m_packet.GetUsedBytes(), 512);
}

TEST_F(PerfTables, TimerOnABusEventAndTheProtocolError)
{
    // Code 64 + 6 marks event entry 6. Timer bits start at bit 8, so timer 1 gives 0x0200.
    Set(m_timers[1], {64 + 6});
    Set(m_counters[0], {164, 128, 167, 35, 165});  // operators and neutral operands add nothing
    m_builder.BuildEventTable();
    m_builder.BuildPacketTable();
    EXPECT_EQ(Word(m_event, 6), 0x0200);
    // The protocol error: packet events with the error bit, every packet.
    EXPECT_EQ(Marked(m_event, 32), (std::vector<int>{6, 17, 21, 25, 29}));
    EXPECT_EQ(Word(m_event, 17), 0x0001);
    EXPECT_EQ(Marked(m_packet, 256).size(), 256u);
    EXPECT_EQ(Word(m_packet, 0), 0x0001);  // the bus event has no packet entry
}

TEST_F(PerfTables, AnInvalidFirstCodeLeavesTheTableUntouched)
{
    // A marker value: if it is still 6 after the build, the builder left the used size alone.
    m_event.SetUsedBytes(6);
    m_packet.SetUsedBytes(6);
    for (auto& e : m_counters)
        Set(e, {200, 3});
    for (auto& e : m_timers)
        Set(e, {180});
    m_builder.BuildEventTable();
    m_builder.BuildPacketTable();
    EXPECT_TRUE(Marked(m_event, 32).empty());
    EXPECT_TRUE(Marked(m_packet, 256).empty());
    EXPECT_EQ(m_event.GetUsedBytes(), 6);
    EXPECT_EQ(m_packet.GetUsedBytes(), 6);
}

TEST_F(PerfTables, TransactionRowsSetAndResetByLowestBit)
{
    // The row gives the bit and the column the lowest set bit of the entry number. A 3 sets the
    // bit 16 places higher, so row 0 marks bit 16 on odd entries.
    m_matrix[0][0] = 3;
    // Column 8 stands for entry 0, which has no set bit; a 1 sets the plain bit of the row.
    m_matrix[0][8] = 1;
    m_matrix[9][2] = 1;  // timer 2 set on entries whose lowest bit is 2
    m_matrix[9][1] = 2;  // 2 gives nothing
    for (int r = 4; r < 8; ++r)
        for (int c = 0; c < 9; ++c)
            m_matrix[r][c] = 1;  // never read
    m_builder.BuildTransactionTable();
    EXPECT_EQ(m_transaction.GetUsedBytes(), 1024);
    EXPECT_EQ(Dword(0), 0x00000001u);
    for (int v = 1; v < 256; ++v) {
        DWORD expected = 0;
        if (v & 1)
            expected |= 1u << 16;
        // True when bit 2 is the lowest set bit, as in 4 and 12, but not in 6.
        if ((v & 7) == 4)
            expected |= 1u << 9;
        EXPECT_EQ(Dword(v), expected) << v;
    }
}

} // namespace
