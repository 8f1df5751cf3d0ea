// What the entry controls admit, decided without a window.
//
// The radix entry controls (CXMorvenalEdit, CXMorvenalComboBox) judge typed
// characters by their radix, pasted texts by the same radix, and turn their
// text into a number and back. The numeric entry controls (CMorvenalEdit,
// CMorvenalComboBox) judge typed characters by an entry type:
//
//   0 decimal, 1 float, 2 hexadecimal, 3 hexadecimal with X, 4 binary,
//   5 binary with X, 6 name; any other type admits everything.
//
// Characters are judged as typed (the character a key produces, with the
// keyboard layout and Shift applied), so a shifted digit key is the symbol
// it types and every keypad digit is a digit.
#pragma once

#include "common/AdvAnlzData.h"
#include "platform/CString.h"

#include <optional>

namespace framlet {

// One typed character.
struct EntryKey
{
    char32_t ch = 0;      // the character typed
    bool keypad = false;  // typed on the numeric keypad
};

// The text a character is typed into: the whole text and the selection
// [selStart, selEnd) that the character replaces (the caret when equal).
struct EntryTextState
{
    CString text;
    int selStart = 0;
    int selEnd = 0;
};

// The text after typing the character: the selection replaced by it (a
// keypad decimal separator counts as '.'). Characters outside 8-bit text
// give nothing.
std::optional<CString> TextAfterKey(const EntryTextState& state, const EntryKey& key);

// --- radix entry ----------------------------------------------------------------

enum class KeyVerdict
{
    Refuse,        // swallowed
    Accept,        // typed; the control's text counts as changed by the user
    AcceptUnfiltered  // typed; the radix does not filter (BCD, unknown radices)
};

// Whether a radix entry control in this radix admits the character:
//   RadixDec     digits
//   RadixFloat   the text after the key is a float text (digits, spaces, at
//                most one '.')
//   RadixHex     hexadecimal digits;  RadixHexX  also X and x
//   RadixBin     0 and 1;             RadixBinX  also X and x
//   RadixName, RadixASCII  every 8-bit character, except keypad digits as the
//                first character of the selection
// '?' is never typed: a question mark comes back into a control only by
// pasting a text printed from a partly masked value.
KeyVerdict RadixKeyVerdict(int radix, const EntryKey& key, const EntryTextState& state);

// The radix's check of a whole text (an empty text always passes):
//   RadixDec 0-9 X x ?; RadixFloat, RadixBCD anything; RadixHex 0-9 A-F
//   a-f; RadixHexX also X x ?; RadixBin 0 1; RadixBinX also X x;
//   RadixName, RadixASCII anything without '?'; other radices nothing.
BOOL CheckInitText(int radix, const CString& text);
BOOL CheckDecimal(const CString& text);
BOOL CheckFloat(const CString& text);
BOOL CheckHexadecimal(const CString& text);
BOOL CheckHexadecimalX(const CString& text);
BOOL CheckBinary(const CString& text);
BOOL CheckBinaryX(const CString& text);
BOOL CheckASCII(const CString& text);
// Digits only; no filter or check of the controls uses it.
BOOL CheckBCDX(const CString& text);
// Whether the key is a digit typed on the numeric keypad; no filter of the
// controls uses it.
BOOL IsBCD(const EntryKey& key);

// What pasting clip into the text does: clip inserted at the caret or in
// place of the selection, when the result passes CheckInitText; nothing
// when it does not. The clipboard text counts up to its first NUL.
std::optional<CString> PasteResult(int radix, const EntryTextState& state, const std::string& clip);

// Whether every character of the text belongs to the radix (an empty text
// does): decimal digits, X and x; hexadecimal digits; hexadecimal digits, X,
// x and, when allowQuestion, '?'; 0 and 1; 0, 1, X and x.
bool IsDecimalString(const CString& text);
bool IsHexString(const CString& text);
bool IsHexStringX(const CString& text, bool allowQuestion);
bool IsBinaryString(const CString& text);
bool IsBinaryStringX(const CString& text);
// By radix: the checks above; RadixName and RadixASCII always, others never.
bool HasValidContent(const CString& text, int radix, bool allowQuestion);

// The character limit of a field of bits bits in a radix (0: no limit):
// decimal as many digits as the field's largest value has, hexadecimal one
// per started 4 bits, text one per started 8 bits, every other radix one
// per bit.
UINT EditCharLimit(int radix, UINT bits);

// The radix indicator shown beside a control: "(D)", "(H)", "(B)", "(T)",
// "(?)".
const char* RadixIndicatorText(int radix);

// --- numeric entry ----------------------------------------------------------------

// Whether a numeric entry control of the type admits the character. A
// combo box's float text has no spaces and its names are letters only; an
// edit's name starts with a letter and goes on with letters and digits.
bool EntryTypeAdmitsKey(int type, const EntryKey& key, const EntryTextState& state, bool comboBox);

// Float texts: digits, (edit only) spaces and at most one '.'.
bool IsFloatText(const CString& text, bool allowSpaces = true);

// --- numbers ------------------------------------------------------------------------

// The text a control shows for a number, by radix (or entry type, the same
// codes): decimal, hexadecimal and binary show the value truncated to a
// 32-bit integer without leading zeros (0 shows nothing); float shows "0.00"
// below 0.00001, else the value with 10 significant digits. Other radices
// show nothing: no text.
std::optional<CString> NumberToEntryText(int radix, float value);

// The number of a control's text: decimal digits, float digits with at most
// two fraction digits (in both, characters that are no digits are passed
// over), hexadecimal and binary as unsigned 32-bit values
// (CBitWiseOperator::HexToInt, BinToInt); other radices 0.
float EntryTextToNumber(int radix, const CString& text);

} // namespace framlet
