// CConvertBases: numbers written as text, converted between binary,
// hexadecimal, decimal and character forms.
//
// Binary texts are written most significant digit first with '0', '1' and
// 'X' (or 'x') for a don't-care bit. Hexadecimal texts use '0'-'9', 'A'-'F'
// (lower case where a conversion says so), 'X' for four don't-care bits and
// '?' for a digit whose four bits are partly don't-care or otherwise not
// representable. The conversions keep 'X' and '?' meaningful, so a pattern
// typed with don't-care digits survives a change of radix.
//
// The class has no data; every operation is static, so callers may keep an
// object (as the suite's classes do) or call through the class.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CConvertBases
{
public:
    // The bases Base1ToBase2 converts between; other values pass the text
    // through unconverted.
    enum NumBaseEnum
    {
        Binary = 0,
        Hexadecimal = 2
    };

    CConvertBases() = default;
    virtual ~CConvertBases() = default;

    // --- digits and groups ---------------------------------------------------

    // '1'-'9' give 1 to 9, 'A'-'F' and 'a'-'f' 10 to 15, anything else 0.
    static int HexCharToInt(char c);
    // A hex digit as four binary digits; 'X' gives "XXXX", 'x' "xxxx", any
    // other character "????".
    static CString Hex1ToBin4(char c);
    // The same for a one-character text, but 'x' also gives "XXXX"; a text
    // of another length gives "????".
    static CString Hex1ToBin4(const CString& digit);
    // "0000".."1111" give "0".."F"; four 'X'/'x' give "X"; anything else "?".
    static CString Bin4ToHex1(const CString& group);
    static char Bin4ToHex1char(const CString& group);
    // Two upper-case hex digits.
    static CString _i8ToHex(unsigned char value);

    // --- whole texts -----------------------------------------------------------

    // Binary to hex. The text is upper-cased and extended at its front to
    // whole groups of four: with 'X' when the incomplete first group is all
    // 'X', else with '0'. The flag does not change the result.
    static CString BinToHex(const CString& bin, bool flag = true);
    // As BinToHex; with zeros the front is always extended with '0'. Unless
    // digits is -1 the result is fitted to that many digits (ExtendString
    // with '0' on the left).
    static CString BinToHex2(const CString& bin, int digits, bool zeros);
    // Hex to binary, four digits per hex digit. Unless bits is -1 the result
    // is fitted to that many digits (ExtendString with '0' on the left).
    static CString HexToBin(const CString& hex, int bits);
    // Hex to binary where every '?' digit takes its four binary digits from
    // the same digit position of the current binary pattern (extended at its
    // front to whole groups as BinToHex does). A '?' beyond the current
    // pattern gives "????". When the current pattern is shorter than the
    // result, only its length of rightmost digits is returned.
    static CString HexToBin(const CString& hex, const CString& current);
    // Binary to hex (BinToHex), hex to binary (HexToBin with -1); any other
    // pair returns the text unchanged.
    static CString Base1ToBase2(NumBaseEnum from, NumBaseEnum to, const CString& text);

    // The decimal text of a binary text's value (_btoi64).
    static CString BinToDec(const CString& bin);
    // The binary text, without leading zeros, of a decimal number (optional
    // white space and sign, then digits; a value beyond 64 bits saturates).
    static CString DecToBin(const char* dec);
    // The same fitted to n digits (ExtendString with '0' on the left).
    static CString DecToBin(const CString& dec, int n);
    // The decimal text of a hex text's value (HexCharToInt per digit).
    static CString HexToDec(const CString& hex);

    // Signed decimal text.
    static CString IntToDec(LONGLONG value);
    // Binary text without leading zeros ("0" for 0); a negative value gives
    // all 64 digits.
    static CString IntToBin(LONGLONG value);
    // Exactly n binary digits, zero-filled; a longer value keeps its low n.
    static CString IntToBin(ULONGLONG value, int n);
    // Exactly n lower-case hex digits, zero-filled; a longer value keeps its
    // low n.
    static CString IntToHex(LONGLONG value, int n);
    // Writes the binary digits of the value right-aligned into the first n
    // characters of buffer, the rest '0'. Writes no terminator.
    static void IntToString(LONGLONG value, char* buffer, int n);

    // Each group of eight binary digits as one character (_btoi8); a short
    // last group is dropped.
    static CString BinToTxt(const CString& bin);
    // Each character as two upper-case hex digits of its byte value.
    static CString TxtToHex(const CString& text);
    // Each pair of hex digits as one character (htoi); an odd last digit
    // gives the character of its own value ("416a7" is "Aj\x07").
    static CString HexToTxt(const CString& hex);

    // Hex text to bytes: length / 2 bytes, first pair byte 0, first digit of
    // a pair its high nibble. 'X' (either case) sets the nibble in the mask
    // and 0 in the data. Both buffers (mask may be null) are zeroed first;
    // nothing is written for a text of fewer than two characters.
    static void HexToByte(const CString& hex, unsigned char* data, unsigned char* mask);
    // Bytes to hex text: two upper-case digits per byte, appended to out.
    // With a mask, a digit whose mask nibble is 0xF shows 'X' and one whose
    // mask nibble is partly set shows '?'.
    static void ByteToHex(const unsigned char* data, const unsigned char* mask, CString& out, int count);
    // Bytes to binary text: eight digits per byte, bit 7 first, appended to
    // out; 'X' where the mask bit is set.
    static void ByteToBin(const unsigned char* data, const unsigned char* mask, CString& out, int count);
    // Binary text to bytes: length / 8 bytes (a short last group is
    // ignored), first digit bit 7 of byte 0; '1' sets the data bit, 'X' or
    // 'x' the mask bit. Both buffers (mask may be null) are zeroed first.
    static void BinToByte(const CString& bin, unsigned char* data, unsigned char* mask);

    // s padded with c to n characters (on the left when left is set, else on
    // the right) when it is not longer than n; else its rightmost n.
    static CString ExtendString(const CString& s, char c, int n, bool left);
    // Padded on the left with '0' to whole groups of four.
    static CString ExtendZeroLeft(const CString& s);
    // '0' and '1' swapped, 'X'/'x' become 'X'; any other character makes
    // the result empty.
    static CString Complement(const CString& bin);

    // --- tests and numbers -------------------------------------------------------

    // Every character '0' or '1' (or 'X'/'x' when allowX); empty passes.
    static BOOL IsBin(const CString& text, int allowX);
    // Every character a hex digit (either case), 'X'/'x' or '?'; empty
    // passes.
    static BOOL IsHex(const CString& text);
    // The binary value kept in 8 bits; 0 when a character is not '0'/'1'.
    static int btoi(const CString& bin);
    // 0 for more than 8 characters, '?' for a bad character, else the value.
    static unsigned char _btoi8(const CString& bin);
    // 0 for more than 32 (64) characters or a bad character, else the value.
    static DWORD _btoi32(const CString& bin);
    static ULONGLONG _btoi64(const CString& bin);
    // The hex value, HexCharToInt per digit, in 32 bits.
    static int htoi(const CString& hex);
    // The number of decimal digits (1 for 0 to 9; the sign not counted).
    static int GetDigitsNo(int value);
    // Nonzero when both have the same length and every position holds equal
    // characters or an 'X'/'x' in either.
    static BOOL Match(const CString& a, const CString& b);
    // The text matches the pattern over the pattern's length (case ignored,
    // 'X' in either matches anything); a longer text matches only when the
    // pattern ends with 'X'.
    static BOOL MatchExt(const CString& text, const CString& pattern);
};
