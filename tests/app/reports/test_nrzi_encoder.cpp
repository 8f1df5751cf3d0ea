// The bit streams of the NRZI export: NRZI with and without stuffing,
// speed conversion, event and idle symbols, markers and the text form.
#include "app/reports/NrziEncoder.h"

#include "app/model/USBPacket.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The bytes start at the PID: the encoder puts the Synch in front itself, so a caller that passed
// one would get it twice in the bits.
std::unique_ptr<CUSBPacket> nrziEncoderWirePacket(std::vector<BYTE> bytes, int speed)
{
    auto p = std::make_unique<CUSBPacket>();
    p->SetWireBytes(bytes.data(), static_cast<int>(bytes.size()), speed);
    p->SetHostPacket(TRUE);
    return p;
}

// The speed is the index into kBitRates: 0 high, 1 full, 2 low. The duration is set in seconds,
// bit times over bit rate. Callers mostly add half a bit time, so that rounding in the division
// can't push the count below the whole number they expect: 3.5 gives 3 symbols.
std::unique_ptr<CUSBPacket> nrziEncoderEvent(int code, int speed, double bitTimes)
{
    auto e = std::make_unique<CUSBPacket>(code, FALSE);
    e->SetSpeed(speed);
    e->SetDuration(bitTimes / CNrziEncoder::kBitRates[speed]);
    return e;
}

CNrziEncoder::SOptions nrziEncoderOptions(bool text, bool nrzi, bool stuffing, bool hex = false)
{
    CNrziEncoder::SOptions o;
    o.text = text;
    o.nrzi = nrzi;
    o.bitStuffing = stuffing;
    o.hex = hex;
    return o;
}

} // namespace

TEST(NrziEncoder, EncodesFromTheInitialLevelWithAndWithoutStuffing)
{
    struct Case
    {
        const char* what;
        const char* bits;
        bool stuffing;
        bool twoLines;
        const char* out;      // paired or D+
        const char* dMinus;   // two lines only
    };
    // The level starts at 1; a 0 bit flips it and a 1 bit holds it. The Synch 00000001 so gives D+
    // 01010100, and paired output puts D+ and D- of each bit side by side: 01 10 01 10 01 10 01
    // 01. After six ones a 0 is stuffed, which flips the level: 1111111 becomes 111111, 0 for the
    // stuffed bit, then 0 for the seventh one. In the last row twelve ones take two stuffed bits,
    // so 13 bits in give 15 out.
    const Case cases[] = {
        {"full-speed Synch, paired", "00000001", true, false, "0110011001100101", ""},
        {"Synch on two lines", "00000001", true, true, "01010100", "10101011"},
        {"six ones stuffed", "1111111", true, true, "11111100", "00000011"},
        {"six ones not stuffed", "1111111", false, true, "1111111", "0000000"},
        {"five ones are not stuffed", "111110", true, true, "111110", "000001"},
        {"the stuffed bit resets the count", "0111111111111", true, true, "000000011111110", "111111100000001"},
    };
    for (const Case& c : cases) {
        // Each case needs a new encoder, since the level and the count of ones stay in it between
        // calls.
        CNrziEncoder encoder(nrziEncoderOptions(false, true, c.stuffing));
        EXPECT_EQ(encoder.EncodeNrzi(c.bits, c.twoLines), c.out) << c.what;
        // D- is kept apart only for two-line output; after a paired call it is empty.
        EXPECT_EQ(encoder.DMinus(), c.dMinus) << c.what;
    }

    // The level and count run on from call to call: the seventh one of a
    // run split over two calls is still stuffed.
    CNrziEncoder encoder(nrziEncoderOptions(false, true, true));
    EXPECT_EQ(encoder.EncodeNrzi("111", true), "111");
    // The stuffed bit goes out right after the sixth one, without waiting for a seventh bit. This
    // call therefore returns four levels for three bits and leaves the count at 0.
    EXPECT_EQ(encoder.EncodeNrzi("111", true), "1110");
    EXPECT_EQ(encoder.GetLevel(), '0');
    EXPECT_EQ(encoder.GetOnesCount(), 0);
    // A packet starts from the idle J level of its speed.
    encoder.StartPacket(CUSBPacket::SpeedLow);
    EXPECT_EQ(encoder.EncodeNrzi("0", false), "10") << "low speed: J is D- high, so K is D+ high";
    encoder.StartPacket(CUSBPacket::SpeedFull);
    EXPECT_EQ(encoder.EncodeNrzi("0", false), "01");
}

TEST(NrziEncoder, CompressesAndStretchesStreamsBetweenSpeeds)
{
    EXPECT_EQ(CNrziEncoder::CompressStream(std::string(80, '1'), 40), "110") << "the empty rest gives a symbol";
    // Each group of n bits becomes one bit by majority: 1111 gives 1, 1000 gives 0, and the rest
    // 00 gives 0.
    EXPECT_EQ(CNrziEncoder::CompressStream("1111100000", 4), "100");
    EXPECT_EQ(CNrziEncoder::CompressStream("11", 4), "0") << "a tie gives 0; the rest counts against n";
    EXPECT_EQ(CNrziEncoder::CompressStream("111", 4), "1");

    struct Case
    {
        int base;
        int record;
        std::string in;
        std::string out;
    };
    // A record slower than the base speed has each bit repeated by the ratio, and a faster one is
    // compressed by it. Compressing adds a symbol for the rest even when nothing is left: 40 ones
    // and 40 zeros at ratio 40 give 1, 0 and a closing 0. Equal speeds pass the stream through
    // with no such extra bit.
    const Case cases[] = {
        {CUSBPacket::SpeedHigh, CUSBPacket::SpeedFull, "10", std::string(40, '1') + std::string(40, '0')},
        {CUSBPacket::SpeedHigh, CUSBPacket::SpeedLow, "1", std::string(320, '1')},
        {CUSBPacket::SpeedFull, CUSBPacket::SpeedLow, "01", "0000000011111111"},
        {CUSBPacket::SpeedFull, CUSBPacket::SpeedHigh, std::string(40, '1') + std::string(40, '0'), "100"},
        {CUSBPacket::SpeedLow, CUSBPacket::SpeedHigh, std::string(320, '1'), "10"},
        {CUSBPacket::SpeedLow, CUSBPacket::SpeedFull, std::string(8, '1') + "0000", "10"},
        {CUSBPacket::SpeedFull, CUSBPacket::SpeedFull, "0110", "0110"},
    };
    for (const Case& c : cases) {
        CNrziEncoder encoder;
        encoder.SetBaseSpeed(c.base);
        EXPECT_EQ(encoder.ConvertSpeed(c.record, c.in), c.out) << c.base << " from " << c.record;
    }
    // The faster speed comes first: 480 over 12 Mbit/s is 40, 12 over 1.5 is 8.
    EXPECT_EQ(CNrziEncoder::SpeedRatio(CUSBPacket::SpeedHigh, CUSBPacket::SpeedFull), 40);
    EXPECT_EQ(CNrziEncoder::SpeedRatio(CUSBPacket::SpeedFull, CUSBPacket::SpeedLow), 8);
    EXPECT_EQ(CNrziEncoder::SpeedRatio(CUSBPacket::SpeedHigh, CUSBPacket::SpeedLow), 320);
}

TEST(NrziEncoder, EventSymbolsByCodeSpeedAndLine)
{
    struct Case
    {
        int code;
        const char* high[3];
        const char* full[3];
        const char* low[3];
    };
    // The three strings of a speed are D+, D- and the pair of both. Codes 2, 15, 20 and 21 give J
    // at full and low speed, so the two are mirrored (10 and 01), and 00 at high speed. Code 4
    // gives the opposite level, K, at full and low speed. Codes 22 and 23 don't depend on the
    // speed, and 6, 12 and 40 hold both lines low.
    const Case cases[] = {
        {2, {"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}},
        {15, {"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}},
        {20, {"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}},
        {21, {"0", "0", "00"}, {"1", "0", "10"}, {"0", "1", "01"}},
        {4, {"0", "1", "01"}, {"0", "1", "01"}, {"1", "0", "10"}},
        {1, {"", "", ""}, {"0", "1", "01"}, {"0", "1", "01"}},
        {22, {"1", "0", "10"}, {"1", "0", "10"}, {"1", "0", "10"}},
        {23, {"0", "1", "01"}, {"0", "1", "01"}, {"0", "1", "01"}},
        {6, {"0", "0", "00"}, {"0", "0", "00"}, {"0", "0", "00"}},
        {12, {"0", "0", "00"}, {"0", "0", "00"}, {"0", "0", "00"}},
        {40, {"0", "0", "00"}, {"0", "0", "00"}, {"0", "0", "00"}},
    };
    for (const Case& c : cases)
        for (int line = 0; line < 3; ++line) {
            EXPECT_STREQ(CNrziEncoder::EventSymbol(c.code, 0, line), c.high[line]) << c.code << " line " << line;
            EXPECT_STREQ(CNrziEncoder::EventSymbol(c.code, 1, line), c.full[line]) << c.code << " line " << line;
            EXPECT_STREQ(CNrziEncoder::EventSymbol(c.code, 2, line), c.low[line]) << c.code << " line " << line;
        }

    // The symbol is repeated for the event's whole bit times.
    CNrziEncoder binary(nrziEncoderOptions(false, true, true));
    EXPECT_EQ(binary.GetRecordBits(*nrziEncoderEvent(4, 1, 3.5), 2), "010101");
    // Sixty symbols would be a marker in a text file; binary output writes them all out.
    EXPECT_EQ(binary.GetRecordBits(*nrziEncoderEvent(2, 2, 60.5), 1), std::string(60, '1'));
    EXPECT_EQ(binary.GetRecordBits(*nrziEncoderEvent(1, 0, 500.5), 2), "") << "no high-speed FS EOP at any length";
}

// A packet's end of packet on the lines, from the length the board
// recorded (SE0 and the J after it): two bit times of SE0 at most, J for
// the rest.
TEST(NrziEncoder, EndOfPacketFromItsRecordedLength)
{
    struct Case
    {
        const char* what;
        int speed;
        double bitTimes;  // the recorded EOP length; 0 none
        long se0;
        long j;
    };
    // The recorded length is not simply cut down to whole bits: 9.6 gives ten symbols, 2 of SE0
    // and 8 of J. At least one J follows even where the length has no room for it, as with 1.2.
    // The reset row records about one second, yet only 120480 J bits, about 10 ms, come out.
    const Case cases[] = {
        {"full speed, as recorded: SE0 SE0 J", 1, 3.01, 2, 1},
        {"low speed, as recorded", 2, 3.0, 2, 1},
        {"none recorded: the usual", 1, 0, 2, 1},
        {"a short one", 1, 1.2, 1, 1},
        {"idle after it is J", 1, 9.6, 2, 8},
        {"past a bus reset: cut to it", 1, 12048192.0, 2, 120480},
        {"high speed: in its end bits", 0, 8, 0, 0},
    };
    for (const Case& c : cases) {
        auto packet = nrziEncoderWirePacket({0xD2}, c.speed);
        // The length is set in picoseconds: 3 low-speed bit times are 2 us, so 2000000. The
        // longest case is about 1e12, too large for 32 bits.
        packet->SetEOPLength(static_cast<LONGLONG>(c.bitTimes / CNrziEncoder::kBitRates[c.speed] * 1e12));
        const CNrziEncoder::SEop eop = CNrziEncoder::EopBitTimes(*packet);
        EXPECT_EQ(eop.se0, c.se0) << c.what;
        EXPECT_EQ(eop.j, c.j) << c.what;
        if (c.se0 == 0) {
            EXPECT_EQ(CNrziEncoder::EopSymbols(*packet, 2), "") << c.what;
            continue;
        }
        // J in paired form: D- is high at low speed, D+ at full speed.
        const std::string j = c.speed == 2 ? "01" : "10";
        std::string paired;
        for (long i = 0; i < c.se0; ++i)
            paired += "00";
        for (long i = 0; i < c.j; ++i)
            paired += j;
        EXPECT_EQ(CNrziEncoder::EopSymbols(*packet, 2), paired) << c.what;
        // A single line has one character for each bit time, half the length of the paired form.
        EXPECT_EQ(CNrziEncoder::EopSymbols(*packet, 0).size(), static_cast<size_t>(c.se0 + c.j)) << c.what;
    }
    EXPECT_EQ(CNrziEncoder::EopSymbols(*nrziEncoderEvent(1, 1, 3), 2), "") << "an event has none";
}

TEST(NrziEncoder, TextFilesShowLongIdleAndEventsAsOneMarker)
{
    const double fullBit = 1.0 / CNrziEncoder::kBitRates[1];
    CNrziEncoder plain(nrziEncoderOptions(true, false, true));
    EXPECT_EQ(plain.IdleSymbols(1, 50.5 * fullBit, 0, false), std::string(50, '1'));
    EXPECT_FALSE(plain.HadMarker());
    // Fifty bit times are still written out, and the fifty-first turns the whole stretch into a
    // marker. Its upper number is the count of whole bit times, not the index of the last bit.
    // HadMarker tells about the latest call, so it is false after the 50 bits and true here.
    EXPECT_EQ(plain.IdleSymbols(1, 51.5 * fullBit, 0, false), "Bit 0..51 =1");
    EXPECT_TRUE(plain.HadMarker());
    EXPECT_EQ(plain.IdleSymbols(1, 0.5 * fullBit, 0, true), " ") << "less than one bit time";
    // With the last argument true the symbols come grouped: nine bits make a group of eight and a
    // group of one, each followed by a space. Low-speed idle has D+ low, hence zeros.
    EXPECT_EQ(plain.IdleSymbols(2, 9.5 / CNrziEncoder::kBitRates[2], 0, true), "00000000 0 ");
    EXPECT_EQ(plain.GetRecordBits(*nrziEncoderEvent(6, 1, 120.5), 0), "Bit 0..120 =0");
    EXPECT_EQ(plain.GetRecordBits(*nrziEncoderEvent(6, 1, 120.5), 0, true), std::string(120, '0'))
        << "no marker when asked";

    CNrziEncoder lines(nrziEncoderOptions(true, true, true));
    EXPECT_EQ(lines.IdleSymbols(1, 3.5 * fullBit, 2, true), "10 10 10  ");
    // Idle time and events separate the two lines differently: a tab then a comma here, but a
    // space, a comma and a tab in the event marker below. Both spellings are part of the output.
    EXPECT_EQ(lines.IdleSymbols(1, 99.5 * fullBit, 2, true), "D+(Bit 0..99)=1\t,D-(Bit 0..99)=0");
    EXPECT_EQ(lines.GetRecordBits(*nrziEncoderEvent(4, 2, 70.5), 2), "D+(Bit 0..70)=1 ,\tD-(Bit 0..70)=0");

    // Binary files never take markers.
    CNrziEncoder binary(nrziEncoderOptions(false, true, true));
    EXPECT_EQ(binary.IdleSymbols(1, 60.5 * fullBit, 1, false), std::string(60, '0'));
}

TEST(NrziEncoder, CancellingEmptiesEventsAndShortensIdleTime)
{
    CNrziEncoder binary(nrziEncoderOptions(false, true, true));
    int pumps = 0;
    // The callback asks to cancel from its third call on, so the count must be set back to 0
    // before the second check.
    binary.SetPump([&pumps] { return ++pumps > 2; });
    const double fullBit = 1.0 / CNrziEncoder::kBitRates[1];
    // Of the 1000 bit times asked for, the 200 made before the cancel are kept.
    EXPECT_EQ(binary.IdleSymbols(1, 1000.5 * fullBit, 0, false), std::string(200, '1'));
    pumps = 0;
    // A cancelled event drops its partial symbols, unlike idle time.
    EXPECT_EQ(binary.GetRecordBits(*nrziEncoderEvent(2, 1, 1000.5), 0), "");
}

TEST(NrziEncoder, FormatsBitsInGroups)
{
    CNrziEncoder binaryRadix(nrziEncoderOptions(true, false, true));
    EXPECT_EQ(binaryRadix.FormatBits(""), " ");
    EXPECT_EQ(binaryRadix.FormatBits("101"), " 101");
    EXPECT_EQ(binaryRadix.FormatBits("0000000110"), " 00000001 10");
    CNrziEncoder hexRadix(nrziEncoderOptions(true, false, true, true));
    // The first bit of a group is the most significant digit bit: 00000001 is 01, and the short
    // group 10 is 2 with a single digit. As bits arrive in bus order, a PID byte 0xD2, sent as
    // 01001011, reads 4B.
    EXPECT_EQ(hexRadix.FormatBits("0000000110"), " 01 2");
    CNrziEncoder lines(nrziEncoderOptions(true, true, true));
    // With NRZI on, the bits are turned into level pairs first, from the starting level 1, and
    // then spaced pair by pair.
    EXPECT_EQ(lines.FormatBits("00000001"), " 01 10 01 10 01 10 01 01 ");
}

TEST(NrziEncoder, PacketBitsFollowTheBusOrder)
{
    CNrziEncoder encoder;
    // SETUP to address 0 endpoint 0: Synch, PID and check least significant
    // bit first, the address and endpoint likewise, then CRC5 0x02 as the
    // bus sends it (0x10 >> 3, its bits 3 to 7 in order).
    auto setup = nrziEncoderWirePacket({0x2D, 0x00, 0x10}, CUSBPacket::SpeedFull);
    // 0x2D is 0010 1101, sent from its low end: PID 1011, then check 0100. Seven address bits,
    // four endpoint bits and five CRC bits fill the other two bytes.
    EXPECT_EQ(encoder.GetRecordBits(*setup, 0), "00000001" "1011" "0100" "0000000" "0000" "01000");
    // DATA0 of 0x80 0x06, CRC16 bytes as sent.
    auto data = nrziEncoderWirePacket({0xC3, 0x80, 0x06, 0xA4, 0x5B}, CUSBPacket::SpeedFull);
    const std::string bits = encoder.GetRecordBits(*data, 0);
    EXPECT_EQ(bits.substr(0, 32), "00000001" "11000011" "00000001" "01100000");
    EXPECT_EQ(bits.size(), 8u + 8u + 16u + 16u);
    // A high-speed handshake ends with its raw end bytes, each least
    // significant bit first.
    auto hs = nrziEncoderWirePacket({0xD2}, CUSBPacket::SpeedHigh);
    hs->SetRawBytesText("FE01", 2);
    const std::string hsBits = encoder.GetRecordBits(*hs, 0);
    // The high-speed Synch is 32 bits, 31 zeros and a one, against 8 bits at full speed, so the
    // PID starts at bit 32.
    EXPECT_EQ(hsBits.substr(0, 32), std::string(31, '0') + "1");
    EXPECT_EQ(hsBits.substr(32), "01001011" "01111111" "10000000");
}
