// The packet's texts (fields with don't-care digits, payload, raw trailer,
// times, idle and type names) and its row layout.
#include "app/model/USBPacket.h"

#include "app/model/DisplaySettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// --- fields ----------------------------------------------------------------------------

TEST(USBPacketText, TokenFieldsStartDontCare)
{
    CUSBPacket p(1, TRUE);
    EXPECT_EQ(p.GetFieldText(4, 4), "XXXXXXX");
    EXPECT_EQ(p.GetFieldText(4, 2), "XX");
    EXPECT_EQ(p.GetFieldText(4, 0), "X");
    EXPECT_EQ(p.GetFieldText(2, 4), "0001");
    EXPECT_EQ(p.GetFieldText(3, 4), "1110");
    EXPECT_EQ(p.GetFieldText(0, 2), "80000000");
}

TEST(USBPacketText, FieldTextsInEachFormatAndOrder)
{
    CUSBPacket p(9, TRUE);
    ASSERT_TRUE(p.SetFieldText(4, "5", 0));
    struct Case
    {
        int format;
        BOOL reverse;
        BOOL crcOrder;
        const char* text;
    };
    const Case cases[] = {
        {4, FALSE, TRUE, "0000101"}, {5, FALSE, TRUE, "0000101"}, {2, FALSE, TRUE, "05"},
        {0, FALSE, TRUE, "5"},       {4, TRUE, TRUE, "1010000"},  {4, FALSE, FALSE, "1010000"},
        {2, TRUE, TRUE, "50"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(p.GetFieldText(4, c.format, c.reverse, c.crcOrder), c.text)
            << c.format << " " << c.reverse << " " << c.crcOrder;

    // A field partly don't care.
    ASSERT_TRUE(p.SetFieldText(4, "1X", 3));
    EXPECT_EQ(p.GetFieldText(4, 4), "001XXXX");
    EXPECT_EQ(p.GetFieldText(4, 3), "1X");
    EXPECT_EQ(p.GetFieldText(4, 0), "?");
    ASSERT_TRUE(p.SetFieldText(4, "x", 0));
    EXPECT_EQ(p.GetFieldText(4, 4), "XXXXXXX");

    // The CRC fields show the value in the order opposite to the header's.
    ASSERT_TRUE(p.SetFieldText(14, "10110", 4));
    EXPECT_EQ(p.GetFieldText(14, 4), "10110");
    EXPECT_EQ(p.GetFieldText(14, 2), "16");
    EXPECT_EQ(p.GetFieldText(14, 4, TRUE), "01101");
    EXPECT_EQ(p.GetFieldText(14, 4, FALSE, FALSE), "01101");

    // Fields without bits.
    EXPECT_EQ(p.GetFieldText(16, 4), "1");
    p.SetPort(2);
    EXPECT_EQ(p.GetFieldText(16, 4), "2");
    p.SetName("In1");
    EXPECT_EQ(p.GetFieldText(17, 4), "In1");
    EXPECT_EQ(p.GetFieldText(19, 4), "Token In");
    EXPECT_EQ(p.GetFieldText(7, 2), "");
    EXPECT_EQ(p.GetFieldText(18, 0), "");

    CUSBPacket e(6, FALSE);
    EXPECT_EQ(e.GetFieldText(2, 4), "");
    EXPECT_FALSE(e.SetFieldText(4, "1", 0));
}

TEST(USBPacketText, SetFieldTextRefusesCharactersOfAnotherFormat)
{
    struct Case
    {
        int id;
        const char* text;
        int format;
    };
    const Case cases[] = {
        {4, "G", 2}, {4, "2", 4},  {4, "1a", 0}, {4, "", 4}, {4, "?", 3},
        {7, "01", 4}, {4, "1", 6}, {4, "1", 7},  {20, "1", 0},
    };
    for (const Case& c : cases) {
        CUSBPacket p(9, TRUE);
        const ULONGLONG header = p.GetHeader();
        const ULONGLONG mask = p.GetDontCareMask();
        EXPECT_FALSE(p.SetFieldText(c.id, c.text, c.format)) << c.id << " \"" << c.text << "\" " << c.format;
        EXPECT_EQ(p.GetHeader(), header);
        EXPECT_EQ(p.GetDontCareMask(), mask);
    }
    CUSBPacket p(9, TRUE);
    EXPECT_FALSE(p.SetFieldBits(5, "10z1"));
    EXPECT_EQ(p.GetFieldText(5, 4), "XXXX");
    EXPECT_TRUE(p.SetFieldBits(5, "x1X1"));
    EXPECT_EQ(p.GetFieldText(5, 4), "X1X1");
}

TEST(USBPacketText, SyncPortSpeedAndNameFields)
{
    CUSBPacket p(2, TRUE);
    p.SetSpeed(1);
    ASSERT_TRUE(p.SetFieldText(1, "1XXXXXXX", 5));
    EXPECT_EQ(p.GetFieldText(1, 4), "1XXXXXXX");
    EXPECT_EQ(p.GetSyncDontCare(), 0x7F);
    ASSERT_TRUE(p.SetFieldText(0, "A5A5A5A5", 2));
    EXPECT_EQ(p.GetHeaderLow(), 0xA5A5A5A5u);
    ASSERT_TRUE(p.SetFieldText(16, "2", 0));
    EXPECT_EQ(p.GetPort(), 2);
    ASSERT_TRUE(p.SetFieldText(16, "1", 0));
    EXPECT_EQ(p.GetPort(), 1);
    ASSERT_TRUE(p.SetFieldText(18, "2", 0));
    EXPECT_EQ(p.GetSpeed(), 2);
    ASSERT_TRUE(p.SetFieldText(17, "name", 0));
    ASSERT_TRUE(p.SetFieldText(17, "", 0));
    EXPECT_EQ(p.GetName(), "name");
    p.SetName("12");
    EXPECT_EQ(p.GetNameNumber(), 12);
}

TEST(USBPacketText, PacketBitsInOrderOfTransmissionFields)
{
    CUSBPacket ack(2, TRUE);
    ack.SetSpeed(1);
    EXPECT_EQ(ack.GetPacketBits(0, FALSE), "10000000" "0010" "1101");
    EXPECT_EQ(ack.GetPacketBits(0, TRUE), "00000001" "0100" "1011");
    ack.SetSpeed(0);
    EXPECT_EQ(ack.GetPacketBits(1, FALSE), "1" + std::string(31, '0') + "0010" "1101");

    CUSBPacket in(9, TRUE);
    ASSERT_TRUE(in.SetFieldText(4, "1", 0));
    ASSERT_TRUE(in.SetFieldText(5, "2", 0));
    ASSERT_TRUE(in.SetFieldText(14, "00111", 4));
    EXPECT_EQ(in.GetPacketBits(0, FALSE), "10000000" "1001" "0110" "0000001" "0010" "00111");
    // Reversed field by field, but not the CRC.
    EXPECT_EQ(in.GetPacketBits(0, TRUE), "00000001" "1001" "0110" "1000000" "0100" "00111");

    CUSBPacket data(3, TRUE);
    ASSERT_TRUE(data.SetDataText("AB", 2));
    EXPECT_EQ(data.GetPacketBits(0, FALSE), "10000000" "0011" "1100" "10101011" "XXXXXXXXXXXXXXXX");
    EXPECT_EQ(data.GetPacketBits(0, TRUE), "00000001" "1100" "0011" "11010101" "XXXXXXXXXXXXXXXX");

    EXPECT_EQ(CUSBPacket(6, FALSE).GetPacketBits(0, FALSE), "");
}

TEST(USBPacketText, DontCareFieldsLeaveOutTheCrcs)
{
    CUSBPacket in(9, TRUE);
    EXPECT_TRUE(in.HasDontCareField());
    ASSERT_TRUE(in.SetFieldText(4, "1", 0));
    ASSERT_TRUE(in.SetFieldText(5, "1", 0));
    EXPECT_FALSE(in.HasDontCareField());  // the CRC5 is still open
    EXPECT_FALSE(CUSBPacket(3, TRUE).HasDontCareField());
    EXPECT_TRUE(CUSBPacket(8, TRUE).HasDontCareField());
    EXPECT_FALSE(CUSBPacket(6, FALSE).HasDontCareField());
}

// --- payload ------------------------------------------------------------------------------

TEST(USBPacketText, DataTextsInEachFormat)
{
    struct Case
    {
        const char* text;
        int format;
        const char* hex;
    };
    const Case cases[] = {
        {"258", 0, "0102"}, {"258", 1, "0102"}, {"123", 2, "0123"}, {"1?", 3, "1X"},
        {"x", 3, "0X"},     {"101", 4, "05"},   {"1x", 5, "0?"},    {"AB", 7, "4142"},
        {"", 2, ""},
    };
    for (const Case& c : cases) {
        CUSBPacket p(3, TRUE);
        ASSERT_TRUE(p.SetDataText(c.text, c.format)) << c.text;
        EXPECT_EQ(p.GetDataText(2), c.hex) << c.text << " in format " << c.format;
    }

    const Case refused[] = {{"12a", 0, ""}, {"G1", 2, ""}, {"102", 4, ""}, {"12", 6, ""}};
    for (const Case& c : refused) {
        CUSBPacket p(3, TRUE);
        ASSERT_TRUE(p.SetDataText("CAFE", 2));
        EXPECT_FALSE(p.SetDataText(c.text, c.format)) << c.text;
        EXPECT_EQ(p.GetDataText(2), "CAFE");
    }

    CUSBPacket p(3, TRUE);
    ASSERT_TRUE(p.SetDataText("ABCD", 2));
    EXPECT_EQ(p.GetDataText(0), "43981");
    EXPECT_EQ(p.GetDataText(1), "43981");
    EXPECT_EQ(p.GetDataText(4), "1010101111001101");
    EXPECT_EQ(p.GetDataTextLength(2), 4);
    EXPECT_EQ(p.GetDataTextLength(5), 16);
    EXPECT_EQ(p.GetDataTextLength(7), 2);
}

// --- raw trailer -------------------------------------------------------------------------------

TEST(USBPacketText, RawTrailerTexts)
{
    CUSBPacket p(2, TRUE);
    const BYTE raw[] = {0x12, 0x34};
    p.SetRawBytes(raw, 2);
    EXPECT_EQ(p.GetRawBytesText(2, FALSE), "1234");
    EXPECT_EQ(p.GetRawBytesText(4, FALSE), "0001001000110100");
    EXPECT_EQ(p.GetRawBytesText(0, FALSE), "13330");   // 0x3412: the first byte lowest
    EXPECT_EQ(p.GetRawBytesText(2, TRUE), "482C");
    EXPECT_EQ(p.GetRawBytesText(7, FALSE), "");

    struct Case
    {
        const char* text;
        int format;
        const char* hex;
    };
    const Case cases[] = {
        {"abc", 2, "AB"},   // an odd digit count loses its last digit
        {"4660", 0, "1234"},
        {"4660", 7, "1234"},
        {"1010101111001101", 4, "ABCD"},
        {"", 3, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(p.SetRawBytesText(c.text, c.format)) << c.text;
        EXPECT_EQ(p.GetRawBytesText(2, FALSE), c.hex) << c.text;
        EXPECT_EQ(p.GetRawCount(), static_cast<int>(std::string(c.hex).size())) << c.text;
    }
    ASSERT_TRUE(p.SetRawBytesText("AB", 2));
    int count = 0;
    EXPECT_EQ(p.GetRawBytes(count), (Bytes{0xAB, 0x00}));

    for (const Case& c : {Case{"12G", 2, ""}, Case{"102", 4, ""}, Case{"1a", 0, ""}, Case{"12", 6, ""}}) {
        EXPECT_FALSE(p.SetRawBytesText(c.text, c.format)) << c.text;
        EXPECT_EQ(p.GetRawBytesText(2, FALSE), "AB");
    }
    EXPECT_FALSE(p.SetRawBytesText(std::string(256, 'F').c_str(), 2));
    EXPECT_TRUE(p.SetRawBytesText(std::string(254, 'F').c_str(), 2));
    EXPECT_EQ(p.GetRawCount(), 254);
}

// --- times ---------------------------------------------------------------------------------

TEST(USBPacketText, TimeTexts)
{
    struct Case
    {
        double seconds;
        const char* plain;
        const char* grouped;
    };
    const Case cases[] = {
        {1.23456789, "001.23456789", "001.234 567 89"},
        {0.0, "000.00000000", "000.000 000 00"},
        {123.5, "123.50000000", "123.500 000 00"},
        {-0.000001, "-000.00000100", "-000.000 001 00"},
        {1234.5, "1234.50000000", "1234.500 000 00"},
    };
    for (const Case& c : cases) {
        CUSBPacket p;
        p.SetTime(c.seconds);
        EXPECT_EQ(p.FormatTime(FALSE), c.plain);
        EXPECT_EQ(p.FormatTime(TRUE), c.grouped);
        CUSBPacket e(15, FALSE);
        e.SetDuration(c.seconds);
        EXPECT_EQ(e.FormatDuration(TRUE), c.grouped);
    }
}

TEST(USBPacketText, TimeAndDurationFromText)
{
    CUSBPacket p;
    ASSERT_TRUE(p.SetTimeText("001.234 567 89"));
    EXPECT_EQ(p.FormatTime(TRUE), "001.234 567 89");
    ASSERT_TRUE(p.SetTimeText("1 234.5"));
    EXPECT_EQ(p.FormatTime(FALSE), "999.99999999");
    EXPECT_FALSE(p.SetTimeText("12s"));
    EXPECT_FALSE(p.SetTimeText(" "));
    EXPECT_EQ(p.FormatTime(FALSE), "999.99999999");

    CUSBPacket e(15, FALSE);
    ASSERT_TRUE(e.SetDurationText("0.000 002"));
    EXPECT_EQ(e.GetRawDurationPs(), 2000000);
    EXPECT_FALSE(e.SetDurationText("two"));
}

TEST(USBPacketText, IdleTexts)
{
    CUSBPacket a(2, TRUE);
    EXPECT_EQ(a.GetIdleText(), "Idle: 0.000(s)");

    // Picosecond steps: the packet's duration in ticks of 2 GHz (500 ps)
    // and the next packet's start in ticks of 1 GHz place the gap.
    CUSBPacket next(9, TRUE);
    next.SetTimeClock(1000000000);
    a.SetTimeClock(2000000000);
    a.SetNextPacket(&next);
    struct Case
    {
        LONGLONG nextNs;
        LONGLONG duration500Ps;
        const char* text;
    };
    const Case cases[] = {
        {1500, 0, "Idle: 1.500(us)"},
        {1000, 0, "Idle: 1000.000(ns)"},   // a unit is taken only when the value exceeds 1
        {1, 1, "Idle: 500.000(ps)"},
        {2000000, 0, "Idle: 2.000(ms)"},
        {3000000000LL, 0, "Idle: 3.000(s)"},
        {1, 2, "Idle: 0.000(s)"},
    };
    for (const Case& c : cases) {
        next.SetTimeTicks(c.nextNs);
        a.SetDurationTicks(c.duration500Ps);
        EXPECT_EQ(a.GetIdleText(), c.text);
    }

    a.SetSpeed(1);
    a.SetDurationTicks(0);
    next.SetTimeTicks(1000);
    a.SetIdleInBits(TRUE);
    EXPECT_EQ(a.GetIdleText(), "Idle: 12.05 Bit(s)");
    a.SetSamplingMode(TRUE);
    a.SetSamplingClock(48000000);
    EXPECT_EQ(a.GetIdleText(), "Idle: 48.00 Bit(s)");
}

TEST(USBPacketText, EndOfPacketTexts)
{
    CUSBPacket p(2, TRUE);
    p.SetEOPLength(2500);
    EXPECT_EQ(p.GetEOPText(), "2.500");
    p.SetEOPLength(83000000);
    EXPECT_EQ(p.GetEOPText(), "83.000");
    p.SetSpeed(1);
    p.SetEOPLength(166666);
    p.SetEOPInBits(TRUE);
    EXPECT_EQ(p.GetEOPText(), "2.01");
    p.SetSamplingMode(TRUE);
    p.SetSamplingClock(48000000);
    p.SetEOPLength(1000000);
    EXPECT_EQ(p.GetEOPText(), "48.00");

    p.SetVBusVoltage(4.987f);
    p.SetVBusCurrent(0.5f);
    EXPECT_EQ(p.GetVBusVoltageText(), "4.99");
    EXPECT_EQ(p.GetVBusCurrentText(), "0.50");
}

TEST(USBPacketText, TypeNames)
{
    struct Case
    {
        int code;
        bool packet;
        bool host;
        BOOL brief;
        const char* name;
    };
    const Case cases[] = {
        {6, false, false, FALSE, "Bus_Reset"}, {1, false, false, FALSE, "End_Of_Packet"},
        {7, false, false, FALSE, "Chirp"},     {14, false, false, FALSE, "Connect"},
        {29, false, false, FALSE, "HNP"},      {3, false, false, FALSE, ""},
        {26, false, false, FALSE, ""},         {2, true, false, TRUE, "Hand Shake"},
        {12, true, false, TRUE, "Hand Shake"}, {11, true, false, TRUE, "Data"},
        {9, true, false, TRUE, ""},            {9, true, true, TRUE, "Token In"},
        {2, true, false, FALSE, "ACK"},        {6, true, true, FALSE, "NYet"},
        {16, true, true, FALSE, "User Defined"}, {19, true, true, FALSE, "No Response"},
        {0, true, true, FALSE, ""},
    };
    for (const Case& c : cases) {
        CUSBPacket p(c.code, c.packet ? TRUE : FALSE);
        p.SetHostPacket(c.host ? TRUE : FALSE);
        CString name = "stale";
        p.GetTypeName(name, c.brief);
        EXPECT_EQ(name, c.name) << c.code << (c.packet ? " packet" : " event");
    }

    // A non-standard packet named by another stored code has no name.
    CUSBPacket other(16, TRUE);
    other.SetNonStandardPid(7);
    CString name = "stale";
    other.GetTypeName(name);
    EXPECT_EQ(name, "");
    EXPECT_STREQ(CUSBPacket::GetFieldName(26), "Interpret Data");
    EXPECT_STREQ(CUSBPacket::GetFieldName(28), "");
}

// --- rows ------------------------------------------------------------------------------------

TEST(USBPacketText, RowAndPayloadExpansionFollowTheViewDefaults)
{
    CUSBPacket p(3, TRUE);
    EXPECT_TRUE(p.IsRowExpanded());   // new rows are expanded explicitly
    p.SetRowDefaults(0);
    EXPECT_FALSE(p.IsRowExpanded());
    p.SetRowDefaults(0x04);
    EXPECT_TRUE(p.IsRowExpanded());
    p.SetRowExpanded(FALSE);
    EXPECT_FALSE(p.IsRowExpanded());
    p.SetRowFullHeight(TRUE);
    EXPECT_TRUE(p.IsRowExpanded());

    EXPECT_FALSE(p.IsDataExpanded());
    p.SetViewDefaults(0x10);
    EXPECT_TRUE(p.IsDataExpanded());
    p.SetDataExpanded(FALSE);
    EXPECT_FALSE(p.IsDataExpanded());
    p.SetViewDefaults(0x04);
    EXPECT_FALSE(p.IsDataExpanded());
    p.SetDataExpanded(TRUE);
    EXPECT_TRUE(p.IsDataExpanded());
}

TEST(USBPacketText, DataRowsOfAnExpandedPayload)
{
    CDisplaySettings settings;
    ASSERT_NE(settings.FindCell(7), nullptr);
    EXPECT_EQ(settings.FindCell(7)->m_strHeader, "Data");
    EXPECT_EQ(settings.FindCell(26), settings.GetInterpretedDataCell());
    EXPECT_EQ(settings.FindCell(99), nullptr);

    CUSBPacket p(3, TRUE);
    ASSERT_TRUE(p.SetDataText(std::string(100, 'A').c_str(), 2));   // 50 bytes
    EXPECT_EQ(p.GetDataRowCount(&settings), 1);                      // not expanded
    p.SetDataExpanded(TRUE);
    EXPECT_EQ(p.GetDataRowCount(&settings), 3);   // 3 lines of 20 bytes
    settings.m_nDataBytesPerRow = 10;
    EXPECT_EQ(p.GetDataRowCount(&settings), 4);   // 5 lines
    settings.FindCell(7)->m_nDataFormat = 4;
    EXPECT_EQ(p.GetDataRowCount(&settings), 4);
    settings.FindCell(7)->m_nDataFormat = 7;
    EXPECT_EQ(p.GetDataRowCount(&settings), 4);

    CUSBPacket ack(2, TRUE);
    ack.SetDataExpanded(TRUE);
    EXPECT_EQ(ack.GetDataRowCount(&settings), 1);
    CUSBPacket e(6, FALSE);
    e.SetDataExpanded(TRUE);
    EXPECT_EQ(e.GetDataRowCount(&settings), 1);
}

TEST(USBPacketText, RowGeometry)
{
    CDisplaySettings settings;   // line height 35: rows of 40 pixels, collapsed 22
    CUSBPacket p(3, TRUE);
    ASSERT_TRUE(p.SetDataText(std::string(100, 'A').c_str(), 2));
    p.SetDataExpanded(TRUE);      // three rows
    EXPECT_EQ(p.GetRowsHeight(&settings, FALSE), 120);
    p.SetRowExpanded(FALSE);
    EXPECT_EQ(p.GetRowsHeight(&settings, FALSE), 102);
    EXPECT_EQ(p.GetRowsHeight(&settings, TRUE), 120);

    struct Hit
    {
        int offset;
        BOOL inside;
        int row;
        int offsetAfter;
    };
    const Hit hits[] = {
        {10, TRUE, 1, 10}, {22, TRUE, 1, 22}, {23, TRUE, 2, 1}, {62, TRUE, 2, 40},
        {63, TRUE, 3, 41}, {102, TRUE, 3, 80}, {103, FALSE, 3, 1},
    };
    for (const Hit& h : hits) {
        int offset = h.offset;
        int row = 0;
        EXPECT_EQ(p.HitTestRows(offset, row, &settings, FALSE), h.inside) << h.offset;
        EXPECT_EQ(row, h.row) << h.offset;
        EXPECT_EQ(offset, h.offsetAfter) << h.offset;
    }

    struct Advance
    {
        int rows;
        BOOL inside;
        int rowsAfter;
        int position;
    };
    const Advance advances[] = {
        {0, TRUE, 0, 0}, {1, TRUE, 0, 22}, {2, TRUE, 0, 62}, {3, FALSE, 0, 102}, {5, FALSE, 2, 102},
    };
    for (const Advance& a : advances) {
        int rows = a.rows;
        int position = 0;
        EXPECT_EQ(p.AdvanceRows(rows, position, &settings, FALSE), a.inside) << a.rows;
        EXPECT_EQ(rows, a.rowsAfter) << a.rows;
        EXPECT_EQ(position, a.position) << a.rows;
        rows = a.rows;
        EXPECT_EQ(p.SkipRows(rows, &settings, FALSE), a.inside) << a.rows;
        EXPECT_EQ(rows, a.rowsAfter) << a.rows;
    }
    int rows = 2;
    int position = 0;
    EXPECT_TRUE(p.AdvanceRows(rows, position, &settings, TRUE));
    EXPECT_EQ(position, 80);

    int counter = 0;
    EXPECT_EQ(p.GetRowHeightAt(&settings, 1, counter), 0);
    EXPECT_EQ(counter, 1);
    EXPECT_EQ(p.GetRowHeightAt(&settings, 1, counter), 40);
    EXPECT_EQ(counter, 2);
    settings.m_nViewMode = 1;
    EXPECT_EQ(p.GetRowHeightAt(&settings, 1, counter), 22);
    p.SetHidden(TRUE);
    EXPECT_EQ(p.GetRowHeightAt(&settings, 1, counter), 0);
    EXPECT_EQ(counter, 3);
}

} // namespace
