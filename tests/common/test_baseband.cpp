// Baseband codes checked against published values: the CRC catalogue's
// check values for "123456789", the multiplexer frames of the serial-port
// emulation framing, and the sync word of the general inquiry access code.
#include "common/AdvAnlzTools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

CAdvAnlzData bytesValue(const std::vector<BYTE>& bytes, DWORD bits = 0xFFFFFFFFu)
{
    CByteArray store;
    store.SetSize(static_cast<INT_PTR>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        store[static_cast<INT_PTR>(i)] = bytes[i];
    return bits == 0xFFFFFFFFu ? CAdvAnlzData(store) : CAdvAnlzData(store, bits);
}

CAdvAnlzData textValue(const std::string& text)
{
    return bytesValue(std::vector<BYTE>(text.begin(), text.end()));
}

// A value from bits given in air order ("1101" is bit 0 = 1, bit 1 = 1, ...).
CAdvAnlzData bitsValue(const std::string& bits)
{
    std::vector<BYTE> bytes((bits.size() + 7) / 8, 0);
    for (size_t i = 0; i < bits.size(); ++i)
        if (bits[i] == '1')
            bytes[i / 8] = static_cast<BYTE>(bytes[i / 8] | (1u << (i % 8)));
    return bytesValue(bytes, static_cast<DWORD>(bits.size()));
}

std::string airBits(const CAdvAnlzData& v)
{
    std::string s;
    for (DWORD i = 0; i < v.GetLength(); ++i)
        s += v.GetBit(i) ? '1' : '0';
    return s;
}

BYTE reverse8(BYTE b)
{
    BYTE r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i))
            r = static_cast<BYTE>(r | (0x80u >> i));
    return r;
}

const std::string kCheckText = "123456789";

TEST(BasebandCodes, PayloadCrcMatchesTheCatalogueAndChecksBack)
{
    CAdvAnlzTools tools;
    // Bits taken least significant first, register shifted towards bit 15,
    // result reversed: the reflected CRC-CCITT, whose check value for
    // "123456789" is 0x2189.
    const CAdvAnlzData crc = tools.GenerateCRC16(textValue(kCheckText), 0);
    EXPECT_EQ(16u, crc.GetLength());
    EXPECT_EQ(0x2189, crc.Cast16Bits());

    // A receiver running the same register over the payload and its CRC, in
    // the order sent, ends with a zero register, whatever the UAP.
    for (unsigned uap : {0x00u, 0x47u, 0xFFu}) {
        const CAdvAnlzData payload = textValue("Sample payload");
        const CAdvAnlzData sent = payload + tools.GenerateCRC16(payload, static_cast<unsigned char>(uap));
        EXPECT_EQ(0, tools.GenerateCRC16(sent, static_cast<unsigned char>(uap)).Cast16Bits()) << uap;
    }
    // The UAP is the register's low byte.
    EXPECT_EQ(0xE200, tools.GenerateCRC16(CAdvAnlzData(), 0x47).Cast16Bits());
}

TEST(BasebandCodes, HeaderCheckMatchesTheCatalogueAndUsesTenBits)
{
    CAdvAnlzTools tools;
    // The header check code is the Bluetooth CRC-8 (polynomial 0xA7,
    // reflected), check value 0x26 for "123456789". It reads at most ten
    // bits per call, so feed the text ten bits at a time, each call starting
    // from the register the previous one left (its result reversed back).
    const CAdvAnlzData text = textValue(kCheckText);
    BYTE reg = 0;
    CAdvAnlzData hec;
    for (DWORD from = 0; from < text.GetLength(); from += 10) {
        hec = tools.GenerateHEC(text.GetBits(from, 10), reg);
        reg = reverse8(hec.Cast8Bits());
    }
    EXPECT_EQ(8u, hec.GetLength());
    EXPECT_EQ(0x26, hec.Cast8Bits());

    // An 18-bit header (header and check code as received) is checked over
    // its first ten bits only.
    const CAdvAnlzData header = bitsValue("1011001110");
    const CAdvAnlzData code = tools.GenerateHEC(header, 0x47);
    EXPECT_EQ(code, tools.GenerateHEC(header + code, 0x47));
    EXPECT_EQ(code, tools.GenerateHEC(header + CAdvAnlzData(0xFF, 8), 0x47));
    // And the receiver's register over header and code ends at zero.
    EXPECT_EQ(0, tools.GenerateHEC(code, reverse8(code.Cast8Bits())).Cast8Bits());
    EXPECT_NE(code, tools.GenerateHEC(header, 0x46));
}

TEST(BasebandCodes, FrameCheckSequenceOfMultiplexerFrames)
{
    CAdvAnlzTools tools;
    struct Case
    {
        std::vector<BYTE> frame;  // address, control, length
        BYTE fcs;
    } frames[] = {
        {{0x03, 0x3F, 0x01}, 0x1C},  // SABM on channel 0: F9 03 3F 01 1C F9
        {{0x03, 0x73, 0x01}, 0xD7},  // UA
        {{0x03, 0x53, 0x01}, 0xFD},  // DISC
    };
    for (const auto& c : frames) {
        const CAdvAnlzData fcs = tools.GenerateFCS(bytesValue(c.frame));
        EXPECT_EQ(8u, fcs.GetLength());
        EXPECT_EQ(c.fcs, fcs.Cast8Bits());
        // The register after the frame is the complement of the FCS; with
        // the right FCS it gives the good-frame residue.
        const CAdvAnlzData reg(static_cast<BYTE>(~c.fcs), 8);
        EXPECT_EQ(1, tools.CheckFCS(reg, c.fcs));
        EXPECT_EQ(0, tools.CheckFCS(reg, static_cast<unsigned char>(c.fcs ^ 0x01)));
    }
    // The reflected CRC-8 of x^8 + x^2 + x + 1 from 0xFF has the check value
    // 0xD0; the FCS is its complement.
    EXPECT_EQ(0x2F, tools.GenerateFCS(textValue(kCheckText)).Cast8Bits());
    // A partial last byte takes no part.
    EXPECT_EQ(0x1C, tools.GenerateFCS(bytesValue({0x03, 0x3F, 0x01, 0x0F}, 28)).Cast8Bits());

    // Long frames: every byte counts, so a frame followed by its own FCS
    // leaves the residue (0xCF, complemented 0x30).
    std::vector<BYTE> longFrame(300);
    for (size_t i = 0; i < longFrame.size(); ++i)
        longFrame[i] = static_cast<BYTE>(i * 7 + 1);
    const BYTE fcs = tools.GenerateFCS(bytesValue(longFrame)).Cast8Bits();
    longFrame.push_back(fcs);
    EXPECT_EQ(0x30, tools.GenerateFCS(bytesValue(longFrame)).Cast8Bits());
}

TEST(BasebandCodes, RateOneThirdCode)
{
    CAdvAnlzTools tools;
    EXPECT_EQ("111000111", airBits(tools.EncodeFEC13(bitsValue("101"))));
    EXPECT_EQ("10", airBits(tools.DecodeFEC13(bitsValue("110010"))));
    EXPECT_TRUE(tools.DecodeFEC13(bitsValue("1100101")).IsClean());
    EXPECT_TRUE(tools.EncodeFEC13(CAdvAnlzData()).IsClean());
    // One wrong bit in every three is corrected.
    EXPECT_EQ("1011", airBits(tools.DecodeFEC13(bitsValue("011010101110"))));
}

// The remainder of the bits (first bit the highest power) divided by the
// generator D^5 + D^4 + D^2 + 1, worked out by long division.
unsigned remainderOf(const std::string& bits)
{
    unsigned rem = 0;
    for (char b : bits) {
        rem = (rem << 1) | (b == '1' ? 1u : 0u);
        if (rem & 0x20)
            rem ^= 0x35;
    }
    return rem;
}

TEST(BasebandCodes, RateTwoThirdsCodeIsTheShortenedHammingCode)
{
    CAdvAnlzTools tools;
    // Every block is a code word: divisible by the generator, and any two
    // code words differ in at least four bits.
    std::vector<std::string> words;
    for (unsigned m = 0; m < 1024; ++m) {
        std::string data;
        for (int i = 0; i < 10; ++i)
            data += ((m >> i) & 1) ? '1' : '0';
        const std::string word = airBits(tools.EncodeFEC23(bitsValue(data)));
        ASSERT_EQ(15u, word.size());
        ASSERT_EQ(data, word.substr(0, 10));
        ASSERT_EQ(0u, remainderOf(word)) << data;
        words.push_back(word);
    }
    size_t smallest = 15;
    for (size_t m = 1; m < words.size(); ++m)
        smallest = std::min<size_t>(smallest, static_cast<size_t>(std::count(words[m].begin(), words[m].end(), '1')));
    EXPECT_EQ(4u, smallest);  // the code is linear: the least weight is the distance

    // 12 bits: ten data bits, their parity, the last two data bits (padded
    // with zeros for the parity), their parity.
    const std::string data = "110100111001";
    const std::string coded = airBits(tools.EncodeFEC23(bitsValue(data)));
    ASSERT_EQ(22u, coded.size());
    EXPECT_EQ(data.substr(0, 10), coded.substr(0, 10));
    EXPECT_EQ(0u, remainderOf(coded.substr(0, 15)));
    EXPECT_EQ(data.substr(10), coded.substr(15, 2));
    EXPECT_EQ(0u, remainderOf(data.substr(10) + "00000000" + coded.substr(17)));

    EXPECT_EQ("1101001110" "1010101010",
              airBits(tools.DecodeFEC23(bitsValue("1101001110" "11111" "1010101010" "00000"))));
    EXPECT_TRUE(tools.DecodeFEC23(bitsValue(std::string(16, '1'))).IsClean());
}

TEST(BasebandCodes, SyncWordOfTheGeneralInquiryAccessCode)
{
    CAdvAnlzTools tools;
    EXPECT_EQ(0x32, tools.GenerateBarker(0x800000));
    EXPECT_EQ(0x0D, tools.GenerateBarker(0x7FFFFF));

    // The general inquiry LAP 0x9E8B33 has the published sync word
    // 0x475C58CC73345E72: from the top, the 34 parity bits, the LAP with its
    // bits reversed, the barker. Here bit 0 is the first bit sent, so the
    // value is that number with its bits reversed.
    const unsigned giac = 0x9E8B33;
    const ULONGLONG published = 0x475C58CC73345E72ULL;
    EXPECT_EQ(published >> 30, tools.GenerateBCH(giac, tools.GenerateBarker(giac)));
    const ULONGLONG sync = tools.GenerateSyncWord(giac);
    EXPECT_EQ(tools.RevertInt64(published), sync);
    EXPECT_EQ(0x4E7A2CCE331A3AE2ULL, sync);
    // Bits 34 to 57 are the LAP in its own order, 58 to 63 the barker.
    EXPECT_EQ(giac, (sync >> 34) & 0xFFFFFF);
    EXPECT_EQ(sync, tools.GenerateSyncWordWithBCH(giac, 0x32, published >> 30));

    // The FHS parity is the sync word's first 34 bits.
    const CAdvAnlzData parity = tools.GenerateFHSParity(CAdvAnlzData(giac, 24));
    EXPECT_EQ(34u, parity.GetLength());
    EXPECT_EQ(sync & 0x3FFFFFFFFULL, parity.Cast64Bits());
    EXPECT_TRUE(tools.GenerateFHSParity(CAdvAnlzData(giac, 23)).IsClean());
    EXPECT_TRUE(tools.GenerateFHSParity(CAdvAnlzData(giac, 32)).IsClean());

    // Access code: trailer digit, sync word, preamble digit, each chosen to
    // alternate with the sync word's bit beside it.
    EXPECT_STREQ("54E7A2CCE331A3AE2A", tools.GenerateCAC(giac));
    for (unsigned lap : {0x000000u, 0xFFFFFFu, 0x123456u}) {
        const ULONGLONG s = tools.GenerateSyncWord(lap);
        const CString cac = tools.GenerateCAC(lap);
        ASSERT_EQ(18, cac.GetLength());
        EXPECT_EQ((s >> 63) ? 'A' : '5', cac[0]);
        EXPECT_EQ((s & 1) ? '5' : 'A', cac[17]);
        EXPECT_EQ(lap, (s >> 34) & 0xFFFFFF);
    }
}

TEST(BasebandHelpers, HexToData)
{
    CAdvAnlzTools tools;
    struct Case
    {
        const char* hex;
        DWORD max;
        DWORD bits;
        std::vector<BYTE> bytes;
    } cases[] = {
        {"1234", 0xFFFFFFFFu, 16, {0x12, 0x34}},
        {"12G4", 0xFFFFFFFFu, 8, {0x12}},          // reading stops at the first non-digit
        {"aBc", 0xFFFFFFFFu, 12, {0xAB, 0x0C}},    // an odd last digit is kept as a half byte
        {"1234", 12, 12, {0x12, 0x04}},            // cut to the maximum
        {"", 0xFFFFFFFFu, 0, {}},
        {"Z1", 0xFFFFFFFFu, 0, {}},
    };
    for (const auto& c : cases) {
        CAdvAnlzData out(0xFFFF, 16);
        EXPECT_EQ(c.bits, tools.HexToData(c.hex, out, c.max)) << c.hex;
        EXPECT_EQ(c.bits, out.GetLength()) << c.hex;
        EXPECT_EQ(bytesValue(c.bytes, c.bits), out) << c.hex;
    }
    EXPECT_EQ(0x3412u, tools.HexToData("1234"));
    // Long texts are read whole.
    CAdvAnlzData out;
    EXPECT_EQ(2400u, tools.HexToData(CString('F', 600), out, 0xFFFFFFFFu));
    EXPECT_EQ(0xFF, out[299]);
}

TEST(BasebandHelpers, BytesAndTexts)
{
    CAdvAnlzTools tools;
    const CAdvAnlzData twelve(0xABC, 12);
    const CAdvAnlzData reversed = tools.RevertByteOrder(twelve);
    EXPECT_EQ(16u, reversed.GetLength());
    EXPECT_EQ(0x0A, reversed[0]);
    EXPECT_EQ(0xBC, reversed[1]);
    EXPECT_TRUE(tools.RevertByteOrder(CAdvAnlzData()).IsClean());
    EXPECT_EQ(0x8000000000000000ULL, tools.RevertInt64(1));
    EXPECT_EQ(0x0F00000000000000ULL, tools.RevertInt64(0xF0));

    EXPECT_STREQ("192.168.0.1", tools.IpAddress(bytesValue({0x01, 0x00, 0xA8, 0xC0})));
    EXPECT_STREQ("", tools.IpAddress(bytesValue({0x01, 0x00, 0xA8})));

    EXPECT_STREQ("E9", tools.TxtToHex(CString("\xE9")));
    EXPECT_STREQ("AB", tools.HexToTxt("4142"));

    const unsigned char data[] = {0x5A, 0x0F};
    const unsigned char mask[] = {0xF0, 0x01};
    CString hex, bin;
    tools.ByteToHex(data, mask, hex, 2);
    EXPECT_STREQ("XA0?", hex);
    tools.ByteToBin(data, mask, bin, 2);
    EXPECT_STREQ("XXXX1010" "0000111X", bin);
    unsigned char back[2], backMask[2];
    tools.BinToByte(bin, back, backMask);
    EXPECT_EQ(0x0A, back[0]);
    EXPECT_EQ(0xF0, backMask[0]);
    EXPECT_EQ(0x0E, back[1]);
    EXPECT_EQ(0x01, backMask[1]);
}

} // namespace
