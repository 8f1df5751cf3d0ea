// The main program's radix conversion helper: every conversion of the shared
// library's CConvertBases, plus the pattern checks and bit and byte
// reversals that only the main program uses.
//
// It keeps the library's class name inside the program's namespace, so that
// the program's model refers to ostrelva::CConvertBases and the library's
// class stays reachable as ::CConvertBases in the same process.
#pragma once

#include "common/ConvertBases.h"

namespace ostrelva {

class CConvertBases : public ::CConvertBases
{
public:
    CConvertBases() = default;
    ~CConvertBases() override = default;

    // TRUE when some value that the hex pattern can stand for lies within
    // [low, high]: hex digits are fixed, 'X', 'x' and '?' stand for any
    // digit. An empty pattern is in every range.
    static BOOL IsPatternInRange(const CString& pattern, ULONGLONG low, ULONGLONG high);
    // FALSE when a length other than 0xFFFFFFFF is given and the text has
    // another length. Then every character must fit the radix: 2 hex digits
    // (either case), 3 hex digits or 'X'/'x', 5 '0', '1', 'X', 'x'; other
    // radixes accept any character. An empty text passes.
    static BOOL IsValidPattern(const CString& text, unsigned char radix, DWORD length = 0xFFFFFFFFu);
    // Each byte with its bits in reverse order.
    static void ReverseBitsOfBytes(unsigned char* out, const unsigned char* in, int count);
    // The first bits bits in reverse order: output bit bits - 1 - i is input
    // bit i (bit i is bit i % 8 of byte i / 8, least significant first). The
    // output's ceil(bits / 8) bytes are zeroed first.
    static void ReverseBitString(unsigned char* out, const unsigned char* in, int bits);
    // The text cut into groups of 2 characters (radix 2, 3), 8 (radix 4, 5)
    // or 1 (other radixes), in reverse group order; a text that is not a
    // whole number of groups comes back unchanged.
    static CString ReverseByteOrderOfText(const CString& text, unsigned char radix);
    // The leftmost n characters, or the text padded on the left with '0' to
    // n characters.
    static CString FitLength(const CString& s, int n);
    // The binary pattern as a value (every 'X'/'x' read as '0') and a mask
    // (every '1' read as '0', every 'X'/'x' as '1'), each by _btoi32.
    static void PatternToValueAndMask(const CString& bin, DWORD* value, DWORD* mask);
};

} // namespace ostrelva
