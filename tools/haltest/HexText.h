// The texts of the test tool's fields: hexadecimal entry read as values and
// bytes, bytes written back as text, and the check that refuses a
// character that is no digit of its reading (pasted text is not filtered
// by the keys). Plain logic: the dialogs only move texts to and from their
// controls.
#pragma once

#include "platform/Types.h"

#include <cstdarg>
#include <optional>
#include <string>
#include <vector>

namespace brenlow {

// printf into a std::string.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool IsHexDigit(char c);
int HexDigitValue(char c);  // -1 for a character that is none

// The 1-based position of the first character of text that is not a
// hexadecimal digit (blanks pass when allowBlanks); nothing when all are.
std::optional<size_t> FirstNonHexDigit(const std::string& text, bool allowBlanks = false);
// The same for decimal digits.
std::optional<size_t> FirstNonDecimalDigit(const std::string& text);

// "Character 3 of the data is not a hexadecimal digit."
std::string NotHexMessage(size_t position, const char* fieldName);
std::string NotDecimalMessage(size_t position, const char* fieldName);

// The text without blanks (spaces, tabs, line ends).
std::string WithoutBlanks(const std::string& text);

// Value reading: a text of odd length gets a leading 0, each digit the next
// four bits, the first the most significant; empty reads as 0. The text
// holds hexadecimal digits only.
DWORD ValueReading(const std::string& text);
// Byte reading: a text of odd length gets a leading 0; the first two
// characters give the byte, the first its upper four bits; empty reads as 0.
BYTE ByteReading(const std::string& text);
// The configuration bytes: the text's whole pairs, at most 8, each by byte
// reading; the rest of the 8 bytes 0.
std::vector<BYTE> ConfigurationBytes(const std::string& text);

// Bytes from pairs of hexadecimal characters of text (no blanks), at most
// count bytes; an odd last digit is dropped.
std::vector<BYTE> HexPairs(const std::string& text, size_t count);
// Each byte as "%02X" followed by separator.
std::string BytesAsHex(const BYTE* bytes, size_t count, const char* separator = "");

// A number typed as hexadecimal: an optional 0x prefix, reading stops at
// the first character that is not a hexadecimal digit, empty reads as 0.
DWORD ReadHexNumber(const std::string& text);
// A decimal number as the dialogs read their decimal fields: leading
// digits only, empty or not a number reads as 0, too large gives the
// largest value.
DWORD ReadDecimal(const std::string& text);
int ReadInt(const std::string& text);

} // namespace brenlow
