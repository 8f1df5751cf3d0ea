/*
 * Makes the bit strings of the pattern dialogs and writes them into a block. A string has one
 * character per bit, highest bit of each byte first, with 'X' possible beside '0' and '1' in a
 * defined pattern. PutPattern is the way into the block and runs the generator it is given after
 * the range check. The other functions keep no state and work from their arguments, apart from
 * ClockSeededGenerator, which reads the clock, and RandomBits, which advances the caller's
 * generator.
 */
#include "app/reports/DataPatternRules.h"

#include "common/ConvertBases.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>

namespace datapattern {

const char* ModeButtonText(int mode)
{
    return mode == ModeOverwrite ? kOverwriteText : kInsertText;
}

// byteCount serves the check, while the write uses the length of the built string, so the two must
// agree. On FALSE the generator has not run and nothing has been written.
BOOL PutPattern(CDataBlock& block, DWORD byteCount, DWORD address, int mode,
                const std::function<std::string()>& buildBits)
{
    if (!block.CheckRange(byteCount, address, mode == ModeOverwrite ? CDataBlock::CheckOverwrite
                                                                     : CDataBlock::CheckInsert))
        return FALSE;
    const std::string bits = buildBits();
    const auto count = static_cast<DWORD>(bits.size());
    if (mode == ModeOverwrite)
        block.OverwriteBits(bits.data(), count, address);
    else
        block.InsertBits(bits.data(), count, address);
    return TRUE;
}

SCounterField ReadCounterField(const CString& text, SCounterLimits limits)
{
    SCounterField field;
    CString trimmed(text);
    trimmed.Trim();
    const std::string& digits = trimmed.str();
    // At most nine digits fit an int, so atoi cannot overflow. Signs are refused, and "007" reads
    // as 7. A number outside the limits is still stored in value, so callers must test refusal
    // first.
    const bool number = !digits.empty() && digits.size() <= 9 &&
                        std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    if (!number) {
        field.refusal = "Please enter an integer.";
        return field;
    }
    field.value = std::atoi(digits.c_str());
    if (field.value < limits.low || field.value > limits.high)
        field.refusal.Format("Please enter an integer between %d and %d.", limits.low, limits.high);
    return field;
}

std::string CounterBits(int initial, DWORD count)
{
    std::string bits;
    bits.reserve(static_cast<size_t>(count) * 8);
    for (DWORD k = 0; k < count; ++k) {
        // The mask wraps the counter after 255: an initial 254 with a count of 4 gives 254, 255,
        // 0, 1.
        const unsigned value = static_cast<unsigned>(initial + static_cast<int>(k % 256)) & 0xFFu;
        for (int b = 7; b >= 0; --b)
            bits += (value >> b) & 1u ? '1' : '0';
    }
    return bits;
}

CString BinBoxFromHex(const CString& hex, const CString& currentBin)
{
    // The Hex box showed the Bin box's bits as HexBoxFromBin gives them, one
    // digit per group of four from the right. A '?' left where the user did
    // not type (the unchanged front or back of the text) keeps its group.
    std::string current = currentBin.str();
    for (char& c : current)
        if (c == 'x')
            c = 'X';
    const std::string shown = HexBoxFromBin(CString(current)).str();
    const size_t partial = current.size() % 4;
    const bool allX = partial && std::all_of(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(partial),
                                             [](char c) { return c == 'X'; });
    // A short first group is filled to four so that digit i matches bits 4i to 4i + 3: "101"
    // becomes "0101", and "XX" becomes "XXXX".
    if (partial)
        current.insert(0, 4 - partial, allX ? 'X' : '0');
    const std::string& typed = hex.str();
    const size_t common = std::min(typed.size(), shown.size());
    size_t front = 0;
    while (front < common && typed[front] == shown[front])
        ++front;
    size_t back = 0;
    // The back match stops at what the front match left over, so no digit of the shorter text is
    // matched twice.
    while (back < common - front && typed[typed.size() - 1 - back] == shown[shown.size() - 1 - back])
        ++back;
    std::string bits;
    for (size_t i = 0; i < typed.size(); ++i) {
        const char c = typed[i];
        size_t group = std::string::npos;
        // With Bin "1X000011" the box showed "?3". Typing 5 at the end gives "?35", where '?' is
        // in the front and takes group 0, "1X00"; typing it before gives "5?3", where '?' is in
        // the back and also finds group 0.
        if (c == '?' && i < front)
            group = i;
        else if (c == '?' && typed.size() - i <= back)
            group = shown.size() - (typed.size() - i);
        if (group != std::string::npos && group * 4 + 4 <= current.size())
            bits += current.substr(group * 4, 4);
        else
            bits += CConvertBases::Hex1ToBin4(CString(c)).str();
    }
    return CString(std::move(bits));
}

CString HexBoxFromBin(const CString& bin)
{
    return CConvertBases::BinToHex(bin, true);
}

std::optional<SDefinedPattern> DefinedPattern(const CString& hexBox, const CString& binBox)
{
    if (hexBox.IsEmpty())
        return std::nullopt;
    std::string bits = binBox.str();
    for (char& c : bits)
        if (c == 'x')
            c = 'X';
    if (bits.empty() || !std::all_of(bits.begin(), bits.end(), [](char c) { return c == '0' || c == '1' || c == 'X'; }))
        return std::nullopt;
    // Zeros on the left complete the digit, then the byte: "10110" becomes "00010110", hex 16. The
    // outer remainder turns a fill of 4 into 0 when the length already fits.
    bits.insert(0, (4 - bits.size() % 4) % 4, '0');
    if ((bits.size() / 4) % 2 != 0)
        bits.insert(0, 4, '0');
    SDefinedPattern pattern;
    pattern.hex = CConvertBases::BinToHex(CString(bits), true);
    pattern.bits = std::move(bits);
    return pattern;
}

DWORD SDefinedPattern::BytesRepeated(DWORD times) const
{
    // The product is taken in 64 bits and capped. Two bytes times 3000000000 would wrap to
    // 1705032704 in 32 bits and look like a smaller request.
    const ULONGLONG bytes = ULONGLONG{Bytes()} * times;
    return bytes > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(bytes);
}

std::string Repeated(const std::string& bits, DWORD times)
{
    std::string out;
    out.reserve(bits.size() * times);
    for (DWORD i = 0; i < times; ++i)
        out += bits;
    return out;
}

std::string RandomBits(DWORD count, std::mt19937& generator)
{
    std::uniform_int_distribution<int> byte(0, 255);
    std::string bits;
    bits.reserve(static_cast<size_t>(count) * 8);
    for (DWORD k = 0; k < count; ++k) {
        const int value = byte(generator);
        for (int b = 7; b >= 0; --b)
            bits += (value >> b) & 1 ? '1' : '0';
    }
    return bits;
}

std::mt19937 ClockSeededGenerator()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch().count();
    // The clock count is split into its low and high 32 bits so that both reach the seed.
    std::seed_seq seed{static_cast<unsigned>(now), static_cast<unsigned>(static_cast<unsigned long long>(now) >> 32)};
    return std::mt19937(seed);
}

const char* DirectionText(int direction)
{
    return direction == TowardsLsb ? "Left -----> Right" : "Left <----- Right";
}

// Bit 7 is the leftmost character: value 1 at bit 5 gives "00100000", value 0 gives "11011111". A
// bit outside 0 to 7 leaves all eight characters alike.
std::string WalkingBitByte(int value, int bit)
{
    const char on = value ? '1' : '0';
    const char off = value ? '0' : '1';
    std::string byte(8, off);
    if (bit >= 0 && bit <= 7)
        byte[static_cast<size_t>(7 - bit)] = on;
    return byte;
}

std::string WalkingBits(int value, int startBit, int direction, DWORD repeat)
{
    std::string bits;
    bits.reserve(static_cast<size_t>(repeat) * 8);
    // Adding 7 keeps the sum from going negative, where % would give a negative bit. From bit 1
    // towards the lowest bit the walk is 1, 0, 7, 6, repeating after eight bytes.
    const int step = direction == TowardsLsb ? 7 : 1;  // -1 or +1 modulo 8
    for (DWORD k = 0; k < repeat; ++k)
        bits += WalkingBitByte(value, static_cast<int>((startBit + static_cast<int>(k % 8) * step) % 8));
    return bits;
}

} // namespace datapattern
