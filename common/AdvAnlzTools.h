// Pattern parsers and integer text helpers.
//
// CAdvAnlzTools turns typed text into a bit string (CAdvAnlzData) and, where
// wanted, a don't-care mask: binary, hexadecimal, decimal and character
// text, with X for a don't-care digit and, in the field forms, ? for "keep
// what the edited field holds under this digit". CBitWiseOperator converts
// between integers and digit text. Neither class has data: create them on
// the stack where needed.
//
// Common rules of the pattern parsers:
// - the text is trimmed of white space at both ends and upper-cased (the
//   character-text parser is only trimmed);
// - bit count n: the bits the text gives (1 per binary character, 4 per hex
//   digit, 8 per character). With a minimum m and a maximum M: when m is 0,
//   n is cut to M if M is nonzero and smaller; when m > 0, M is raised to m
//   if smaller, then n is raised to m if smaller, else cut to M if larger;
// - order BitTextLsbLeft: the leftmost binary character is bit 0;
//   BitTextMsbLeft: the rightmost is bit 0.
// Parsers return nonzero on success and 0 on text outside their grammar.
#pragma once

#include "common/AdvAnlzData.h"
#include "common/AdvAnlzField.h"

class CAdvAnlzTools
{
public:
    CAdvAnlzTools() = default;
    virtual ~CAdvAnlzTools() = default;

    // --- pattern parsers -----------------------------------------------------
    // Radix 0 decimal, 2 hexadecimal, 4 binary; any other radix fails.
    int ExtractData(const CString& text, unsigned char radix, CAdvAnlzData& out, BitTextOrder order,
                    DWORD minBits = 0, DWORD maxBits = 0) const;
    // Radix 0, 2 and 3, 4 and 5, with X digits as don't-care; others fail.
    int ExtractMaskedData(const CString& text, unsigned char radix, CAdvAnlzData& data, CAdvAnlzData& mask,
                          BitTextOrder order, DWORD minBits = 0, DWORD maxBits = 0) const;
    // The entry controls' parser: radix 0, 2 and 3, 4 and 5, 7 and 8; a ?
    // digit keeps the bits of current under it (hexadecimal and text).
    // On success out gets the data (SetData) and the mask (SetMask). On
    // failure out is set too: empty for decimal and binary, minBits zero
    // bits all don't-care for hexadecimal; text never fails.
    int ExtractMaskedData(const CString& text, unsigned char radix, CAdvAnlzMaskedField& out,
                          const CAdvAnlzMaskedField& current, BitTextOrder order, DWORD minBits = 0,
                          DWORD maxBits = 0) const;

    // --- integer text helpers ------------------------------------------------
    // 'A'..'F' give 10..15; any other character c gives c - '0'.
    int Char2Int(char c) const;
    // v (>= 0) in lower-case hex, at least four digits.
    CString Int2Str(int v) const;
    // The value of up to four hex digits (upper-case letters); of a longer
    // text only the first four count.
    int Str2Int(const CString& text) const;

    // --- baseband codes and byte helpers -------------------------------------
    // Bluetooth conventions: a LAP is the 24-bit lower address part in the
    // low 24 bits of an unsigned int, a UAP the 8-bit upper address part;
    // bit i of a value built here is the i-th bit sent over the air. Data
    // bits are taken bit 0 of byte 0 first.

    // The 16-bit payload check code (CRC-CCITT 0x1021) with the UAP as the
    // register's low byte.
    CAdvAnlzData GenerateCRC16(const CAdvAnlzData& data, unsigned char init) const;
    // The 8-bit header check code (polynomial 0xA7) over at most the first
    // 10 bits, the register starting at the UAP.
    CAdvAnlzData GenerateHEC(const CAdvAnlzData& header, unsigned char init) const;
    // The 8-bit frame check sequence of the serial-port emulation framing
    // (reflected CRC-8, x^8 + x^2 + x + 1, register 0xFF, complemented) over
    // the whole bytes of the value.
    CAdvAnlzData GenerateFCS(const CAdvAnlzData& data) const;
    // Nonzero when the frame's running register (byte 0 of the value, not
    // complemented) and the received FCS give the good-frame residue 0xCF.
    int CheckFCS(const CAdvAnlzData& reg, const unsigned char& fcs) const;
    // Rate 1/3: every bit three times. Decoding takes the majority of each
    // three; a bit count not divisible by 3 gives an empty value.
    CAdvAnlzData EncodeFEC13(const CAdvAnlzData& data) const;
    CAdvAnlzData DecodeFEC13(const CAdvAnlzData& data) const;
    // Rate 2/3: the (15,10) shortened Hamming code; every block of 10 bits
    // (the last may be shorter) is followed by its 5 parity bits. Decoding
    // keeps the first 10 of every 15 bits without correcting; a bit count
    // not divisible by 15 gives an empty value.
    CAdvAnlzData EncodeFEC23(const CAdvAnlzData& data) const;
    CAdvAnlzData DecodeFEC23(const CAdvAnlzData& data) const;
    // 0x32 when bit 23 of the LAP is 1, else 0x0D.
    unsigned char GenerateBarker(unsigned int lap) const;
    // The 34 parity bits of the sync word ((64,30) expurgated BCH code).
    ULONGLONG GenerateBCH(unsigned int lap, unsigned char barker) const;
    // The sync word, bit 0 its first bit: 34 parity bits, the LAP (bits 34
    // to 57), the barker (bits 58 to 63).
    ULONGLONG GenerateSyncWord(unsigned int lap) const;
    ULONGLONG GenerateSyncWordWithBCH(unsigned int lap, unsigned char barker, ULONGLONG parity) const;
    // The 34 parity bits of a 24-bit LAP, first parity bit in bit 0; empty
    // unless the value is exactly 24 bits long.
    CAdvAnlzData GenerateFHSParity(const CAdvAnlzData& lap) const;
    // The channel access code as 18 characters: trailer digit, the sync
    // word's 16 hex digits (most significant first), preamble digit.
    CString GenerateCAC(unsigned int lap) const;

    // Hex digits read from the start of the text up to the first other
    // character (texts of any length), two to a byte in text order (the
    // first digit the high nibble). An odd last digit is a half byte in the
    // low nibble, the bits that the count keeps, so "aBc" is 0xCAB in 12
    // bits. The bit count is the smaller of 4 x digits and maxBits;
    // returns it.
    DWORD HexToData(const CString& hex, CAdvAnlzData& out, DWORD maxBits) const;
    // The same without a limit, as a 64-bit number (Cast64Bits).
    ULONGLONG HexToData(const CString& hex) const;

    // The bytes in reverse order; the bit count becomes 8 x the byte count.
    CAdvAnlzData RevertByteOrder(const CAdvAnlzData& data) const;
    // The 64 bits in reverse order.
    ULONGLONG RevertInt64(ULONGLONG v) const;
    // Bytes 3, 2, 1 and 0 in decimal joined by "."; empty for fewer than 4
    // bytes.
    CString IpAddress(const CAdvAnlzData& data) const;
    // As CConvertBases::ByteToHex, ByteToBin and BinToByte.
    void ByteToHex(const unsigned char* data, const unsigned char* mask, CString& out, int count) const;
    void ByteToBin(const unsigned char* data, const unsigned char* mask, CString& out, int count) const;
    void BinToByte(const CString& bin, unsigned char* data, unsigned char* mask) const;
    // Each character as two upper-case hex digits; and back, each pair of
    // hex digits as one character (as CConvertBases).
    CString TxtToHex(const CString& text) const;
    CString HexToTxt(const CString& hex) const;

private:
    // The 5 parity bits of the 10-bit block starting at bit from (bits past
    // the end of the value count as 0), parity bit 0 first.
    unsigned InternalEncodeFEC23(const CAdvAnlzData& data, DWORD from) const;

    int ExtractDecData(const CString& text, CAdvAnlzData& out, DWORD minBits, DWORD maxBits) const;
    int ExtractHexData(const CString& text, CAdvAnlzData& out, BitTextOrder order, DWORD minBits,
                       DWORD maxBits) const;
    int ExtractBinData(const CString& text, CAdvAnlzData& out, BitTextOrder order) const;

    int ExtractDecMaskedData(const CString& text, CAdvAnlzData& data, CAdvAnlzData& mask, DWORD minBits,
                             DWORD maxBits) const;
    int ExtractHexMaskedData(const CString& text, CAdvAnlzData& data, CAdvAnlzData& mask, BitTextOrder order,
                             DWORD minBits, DWORD maxBits) const;
    int ExtractBinMaskedData(const CString& text, CAdvAnlzData& data, CAdvAnlzData& mask, BitTextOrder order,
                             DWORD minBits, DWORD maxBits) const;
    int ExtractHexMaskedData(const CString& text, CAdvAnlzMaskedField& out, const CAdvAnlzMaskedField& current,
                             BitTextOrder order, DWORD minBits, DWORD maxBits) const;
    int ExtractASCIIMaskedData(const CString& text, CAdvAnlzMaskedField& out, const CAdvAnlzMaskedField& current,
                               BitTextOrder order, DWORD minBits, DWORD maxBits) const;

    // Bits needed for v: 64 for a negative v, else the position of its
    // highest set bit plus one, at least 1.
    static DWORD GetDecimalLength(LONGLONG v);
};

class CBitWiseOperator
{
public:
    CBitWiseOperator() = default;
    virtual ~CBitWiseOperator() = default;

    // The low 4n bits as exactly n upper-case hex digits.
    CString IntToHex(ULONGLONG v, int n) const;
    // The low n bits as n binary digits, most significant first.
    CString IntToBin(ULONGLONG v, int n) const;
    // v modulo 10^n as n decimal digits, zero-filled. (n < 1: empty, for
    // all three.)
    CString IntToDec(ULONGLONG v, int n) const;

    // Each character doubles the value and adds 1 for '1'.
    DWORD BinToInt(const CString& text) const;
    ULONGLONG BinToInt64(const CString& text) const;
    // Each character multiplies by 10 and adds its digit (non-digits 0).
    DWORD DecToInt(const CString& text) const;
    // Digits 0-9, A-F, a-f; other characters add 0.
    DWORD HexToInt(const CString& text) const;
    // The same value cut to its low n bits.
    DWORD HexToInt(const CString& text, int n) const;

    // The bits in reverse order.
    BYTE Reverse(BYTE v) const;
    WORD Reverse16(WORD v) const;

    // text padded on the left with '0' to n characters when it is shorter;
    // an empty text otherwise.
    CString ExtendZeroLeft(const CString& text, int n) const;
    // text without its leading '0' characters (all zeros: empty).
    CString DeleteZeroLeft(const CString& text) const;
};
