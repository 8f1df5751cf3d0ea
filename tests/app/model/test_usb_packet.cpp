// The packet record: kinds and PIDs, fields, errors, durations, copying and
// comparison, and the archive record of every version and the flat image
// (expected bytes built field by field in the order of the record layout).
#include "app/model/USBPacket.h"

#include "app/model/DataBlockList.h"
#include "platform/Archive.h"
#include "platform/File.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <utility>

#include <cstring>
#include <iterator>
#include <string>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<BYTE>;

// Little-endian bytes of a record, appended field by field.
struct Record
{
    Bytes bytes;

    template <typename T>
    Record& put(T v)
    {
        const auto* p = reinterpret_cast<const BYTE*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
        return *this;
    }
    Record& u8(BYTE v) { return put(v); }
    Record& u16(WORD v) { return put(v); }
    Record& u32(DWORD v) { return put(v); }
    Record& u64(ULONGLONG v) { return put(v); }
    Record& f32(float v) { return put(v); }
    // An archive string shorter than 255 characters.
    Record& str(const char* s)
    {
        u8(static_cast<BYTE>(std::strlen(s)));
        return raw(s, std::strlen(s));
    }
    Record& raw(const void* p, size_t n)
    {
        bytes.insert(bytes.end(), static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n);
        return *this;
    }
    Record& raw(const Bytes& b) { return raw(b.data(), b.size()); }
};

Bytes store(CUSBPacket& p)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        p.Serialize(ar);
    }
    return Bytes(file.GetData(), file.GetData() + file.GetLength());
}

void load(CUSBPacket& p, const Bytes& bytes)
{
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    p.Serialize(ar);
}

// --- kind and PID ------------------------------------------------------------------

TEST(USBPacket, NewPacketDefaults)
{
    CUSBPacket p;
    EXPECT_TRUE(p.IsPacket());
    EXPECT_EQ(p.GetPid(), 0);
    EXPECT_EQ(p.GetSpeed(), 0);
    EXPECT_EQ(p.GetPort(), 1);
    EXPECT_FALSE(p.IsTrigger());
    EXPECT_EQ(p.GetFlags(), 0x0A002460u);
    EXPECT_EQ(p.GetHeaderLow(), 0x000000A5u);
    EXPECT_EQ(p.GetHeaderHigh(), 0u);
    EXPECT_EQ(p.GetSyncByte(), 0x80);
    EXPECT_EQ(p.GetVersion(), 7);
    EXPECT_EQ(p.GetBitWidthCode(0), 3);
    EXPECT_EQ(p.GetSecondBitWidthCode(7), 3);
}

TEST(USBPacket, SetPidFillsHeaderDontCareMaskAndSync)
{
    struct Case
    {
        int code;
        DWORD high;
        DWORD maskHigh;
        DWORD hsynch;
        BYTE sync;
        int pid;
        bool nonStandard;
    };
    const Case cases[] = {
        {1, 0x1E000000, 0x00FFE01F, 0x80000000, 0x80, 1, false},   // OUT: address, endpoint, CRC5 open
        {5, 0x5A000000, 0x00FFE01F, 0x80000000, 0x80, 5, false},   // SOF: frame and CRC5 open
        {2, 0x2D000000, 0, 0x80000000, 0x80, 2, false},            // ACK
        {12, 0xC3000000, 0, 0x80000000, 0x80, 12, false},          // PRE
        {11, 0xB4000000, 0x00FFFF00, 0x80000000, 0x80, 11, false}, // DATA1: CRC16 open
        {8, 0x87000000, 0x00FFFFFF, 0x80000000, 0x00, 8, false},   // SPLIT
        {16, 0, 0, 0, 0, 16, true},
        {19, 0, 0, 0, 0, 19, true},
        {17, 0, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        CUSBPacket p;
        p.GetPayload().SetHexText("AB");
        p.SetDuration(1e-6);
        p.SetPid(c.code);
        EXPECT_TRUE(p.IsPacket()) << c.code;
        EXPECT_EQ(p.GetHeaderHigh(), c.high) << c.code;
        EXPECT_EQ(p.GetDontCareMask() >> 32, c.maskHigh) << c.code;
        EXPECT_EQ(p.GetHeaderLow(), c.hsynch) << c.code;
        EXPECT_EQ(p.GetSyncByte(), c.sync) << c.code;
        EXPECT_EQ(p.GetPid(), c.pid) << c.code;
        EXPECT_EQ((p.GetFlags() & CUSBPacket::FlagNonStandard) != 0, c.nonStandard) << c.code;
        EXPECT_EQ(p.GetPayload().GetLength(), 0) << c.code;
        EXPECT_EQ(p.GetRawDurationPs(), 0) << c.code;
    }
}

TEST(USBPacket, EventsHaveNoPidFieldsOrBytes)
{
    CUSBPacket e(6, FALSE);
    EXPECT_FALSE(e.IsPacket());
    EXPECT_EQ(e.GetPid(), -1);
    EXPECT_EQ(e.GetEventCode(), 6);
    EXPECT_EQ(e.GetEvent(), 6);
    for (int id = 0; id < 20; ++id) {
        EXPECT_EQ(e.GetFieldValue(id), -1) << id;
        EXPECT_FALSE(e.HasField(id)) << id;
    }
    EXPECT_EQ(e.GetByteCount(), 0);
    EXPECT_EQ(e.GetBitWidthCode(0), 255);
    int code = 0;
    EXPECT_FALSE(e.GetTypeCode(code));
    EXPECT_EQ(code, 6);

    CUSBPacket p(9, TRUE);
    EXPECT_EQ(p.GetEventCode(), -1);
    EXPECT_TRUE(p.GetTypeCode(code));
    EXPECT_EQ(code, 9);
}

TEST(USBPacket, FieldsPresentByPidAndSpeed)
{
    // Ids 0 to 19 as a string of 0/1, for a packet at high (H) or full (F)
    // speed.
    struct Case
    {
        int pid;
        int speed;
        const char* present;
    };
    const Case cases[] = {
        {9, 0, "10111100000000100101"},  // IN: HSynch, PID, Check, address, endpoint, CRC5
        {9, 1, "01111100000000100101"},  // IN at full speed: Synch instead of HSynch
        {5, 0, "10110010000000100101"},  // SOF: frame number
        {8, 2, "01110000111111100101"},  // SPLIT
        {3, 0, "10110001000000010101"},  // DATA0
        {2, 0, "10110000000000000101"},  // ACK
        {16, 1, "01110001000000000101"}, // user defined: data
        {19, 1, "01110000000000000101"}, // no response
    };
    for (const Case& c : cases) {
        CUSBPacket p(c.pid, TRUE);
        p.SetSpeed(c.speed);
        std::string got;
        for (int id = 0; id < 20; ++id)
            got += p.HasField(id) ? '1' : '0';
        EXPECT_EQ(got, c.present) << "PID " << c.pid << " speed " << c.speed;
    }
}

TEST(USBPacket, FieldValuesComeFromTheHeaderCrcsInTransmissionOrder)
{
    CUSBPacket p(8, TRUE);  // SPLIT
    ASSERT_TRUE(p.SetFieldText(8, "45", 0));   // hub address
    ASSERT_TRUE(p.SetFieldText(9, "1", 4));    // SC
    ASSERT_TRUE(p.SetFieldText(10, "7F", 2));  // hub port
    ASSERT_TRUE(p.SetFieldText(11, "0", 4));
    ASSERT_TRUE(p.SetFieldText(12, "1", 4));
    ASSERT_TRUE(p.SetFieldText(13, "10", 4));  // ET
    ASSERT_TRUE(p.SetFieldText(14, "00011", 4));
    EXPECT_EQ(p.GetFieldValue(8), 45);
    EXPECT_EQ(p.GetFieldValue(9), 1);
    EXPECT_EQ(p.GetFieldValue(10), 127);
    EXPECT_EQ(p.GetFieldValue(11), 0);
    EXPECT_EQ(p.GetFieldValue(12), 1);
    EXPECT_EQ(p.GetFieldValue(13), 2);
    EXPECT_EQ(p.GetFieldValue(14), 3);
    // The header keeps the CRC5 reversed: 00011 as 11000.
    EXPECT_EQ(p.GetHeaderHigh() & 0x1F, 0x18u);
    EXPECT_EQ(p.GetHeaderHigh() >> 5, (0x87000000u >> 5) | (45u << 12) | (1u << 11) | (127u << 4) | (1u << 2) | 2u);
    EXPECT_EQ(p.GetDontCareMask(), 0u);

    CUSBPacket d(3, TRUE);
    ASSERT_TRUE(d.SetFieldText(15, "8001", 2));
    EXPECT_EQ(d.GetFieldValue(15), 0x8001);
    ASSERT_TRUE(d.SetFieldText(15, "0003", 2));
    EXPECT_EQ(d.GetFieldValue(15), 3);
    EXPECT_EQ((d.GetHeaderHigh() >> 8) & 0xFFFF, 0xC000u);
    EXPECT_EQ(d.GetFieldValue(2), 3);
    EXPECT_EQ(d.GetFieldValue(3), 12);
    EXPECT_EQ(d.GetFieldValue(16), 1);
    EXPECT_EQ(d.GetFieldValue(18), 0);
    EXPECT_EQ(d.GetFieldValue(17), -1);

    CUSBPacket u(16, TRUE);
    EXPECT_EQ(u.GetFieldValue(2), 16);
}

// Every header field set by number leaves the packet exactly as its decimal
// text does (width cut, CRC order, don't-care bits cleared), and ids that
// are no header field are refused without a change.
TEST(USBPacket, FieldSetByNumberEqualsItsDecimalText)
{
    const int pids[] = {1, 2, 3, 5, 8, 9, 11, 13, 16, 19};
    const DWORD values[] = {0, 1, 5, 0x7F, 0x80, 0x7FF, 0x800, 0xFFFF, 0x10000, 0x80000000u, 0xFFFFFFFFu};
    for (const int pid : pids) {
        for (int speed = 0; speed <= 2; ++speed) {
            for (int id = 0; id < 22; ++id) {
                for (const DWORD value : values) {
                    CUSBPacket byText(pid, TRUE);
                    byText.SetSpeed(speed);
                    CUSBPacket byNumber(pid, TRUE);
                    byNumber.SetSpeed(speed);
                    const bool header = id <= 15 && id != 7;
                    EXPECT_EQ(byNumber.SetFieldValue(id, value), header ? TRUE : FALSE) << id;
                    if (header)
                        byText.SetFieldText(id, FormatString("%u", value), 0);
                    const auto where = [&] { return FormatString("PID %d speed %d id %d value %u", pid, speed, id, value).str(); };
                    EXPECT_EQ(byNumber.GetHeader(), byText.GetHeader()) << where();
                    EXPECT_EQ(byNumber.GetDontCareMask(), byText.GetDontCareMask()) << where();
                    EXPECT_EQ(byNumber.GetSyncByte(), byText.GetSyncByte()) << where();
                    EXPECT_EQ(byNumber.GetSyncDontCare(), byText.GetSyncDontCare()) << where();
                    EXPECT_EQ(byNumber.GetFlags(), byText.GetFlags()) << where();
                }
            }
        }
    }
    CUSBPacket event(4, FALSE);
    EXPECT_FALSE(event.SetFieldValue(CUSBPacket::FieldAddress, 3));
    EXPECT_EQ(event.GetEventCode(), 4);
}

// Whether a field holds a don't-care bit is read from the masks: the same
// answer as looking for an 'X' in the binary text of every present field
// 0 to 13, over packets of every kind with random don't-care digits.
TEST(USBPacket, DontCareFieldAnswerMatchesTheFieldTexts)
{
    const int pids[] = {1, 2, 3, 4, 5, 8, 9, 11, 12, 13, 15, 16, 19};
    unsigned seed = 12345;
    const auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    int withDontCare = 0;
    for (int round = 0; round < 3000; ++round) {
        CUSBPacket p(pids[next() % std::size(pids)], TRUE);
        p.SetSpeed(static_cast<int>(next() % 3));
        // Fresh packets keep their PID's default don't-care bits; others
        // get fields of random digits, some of them 'X'.
        const int edits = static_cast<int>(next() % 4);
        for (int e = 0; e < edits; ++e) {
            const int id = static_cast<int>(next() % 16);
            const int width = id == 0 ? 32 : id == 1 ? 8 : p.GetFieldWidth(id);
            if (id == 7 || width <= 0)
                continue;
            std::string digits;
            for (int i = 0; i < width; ++i) {
                const unsigned r = next() % 16;
                digits += r == 0 ? 'X' : (r & 1) ? '1' : '0';
            }
            p.SetFieldText(id, CString(digits.c_str()), 4);
        }
        BOOL expected = FALSE;
        for (int id = 0; id <= 13; ++id)
            if (p.HasField(id) && p.GetFieldText(id, 4).Find('X') >= 0)
                expected = TRUE;
        withDontCare += expected ? 1 : 0;
        EXPECT_EQ(p.HasDontCareField(), expected) << "round " << round;
    }
    // Both answers occur.
    EXPECT_GT(withDontCare, 100);
    EXPECT_LT(withDontCare, 2900);
    CUSBPacket event(4, FALSE);
    EXPECT_FALSE(event.HasDontCareField());
}

TEST(USBPacket, LengthsAndKindsByPid)
{
    struct Case
    {
        int pid;
        int speed;
        int bytes;
        int maxLength;
        int kind;
    };
    const Case cases[] = {
        {1, 0, 3, 3, 0},     {4, 0, 3, 3, 0},     {5, 1, 3, 3, 3},     {9, 2, 3, 3, 0},
        {13, 0, 3, 3, 0},    {2, 0, 1, 1, 2},     {10, 1, 1, 1, 2},    {12, 1, 1, 1, 2},
        {8, 0, 4, 4, 3},     {3, 0, 5, 1027, 1},  {3, 1, 5, 1026, 1},  {11, 2, 5, 11, 1},
        {7, 2, 5, 1027, 1},  {15, 1, 5, 1027, 1}, {16, 0, 0, 0, 3},    {19, 0, 0, 0, 3},
    };
    for (const Case& c : cases) {
        CUSBPacket p(c.pid, TRUE);
        p.SetSpeed(c.speed);
        p.GetPayload().SetHexText("AABB");
        EXPECT_EQ(p.GetByteCount(), c.bytes) << c.pid;
        EXPECT_EQ(p.GetMaxLength(), c.maxLength) << c.pid << " at speed " << c.speed;
        EXPECT_EQ(p.GetPidKind(), c.kind) << c.pid;
    }
}

TEST(USBPacket, PayloadOfAReferencedDataBlockCountsTheBlocksBytes)
{
    CUSBPacket p(3, TRUE);
    p.GetPayload().SetDataBlock(0);
    // No collection at all: no bytes.
    EXPECT_EQ(p.GetByteCount(), 3);

    testsupport::CModelHost program;
    program.dataBlocks.AddEmpty(1);
    program.dataBlocks.GetAt(0)->InsertBits("000000001111111101", 18, 0);
    EXPECT_EQ(p.GetByteCount(), 5);

    CDataBlockList own;
    own.AddEmpty(1);
    own.GetAt(0)->InsertBits("00000000", 8, 0);
    p.SetDataBlockList(&own);
    EXPECT_EQ(p.GetByteCount(), 4);
}

TEST(USBPacket, ErrorListAddsSpeedErrors)
{
    struct Case
    {
        int pid;
        int speed;
        std::vector<WORD> codes;
    };
    const std::vector<Case> cases = {
        {4, 1, {3, 19}},   // PING at full speed
        {4, 0, {3}},       // PING at high speed is fine
        {15, 2, {3, 19}},  // MDATA at low speed
        {5, 2, {3, 16}},   // SOF at low speed
        {5, 1, {3}},
        {12, 0, {3, 19}},  // PRE anywhere but full speed
        {12, 1, {3}},
    };
    for (const Case& c : cases) {
        CUSBPacket p(c.pid, TRUE);
        p.SetSpeed(c.speed);
        p.AddErrors(1u << 3);
        WORD list[32] = {};
        int count = -1;
        p.GetErrorList(list, count);
        EXPECT_EQ(std::vector<WORD>(list, list + count), c.codes) << c.pid << " at speed " << c.speed;
        EXPECT_EQ(p.GetErrorCount(), count);
    }

    CUSBPacket p;
    p.AddErrors(0x80000011u);
    EXPECT_TRUE(p.HasError(31));
    EXPECT_TRUE(p.HasAllErrors(0x80000001u));
    EXPECT_FALSE(p.HasAllErrors(0x3u));
    EXPECT_EQ(p.GetErrorCount(), 3);
    EXPECT_STREQ(CUSBPacket::GetErrorName(13), "Short Inter Packet Delay");
    EXPECT_STREQ(CUSBPacket::GetErrorName(25), "Reserved");
    EXPECT_STREQ(CUSBPacket::GetErrorDescription(2), CUSBPacket::GetErrorDescription(1));
    EXPECT_STREQ(CUSBPacket::GetErrorDescription(12), "This Error indicates Single-Ended 1 (SE1)bus condition");
    EXPECT_STREQ(CUSBPacket::GetErrorDescription(16),
                 "Start of frame packet, SOF, cannot be used in Low Speed mode. Instead of this packet \"Keep "
                 "Alive\" event is expected.");
}

TEST(USBPacket, FlagSettersTouchOnlyTheirOwnBit)
{
    CUSBPacket p;
    const DWORD before = p.GetFlags();
    p.SetHNP(TRUE);
    EXPECT_EQ(p.GetFlags(), before | 0x8u);
    p.SetHNP(FALSE);
    EXPECT_EQ(p.GetFlags(), before);
    p.SetLoopStart(TRUE);
    p.SetLoopEnd(TRUE);
    p.SetPort(2);
    p.SetSpeed(2);
    EXPECT_EQ(p.GetFlags(), before | (1u << 24) | (1u << 23) | (1u << 31) | (2u << 28));
    p.SetLoopStart(FALSE);
    EXPECT_TRUE(p.IsLoopEnd());
    EXPECT_EQ(p.GetPort(), 2);
    EXPECT_EQ(p.GetSpeed(), 2);
    p.SetTrigger();
    EXPECT_TRUE(p.IsTrigger());
    p.ClearTrigger();
    EXPECT_FALSE(p.IsTrigger());
    p.SetExtraMark(TRUE);
    EXPECT_EQ(p.GetSecondFlags(), 1u);
}

TEST(USBPacket, BitWidthCodesCombineTwoBits)
{
    CUSBPacket p(1, TRUE);
    p.SetBitWidthCode(5, 1);
    p.SetBitWidthCode(31, 2);
    p.SetSecondBitWidthCode(3, 0);
    EXPECT_EQ(p.GetBitWidthCode(5), 1);
    EXPECT_EQ(p.GetBitWidthCode(31), 2);
    EXPECT_EQ(p.GetBitWidthCode(4), 3);
    EXPECT_EQ(p.GetBitWidthCode(32), 255);
    EXPECT_EQ(p.GetSecondBitWidthCode(3), 0);
    EXPECT_EQ(p.GetSecondBitWidthCode(8), 255);
}

// --- times -------------------------------------------------------------------------

TEST(USBPacket, DurationOfAPacketComesFromItsBytesAndSpeed)
{
    struct Case
    {
        int pid;
        int speed;
        bool host;
        double seconds;
    };
    const double hsBit = 2.0833333333333334e-9;
    const double fsBit = 8.333333333333334e-8;
    const double lsBit = 6.666666666666667e-7;
    const Case cases[] = {
        {4, 0, true, (8 * 3 + 32) * hsBit},       // PING: 3 bytes like the other tokens
        {10, 1, false, (8 * 1 + 10) * fsBit},     // NAK: 1 byte
        {8, 0, true, (8 * 4 + 32) * hsBit},       // SPLIT: 4 bytes
        {3, 1, true, (8 * 5 + 10) * fsBit},       // host DATA0: 3 bytes and its 2 payload bytes
        {11, 2, false, (8 * 3 + 10) * lsBit},     // a device's data packet counts no payload
        {16, 1, true, (8 * 2 + 10) * fsBit},
        {16, 1, false, 10 * fsBit},
    };
    for (const Case& c : cases) {
        CUSBPacket p(c.pid, TRUE);
        p.SetSpeed(c.speed);
        p.SetHostPacket(c.host ? TRUE : FALSE);
        p.GetPayload().SetHexText("AABB");
        p.SetDuration(1.0);
        EXPECT_DOUBLE_EQ(p.GetDuration(), c.seconds) << c.pid;
    }

    // The raw trailer's digit count adds bit times at high speed.
    CUSBPacket t(2, TRUE);
    const BYTE eop[] = {0xFF, 0x00, 0x00};
    t.SetRawBytes(eop, 3);
    EXPECT_DOUBLE_EQ(t.GetDuration(), (6 + 8 + 32) * hsBit);

    // An event keeps its measured duration.
    CUSBPacket e(15, FALSE);
    e.SetDuration(3e-3);
    EXPECT_DOUBLE_EQ(e.GetDuration(), 3e-3);
}

TEST(USBPacket, TickSettersNeedAClock)
{
    CUSBPacket p;
    p.SetTimeTicks(60);
    p.SetDurationTicks(6);
    p.SetEOPTicks(1);
    EXPECT_EQ(p.GetTimePs(), 0);
    EXPECT_EQ(p.GetRawDurationPs(), 0);

    p.SetTimeClock(60000000);
    p.SetTimeTicks(60);                      // 1 us
    p.SetDurationTicks(7);                   // 116666.67 ps, truncated
    p.SetEOPTicks(1);
    EXPECT_EQ(p.GetTimePs(), 1000000);
    EXPECT_EQ(p.GetRawDurationPs(), 116666);
    EXPECT_EQ(p.GetEOPLengthPs(), 16666);
    // A 40-bit tick count does not overflow.
    p.SetTimeTicks(0xFFFFFFFFFFLL);
    EXPECT_EQ(p.GetTimePs(), 18325193796250000LL);
    // Either side of the largest count whose picoseconds fit 64 bits,
    // truncated toward zero both ways.
    // The same either side of the largest count the 60 MHz clock's own
    // quotient (50000 / 3) takes, and for short negative counts.
    const std::pair<LONGLONG, LONGLONG> edges[] = {{9223372, 153722866666LL},
                                                   {9223373, 153722883333LL},
                                                   {-9223372, -153722866666LL},
                                                   {-9223373, -153722883333LL},
                                                   {184467440737095LL, 3074457345618250000LL},
                                                   {184467440737096LL, 3074457345618266666LL},
                                                   {-184467440737095LL, -3074457345618250000LL},
                                                   {-184467440737096LL, -3074457345618266666LL},
                                                   {-1, -16666},
                                                   {-2, -33333}};
    for (const auto& [ticks, ps] : edges) {
        p.SetTimeTicks(ticks);
        EXPECT_EQ(p.GetTimePs(), ps) << ticks << " ticks";
    }
    // Another clock divides by its own rate.
    p.SetTimeClock(48000000);
    p.SetDurationTicks(-7);
    EXPECT_EQ(p.GetRawDurationPs(), -145833);
    p.SetTimeClock(60000000);
    p.SetDurationTicks(7);
    p.SetTimeTicks(0xFFFFFFFFFFLL);
    // The duration runs to the end of the end-of-packet already.
    EXPECT_DOUBLE_EQ(p.GetEndTimeWithEOP(), static_cast<double>(18325193796250000LL + 116666) / 1e12);
}

TEST(USBPacket, SetTimeReturnsTheEndTime)
{
    CUSBPacket p(2, TRUE);
    p.SetSpeed(1);
    const double end = p.SetTime(0.5);
    EXPECT_EQ(p.GetTimePs(), 500000000000LL);
    EXPECT_DOUBLE_EQ(end, 0.5 + p.GetDuration());
    EXPECT_DOUBLE_EQ(p.GetEndTime(), end);
}

TEST(USBPacket, IdleTimeAndBusTime)
{
    CUSBPacket a(2, TRUE);
    EXPECT_EQ(a.GetIdleTime(), 0.0);
    CUSBPacket b(9, TRUE);
    a.SetTime(1e-6);
    a.SetDuration(2e-6);
    a.SetEOPLength(500000);   // 0.5 us
    b.SetTime(5e-6);
    a.SetNextPacket(&b);
    // The duration holds the end-of-packet: it is not counted twice.
    EXPECT_NEAR(a.GetIdleTime(), 2e-6, 1e-18);
    EXPECT_NEAR(a.GetBusTime(), 2e-6, 1e-18);

    // The gap counts either way round.
    CUSBPacket e(6, FALSE);
    e.SetTime(9e-6);
    e.SetDuration(1e-6);
    e.SetEOPLength(500000);
    e.SetNextPacket(&b);
    EXPECT_NEAR(e.GetIdleTime(), 5e-6, 1e-18);

    a.SetDuration(-1e-6);
    EXPECT_EQ(a.GetBusTime(), 0.0);
}

TEST(USBPacket, TimeUnitOfDurationAndEOP)
{
    CUSBPacket p;
    const std::pair<double, int> cases[] = {{2.0, 0}, {1e-3, 1}, {5e-6, 2}, {1e-9, 3}, {9e-10, 4}, {5e-13, 4}, {0, 4}};
    for (auto [seconds, unit] : cases) {
        p.SetDuration(seconds);
        EXPECT_EQ(p.GetTimeUnit(0), unit) << seconds;
    }
    p.SetEOPLength(2000);
    EXPECT_EQ(p.GetTimeUnit(1), 3);
}

// --- copying and comparison ------------------------------------------------------------

TEST(USBPacket, AssignmentCopiesValuesButNotViewState)
{
    CUSBPacket a(11, TRUE);
    a.SetName("data");
    a.SetBookmark(TRUE);
    a.SetBookmarkComment("look");
    a.GetPayload().SetHexText("1X");
    const BYTE raw[] = {0x12, 0x34};
    a.SetRawBytes(raw, 2);
    a.AddErrors(0x21);
    a.SetTime(1e-3);
    a.SetEOPLength(77);
    a.SetSamplingClock(1000);
    a.SetVBusVoltage(5.0f);
    a.SetViewDefaults(0x10);

    CUSBPacket b;
    b.SetPid(2);
    b = a;
    EXPECT_TRUE(b.IsEqual(a));
    EXPECT_EQ(b.GetViewDefaults(), 0);
    EXPECT_EQ(b.GetVBusVoltage(), 5.0f);
    int count = 0;
    EXPECT_EQ(b.GetRawBytes(count), (Bytes{0x12, 0x34, 0, 0}));
    EXPECT_EQ(count, 4);

    // Every compared member makes a difference.
    CUSBPacket c;
    c = a;
    c.GetPayload().SetHexText("10");
    EXPECT_FALSE(c.IsEqual(a));
    c = a;
    c.SetRawBytes(raw, 1);
    EXPECT_FALSE(c.IsEqual(a));
    c = a;
    c.SetEOPLength(78);
    EXPECT_FALSE(c.IsEqual(a));
    c = a;
    c.SetBookmarkComment("other");
    EXPECT_FALSE(c.IsEqual(a));
}

TEST(USBPacket, PayloadsOfNonDataPacketsAreNotCompared)
{
    CUSBPacket a(2, TRUE);
    CUSBPacket b(2, TRUE);
    b.GetPayload().SetHexText("01");
    EXPECT_TRUE(a.IsEqual(b));
}

TEST(USBPacket, MatchesPatternOutsideDontCareBits)
{
    CUSBPacket pattern(9, TRUE);   // IN, address and endpoint open
    CUSBPacket packet(9, TRUE);
    ASSERT_TRUE(packet.SetFieldText(4, "12", 0));
    ASSERT_TRUE(packet.SetFieldText(5, "3", 0));
    EXPECT_TRUE(packet.MatchesPattern(pattern));
    ASSERT_TRUE(pattern.SetFieldText(4, "12", 0));
    EXPECT_TRUE(packet.MatchesPattern(pattern));
    ASSERT_TRUE(pattern.SetFieldText(4, "13", 0));
    EXPECT_FALSE(packet.MatchesPattern(pattern));
    CUSBPacket out(1, TRUE);
    EXPECT_FALSE(out.MatchesPattern(CUSBPacket(9, TRUE)));

    CUSBPacket data(3, TRUE);
    data.GetPayload().SetHexText("1234");
    CUSBPacket dataPattern(3, TRUE);
    dataPattern.GetPayload().SetHexText("1X34");
    EXPECT_TRUE(data.MatchesPattern(dataPattern));
    dataPattern.GetPayload().SetHexText("1X35");
    EXPECT_FALSE(data.MatchesPattern(dataPattern));

    // A pattern whose payload refers to a data block compares with the block.
    CDataBlockList blocks;
    blocks.AddEmpty(1);
    blocks.GetAt(0)->InsertBits("00010010XXXXXXXX", 16, 0);
    dataPattern.GetPayload().Clear();
    dataPattern.GetPayload().SetDataBlock(0);
    dataPattern.SetDataBlockList(&blocks);
    EXPECT_TRUE(data.MatchesPattern(dataPattern));
}

// --- archive record ----------------------------------------------------------------------

TEST(USBPacket, ArchiveRecordOfANewTokenGoldenBytes)
{
    CUSBPacket p(9, TRUE);   // IN
    p.SetSpeed(1);
    p.SetName("T1");
    p.SetTime(1e-9);
    const Bytes expected = Record()
                               .u8(7)
                               .str("T1")
                               .u32(0x1A20A460)   // flags with HSynch and don't-care presence bits
                               .u32(0x96000000)   // PID 9, check 6
                               .u32(0x80000000)   // HSynch
                               .u64(0x00FFE01F00000000ULL)
                               .u8(0x80)          // sync byte
                               .u64(1000)         // time stamp
                               .u32(0)            // duration in 32 bits
                               .u32(0)            // bookmark-comment flag
                               .u8(0)             // no raw trailer
                               .u64(0)            // EOP length
                               .u32(0)            // sampling clock
                               .u8(0xFF)          // spare byte
                               .u32(0)            // stored type code
                               .u32(0)            // second flags word
                               .bytes;
    EXPECT_EQ(store(p), expected);

    CUSBPacket back;
    load(back, expected);
    EXPECT_TRUE(back.IsEqual(p));
    EXPECT_EQ(store(back), expected);
}

// A data packet with every optional item of the record, and its record in
// a given version.
struct RichPacket
{
    static constexpr DWORD kStoredFlags = 0x0A7FA406;  // rows collapsed, selection dropped
    static constexpr LONGLONG kDuration = 5000000000LL;  // more than 32 bits

    static void Fill(CUSBPacket& p)
    {
        p.SetPid(11);
        p.SetRowDefaults(0);
        p.SetName("D");
        p.GetPayload().SetHexText("1X");
        p.AddErrors((1u << 1) | (1u << 20));
        ASSERT_TRUE(p.SetFieldText(1, "0000000X", 4));
        ASSERT_TRUE(p.SetFieldText(1, "1000000X", 4));
        p.SetBitWidthCode(0, 2);
        p.SetTime(7e-6);
        p.SetDuration(5e-3);
        p.SetBookmark(TRUE);
        p.SetBookmarkComment("bm");
        p.SetKeepBookmarkComment(TRUE);
        const BYTE raw[] = {0xAB};
        p.SetRawBytes(raw, 1);
        p.SetEOPLength(12345);
        p.SetSamplingClock(48000000);
        p.SetVBusVoltagePresent(TRUE);
        p.SetVBusCurrentPresent(TRUE);
        p.SetVBusVoltage(5.0f);
        p.SetVBusCurrent(0.5f);
        p.SetExtraMark(TRUE);
        p.SetSelected(TRUE);
    }

    static Bytes RecordOf(int version, DWORD flags = kStoredFlags)
    {
        Record r;
        r.u8(static_cast<BYTE>(version)).str("D").u32(flags).u32(0xB4000000).u32(0x80000000);
        r.u64(0x00FFFF0000000000ULL);
        r.u8(0x80).u8(0x01);                    // sync and its don't-care bits
        r.u32(0xFFFFFFFE).u32(0xFFFFFFFF);      // bit-width code words: position 0 is code 2
        r.u16(0x0002).u16(0x0010);              // error mask halves
        r.u32(1).u32(1).u8(0x10).u8(0x0F).u32(0xFFFFFFFF).u32(0);  // payload "1X"
        r.u64(7000000).u64(static_cast<ULONGLONG>(kDuration));
        r.u8(0xFF).u8(0xFF);                    // bit-width code bytes
        if (version > 3)
            r.u32(1);
        r.str("bm");
        r.u8(2).u8(0xAB).u8(0x00);              // raw trailer: two digits, its buffer
        if (version > 1)
            r.u64(12345);
        if (version > 2)
            r.u32(48000000);
        r.f32(5.0f).f32(0.5f);
        if (version > 5)
            r.u8(0xFF);
        if (version >= 7)
            r.u32(0).u32(1);
        return r.bytes;
    }
};

TEST(USBPacket, NewRecordsAreWrittenInTheNewestVersion)
{
    CUSBPacket p;
    RichPacket::Fill(p);
    EXPECT_EQ(store(p), RichPacket::RecordOf(7));
    // The selection is left out of the file but kept in memory.
    EXPECT_TRUE(p.IsSelected());
}

TEST(USBPacket, EveryRecordVersionIsWrittenBackAsItWasRead)
{
    for (int version = 0; version <= 7; ++version) {
        const Bytes record = RichPacket::RecordOf(version);
        CUSBPacket p;
        load(p, record);
        EXPECT_EQ(p.GetVersion(), version);
        EXPECT_EQ(p.GetName(), "D");
        EXPECT_EQ(p.GetPayload().GetHexText(), "1X");
        EXPECT_EQ(p.GetErrors(), (1u << 1) | (1u << 20));
        EXPECT_EQ(p.GetSyncDontCare(), 0x01);
        EXPECT_EQ(p.GetBitWidthCode(0), 2);
        EXPECT_EQ(p.GetRawDurationPs(), RichPacket::kDuration);
        EXPECT_EQ(p.GetBookmarkComment(), "bm");
        EXPECT_EQ(p.GetRawCount(), 2);
        EXPECT_EQ(p.GetVBusCurrent(), 0.5f);
        EXPECT_EQ(p.GetSamplingClock(), version > 2 ? 48000000u : 0u);
        EXPECT_EQ(p.HasExtraMark(), version >= 7 ? TRUE : FALSE);
        // A record of version 0 or 1 gets its EOP length from the trailer:
        // two digits x 8 x 2,080 ps at high speed.
        EXPECT_EQ(p.GetEOPLengthPs(), version > 1 ? 12345 : 2 * 8 * 2080) << version;
        // Records before version 5 load with their rows expanded, and so
        // they are written back.
        const bool old = version < 5;
        EXPECT_EQ(p.IsRowExpanded(), old ? TRUE : FALSE) << version;
        const DWORD flags = RichPacket::kStoredFlags | (old ? 0x60u : 0u);
        EXPECT_EQ(store(p), RichPacket::RecordOf(version, flags)) << version;
    }
}

TEST(USBPacket, RecordOfAnEvent)
{
    CUSBPacket e(6, FALSE);
    e.SetDuration(2.5e-6);
    const Bytes expected = Record()
                               .u8(7)
                               .str("")
                               .u32(0x0201A460)   // HSynch word (the code) and bit-width presence
                               .u32(0)
                               .u32(6)
                               .u64(0)
                               .u32(2500000)
                               .u8(0)
                               .u8(0)             // the code bytes are 0 for an event
                               .u32(0)
                               .u8(0)
                               .u64(0)
                               .u32(0)
                               .u8(0xFF)
                               .u32(0)
                               .u32(0)
                               .bytes;
    EXPECT_EQ(store(e), expected);
    CUSBPacket back;
    load(back, expected);
    EXPECT_TRUE(back.IsEqual(e));
    EXPECT_EQ(store(back), expected);
}

TEST(USBPacket, DurationNeedingMoreThan32BitsIsStoredIn64)
{
    // A 1 GHz clock gives whole nanoseconds.
    for (LONGLONG ps : {4294967000LL, 4294968000LL}) {
        CUSBPacket e(15, FALSE);
        e.SetTimeClock(1000000000);
        e.SetDurationTicks(ps / 1000);
        const Bytes record = store(e);
        const bool wide = ps > 0xFFFFFFFFLL;
        EXPECT_EQ((e.GetFlags() & CUSBPacket::FlagLongDuration) != 0, wide);
        EXPECT_EQ(record.size(), wide ? 58u : 54u);
        CUSBPacket back;
        load(back, record);
        EXPECT_EQ(back.GetRawDurationPs(), ps);
    }
}

TEST(USBPacket, BookmarkCommentIsKeptOnlyWhenItsFlagIsSet)
{
    CUSBPacket p(2, TRUE);
    p.SetBookmark(TRUE);
    p.SetBookmarkComment("note");
    const Bytes without = store(p);
    EXPECT_EQ(p.GetBookmarkComment(), "");

    p.SetBookmarkComment("note");
    p.SetKeepBookmarkComment(TRUE);
    const Bytes with = store(p);
    EXPECT_EQ(with.size(), without.size() + 5);
    CUSBPacket back;
    load(back, with);
    EXPECT_EQ(back.GetBookmarkComment(), "note");
    load(back, without);
    EXPECT_EQ(back.GetBookmarkComment(), "");
}

TEST(USBPacket, PayloadMarkedInvalidIsStoredEmpty)
{
    CUSBPacket p(3, TRUE);
    p.GetPayload().SetHexText("ABCD");
    p.SetPayloadValid(FALSE);
    CUSBPacket back;
    load(back, store(p));
    EXPECT_EQ(back.GetPayload().GetLength(), 0);
    EXPECT_EQ(back.GetPayload().GetDataBlockIndex(), -1);
}

TEST(USBPacket, RawTrailerNeverWritesUninitialisedBytes)
{
    CUSBPacket p(2, TRUE);
    const BYTE raw[] = {0x11, 0x22, 0x33};
    p.SetRawBytes(raw, 3);
    int count = 0;
    EXPECT_EQ(p.GetRawBytes(count), (Bytes{0x11, 0x22, 0x33, 0, 0, 0}));
    const Bytes record = store(p);
    const Bytes trailer = {6, 0x11, 0x22, 0x33, 0, 0, 0};
    EXPECT_NE(std::search(record.begin(), record.end(), trailer.begin(), trailer.end()), record.end());

    // More than the count's byte can describe is cut to 127 bytes.
    const Bytes many(200, 0x5A);
    p.SetRawBytes(many.data(), 200);
    EXPECT_EQ(p.GetRawCount(), 254);
    p.SetRawBytes(nullptr, 0);
    EXPECT_EQ(p.GetRawCount(), 0);
    EXPECT_TRUE(p.GetRawBytes(count).empty());
}

TEST(USBPacket, DamagedRecordsAreRefused)
{
    CUSBPacket p;
    RichPacket::Fill(p);
    const Bytes good = store(p);

    // A later record version than this program writes.
    Bytes newer = good;
    newer[0] = 8;
    CUSBPacket q;
    try {
        load(q, newer);
        FAIL() << "a version 8 record was read";
    } catch (const CArchiveException& e) {
        EXPECT_EQ(e.m_cause, CArchiveException::badSchema);
    }

    // A payload count far beyond the record.
    Bytes huge = good;
    // Version, name, flags, header words, mask, sync bytes, code words, errors.
    const size_t payload = 1 + 2 + 4 + 4 + 4 + 8 + 1 + 1 + 4 + 4 + 2 + 2;
    ASSERT_EQ(huge[payload], 1);
    huge[payload + 3] = 0x7F;
    EXPECT_THROW(load(q, huge), CArchiveException);

    // Cut anywhere: an archive exception, never a read past the data.
    for (size_t cut = 1; cut < good.size(); cut += 7) {
        const Bytes part(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(cut));
        EXPECT_THROW(load(q, part), CArchiveException) << cut;
    }
}

// --- flat image -----------------------------------------------------------------------------

TEST(USBPacket, FlatImageGoldenBytesAndRoundTrip)
{
    CUSBPacket p(3, TRUE);
    p.SetTimeClock(60000000);
    p.SetBookmarkComment("c");
    const BYTE raw[] = {0x11};
    p.SetRawBytes(raw, 1);
    p.GetPayload().SetHexText("AB");
    p.AddErrors(0x100);
    p.SetTime(2e-9);
    p.SetDuration(3e-9);
    p.SetSecondBitWidthCode(0, 0);
    p.SetName("not in the image");

    const Bytes expected = Record()
                               .u32(0)
                               .u32(94)          // 74 + comment 1 + trailer 2 + payload 17
                               .u32(1)
                               .raw("c", 1)
                               .u8(2)
                               .u8(0x11)
                               .u8(0)
                               .u32(60000000)
                               .u8(0xFE)         // code byte A: position 0 cleared
                               .u8(0xFE)
                               .u64(0x3C00000080000000ULL)
                               .u64(0x00FFFF0000000000ULL)
                               .u32(0xFFFFFFFF)
                               .u32(0xFFFFFFFF)
                               .u32(0x100)
                               .u32(0x0A002460)
                               .u8(0x80)
                               .u8(0)
                               .u64(3000)
                               .u64(2000)
                               .u8(7)
                               .u32(17)
                               .u32(1).u32(0).u8(0xAB).u32(0xFFFFFFFF).u32(0)
                               .bytes;
    ASSERT_EQ(p.GetBufferSize(), expected.size());
    Bytes image(expected.size(), 0xCC);
    p.CopyToBuffer(image.data());
    EXPECT_EQ(image, expected);

    CUSBPacket back;
    ASSERT_TRUE(back.CopyFromBuffer(image.data() + 4, static_cast<DWORD>(image.size() - 4)));
    EXPECT_EQ(back.GetBookmarkComment(), "c");
    EXPECT_EQ(back.GetPayload().GetHexText(), "AB");
    EXPECT_EQ(back.GetTimeClock(), 60000000u);
    EXPECT_EQ(back.GetSecondBitWidthCode(0), 0);
    EXPECT_EQ(back.GetName(), "");
    Bytes again(expected.size());
    back.CopyToBuffer(again.data());
    EXPECT_EQ(again, expected);
}

TEST(USBPacket, FlatImagesThatDoNotFitAreRefused)
{
    CUSBPacket p(3, TRUE);
    p.SetBookmarkComment("comment");
    p.GetPayload().SetHexText("0102");
    Bytes image(p.GetBufferSize());
    p.CopyToBuffer(image.data());
    const DWORD available = static_cast<DWORD>(image.size() - 4);

    CUSBPacket q(2, TRUE);
    EXPECT_FALSE(q.CopyFromBuffer(image.data() + 4, available - 1));   // shorter than its size
    EXPECT_FALSE(q.CopyFromBuffer(nullptr, available));

    Bytes longComment = image;
    longComment[8] = 0xFF;   // comment length beyond the image
    EXPECT_FALSE(q.CopyFromBuffer(longComment.data() + 4, available));

    Bytes badPayload = image;
    badPayload[image.size() - 18 - 4] = 0x30;   // payload size not its record's
    EXPECT_FALSE(q.CopyFromBuffer(badPayload.data() + 4, available));

    Bytes smallSize = image;
    smallSize[4] = 10;
    smallSize[5] = 0;
    EXPECT_FALSE(q.CopyFromBuffer(smallSize.data() + 4, available));
    // Nothing of a refused image was taken over.
    EXPECT_EQ(q.GetPid(), 2);
    EXPECT_EQ(q.GetBookmarkComment(), "");

    EXPECT_TRUE(q.CopyFromBuffer(image.data() + 4, available));
    EXPECT_EQ(q.GetBookmarkComment(), "comment");
}

} // namespace
