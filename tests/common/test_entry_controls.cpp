// What the entry controls decide without a display: which typed characters
// a radix or entry type admits, what a paste makes of the text, the
// character limit per radix, number texts, and the committed value of a
// radix entry control kept apart from the text being typed; the note's time
// stamp and text storage, and how the check list draws its rows.
#include "common/EntryFilters.h"
#include "common/MorvenalListbox.h"
#include "common/NoteDlg.h"
#include "common/RadixEntryModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using framlet::EntryKey;
using framlet::EntryTextState;
using framlet::KeyVerdict;

// --- typed characters by radix --------------------------------------------------------

struct RadixKeyCase
{
    // A plain int, so that the table can also hold 9 and -1, which name no radix and must pass
    // unfiltered.
    int radix;
    char32_t ch;
    // Tells the numeric keypad from the main block: the same '1' typed into an empty RadixASCII
    // text is accepted from the main block and refused from the keypad.
    bool keypad;
    const char* text;
    // The selection runs from selStart up to but not including selEnd; equal values mean a caret.
    // The typed character takes the place of the selection, so a verdict can depend on what is
    // selected.
    int selStart;
    int selEnd;
    KeyVerdict expected;
};

// Each row builds the control's state before the key and asks for one verdict. Nothing is typed,
// so the rows are independent and can stand in any order.
TEST(RadixKeyFilter, AdmitsTheCharactersOfTheRadix)
{
    constexpr auto R = KeyVerdict::Refuse;
    constexpr auto A = KeyVerdict::Accept;
    // A verdict of its own, so that a radix without a filter can be told from one that looked at
    // the character and admitted it.
    constexpr auto U = KeyVerdict::AcceptUnfiltered;
    // Rows with the same key but another selection show that the resulting text counts. A '.'
    // after "1.5" would give "1.5." and is refused; with 0 to 3 selected it replaces the whole
    // text, leaving ".", and is accepted. Likewise a keypad '1' over the selected "AB" would come
    // first and is refused.
    const RadixKeyCase cases[] = {
        // Binary with X: 1, 0, X and keypad 0 and 1; 2 and the shifted 1 no.
        {RadixBinX, '1', false, "", 0, 0, A},
        {RadixBinX, '0', true, "1", 1, 1, A},
        {RadixBinX, 'X', false, "1", 1, 1, A},
        {RadixBinX, 'x', false, "1", 1, 1, A},
        {RadixBinX, '2', false, "1", 1, 1, R},
        {RadixBinX, '!', false, "1", 1, 1, R},
        {RadixBin, 'X', false, "1", 1, 1, R},
        // Decimal: digits from either key block, no symbols, no X.
        {RadixDec, '5', false, "", 0, 0, A},
        {RadixDec, '5', true, "", 0, 0, A},
        {RadixDec, '%', false, "", 0, 0, R},
        {RadixDec, 'X', false, "", 0, 0, R},
        // Hexadecimal: every keypad digit is a digit; X only with the X form.
        {RadixHex, 'a', false, "", 0, 0, A},
        {RadixHex, 'F', false, "", 0, 0, A},
        {RadixHex, '0', true, "", 0, 0, A},
        {RadixHex, '9', true, "", 0, 0, A},
        {RadixHex, 'g', false, "", 0, 0, R},
        {RadixHex, 'X', false, "", 0, 0, R},
        {RadixHexX, 'X', false, "", 0, 0, A},
        {RadixHexX, 'x', false, "", 0, 0, A},
        // A question mark is never typed, whatever the radix.
        {RadixHexX, '?', false, "A", 1, 1, R},
        {RadixASCII, '?', false, "A", 1, 1, R},
        {RadixBCD, '?', false, "", 0, 0, R},
        // Float: judged on the text after the key.
        {RadixFloat, '.', false, "1.5", 3, 3, R},
        {RadixFloat, '.', false, "1.5", 0, 3, A},
        {RadixFloat, ',', true, "12", 2, 2, A},
        {RadixFloat, ' ', false, "12", 2, 2, A},
        {RadixFloat, 'e', false, "12", 2, 2, R},
        // Text: anything 8-bit text holds; no keypad digit first.
        {RadixASCII, 'A', false, "", 0, 0, A},
        {RadixASCII, '1', false, "", 0, 0, A},
        {RadixASCII, '1', true, "", 0, 0, R},
        {RadixASCII, '1', true, "AB", 0, 2, R},
        {RadixASCII, '1', true, "A", 1, 1, A},
        {RadixName, U'\u20AC', false, "A", 1, 1, A},
        {RadixASCII, U'\u4E2D', false, "A", 1, 1, R},
        // BCD and unknown radices do not filter.
        {RadixBCD, 'z', false, "", 0, 0, U},
        {9, 'z', false, "", 0, 0, U},
        {-1, '1', false, "", 0, 0, U},
    };
    for (const RadixKeyCase& c : cases) {
        const EntryTextState state{c.text, c.selStart, c.selEnd};
        // The character is printed as a number, so a failure on U+20AC reads 8364 whatever the
        // console can show.
        EXPECT_EQ(framlet::RadixKeyVerdict(c.radix, EntryKey{c.ch, c.keypad}, state), c.expected)
            << "radix " << c.radix << ", character " << static_cast<unsigned>(c.ch) << ", text '" << c.text << "'";
    }
}

// --- typed characters by entry type ------------------------------------------------------

struct EntryTypeCase
{
    int type;
    char32_t ch;
    bool keypad;
    const char* text;
    // One position serves as both ends of the selection, so these rows test a caret and never a
    // selected range.
    int sel;
    // The same type can be stricter in a combo box: type 1 then refuses the space, and type 6
    // refuses a digit even after a letter.
    bool comboBox;
    bool expected;
};

TEST(EntryTypeFilter, AdmitsTheCharactersOfTheEntryType)
{
    // Type 1 takes a '.' after "1" but not after "1.", where a second point would follow. Types 2
    // and 4 refuse the 'X' that types 3 and 5 admit.
    const EntryTypeCase cases[] = {
        {0, '5', true, "", 0, false, true},
        {0, '%', false, "", 0, false, false},
        {1, '.', false, "1", 1, false, true},
        {1, '.', false, "1.", 2, false, false},
        {1, ' ', false, "1", 1, false, true},
        {1, ' ', false, "1", 1, true, false},
        {2, '0', true, "", 0, true, true},
        {2, 'X', false, "", 0, false, false},
        {3, 'X', false, "", 0, false, true},
        {4, '1', false, "", 0, false, true},
        {4, 'X', false, "", 0, false, false},
        {5, 'x', false, "", 0, false, true},
        // A name starts with a letter and goes on with letters and digits.
        {6, '1', false, "", 0, false, false},
        {6, '1', true, "", 0, false, false},
        {6, 'a', false, "", 0, false, true},
        {6, '1', false, "a", 1, false, true},
        {6, '1', true, "a", 1, false, true},
        {6, '_', false, "a", 1, false, false},
        {6, '1', false, "a", 1, true, false},
        // Other types do not filter.
        {7, '?', false, "", 0, false, true},
        {-3, '%', false, "", 0, true, true},
    };
    for (const EntryTypeCase& c : cases) {
        // Both ends get c.sel, which makes the state a bare caret.
        const EntryTextState state{c.text, c.sel, c.sel};
        EXPECT_EQ(framlet::EntryTypeAdmitsKey(c.type, EntryKey{c.ch, c.keypad}, state, c.comboBox), c.expected)
            << "type " << c.type << ", character " << static_cast<unsigned>(c.ch) << ", text '" << c.text
            << "', " << (c.comboBox ? "combo box" : "edit");
    }
}

// --- paste -----------------------------------------------------------------------------------

TEST(RadixPaste, ReplacesTheSelectionOrInsertsAtTheCaretWhenTheRadixAdmitsTheResult)
{
    // Characters 0 and 1 are selected, so the paste replaces the leading "10" and keeps the rest:
    // "1111" + "10" gives "111110".
    const EntryTextState selected{"1010", 0, 2};
    EXPECT_EQ(framlet::PasteResult(RadixBin, selected, "1111"), CString("111110"));
    // A refused paste yields an empty optional, not an empty text. An empty text is a valid
    // result, as the last check of this test shows.
    EXPECT_FALSE(framlet::PasteResult(RadixBin, selected, "2"));

    // The caret stands between A and B, so an admitted paste lands there and nothing is removed.
    const EntryTextState caret{"AB", 1, 1};
    // Pasting is more lenient than typing: a '?' is refused as a key for RadixHexX but admitted
    // here as part of the text.
    EXPECT_EQ(framlet::PasteResult(RadixHexX, caret, "X?"), CString("AX?B"));
    EXPECT_FALSE(framlet::PasteResult(RadixHex, caret, "X"));
    // The key filter refuses a typed X for RadixDec, yet a pasted one is admitted. Don't merge the
    // two checks without deciding about this difference.
    EXPECT_EQ(framlet::PasteResult(RadixDec, EntryTextState{"", 0, 0}, "X"), CString("X"));
    EXPECT_FALSE(framlet::PasteResult(RadixASCII, caret, "what?"));
    EXPECT_EQ(framlet::PasteResult(RadixASCII, caret, "hello"), CString("AhelloB"));
    // A selection given end first, and one past the end of the text.
    EXPECT_EQ(framlet::PasteResult(RadixBinX, EntryTextState{"1010", 3, 1}, "X"), CString("1X0"));
    // The end 9 is cut back to the text length 2, so only the "0" is replaced and "1" + "X"
    // remains.
    EXPECT_EQ(framlet::PasteResult(RadixBinX, EntryTextState{"10", 1, 9}, "X"), CString("1X"));
    // The clipboard text ends at its first NUL.
    EXPECT_EQ(framlet::PasteResult(RadixBin, EntryTextState{"", 0, 0}, std::string("11\0" "22", 5)), CString("11"));
    // Unknown radices only keep an empty text.
    EXPECT_FALSE(framlet::PasteResult(12, EntryTextState{"", 0, 0}, "1"));
    // The result holds a value here, though that value is an empty text; a plain test of the
    // optional would not show the difference from a text with content.
    EXPECT_EQ(framlet::PasteResult(12, EntryTextState{"", 0, 0}, ""), CString(""));
}

// Runs two checks over the same texts because they disagree in both directions, so neither can
// stand in for the other.
TEST(RadixTexts, ChecksAndValidContentPerRadix)
{
    struct Case
    {
        int radix;
        const char* text;
        bool pasteCheck;    // CheckInitText
        bool validContent;  // HasValidContent without '?'
    };
    // "1.2.3" passes the paste check for RadixFloat but is no valid content, while "a b?" is valid
    // content for RadixASCII and fails the paste check. An empty text passes both for RadixBin.
    const Case cases[] = {
        {RadixDec, "12X?", true, false},  {RadixDec, "12x", true, true},     {RadixDec, "1A", false, false},
        {RadixFloat, "1.2.3", true, false}, {RadixHex, "aF09", true, true},  {RadixHex, "aX", false, false},
        {RadixHexX, "aX?", true, false},  {RadixHexX, "aX", true, true},     {RadixBin, "0110", true, true},
        {RadixBin, "01X", false, false},  {RadixBinX, "01Xx", true, true},   {RadixBinX, "01?", false, false},
        {RadixASCII, "a b?", false, true}, {RadixName, "a b", true, true},   {RadixBCD, "zz", true, false},
        {RadixBin, "", true, true},
    };
    for (const Case& c : cases) {
        // Comparing with FALSE turns the result into a bool first, so any nonzero value counts as
        // a pass.
        EXPECT_EQ(framlet::CheckInitText(c.radix, c.text) != FALSE, c.pasteCheck) << c.radix << " '" << c.text << "'";
        // The last argument is false, so a '?' is not admitted as a hexadecimal digit: "aX?" fails
        // here although the paste check takes it.
        EXPECT_EQ(framlet::HasValidContent(c.text, c.radix, false), c.validContent) << c.radix << " '" << c.text << "'";
    }
    // Every character after a question mark is still checked.
    EXPECT_TRUE(framlet::IsHexStringX("A?B", true));
    // The G stands behind the question mark. A check that stopped at the '?' would wrongly pass
    // this text.
    EXPECT_FALSE(framlet::IsHexStringX("A?G", true));
    EXPECT_FALSE(framlet::IsHexStringX("A?B", false));
    // CheckBCDX judges a whole text by its characters and knows nothing of the keypad; IsBCD below
    // judges a single key and depends on it.
    EXPECT_TRUE(framlet::CheckBCDX("0123456789"));
    EXPECT_FALSE(framlet::CheckBCDX("12A"));
    // Only digits of the numeric keypad are BCD keys.
    EXPECT_TRUE(framlet::IsBCD(EntryKey{'0', true}));
    EXPECT_TRUE(framlet::IsBCD(EntryKey{'9', true}));
    EXPECT_FALSE(framlet::IsBCD(EntryKey{'5', false}));
    EXPECT_FALSE(framlet::IsBCD(EntryKey{'.', true}));
}

// --- character limits, indicator texts ------------------------------------------------------

TEST(RadixTexts, CharacterLimitFitsTheFieldsLargestValue)
{
    struct Case
    {
        int radix;
        UINT bits;
        UINT limit;
    };
    // Binary needs one character per bit, hexadecimal one per four bits and text one per eight,
    // each rounded up: 9 bits make 3 hexadecimal digits, 12 bits make 2 characters. Four decimal
    // bits reach 15 and need 2 digits, three reach 7 and need 1. RadixName and RadixFloat take the
    // width itself as the limit.
    const Case cases[] = {
        {RadixBinX, 8, 8},  {RadixBin, 7, 7},   {RadixHex, 8, 2},   {RadixHexX, 9, 3},   {RadixASCII, 12, 2},
        // Decimal: as many digits as the largest value (65535, 255, ...).
        {RadixDec, 16, 5},  {RadixDec, 8, 3},   {RadixDec, 4, 2},   {RadixDec, 3, 1},    {RadixDec, 32, 10},
        {RadixDec, 64, 20}, {RadixDec, 1, 1},
        // No width: no limit.
        {RadixHex, 0, 0},   {RadixName, 8, 8},  {RadixFloat, 5, 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framlet::EditCharLimit(c.radix, c.bits), c.limit) << "radix " << c.radix << ", " << c.bits << " bits";

    // The X form shares its letter with the plain radix, so the indicator does not tell the two
    // apart.
    EXPECT_STREQ(framlet::RadixIndicatorText(RadixHexX), "(H)");
    EXPECT_STREQ(framlet::RadixIndicatorText(RadixBin), "(B)");
    EXPECT_STREQ(framlet::RadixIndicatorText(RadixDec), "(D)");
    EXPECT_STREQ(framlet::RadixIndicatorText(RadixBCD), "(T)");
    // A radix without a letter of its own still gets a text, so a caller has something to show.
    EXPECT_STREQ(framlet::RadixIndicatorText(RadixFloat), "(?)");
}

// --- numbers ---------------------------------------------------------------------------------

TEST(EntryNumbers, NumberTextsPerRadix)
{
    struct Case
    {
        int radix;
        float value;
        // An empty text and nullptr are different expectations: "" is a text that was produced,
        // nullptr means the radix produces none.
        const char* text;  // nullptr: nothing written
    };
    // Zero and NaN give an empty text in the integer radices but "0.00" for RadixFloat, which
    // negative and tiny values give too. Fractions are cut, not rounded: 255.9 becomes 255, so
    // "FF". The saturated negative value -2147483648 is written in hexadecimal as a 64-bit number,
    // which puts eight F digits before 80000000.
    const Case cases[] = {
        {RadixHex, 0.0f, ""},
        {RadixBin, 0.0f, ""},
        {RadixDec, 0.0f, ""},
        {RadixHex, 255.9f, "FF"},
        {RadixHexX, 255.0f, "FF"},
        {RadixBinX, 5.0f, "101"},
        {RadixDec, 1234.7f, "1234"},
        {RadixFloat, -3.0f, "0.00"},
        {RadixFloat, 0.000001f, "0.00"},
        {RadixFloat, 12.0f, "12.00001"},
        // Out of the 32-bit range the value saturates.
        {RadixDec, 1e20f, "2147483647"},
        {RadixHex, -1e20f, "FFFFFFFF80000000"},
        {RadixDec, std::numeric_limits<float>::quiet_NaN(), ""},
        {RadixFloat, std::numeric_limits<float>::quiet_NaN(), "0.00"},
        {RadixBCD, 5.0f, nullptr},
        {RadixASCII, 5.0f, nullptr},
    };
    for (const Case& c : cases) {
        const std::optional<CString> text = framlet::NumberToEntryText(c.radix, c.value);
        // Rows without a text end here, because building a CString for comparison makes sense only
        // when one is expected.
        if (!c.text) {
            EXPECT_FALSE(text) << "radix " << c.radix;
            continue;
        }
        EXPECT_TRUE(text) << "radix " << c.radix;
        // EXPECT_TRUE reports a failure but lets the test run on, so this guard keeps an empty
        // optional from being dereferenced.
        if (text) {
            EXPECT_EQ(*text, CString(c.text)) << "radix " << c.radix << ", value " << c.value;
        }
    }
}

TEST(EntryNumbers, NumbersFromTexts)
{
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixDec, "1234"), 1234.0f);
    // An X passes the paste check for RadixDec, so the conversion has to cope with it; it counts
    // as 0.
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixDec, "X"), 0.0f);
    // Decimals after the second are cut off, not rounded: 12.345 gives 12.34. The comparison
    // allows only a few units in the last place, far less than the 0.005 dropped here.
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixFloat, "12.345"), 12.34f);
    // The space is left out and the digits close up, so "1 2.5" reads as 12.5. The key filter
    // admits spaces for RadixFloat, so such texts can be typed.
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixFloat, "1 2.5"), 12.5f);
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixFloat, "7"), 7.0f);
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixHex, "FF"), 255.0f);
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixBin, "101"), 5.0f);
    // The X forms and the others give 0 whatever the text.
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixHexX, "FF"), 0.0f);
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixBinX, "101"), 0.0f);
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixASCII, "12"), 0.0f);
    // A number survives the round trip through its float text.
    EXPECT_FLOAT_EQ(framlet::EntryTextToNumber(RadixFloat, *framlet::NumberToEntryText(RadixFloat, 3.25f)), 3.25f);
}

// --- the committed value of a radix entry control -------------------------------------------------

class RadixEntryModel : public testing::Test
{
protected:
    // The test framework builds a new fixture for each test, so every test starts with a freshly
    // constructed model and leaves nothing behind for the next.
    framlet::CRadixEntryModel model;
};

TEST_F(RadixEntryModel, InitializeTakesTheTextAsTheValue)
{
    // An X sets the mask bit and leaves the data bit 0. "1010XXXX" thus splits into data 1010 0000
    // = 0xA0 and mask 0000 1111 = 0x0F.
    model.Initialize(RadixBinX, 8, 8, TRUE, BitTextMsbLeft, "1010XXXX");
    EXPECT_EQ(model.Field().Data().Cast8Bits(), 0xA0);
    EXPECT_EQ(model.Field().Mask().Cast8Bits(), 0x0F);
    EXPECT_FALSE(model.IsModified());
    // The text passed in is read only when the modified flag is set. The flag is clear, so
    // "ignored" has no effect and the stored value is written in the radix asked for.
    EXPECT_EQ(model.GetDataFromEngine(RadixHexX, "ignored"), CString("AX"));
    EXPECT_EQ(model.GetDataFromEngine(RadixBinX, "ignored"), CString("1010XXXX"));

    // A text that does not parse still replaces the value.
    model.Initialize(RadixBin, 8, 0, TRUE, BitTextMsbLeft, "12");
    // The field ends up with length 0 instead of keeping the earlier 0xA0. This differs from
    // Commit, which leaves the old value when it refuses a text.
    EXPECT_EQ(model.Field().GetLength(), 0u);
}

TEST_F(RadixEntryModel, TypingIsCommittedOnlyWhenTheValueIsAskedFor)
{
    model.Initialize(RadixHexX, 16, 0, TRUE, BitTextMsbLeft, "12");
    // The model does not hold the typed text. It only knows that there is some, and callers pass
    // the text itself with each call that may commit it.
    model.SetModified(true);  // the user typed "12X4"
    EXPECT_EQ(model.Field().Data().Cast16Bits(), 0x12) << "typing alone leaves the value";
    // With the flag set, the text is first committed in the model's own radix, RadixHexX, and then
    // written in the one asked for: 1, 2, X, 4 become 0001 0010 XXXX 0100.
    EXPECT_EQ(model.GetDataFromEngine(RadixBinX, "12X4"), CString("00010010XXXX0100"));
    EXPECT_FALSE(model.IsModified());
    // Written in the model's radix, which asking for the binary form above did not change.
    EXPECT_EQ(model.GetCommittedText(), CString("12X4"));

    // Bytes most significant first, the mask alike; one buffer missing:
    // nothing.
    BYTE data[2] = {0xEE, 0xEE};
    // The fill value 0xEE occurs in neither result, so a byte that still holds it was not written.
    BYTE mask[2] = {0xEE, 0xEE};
    model.GetDataFromEngine(data, nullptr);
    EXPECT_EQ(data[0], 0xEE);
    // The X is the third digit, so the data is 0x1204 with that digit as 0, and the mask is
    // 0x00F0.
    model.GetDataFromEngine(data, mask);
    EXPECT_EQ(data[0], 0x12);
    EXPECT_EQ(data[1], 0x04);
    EXPECT_EQ(mask[0], 0x00);
    EXPECT_EQ(mask[1], 0xF0);
    // The length is in bytes, 16 bits making 2, and gives the size each of the two buffers needs.
    EXPECT_EQ(model.GetDataLength(), 2u);
}

TEST_F(RadixEntryModel, ARefusedCommitKeepsTheValueAndTheFlag)
{
    model.Initialize(RadixBin, 8, 0, TRUE, BitTextMsbLeft, "101");
    model.SetModified(true);
    // The '2' is no binary digit. The flag stays set after the refusal, so the next request tries
    // the text passed to it again.
    EXPECT_FALSE(model.Commit("1021"));
    EXPECT_TRUE(model.IsModified());
    // Still the 101 from Initialize; no part of the refused text was taken over.
    EXPECT_EQ(model.Field().Data().Cast8Bits(), 5);
    // A failed commit gives an empty text instead of the old value, so a caller does not mistake 5
    // for what was typed.
    EXPECT_EQ(model.GetDataFromEngine(RadixHex, "1021"), CString(""));

    // A format change does not happen either.
    EXPECT_FALSE(model.ChangeFormat(framlet::FormatItem::Decimal, "1021"));
    // The commit comes before the switch, so a text that fails in the old radix also keeps the
    // radix.
    EXPECT_EQ(model.GetRadix(), RadixBin);

    // SetData replaces the value and clears the flag.
    model.SetData(CAdvAnlzMaskedField(CAdvAnlzData(0x6ull, 8), CAdvAnlzData(0ull, 8)));
    EXPECT_FALSE(model.IsModified());
    // The radix is still RadixBin and the field is 8 bits wide, so 6 is padded with zeros to eight
    // digits.
    EXPECT_EQ(model.GetCommittedText(), CString("00000110"));
    // "1021" was refused above, but with the flag cleared by SetData it is no longer looked at and
    // the value 6 is returned.
    EXPECT_EQ(model.GetDataFromEngine(RadixDec, "1021"), CString("6"));

    // Float and BCD never commit.
    model.SetRadix(RadixFloat);
    model.SetModified(true);
    EXPECT_FALSE(model.Commit("1.5"));
    // The flag is still set from the refused float commit, so it need not be raised again.
    model.SetRadix(RadixBCD);
    EXPECT_FALSE(model.Commit("15"));
}

// One value goes through all four formats. Each call passes the text the control would show at
// that moment, and the order matters because each step starts from the radix the last one left.
TEST_F(RadixEntryModel, FormatChangesRewriteTheValueInTheXForms)
{
    model.Initialize(RadixBinX, 8, 8, TRUE, BitTextMsbLeft, "0001XXXX");
    // The upper four bits 0001 give 1 and the masked lower four give a single X.
    EXPECT_EQ(model.ChangeFormat(framlet::FormatItem::Hex, "0001XXXX"), CString("1X"));
    EXPECT_EQ(model.GetRadix(), RadixHexX);
    model.SetModified(true);  // typed "41"
    // "41" is committed as hexadecimal, the radix before the change, and only then written as
    // decimal: 4 * 16 + 1 = 65. Switching the radix first would read it as decimal 41.
    EXPECT_EQ(model.ChangeFormat(framlet::FormatItem::Decimal, "41"), CString("65"));
    // Hex and Bin select their X forms; the Decimal item selects RadixDec.
    EXPECT_EQ(model.GetRadix(), RadixDec);
    EXPECT_EQ(model.ChangeFormat(framlet::FormatItem::Ascii, "65"), CString("A"));
    // The character A is 0x41, and the 8-bit field keeps the leading zero in "01000001".
    EXPECT_EQ(model.ChangeFormat(framlet::FormatItem::Bin, "A"), CString("01000001"));
    EXPECT_EQ(model.GetRadix(), RadixBinX);
}

TEST_F(RadixEntryModel, FormatItemsAreEnabledOnlyByExactlyOne)
{
    using framlet::FormatItem;
    const FormatItem all[] = {FormatItem::Ascii, FormatItem::Hex, FormatItem::Decimal, FormatItem::Bin};
    // Asks the model afresh on each call and lists the disabled items in the order of the array
    // above, which the vector comparisons below rely on.
    auto grayed = [&] {
        std::vector<FormatItem> out;
        for (FormatItem item : all)
            if (!model.IsFormatItemEnabled(item))
                out.push_back(item);
        return out;
    };
    EXPECT_TRUE(grayed().empty());
    model.EnableItem(RadixASCII, FALSE);
    EXPECT_EQ(grayed(), std::vector<FormatItem>{FormatItem::Ascii});
    // The value 2 is neither TRUE nor FALSE and must disable the item; a test for nonzero would
    // enable it.
    model.EnableItem(RadixHex, 2);
    EXPECT_EQ(grayed(), (std::vector<FormatItem>{FormatItem::Ascii, FormatItem::Hex}));
    model.EnableItem(RadixName, FALSE);
    model.EnableItem(RadixFloat, FALSE);
    EXPECT_EQ(grayed().size(), 2u) << "radices without an item change nothing";
    // The radix -1 addresses all four items at once, for disabling here and for enabling below.
    model.EnableItem(-1, FALSE);
    EXPECT_EQ(grayed().size(), 4u);
    model.EnableItem(-1, TRUE);
    // The Initialize check that follows needs this state: with an item still disabled, its
    // expected list of one would not hold.
    EXPECT_TRUE(grayed().empty());

    // Initialize with the Format menu off grays the radix's own item.
    model.Initialize(RadixBinX, 4, 4, FALSE, BitTextMsbLeft, "");
    EXPECT_FALSE(model.IsFormatMenuEnabled());
    // The item is found from the X form too: RadixBinX disables the Bin item.
    EXPECT_EQ(grayed(), std::vector<FormatItem>{FormatItem::Bin});
}

// Both 7 and 8 give RadixASCII. Numbers outside the known range give an empty optional instead of
// a fallback radix.
TEST(RadixEntryRadices, IntegerRadicesMapSevenToText)
{
    EXPECT_EQ(framlet::CRadixEntryModel::RadixFromInt(7), RadixASCII);
    EXPECT_EQ(framlet::CRadixEntryModel::RadixFromInt(8), RadixASCII);
    EXPECT_EQ(framlet::CRadixEntryModel::RadixFromInt(0), RadixDec);
    EXPECT_EQ(framlet::CRadixEntryModel::RadixFromInt(6), RadixBCD);
    EXPECT_FALSE(framlet::CRadixEntryModel::RadixFromInt(9));
    EXPECT_FALSE(framlet::CRadixEntryModel::RadixFromInt(-1));
}

// --- the note --------------------------------------------------------------------------------

TEST(NoteLogic, TimeStampInEnglishWhateverTheLocale)
{
    // The day is padded to two digits and the hour runs from 00 to 23, so 14 stays 14. The second
    // stamp covers midnight, where the hour must read 00.
    EXPECT_EQ(framlet::FormatNoteTimeStamp(CTime(2024, 3, 5, 14, 3, 59)), CString("March 05 2024, 14:03:59"));
    EXPECT_EQ(framlet::FormatNoteTimeStamp(CTime(1999, 12, 31, 0, 0, 7)), CString("December 31 1999, 00:00:07"));
}

TEST(NoteLogic, ClosingStoresAChangedTextWithANewStamp)
{
    // The stored text uses "\r\n" while the text handed in uses "\n". Compared without converting,
    // an untouched note would look changed and get a new stamp.
    CString text("first line\r\nsecond");
    CString stamp("March 05 2024, 14:03:59");
    // The same text as shown (with "\n" line ends) is no change.
    EXPECT_FALSE(framlet::StoreNoteText("first line\nsecond", text, stamp, "now"));
    EXPECT_EQ(text, CString("first line\r\nsecond"));
    EXPECT_EQ(stamp, CString("March 05 2024, 14:03:59"));

    // Text and stamp are both read and written by the call. On a change the line ends are
    // converted back before storing, and the stamp argument is taken as given.
    EXPECT_TRUE(framlet::StoreNoteText("first line\nsecond\nthird", text, stamp, "now"));
    EXPECT_EQ(text, CString("first line\r\nsecond\r\nthird"));
    EXPECT_EQ(stamp, CString("now"));

    // Emptying the note is a change too.
    EXPECT_TRUE(framlet::StoreNoteText("", text, stamp, "later"));
    // The text is cleared and the call reports a change, so an empty text is not taken for a
    // missing one.
    EXPECT_TRUE(text.IsEmpty());
}

TEST(NoteLogic, ClicksOnTheStripMoveAndOnTheMarkClose)
{
    // The size matters because the close mark and the size corner are placed from the right and
    // bottom edges.
    const CSize client(300, 200);
    struct Case
    {
        CPoint point;
        framlet::NoteHit hit;
    };
    // Neighboring points pin down the borders: at x 17 nothing is hit and at x 18 the strip
    // begins, while x 284 still moves and x 285 closes. The close mark lies within the strip, so
    // it has to win over Move there; below it, at y 15, the strip moves the note again.
    const Case cases[] = {
        {CPoint(150, 5), framlet::NoteHit::Move},   {CPoint(18, 0), framlet::NoteHit::Move},
        {CPoint(17, 5), framlet::NoteHit::None},    {CPoint(150, 17), framlet::NoteHit::None},
        {CPoint(290, 8), framlet::NoteHit::Close},  {CPoint(285, 3), framlet::NoteHit::Close},
        {CPoint(290, 15), framlet::NoteHit::Move},  {CPoint(284, 8), framlet::NoteHit::Move},
        {CPoint(295, 195), framlet::NoteHit::Size}, {CPoint(150, 195), framlet::NoteHit::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(framlet::NoteHitTest(c.point, client), c.hit) << c.point.x << ", " << c.point.y;
}

// --- check list rows --------------------------------------------------------------------------

TEST(MorvenalListboxLook, DisabledRowsAreGrayEvenWhenSelected)
{
    using Text = framlet::ListItemLook::Text;
    // Either of the first two arguments being false makes the text gray. The third is the
    // selection, which counts only when both are true.
    const framlet::ListItemLook disabledSelected = framlet::MorvenalListItemLook(true, false, true);
    EXPECT_EQ(disabledSelected.text, Text::Gray);
    EXPECT_FALSE(disabledSelected.highlight);
    EXPECT_EQ(framlet::MorvenalListItemLook(false, true, true).text, Text::Gray);
    const framlet::ListItemLook selected = framlet::MorvenalListItemLook(true, true, true);
    EXPECT_EQ(selected.text, Text::HighlightText);
    EXPECT_TRUE(selected.highlight);
    EXPECT_EQ(framlet::MorvenalListItemLook(true, true, false).text, Text::WindowText);

    // The 14 high text is centered in the 20 high row: (20 - 14) / 2 = 3, so y is 20 + 3 = 23. The
    // indent 2 is added to the left edge.
    EXPECT_EQ(framlet::MorvenalListTextOrigin(CRect(0, 20, 100, 40), 14, 2), CPoint(2, 23));
    // The row is only 10 high. Centering would give 18, above the row, so the text starts at its
    // top instead.
    EXPECT_EQ(framlet::MorvenalListTextOrigin(CRect(0, 20, 100, 30), 14, 2), CPoint(2, 20));
}

} // namespace
