// The files of the NRZI export, record by record: the text layouts as
// golden texts worked out by hand, and the binary files' bytes.
#include "app/reports/NrziWriter.h"

#include "app/model/USBPacket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

// A full-speed ACK at 1 ms (name "1"), a full-speed NAK at 1.002 ms ("2")
// and, in a transaction of its own, a full-speed bus reset of 10 us at
// 1.010 ms ("3"). The packets' stored lengths are their bus lengths
// (18 bit times of 83.33 ns: 1.5 us).
struct SNrziWriterTrace
{
    SNrziWriterTrace()
    {
        ack = packet({0xD2}, CUSBPacket::SpeedFull, 0.001, "1");
        nak = packet({0x5A}, CUSBPacket::SpeedFull, 0.001002, "2");
        reset = std::make_unique<CUSBPacket>(6, FALSE);
        reset->SetSpeed(CUSBPacket::SpeedFull);
        reset->SetTime(0.00101);
        reset->SetDuration(10e-6);
        reset->SetName("3");
    }
    static std::unique_ptr<CUSBPacket> packet(std::vector<BYTE> bytes, int speed, double time, const char* name)
    {
        auto p = std::make_unique<CUSBPacket>();
        p->SetWireBytes(bytes.data(), static_cast<int>(bytes.size()), speed);
        p->SetTime(time);
        p->SetDuration(p->GetDuration());
        p->SetName(name);
        return p;
    }
    std::unique_ptr<CUSBPacket> ack;
    std::unique_ptr<CUSBPacket> nak;
    std::unique_ptr<CUSBPacket> reset;
};

CNrziWriter::SOptions nrziWriterText(int base, bool nrzi, bool caption, bool idle)
{
    CNrziWriter::SOptions o;
    o.encoding.text = true;
    o.encoding.nrzi = nrzi;
    o.textBase = base;
    o.caption = caption;
    o.idle = idle;
    return o;
}

std::string nrziWriterRun(const CNrziWriter::SOptions& options, const std::vector<std::pair<const CUSBPacket*, bool>>& records)
{
    CNrziStringSink sink;
    CNrziWriter writer(options, sink, nullptr);
    for (const auto& [record, first] : records) {
        if (first && record != records.front().first)
            writer.EndTransaction();
        writer.Record(*record, first);
    }
    writer.EndTransaction();
    writer.Finish();
    return sink.text;
}

const std::string kNrziAckLine = " 000.001 000 00\tF\tACK\t\t#1\tSynch = 00000001  PID = 0100 Check = 1011 \r\n";
const std::string kNrziNakLine = " 000.001 002 00\tF\tNAK\t\t#2\tSynch = 00000001  PID = 0101 Check = 1010 \r\n";
const std::string kNrziResetLine = " 000.001 010 00\tF\tBus_Reset\t#3\tBit 0..120 =0\r\n";

} // namespace

TEST(NrziWriter, HeaderNamesTheTraceAndTheDateInTheCLocale)
{
    std::tm when = {};
    when.tm_year = 2026 - 1900;
    when.tm_mon = 11;
    when.tm_mday = 4;
    when.tm_wday = 5;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    const std::string dashes(105, '-');
    CNrziWriter::SOptions packets = nrziWriterText(CNrziWriter::PacketBase, true, true, false);
    EXPECT_EQ(CNrziWriter::Header(packets, "/data/traces/Run1.smp", when),
              "Tarvenel  -  Ostrelva Software \r\n\r\nRaw Data File For \"Run1.smp\" with considering Bit Stuffing : "
              "\r\n\r\n" + dashes + "\r\nFriday, December 04, 2026 at 09:05:07\r\n" + dashes +
              "\r\n Time Stamp\tSpeed\tPacketType\tPacket(D+/D-)\r\n -------------- ---\t----------\t--------------\r\n");
    CNrziWriter::SOptions bits = nrziWriterText(CNrziWriter::NoBase, false, true, false);
    EXPECT_EQ(CNrziWriter::Header(bits, "Run1.smp", when),
              "Tarvenel  -  Ostrelva Software \r\n\r\nRaw Data File For \"Run1.smp\" : \r\n\r\n" + dashes +
              "\r\nFriday, December 04, 2026 at 09:05:07\r\n" + dashes +
              "\r\n Time Stamp    Speed\t\r\n -------------- ---\t---------- \r\n");
    bits.encoding.nrzi = true;
    bits.encoding.bitStuffing = false;
    EXPECT_NE(CNrziWriter::Header(bits, "Run1.smp", when).find("\"Run1.smp\" with ignoring Bit Stuffing : "),
              std::string::npos);
}

TEST(NrziWriter, EventNamesByCode)
{
    const std::pair<int, const char*> names[] = {{0, "Packet"},      {1, "FS EOP"},     {6, "Bus_Reset"},
                                                 {12, "Keep_Alive"}, {13, "HS EOP"},    {17, "Session_A_Valid"},
                                                 {25, ""},           {28, "SE0"},       {29, "HNP"},
                                                 {30, "Unknown"},    {-1, "Unknown"},   {200, "Unknown"}};
    for (const auto& [code, name] : names)
        EXPECT_EQ(CNrziWriter::EventName(code), name) << code;
}

TEST(NrziWriter, PacketAndTransactionBaseWithIdleLines)
{
    SNrziWriterTrace t;
    const std::vector<std::pair<const CUSBPacket*, bool>> records = {
        {t.ack.get(), true}, {t.nak.get(), false}, {t.reset.get(), true}};
    // 0.5 us after the ACK: 6 bit times; 6.5 us after the NAK: 78 bit
    // times, a marker. The last record gets no idle line.
    const std::string idleAfterAck = " 000.001 001 50\tF\tBus Idle\t\t111111 \r\n";
    const std::string idleAfterNak = " 000.001 003 50\tF\tBus Idle\t\tBit 0..78 =1\r\n";
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::PacketBase, false, true, true), records),
              kNrziAckLine + idleAfterAck + kNrziNakLine + idleAfterNak + kNrziResetLine);
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::TransactionBase, false, true, true), records),
              kNrziAckLine + idleAfterAck + kNrziNakLine + idleAfterNak + "\r\n" + kNrziResetLine);
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::TransactionBase, false, true, false), records),
              kNrziAckLine + kNrziNakLine + "\r\n" + kNrziResetLine);

    // A record within less than one bit time of the next gets no idle line.
    auto close = SNrziWriterTrace::packet({0x5A}, CUSBPacket::SpeedFull, 0.00100155, "2");
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::PacketBase, false, true, true),
                            {{t.ack.get(), true}, {close.get(), false}}),
              kNrziAckLine + " 000.001 001 55\tF\tNAK\t\t#2\tSynch = 00000001  PID = 0101 Check = 1010 \r\n");

    // A range of one record gets the idle time up to the record that follows
    // it in the trace.
    CNrziStringSink sink;
    CNrziWriter single(nrziWriterText(CNrziWriter::PacketBase, false, true, true), sink, nullptr);
    single.Record(*t.ack, true);
    single.SetFollowing(*t.nak);
    single.Finish();
    EXPECT_EQ(sink.text, kNrziAckLine + idleAfterAck);
}

TEST(NrziWriter, CaptionsOffNrziAndHexRadix)
{
    SNrziWriterTrace t;
    // Caption off: the time, the speed column, the type, a tab, '#', the
    // name, a tab, the grouped bits.
    auto nameless = SNrziWriterTrace::packet({0xD2}, CUSBPacket::SpeedFull, 0.001, "");
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::PacketBase, false, false, false), {{nameless.get(), true}}),
              " 000.001 000 00\tF\tACK\t\t#\t00000001 01001011 \r\n");
    CNrziWriter::SOptions hex = nrziWriterText(CNrziWriter::PacketBase, false, false, false);
    hex.encoding.hex = true;
    EXPECT_EQ(nrziWriterRun(hex, {{nameless.get(), true}}), " 000.001 000 00\tF\tACK\t\t#\t01 4B \r\n");

    // NRZI: the levels of each field in pairs, running on through the packet
    // from the idle J before it; idle in pairs too.
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::PacketBase, true, true, true),
                            {{t.ack.get(), true}, {t.nak.get(), false}}),
              " 000.001 000 00\tF\tACK\t\t#1\tSynch = 01 10 01 10 01 10 01 01  PID = 10 10 01 10  "
              "Check = 10 01 01 01  \r\n"
              " 000.001 001 50\tF\tBus Idle\t\t10 10 10 10 10 10  \r\n"
              " 000.001 002 00\tF\tNAK\t\t#2\tSynch = 01 10 01 10 01 10 01 01  PID = 10 10 01 01  "
              "Check = 01 10 10 01  \r\n");
    // An event in NRZI text: its marker names both lines.
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::PacketBase, true, false, false), {{t.reset.get(), true}}),
              " 000.001 010 00\tF\tBus_Reset\t#3\tD+(Bit 0..120)=0 ,\tD-(Bit 0..120)=0\r\n");
}

TEST(NrziWriter, OneLinePerBitTimeAtEachSpeedsStep)
{
    SNrziWriterTrace t;
    auto lowNak = SNrziWriterTrace::packet({0x5A}, CUSBPacket::SpeedLow, 0.002, "2");
    auto line = [](const char* time, const char* speed, const char* levels) {
        return std::string(" ") + time + "\t" + speed + "\t" + levels + "\r\n";
    };
    // The ACK from J: Synch K J K J K J K K, then PID and check.
    const char* ackTimes[16] = {"000.001 000 00", "000.001 000 08", "000.001 000 16", "000.001 000 24",
                                "000.001 000 32", "000.001 000 40", "000.001 000 48", "000.001 000 56",
                                "000.001 000 64", "000.001 000 72", "000.001 000 80", "000.001 000 88",
                                "000.001 000 96", "000.001 001 04", "000.001 001 12", "000.001 001 20"};
    const char* ackLevels[16] = {"01", "10", "01", "10", "01", "10", "01", "01",
                                 "10", "10", "01", "10", "10", "01", "01", "01"};
    // The low-speed NAK from its own J (D- high).
    const char* nakTimes[16] = {"000.002 000 00", "000.002 000 67", "000.002 001 34", "000.002 002 01",
                                "000.002 002 68", "000.002 003 35", "000.002 004 02", "000.002 004 69",
                                "000.002 005 36", "000.002 006 03", "000.002 006 70", "000.002 007 37",
                                "000.002 008 04", "000.002 008 71", "000.002 009 38", "000.002 010 05"};
    const char* nakLevels[16] = {"10", "01", "10", "01", "10", "01", "10", "10",
                                 "01", "01", "10", "10", "10", "01", "01", "10"};
    std::string expected;
    for (int i = 0; i < 16; ++i)
        expected += line(ackTimes[i], "F", ackLevels[i]);
    // 998.5 us of idle: 12030 full-speed bit times, one marker line.
    expected += line("000.001 001 50", "F", "D+(Bit 0..12030)=1\t,D-(Bit 0..12030)=0");
    for (int i = 0; i < 16; ++i)
        expected += line(nakTimes[i], "L", nakLevels[i]);
    EXPECT_EQ(nrziWriterRun(nrziWriterText(CNrziWriter::NoBase, true, true, true),
                            {{t.ack.get(), true}, {lowNak.get(), true}}),
              expected);

    // Without NRZI: one bit a line; a short idle is one line per bit time.
    std::string plain;
    const char* ackBits = "0000000101001011";
    for (int i = 0; i < 16; ++i)
        plain += line(ackTimes[i], "F", std::string(1, ackBits[i]).c_str());
    for (const char* time : {"000.001 001 50", "000.001 001 58", "000.001 001 66", "000.001 001 74", "000.001 001 82",
                             "000.001 001 90"})
        plain += line(time, "F", "1");
    const std::string text = nrziWriterRun(nrziWriterText(CNrziWriter::NoBase, false, false, true),
                                           {{t.ack.get(), true}, {t.nak.get(), false}});
    EXPECT_EQ(text.substr(0, plain.size()), plain);
    EXPECT_EQ(text.size(), plain.size() + 16 * line("000.001 002 00", "F", "0").size());
}

TEST(NrziWriter, LongDataIsBrokenAt322Characters)
{
    std::vector<BYTE> bytes = {0xC3};
    std::string groups;
    for (int i = 0; i < 40; ++i) {
        const BYTE b = static_cast<BYTE>(i * 7 + 1);
        bytes.push_back(b);
        groups += ' ';
        for (int bit = 0; bit < 8; ++bit)
            groups += ((b >> bit) & 1) ? '1' : '0';
    }
    bytes.push_back(0);
    bytes.push_back(0);
    auto data = SNrziWriterTrace::packet(bytes, CUSBPacket::SpeedFull, 0.001, "");
    CNrziStringSink sink;
    CNrziWriter writer(nrziWriterText(CNrziWriter::PacketBase, false, true, false), sink, nullptr);
    const std::string line = writer.RecordLine(*data);
    std::string dataText = "\r\n\t\t\t\t\t\tData  =" + groups + " \r\n\t\t\t\t\t\t";
    ASSERT_GT(dataText.size(), 322u);
    ASSERT_LT(dataText.size(), 644u);
    dataText.insert(322, "\r\n\t\t\t\t\t\t\t");
    EXPECT_NE(line.find("PID = 1100 Check = 0011 " + dataText + "CRC16 ="), std::string::npos) << line;

    // With caption off the bits are broken at 325 characters.
    CNrziWriter bare(nrziWriterText(CNrziWriter::PacketBase, false, false, false), sink, nullptr);
    const std::string bareLine = bare.RecordLine(*data);
    const size_t start = bareLine.find("#\t") + 2;
    EXPECT_EQ(bareLine.substr(start + 324, 8), "\r\n\t\t\t\t\t\t");
}

namespace {

// The bits of a binary file, the first bit of each byte its most
// significant.
std::string nrziWriterBitsOf(const std::string& bytes)
{
    std::string bits;
    for (char c : bytes)
        for (int b = 7; b >= 0; --b)
            bits += (static_cast<BYTE>(c) >> b) & 1 ? '1' : '0';
    return bits;
}

} // namespace

TEST(NrziWriter, LineFilesCarryPartBytesEndEachPacketAndPadOnlyTheLast)
{
    SNrziWriterTrace t;
    CNrziWriter::SOptions options;
    options.encoding.text = false;
    options.encoding.nrzi = true;
    options.idle = true;
    CNrziStringSink dPlus;
    CNrziStringSink dMinus;
    CNrziWriter writer(options, dPlus, &dMinus);
    // One bit time of idle J, the ACK's 16 (sync and PID from J) and its
    // end of packet (no length recorded: SE0 SE0 J): 20 bit times, 2 bytes
    // written and 4 carried.
    writer.Record(*t.ack, true);
    writer.EndTransaction();
    EXPECT_EQ(dPlus.text.size(), 2u);
    // 6 idle bit times, the NAK's 16 and its end: 29 carried, 3 more bytes.
    writer.Record(*t.nak, true);
    writer.EndTransaction();
    EXPECT_EQ(dPlus.text.size(), 5u);
    EXPECT_EQ(dMinus.text.size(), 5u);
    // 78 idle bit times and the reset's 120 of SE0; the last byte padded
    // with J, the bus idle after the reset.
    writer.Record(*t.reset, true);
    writer.EndTransaction();
    writer.Finish();
    const std::string ack = "0101010011011000";
    const std::string nak = "0101010011000110";
    auto inverse = [](std::string line) {
        for (char& c : line)
            c = c == '1' ? '0' : '1';
        return line;
    };
    const std::string se0(2, '0');
    // Padded with the idle state of the reset's full speed (J).
    const std::string expectedPlus = "1" + ack + se0 + "1" + std::string(6, '1') + nak + se0 + "1" +
                                     std::string(78, '1') + std::string(120, '0') + std::string(5, '1');
    const std::string expectedMinus = "0" + inverse(ack) + se0 + "0" + std::string(6, '0') + inverse(nak) + se0 +
                                      "0" + std::string(78, '0') + std::string(120, '0') + std::string(5, '0');
    EXPECT_EQ(nrziWriterBitsOf(dPlus.text), expectedPlus);
    EXPECT_EQ(nrziWriterBitsOf(dMinus.text), expectedMinus);
}

// A binary file of bits (NRZI off) holds the packets' bits alone: no end
// of packet, no leading idle.
TEST(NrziWriter, BitFilesHoldNoEndOfPacket)
{
    SNrziWriterTrace t;
    CNrziWriter::SOptions options;
    options.encoding.text = false;
    options.encoding.nrzi = false;
    CNrziStringSink bits;
    CNrziWriter writer(options, bits, nullptr);
    writer.Record(*t.ack, true);
    writer.EndTransaction();
    writer.Record(*t.nak, true);
    writer.EndTransaction();
    writer.Finish();
    EXPECT_EQ(nrziWriterBitsOf(bits.text), "00000001" "01001011" "00000001" "01011010");
}

// Long idle times and bus events go out in pieces as they are made, never
// whole in memory, and the pieces give the bits the whole streams would:
// converted to the file's speed as the encoder converts a stream.
TEST(NrziWriter, LongIdleTimesAndEventsGoOutInPieces)
{
    struct Case
    {
        const char* what;
        int base;
        int other;
        double gap;    // before the event, after the packet at the other speed
        double event;  // the event's length
    };
    const Case cases[] = {
        {"a full-speed file: high-speed idle and event compressed", CUSBPacket::SpeedFull, CUSBPacket::SpeedHigh, 0.002,
         0.001},
        {"a high-speed file: full-speed idle and event stretched", CUSBPacket::SpeedHigh, CUSBPacket::SpeedFull,
         0.0005, 0.0001},
        {"a full-speed file: two seconds of idle", CUSBPacket::SpeedFull, CUSBPacket::SpeedFull, 2.0, 0.00001},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto first = SNrziWriterTrace::packet({0xD2}, c.base, 0.001, "1");
        const auto other = SNrziWriterTrace::packet({0x5A}, c.other, 0.0011, "2");
        auto suspend = std::make_unique<CUSBPacket>(15, FALSE);
        suspend->SetSpeed(c.other);
        suspend->SetTimePs(other->GetTimePs() + other->GetRawDurationPs() + static_cast<LONGLONG>(c.gap * 1e12));
        suspend->SetDuration(c.event);
        const auto last = SNrziWriterTrace::packet({0xD2}, c.base, 0, "3");
        last->SetTimePs(suspend->GetTimePs() + suspend->GetRawDurationPs() + 1000000);

        CNrziWriter::SOptions options;
        options.encoding.text = false;
        options.encoding.nrzi = false;
        options.idle = true;
        CNrziStringSink sink;
        CNrziWriter writer(options, sink, nullptr);
        // The most written while a record was handed over, before its
        // transaction ended.
        size_t whileMade = 0;
        for (const CUSBPacket* record : {first.get(), other.get(), suspend.get(), last.get()}) {
            const size_t before = sink.text.size();
            writer.Record(*record, true);
            whileMade = std::max(whileMade, sink.text.size() - before);
            writer.EndTransaction();
        }
        writer.Finish();

        // The whole streams, as the encoder makes and converts them.
        CNrziEncoder whole(options.encoding);
        whole.SetBaseSpeed(c.base);
        auto converted = [&](int speed, const std::string& stream) {
            return speed == c.base ? stream : whole.ConvertSpeed(speed, stream);
        };
        auto idle = [&](const CUSBPacket& from, const CUSBPacket& to) {
            const double gap = static_cast<double>(to.GetTimePs() - from.GetTimePs() - from.GetRawDurationPs()) / 1e12;
            return converted(from.GetSpeed(), whole.IdleSymbols(from.GetSpeed(), gap, 0, false));
        };
        std::string expected = whole.GetRecordBits(*first, 0) + idle(*first, *other) +
                               converted(c.other, whole.GetRecordBits(*other, 0)) + idle(*other, *suspend) +
                               converted(c.other, whole.GetRecordBits(*suspend, 0)) + idle(*suspend, *last) +
                               whole.GetRecordBits(*last, 0);
        expected.append((8 - expected.size() % 8) % 8, '0');
        EXPECT_TRUE(nrziWriterBitsOf(sink.text) == expected)
            << sink.text.size() << " bytes written, " << expected.size() / 8 << " expected";
        if (c.gap >= 1.0)
            EXPECT_GT(whileMade, size_t(2000000)) << "the idle time written while it was made";
    }
}
