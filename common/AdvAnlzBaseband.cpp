// CAdvAnlzTools: the Bluetooth baseband codes (payload and header check
// codes, forward error correction, sync word and access code), the frame
// check sequence of the serial-port emulation framing, and byte helpers.
#include "common/AdvAnlzTools.h"

#include "common/ConvertBases.h"

#include <array>
#include <vector>

namespace {

// The low n bits of v in reverse order.
ULONGLONG reverseBits(ULONGLONG v, int n)
{
    // Bits of v at position n and above are dropped. For example reverseBits(0x47, 16) gives
    // 0xE200: bits 0, 1, 2 and 6 land on 15, 14, 13 and 9.
    ULONGLONG r = 0;
    for (int i = 0; i < n; ++i)
        if ((v >> i) & 1)
            r |= 1ULL << (n - 1 - i);
    return r;
}

// Collects bits in air order (bit 0 first) into a value.
class BitWriter
{
public:
    void Add(int bit)
    {
        // A zero byte is opened at counts 0, 8, 16 and so on. It must come before the bit is set,
        // because back() needs a byte to work on.
        if (m_count % 8 == 0)
            m_bytes.push_back(0);
        if (bit)
            m_bytes.back() = static_cast<BYTE>(m_bytes.back() | (1u << (m_count % 8)));
        ++m_count;
    }
    CAdvAnlzData Value() const
    {
        CByteArray bytes;
        bytes.SetSize(static_cast<INT_PTR>(m_bytes.size()));
        for (size_t i = 0; i < m_bytes.size(); ++i)
            bytes[static_cast<INT_PTR>(i)] = m_bytes[i];
        CAdvAnlzData value;
        // The bit count is passed along with the bytes, so 15 collected bits stay 15 and are not
        // rounded up to 16.
        value.SetData(bytes, m_count);
        return value;
    }

private:
    std::vector<BYTE> m_bytes;
    DWORD m_count = 0;
};

// The table of the frame check sequence: the reflected CRC-8 of
// x^8 + x^2 + x + 1 (entries 0x00, 0x91, 0xE3, 0x72, ...).
const std::array<BYTE, 256>& fcsTable()
{
    static const std::array<BYTE, 256> table = [] {
        std::array<BYTE, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            // Eight shift steps per entry. Entry 1 runs through 0xE0, 0x70, 0x38, 0x1C, 0x0E,
            // 0x07, 0xE3 and ends at 0x91.
            unsigned c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? (c >> 1) ^ 0xE0 : c >> 1;
            t[i] = static_cast<BYTE>(c);
        }
        return t;
    }();
    return table;
}

// This is table entry 0xFF. The check byte is the complement of the register, so XORing the two
// gives 0xFF for an intact frame, whatever its data was.
constexpr BYTE kFcsGoodFrame = 0xCF;

// Stages of the sync word's parity register that take the feedback, besides
// stage 0 (the generator polynomial of the (64,30) expurgated BCH code in
// the library's bit order).
constexpr std::array<int, 16> kBchTaps = {3, 5, 7, 8, 10, 11, 12, 13, 16, 20, 21, 22, 24, 26, 31, 32};
// The pseudo-random sequence the information and parity bits are XORed
// with, in the library's bit order.
constexpr ULONGLONG kBchInfoPn = 0x29B121C1ULL;
// The parity has 34 bits but this constant only 32, so the two top parity bits pass through the
// XOR unchanged.
constexpr ULONGLONG kBchParityPn = 0xFCA8CF75ULL;

} // namespace

// --- check codes --------------------------------------------------------------

CAdvAnlzData CAdvAnlzTools::GenerateCRC16(const CAdvAnlzData& data, unsigned char init) const
{
    // The 8-bit init fills the low half of the 16-bit register and the high half starts at 0. Data
    // bits enter from bit 0 upwards, and each is compared with the register's top stage.
    unsigned reg = init;
    for (DWORD i = 0; i < data.GetLength(); ++i) {
        const unsigned feedback = ((reg >> 15) & 1) ^ static_cast<unsigned>(data.GetBit(i));
        reg = (reg << 1) & 0xFFFF;
        if (feedback)
            reg ^= 0x1021;
    }
    // Reversing puts the top stage into bit 0, so the code can be appended to the data in the same
    // bit order. With no data and init 0x47 the result is 0xE200.
    return CAdvAnlzData(reverseBits(reg, 16), 16);
}

// Same scheme as GenerateCRC16 with an 8-bit register. At most the first 10 bits count, so a
// header that already carries its check code behind them can be passed whole. A single 1 bit with
// init 0 leaves 0xA7 in the register and returns 0xE5.
CAdvAnlzData CAdvAnlzTools::GenerateHEC(const CAdvAnlzData& header, unsigned char init) const
{
    unsigned reg = init;
    const DWORD bits = header.GetLength() < 10 ? header.GetLength() : 10;
    for (DWORD i = 0; i < bits; ++i) {
        const unsigned feedback = ((reg >> 7) & 1) ^ static_cast<unsigned>(header.GetBit(i));
        reg = (reg << 1) & 0xFF;
        if (feedback)
            reg ^= 0xA7;
    }
    return CAdvAnlzData(reverseBits(reg, 8), 8);
}

// Works on whole bytes; leftover bits past the last full byte are ignored. No data leaves the
// register at 0xFF and gives 0x00, and the single byte 0xFF gives table entry 0, so 0xFF.
CAdvAnlzData CAdvAnlzTools::GenerateFCS(const CAdvAnlzData& data) const
{
    const auto& table = fcsTable();
    BYTE reg = 0xFF;
    const DWORD bytes = data.GetLength() / 8;
    for (DWORD i = 0; i < bytes; ++i)
        reg = table[static_cast<BYTE>(reg ^ data[i])];
    return CAdvAnlzData(static_cast<BYTE>(~reg), 8);
}

// reg has to be the register before the final complement, not the value GenerateFCS returns. The
// table holds 256 different entries, so the test passes just when fcs equals ~reg.
int CAdvAnlzTools::CheckFCS(const CAdvAnlzData& reg, const unsigned char& fcs) const
{
    return fcsTable()[static_cast<BYTE>(reg.Cast8Bits() ^ fcs)] == kFcsGoodFrame ? 1 : 0;
}

// --- forward error correction ------------------------------------------------

CAdvAnlzData CAdvAnlzTools::EncodeFEC13(const CAdvAnlzData& data) const
{
    BitWriter out;
    for (DWORD i = 0; i < data.GetLength(); ++i) {
        const int bit = data.GetBit(i);
        out.Add(bit);
        out.Add(bit);
        out.Add(bit);
    }
    return out.Value();
}

// Majority vote over each group of three: 0, 1, 1 decodes to 1, so one flipped copy is repaired
// but two are not. A length that is not a multiple of 3 gives an empty value.
CAdvAnlzData CAdvAnlzTools::DecodeFEC13(const CAdvAnlzData& data) const
{
    if (data.GetLength() % 3 != 0)
        return CAdvAnlzData();
    BitWriter out;
    for (DWORD i = 0; i < data.GetLength(); i += 3)
        out.Add(data.GetBit(i) + data.GetBit(i + 1) + data.GetBit(i + 2) >= 2);
    return out.Value();
}

// Returns the five parity bits with the first one to send in bit 0. Positions past the end of data
// read as 0 through GetBit, which pads a short last group without a special case here.
unsigned CAdvAnlzTools::InternalEncodeFEC23(const CAdvAnlzData& data, DWORD from) const
{
    // The generator D^5 + D^4 + D^2 + 1 of the (15,10) shortened Hamming code.
    unsigned reg = 0;
    for (DWORD i = 0; i < 10; ++i) {
        const unsigned feedback = ((reg >> 4) & 1) ^ static_cast<unsigned>(data.GetBit(from + i));
        reg = (reg << 1) & 0x1F;
        if (feedback)
            reg ^= 0x15;
    }
    return static_cast<unsigned>(reverseBits(reg, 5));
}

// A short last group is written without its padding, which counts in the parity alone: 12 bits
// become 10 + 5 + 2 + 5 = 22. Pass a multiple of 10 bits if DecodeFEC23 is to accept the result.
CAdvAnlzData CAdvAnlzTools::EncodeFEC23(const CAdvAnlzData& data) const
{
    BitWriter out;
    const DWORD n = data.GetLength();
    for (DWORD from = 0; from < n; from += 10) {
        for (DWORD i = from; i < from + 10 && i < n; ++i)
            out.Add(data.GetBit(i));
        const unsigned parity = InternalEncodeFEC23(data, from);
        for (int k = 0; k < 5; ++k)
            out.Add((parity >> k) & 1);
    }
    return out.Value();
}

// Ten data bits stand in front of the five parity bits of each group, so 30 bits in give 20 out. A
// length that is not a multiple of 15 gives an empty value.
CAdvAnlzData CAdvAnlzTools::DecodeFEC23(const CAdvAnlzData& data) const
{
    if (data.GetLength() % 15 != 0)
        return CAdvAnlzData();
    BitWriter out;
    for (DWORD from = 0; from < data.GetLength(); from += 15)
        for (DWORD i = 0; i < 10; ++i)
            out.Add(data.GetBit(from + i));
    return out.Value();
}

// --- sync word and access code -------------------------------------------------

unsigned char CAdvAnlzTools::GenerateBarker(unsigned int lap) const
{
    // The two patterns are six-bit complements of each other (0x32 ^ 0x0D is 0x3F); bit 23 of lap
    // selects one.
    return ((lap >> 23) & 1) ? 0x32 : 0x0D;
}

ULONGLONG CAdvAnlzTools::GenerateBCH(unsigned int lap, unsigned char barker) const
{
    // The 30 information bits are the barker in bits 0 to 5 and the reversed lap above it. The
    // loop divides them by the generator: 30 clocks feed the bits in, then 34 clocks of zeros push
    // them through the register.
    const ULONGLONG info = ((reverseBits(lap & 0xFFFFFF, 24) << 6) | (barker & 0x3F)) ^ kBchInfoPn;
    std::array<int, 34> s{};
    for (int clock = 0; clock < 64; ++clock) {
        const int input = clock < 30 ? static_cast<int>((info >> clock) & 1) : 0;
        const int feedback = s[33];
        // Runs from the last stage down so that each stage takes its neighbour's old value. The
        // feedback was saved before, as stage 33 is overwritten first.
        for (int k = 33; k > 0; --k)
            s[static_cast<size_t>(k)] = s[static_cast<size_t>(k - 1)];
        s[0] = input ^ feedback;
        if (feedback)
            for (int k : kBchTaps)
                s[static_cast<size_t>(k)] ^= 1;
    }
    // Stage 33 becomes bit 0 and stage 0 becomes bit 33.
    ULONGLONG parity = 0;
    for (int k = 0; k < 34; ++k)
        if (s[static_cast<size_t>(k)])
            parity |= 1ULL << (33 - k);
    return parity ^ kBchParityPn;
}

ULONGLONG CAdvAnlzTools::GenerateSyncWord(unsigned int lap) const
{
    const unsigned char barker = GenerateBarker(lap);
    return GenerateSyncWordWithBCH(lap, barker, GenerateBCH(lap, barker));
}

// barker and parity must belong to this lap, as GenerateSyncWord derives them. After the final
// reversal lap stands in its normal order in bits 34 to 57, the reversed barker above it and the
// reversed parity in bits 0 to 33.
ULONGLONG CAdvAnlzTools::GenerateSyncWordWithBCH(unsigned int lap, unsigned char barker, ULONGLONG parity) const
{
    const ULONGLONG word = ((parity & 0x3FFFFFFFFULL) << 30) | (reverseBits(lap & 0xFFFFFF, 24) << 6) | (barker & 0x3F);
    return reverseBits(word, 64);
}

// The reversal makes the result equal to the low 34 bits of GenerateSyncWord for the same lap. Any
// length other than 24 bits gives an empty value.
CAdvAnlzData CAdvAnlzTools::GenerateFHSParity(const CAdvAnlzData& lap) const
{
    if (lap.GetLength() != 24)
        return CAdvAnlzData();
    const unsigned int value = lap.Cast32Bits() & 0xFFFFFF;
    return CAdvAnlzData(reverseBits(GenerateBCH(value, GenerateBarker(value)), 34), 34);
}

CString CAdvAnlzTools::GenerateCAC(unsigned int lap) const
{
    const ULONGLONG sync = GenerateSyncWord(lap);
    CString cac;
    // The outer digits carry on the alternation at both ends of the sync word. If bit 63 is 1, the
    // digit on the left is A (1010), whose last bit is 0; if bit 0 is 1, the digit on the right is
    // 5 (0101), whose first bit is 0.
    cac.Format("%c%016llX%c", ((sync >> 63) & 1) ? 'A' : '5', sync, (sync & 1) ? '5' : 'A');
    return cac;
}

// --- hex to value --------------------------------------------------------------

DWORD CAdvAnlzTools::HexToData(const CString& hex, CAdvAnlzData& out, DWORD maxBits) const
{
    // Reading stops at the first character that is not a hex digit, so "12 34" yields one byte.
    // "ABC" yields the bytes 0xAB and 0x0C with 12 bits.
    std::vector<BYTE> bytes;
    DWORD digits = 0;
    for (char c : hex.str()) {
        const bool isDigit = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        if (!isDigit)
            break;
        const auto nibble = static_cast<BYTE>(CConvertBases::HexCharToInt(c));
        if (digits % 2 == 0)
            bytes.push_back(static_cast<BYTE>(nibble << 4));
        else
            bytes.back() = static_cast<BYTE>(bytes.back() | nibble);
        ++digits;
    }
    // An odd last digit is a half byte: its value goes to the low nibble,
    // which is the part of the byte that the bit count keeps.
    if (digits % 2 == 1)
        bytes.back() = static_cast<BYTE>(bytes.back() >> 4);

    // Computed in 64 bits so that a very long text cannot wrap before it is compared with maxBits.
    const ULONGLONG wanted = 4ULL * digits;
    const DWORD bits = wanted < maxBits ? static_cast<DWORD>(wanted) : maxBits;
    CByteArray store;
    store.SetSize(static_cast<INT_PTR>(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i)
        store[static_cast<INT_PTR>(i)] = bytes[i];
    out.SetData(store, bits);
    return bits;
}

ULONGLONG CAdvAnlzTools::HexToData(const CString& hex) const
{
    CAdvAnlzData value;
    HexToData(hex, value, 0xFFFFFFFFu);
    return value.Cast64Bits();
}

// --- byte and text helpers -------------------------------------------------------

CAdvAnlzData CAdvAnlzTools::RevertByteOrder(const CAdvAnlzData& data) const
{
    // Bits inside a byte keep their order, and the result is whole bytes long: 12 bits stored as
    // AB 0C become the 16 bits 0C AB.
    const DWORD count = data.GetByteCount();
    CByteArray bytes;
    bytes.SetSize(static_cast<INT_PTR>(count));
    for (DWORD i = 0; i < count; ++i)
        bytes[static_cast<INT_PTR>(i)] = data[count - 1 - i];
    return CAdvAnlzData(bytes);
}

ULONGLONG CAdvAnlzTools::RevertInt64(ULONGLONG v) const
{
    return reverseBits(v, 64);
}

CString CAdvAnlzTools::IpAddress(const CAdvAnlzData& data) const
{
    // Byte 3 supplies the leftmost number. Shorter values give an empty text and bytes past the
    // fourth are ignored.
    if (data.GetByteCount() < 4)
        return CString();
    return FormatString("%u.%u.%u.%u", unsigned{data[3]}, unsigned{data[2]}, unsigned{data[1]}, unsigned{data[0]});
}

void CAdvAnlzTools::ByteToHex(const unsigned char* data, const unsigned char* mask, CString& out, int count) const
{
    CConvertBases::ByteToHex(data, mask, out, count);
}

void CAdvAnlzTools::ByteToBin(const unsigned char* data, const unsigned char* mask, CString& out, int count) const
{
    CConvertBases::ByteToBin(data, mask, out, count);
}

void CAdvAnlzTools::BinToByte(const CString& bin, unsigned char* data, unsigned char* mask) const
{
    CConvertBases::BinToByte(bin, data, mask);
}

CString CAdvAnlzTools::TxtToHex(const CString& text) const
{
    return CConvertBases::TxtToHex(text);
}

CString CAdvAnlzTools::HexToTxt(const CString& hex) const
{
    return CConvertBases::HexToTxt(hex);
}
