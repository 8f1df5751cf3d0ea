// What the hexadecimal fields let through from the keyboard, and the
// SEEPROM Fields dialog's work on a board's EEPROM record.
#include "BoardLab.h"

#include "tools/haltest/EepromFields.h"
#include "tools/haltest/HexKeys.h"
#include "tools/haltest/HexText.h"

#include <wx/defs.h>

namespace {

using namespace brenlowtest;

TEST(HexKeys, DigitsHexLettersXAndEditingKeysPassTheRestIsDropped)
{
    // X is let through in both cases so that a number can be typed with its 0x prefix, which
    // ReadHexNumber accepts. The keyboard filter alone therefore does not guarantee valid digits.
    const int passing[] = {'0', '5', '9', 'A', 'C', 'F', 'X', 'a', 'f', 'x', WXK_NUMPAD0, WXK_NUMPAD9, WXK_F1,
                           WXK_F10, WXK_F24, WXK_BACK, WXK_TAB, WXK_RETURN, WXK_ESCAPE, WXK_SPACE, WXK_DELETE,
                           WXK_LEFT, WXK_RIGHT, WXK_HOME, WXK_END, WXK_INSERT, WXK_PAGEUP, WXK_SHIFT, WXK_CONTROL,
                           WXK_NUMPAD_DELETE, WXK_NUMPAD_LEFT};
    // The numpad's decimal key is dropped while its delete key passes. The last entry is 128, the
    // code directly above WXK_DELETE (127), and marks the upper edge of that range.
    const int dropped[] = {'G', 'W', 'Y', 'Z', 'g', 'z', WXK_NUMPAD_ADD, WXK_NUMPAD_SUBTRACT, WXK_NUMPAD_MULTIPLY,
                           WXK_NUMPAD_DIVIDE, WXK_NUMPAD_DECIMAL, WXK_ADD, WXK_DIVIDE, '-', ',', '.', '/', ';',
                           '\'', '[', ']', '=', '`', '~', WXK_MENU, WXK_WINDOWS_MENU, WXK_NUMLOCK, 0x7F + 1};
    for (int key : passing)
        EXPECT_TRUE(brenlow::HexKeyPasses(key)) << key;
    for (int key : dropped)
        EXPECT_FALSE(brenlow::HexKeyPasses(key)) << key;
    // Every row holds its range the right way round.
    for (const brenlow::SKeyRow& row : brenlow::HexKeyRows())
        EXPECT_LE(row.first, row.last) << row.what;
}

TEST(HexText, NumbersTypedAsHexadecimalAndTheFirstBadCharacter)
{
    // Reading skips a 0x or 0X prefix and stops at the first character that is no digit, so "12G4"
    // gives 0x12. An empty text gives zero.
    for (const auto& [text, value] : {std::pair{"1F90", 0x1F90u}, std::pair{"FF", 0xFFu}, std::pair{"0x10", 0x10u},
                                      std::pair{"", 0u}, std::pair{"12G4", 0x12u}, std::pair{"0X2", 2u}})
        EXPECT_EQ(brenlow::ReadHexNumber(text), value) << text;
    EXPECT_EQ(brenlow::FirstNonHexDigit("12ab"), std::nullopt);
    // Positions count from 1, and blanks count too: the blank in "12 ab" is character 3. With true
    // as second argument blanks are allowed, and only the X of "12 aX" is reported, as character
    // 5.
    EXPECT_EQ(brenlow::FirstNonHexDigit("12 ab"), 3u);
    EXPECT_EQ(brenlow::FirstNonHexDigit("12 ab", true), std::nullopt);
    EXPECT_EQ(brenlow::FirstNonHexDigit("12 aX", true), 5u);
    EXPECT_EQ(brenlow::FirstNonDecimalDigit("12A"), 3u);
    EXPECT_EQ(brenlow::ReadDecimal("300"), 300u);
    // A number above 32 bits stops at the largest value instead of wrapping round.
    EXPECT_EQ(brenlow::ReadDecimal("99999999999"), 0xFFFFFFFFu);
    EXPECT_EQ(brenlow::ReadDecimal("abc"), 0u);
}

using EepromFields = UsbBoardLab;

TEST_F(EepromFields, UpdateStoresTheEditedFieldsAsHexadecimalNumbers)
{
    brenlow::CEepromFields dialog(*m_mal->GetHAL());
    dialog.Open();
    EXPECT_EQ(dialog.fields.productId, "7677");  // EEPROM bytes 118 and 119
    EXPECT_EQ(dialog.fields.boardId, "21");
    EXPECT_EQ(dialog.fields.tcpPort.size(), 4u);
    EXPECT_EQ(dialog.fields.velDbVersion.size(), 4u);

    // Four ways to fill a field: plain digits, a prefix, nothing at all and a two-digit field. The
    // empty one is stored as zero and comes back as "0000".
    dialog.fields.tcpPort = "1F90";
    dialog.fields.udpPort = "0x10";
    dialog.fields.mcsVersion = "";
    dialog.fields.bankNumbers = "FF";
    dialog.Update();
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>());

    // What the board now holds, read afresh.
    brenlow::CEepromFields again(*m_mal->GetHAL());
    again.Open();
    EXPECT_EQ(again.fields.tcpPort, "1F90");
    EXPECT_EQ(again.fields.udpPort, "0010");
    EXPECT_EQ(again.fields.mcsVersion, "0000");
    EXPECT_EQ(again.fields.bankNumbers, "FF");
    CZEMEEPROM* record = m_mal->GetHAL()->GetEEPROM();
    // The record holds numbers and not the typed text: 0x1F90 is 8080 and 0xFF is 255.
    EXPECT_EQ(record->GetTcpPorts(), 8080);
    EXPECT_EQ(record->GetMemoryBankNumbers(), 255);

    // No change: nothing to write, and no error.
    m_board->ClearLog();
    again.Update();
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>());
    EXPECT_EQ(m_board->Log().size(), 0u);
}

TEST_F(EepromFields, ARecordThatCannotBeReadIsNamedAndShownAsItStands)
{
    brenlow::CEepromFields dialog(*m_mal->GetHAL());
    // The board falls silent only after the dialog object exists, so it is the load in Open that
    // fails.
    m_board->GoSilent(true);
    dialog.Open();
    m_board->GoSilent(false);
    EXPECT_EQ(Boxes(m_boxes), std::vector<std::string>({"Error in load SEEPROM"}));
    // Even after the failed load the fields are filled to their full width.
    EXPECT_EQ(dialog.fields.productId.size(), 4u);
    EXPECT_EQ(dialog.fields.boardId.size(), 2u);
}

} // namespace
