// The state of a radix entry control, apart from its window.
//
// A radix entry control lets a user type one bit-field value in a radix,
// with don't-care digits written as X. It keeps the last committed value (a
// masked field) apart from the text being typed: the text is parsed into
// the value only when the program sets the text, asks for the value or
// changes the format (a commit). A text that does not parse leaves the
// previous value in force, without a message.
//
// The control hands in its window text where a commit needs it and shows
// the texts this class gives back; CXMorvenalEdit and CXMorvenalComboBox
// (common/XMorvenalEdit.h) are the windows.
#pragma once

#include "common/AdvAnlzField.h"
#include "common/AdvAnlzTools.h"
#include "platform/CString.h"

#include <optional>

namespace framlet {

// The commands of a radix entry control's context menu.
enum RadixEntryCommand : UINT
{
    ID_POPUP_UNDO = 32776,
    ID_POPUP_CUT = 32777,
    ID_POPUP_COPY = 32778,
    ID_POPUP_PASTE = 32779,
    ID_POPUP_DELETE = 32780,
    ID_POPUP_SELECTALL = 32781,
    ID_POPUP_FORMAT_BIN = 32782,
    ID_POPUP_FORMAT_HEX = 32783,
    ID_POPUP_FORMAT_ASCII = 32785,
    ID_POPUP_FORMAT_DEC = 32786
};

// The toolkit takes menu ids below 32767 only: a command's menu item carries
// the command less 16384.
constexpr int RadixEntryMenuId(UINT command)
{
    return static_cast<int>(command) - 16384;
}
constexpr UINT RadixEntryCommandOf(int menuId)
{
    return static_cast<UINT>(menuId + 16384);
}

// One item of the context menu: its command (0 for a separator), its text
// (a tab before the shortcut) and its status-bar prompt (nullptr: none).
struct RadixEntryMenuItem
{
    UINT id;
    const char* text;
    const char* prompt;
};

// The items of the context menu, by position, and of its Format submenu.
extern const RadixEntryMenuItem kRadixEntryMenu[9];
extern const RadixEntryMenuItem kRadixEntryFormatMenu[4];
// The Format submenu's own text.
extern const char* const kRadixEntryFormatMenuText;

// The items of the Format submenu.
enum class FormatItem
{
    Ascii = 0,
    Hex = 1,
    Decimal = 2,
    Bin = 3
};

class CRadixEntryModel
{
public:
    CRadixEntryModel() = default;

    // 0 to 6 name themselves, 7 and 8 both RadixASCII; other values none.
    static std::optional<Radix> RadixFromInt(int radix);

    // Stores radix, widths, bit order and the Format menu flag, grays or
    // enables the radix's Format item with the flag, and takes windowText as
    // the value: parsed in the new radix (bit 0 rightmost, no length limits),
    // the field becomes whatever the parser made of it, even when the text
    // does not parse. The modified flag stays as it is.
    void Initialize(Radix radix, int maxBits, int minBits, BOOL formatMenu, BitTextOrder order,
                    const CString& windowText);

    // Nothing is converted.
    void SetRadix(Radix radix) { m_radix = radix; }
    Radix GetRadix() const { return m_radix; }

    // The commit: the window text parsed into the field in the current
    // radix, bit order and widths. Success replaces the field's data and
    // mask and clears the modified flag; failure changes nothing. Returns
    // the parser's verdict.
    BOOL Commit(const CString& windowText);
    // The committed text becomes the field printed in the current radix.
    BOOL CommitFromField();

    // Replaces the field's data and mask, prints the committed text and
    // clears the modified flag; the window text is the caller's. TRUE.
    BOOL SetData(const CAdvAnlzMaskedField& field);
    // The field as last committed. TRUE.
    BOOL GetData(CAdvAnlzMaskedField& field) const;
    const CAdvAnlzMaskedField& Field() const { return m_field; }

    // The value's text in a radix with the control's bit order, after
    // committing pending typing; empty when that commit fails.
    CString GetDataFromEngine(int radix, const CString& windowText);
    // The field's length in whole bytes.
    UINT GetDataLength() const { return m_field.GetLength() / 8; }
    // The field's bytes, most significant first, and its mask's bytes (both
    // as last committed). Nothing unless both buffers are given; each needs
    // GetDataLength() bytes.
    void GetDataFromEngine(BYTE* data, BYTE* mask) const;

    // The user changed the text since the last commit.
    bool IsModified() const { return m_modified != 0; }
    void SetModified(bool modified) { m_modified = modified ? 1 : 0; }
    const CString& GetCommittedText() const { return m_committedText; }

    // A Format command: commits pending typing (stopping, with nothing
    // changed, when that fails), switches to the command's radix (the X
    // forms for Bin and Hex) and returns the value printed in it, which the
    // control shows without a commit.
    std::optional<CString> ChangeFormat(FormatItem item, const CString& windowText);
    // The radix a Format command switches to.
    static Radix FormatRadix(FormatItem item);
    // The Format item of a radix; none for radices that have no item.
    static std::optional<FormatItem> FormatItemOf(int radix);

    // Format menu: the whole submenu kept or dropped; one item enabled
    // (enable exactly 1) or grayed, by radix (-1 all four).
    void EnableAllFormatMenu(BOOL enable) { m_bFormatMenu = enable; }
    BOOL IsFormatMenuEnabled() const { return m_bFormatMenu; }
    void EnableItem(int radix, BOOL enable);
    bool IsFormatItemEnabled(FormatItem item) const { return m_formatStates[static_cast<int>(item)] == 0; }

    // The indicator beside the control is wanted on format changes.
    void EnableSetStaticFrameText(BOOL enable) { m_bIndicator = enable; }
    BOOL IsIndicatorWanted() const { return m_bIndicator; }

    UINT GetMinBits() const { return m_minBits; }
    UINT GetMaxBits() const { return m_maxBits; }
    BitTextOrder GetBitOrder() const { return m_order; }

private:
    Radix m_radix = RadixBin;
    BitTextOrder m_order = BitTextMsbLeft;
    CAdvAnlzMaskedField m_field;
    BYTE m_modified = 0;
    BOOL m_bIndicator = FALSE;
    UINT m_minBits = 0;
    CString m_committedText;
    UINT m_formatStates[4] = {0, 0, 0, 0};  // ASCII, Hex, Decimal, Bin: 0 enabled, 1 grayed
    BOOL m_bFormatMenu = TRUE;
    UINT m_maxBits = 0;
    CAdvAnlzTools m_tools;
};

} // namespace framlet
