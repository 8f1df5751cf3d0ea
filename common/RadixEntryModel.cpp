/*
 * Keeps one masked bit-field value apart from the text being typed, and converts between the two.
 * Text enters through Initialize and Commit, which parse it in m_radix. The two text-returning
 * calls, GetDataFromEngine and ChangeFormat, commit first when the modified flag is set, then
 * print the field. SetData goes the other way and derives the committed text from a given field.
 * The menu tables and Format item states serve the control's context menu.
 */
#include "common/RadixEntryModel.h"

namespace framlet {

// Rows 1, 6 and 8 are separators with null texts, so test the id before using text or prompt.
const RadixEntryMenuItem kRadixEntryMenu[9] = {
    {ID_POPUP_UNDO, "Undo\t Ctrl +Z", "Undo the last action"},
    {0, nullptr, nullptr},
    {ID_POPUP_CUT, "Cut\t Ctrl +X", "Cuts the selection and moves it to the clipboard"},
    {ID_POPUP_COPY, "Copy\t Ctrl +C", "Copies the selection to the Clipboard"},
    {ID_POPUP_PASTE, "Paste\t Ctrl +V", "Insert the Clipboard contents at the insertion point"},
    {ID_POPUP_DELETE, "Delete\t Del", "Deletes the selection"},
    {0, nullptr, nullptr},
    {ID_POPUP_SELECTALL, "Select All\t Ctrl +A", "Select the entire document"},
    {0, nullptr, nullptr},
};

// Rows stand in display order, not FormatItem order: row 0 is Bin, while FormatItem 0 is Ascii. A
// row number therefore can't index m_formatStates.
const RadixEntryMenuItem kRadixEntryFormatMenu[4] = {
    {ID_POPUP_FORMAT_BIN, "Bin", "Change the  content to binary"},
    {ID_POPUP_FORMAT_DEC, "Decimal", nullptr},
    {ID_POPUP_FORMAT_HEX, "Hex", "Change the  content to Hexa Decimal"},
    {ID_POPUP_FORMAT_ASCII, "ASCII", "Change the  content to Text (ASCII)"},
};

const char* const kRadixEntryFormatMenuText = "Format";

std::optional<Radix> CRadixEntryModel::RadixFromInt(int radix)
{
    if (radix < 0 || radix > RadixASCII)
        return std::nullopt;
    return radix >= RadixName ? RadixASCII : static_cast<Radix>(radix);
}

void CRadixEntryModel::Initialize(Radix radix, int maxBits, int minBits, BOOL formatMenu, BitTextOrder order,
                                  const CString& windowText)
{
    m_radix = radix;
    EnableAllFormatMenu(formatMenu);
    EnableItem(radix, formatMenu);
    m_minBits = static_cast<UINT>(minBits);
    m_order = order;
    m_maxBits = static_cast<UINT>(maxBits);

    CAdvAnlzMaskedField parsed;
    m_tools.ExtractMaskedData(windowText, static_cast<unsigned char>(radix), parsed, m_field, BitTextMsbLeft);
    m_field.SetData(parsed.Data());
    m_field.SetMask(parsed.Mask());
}

BOOL CRadixEntryModel::Commit(const CString& windowText)
{
    m_committedText = windowText;
    CAdvAnlzMaskedField parsed;
    const int ok = m_tools.ExtractMaskedData(windowText, static_cast<unsigned char>(m_radix), parsed, m_field, m_order,
                                             m_minBits, m_maxBits);
    // Only data and mask are copied over, and only after a successful parse, so a rejected text
    // leaves the modified flag set and the next read tries again.
    if (ok) {
        m_field.SetData(parsed.Data());
        m_field.SetMask(parsed.Mask());
        m_modified = 0;
    }
    return ok ? TRUE : FALSE;
}

BOOL CRadixEntryModel::CommitFromField()
{
    m_committedText = m_field.ToString(static_cast<unsigned char>(m_radix), BitTextMsbLeft);
    return TRUE;
}

BOOL CRadixEntryModel::SetData(const CAdvAnlzMaskedField& field)
{
    m_field.SetData(field.Data());
    m_field.SetMask(field.Mask());
    // Must follow the two setters, because it prints m_field.
    CommitFromField();
    m_modified = 0;
    return TRUE;
}

BOOL CRadixEntryModel::GetData(CAdvAnlzMaskedField& field) const
{
    field.SetData(m_field.Data());
    field.SetMask(m_field.Mask());
    return TRUE;
}

CString CRadixEntryModel::GetDataFromEngine(int radix, const CString& windowText)
{
    // Unmodified text is not parsed at all. Pending text is read in m_radix; the radix argument
    // affects only the printing.
    if (m_modified && !Commit(windowText))
        return CString();
    return m_field.ToString(static_cast<unsigned char>(radix), m_order);
}

void CRadixEntryModel::GetDataFromEngine(BYTE* data, BYTE* mask) const
{
    if (!data || !mask)
        return;
    const UINT n = GetDataLength();
    const CString hex = m_field.Data().ToString(RadixHex, BitTextMsbLeft);
    DWORD all = 0;
    const CString maskHex = m_field.Mask().ToBriefString(RadixHexX, all, m_order);
    // Byte i from the digits 2i and 2i + 1, as far as the text has them.
    auto fill = [&](const CString& text, BYTE* out) {
        // Stops at the shorter of buffer and text: with n = 4 and five characters, bytes 0 and 1
        // are written, and bytes 2 and 3 keep what the caller had there.
        for (UINT i = 0; i < n && static_cast<int>(2 * i + 1) < text.GetLength(); ++i)
            out[i] = static_cast<BYTE>(m_tools.Str2Int(text.Mid(static_cast<int>(2 * i), 2)));
    };
    fill(hex, data);
    fill(maskHex, mask);
}

Radix CRadixEntryModel::FormatRadix(FormatItem item)
{
    switch (item) {
    case FormatItem::Bin:
        return RadixBinX;
    case FormatItem::Hex:
        return RadixHexX;
    case FormatItem::Decimal:
        return RadixDec;
    case FormatItem::Ascii:
    default:
        return RadixASCII;
    }
}

// Not an exact inverse of FormatRadix: RadixHex maps to Hex, which maps back to RadixHexX.
std::optional<FormatItem> CRadixEntryModel::FormatItemOf(int radix)
{
    switch (radix) {
    case RadixDec:
        return FormatItem::Decimal;
    case RadixHex:
    case RadixHexX:
        return FormatItem::Hex;
    case RadixBin:
    case RadixBinX:
        return FormatItem::Bin;
    case RadixASCII:
        return FormatItem::Ascii;
    default:
        return std::nullopt;
    }
}

std::optional<CString> CRadixEntryModel::ChangeFormat(FormatItem item, const CString& windowText)
{
    // The commit has to come before m_radix changes, since the typed text is still in the old
    // radix: "10" typed as hex would otherwise be read as decimal ten.
    if (m_modified && !Commit(windowText))
        return std::nullopt;
    m_radix = FormatRadix(item);
    return m_field.ToString(static_cast<unsigned char>(m_radix), BitTextMsbLeft);
}

void CRadixEntryModel::EnableItem(int radix, BOOL enable)
{
    const UINT state = enable == 1 ? 0 : 1;
    if (radix == -1) {
        for (UINT& s : m_formatStates)
            s = state;
        return;
    }
    // A radix without a Format item changes no state.
    if (const std::optional<FormatItem> item = FormatItemOf(radix))
        m_formatStates[static_cast<int>(*item)] = state;
}

} // namespace framlet
