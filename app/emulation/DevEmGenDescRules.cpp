/*
 * Builds the texts and column widths of three descriptor lists and edits the entries behind them.
 * Codes and types travel as binary text: PadBits brings the user's digits to a fixed length,
 * BitsValue turns them into a number, and the row's index is added in the low bits. The Apply
 * functions rewrite these bytes for existing entries, and the Add functions use the same formula
 * for a new last entry, so a byte always ends in its row's position. All state lives in the
 * document passed in.
 */
#include "app/emulation/DevEmGenDescRules.h"

#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/AnalAdvDevModeTables.h"

#include <algorithm>
#include <string>

namespace devemgendesc {

namespace {

unsigned BitsValue(const CString& bits)
{
    unsigned value = 0;
    // Characters other than "0" and "1" are skipped, so "1 01" reads as 5, and a text without
    // digits gives 0.
    for (char c : bits.str())
        if (c == '0' || c == '1')
            value = value * 2 + static_cast<unsigned>(c - '0');
    return value;
}

} // namespace

CString BinaryText(unsigned value, int digits)
{
    std::string out(static_cast<size_t>(digits), '0');
    // Bit i lands i places from the right: value 5 in 8 digits gives "00000101". Bits above the
    // given digits are dropped, and digits must not exceed the width of unsigned because of the
    // shift.
    for (int i = 0; i < digits; ++i)
        if (value & (1u << i))
            out[static_cast<size_t>(digits - 1 - i)] = '1';
    return CString(out.c_str());
}

CString PadBits(const CString& bits, int digits)
{
    std::string text = bits.str();
    // Cutting first keeps the padding length below from going negative. For 6 digits, "101"
    // becomes "000101" and "11000101" becomes "000101".
    if (static_cast<int>(text.size()) > digits)
        text = text.substr(text.size() - static_cast<size_t>(digits));
    return CString((std::string(static_cast<size_t>(digits) - text.size(), '0') + text).c_str());
}

const char* DirectionText(int direction)
{
    static const char* const texts[] = {"H->D", "D->H"};
    return texts[direction == 1 ? 1 : 0];
}

const char* RecipientText(int recipient)
{
    static const char* const texts[] = {"D", "I", "E"};
    return texts[recipient >= 0 && recipient <= 2 ? recipient : 0];
}

std::vector<CString> StringRow(const CAnalAdvDevModeStringData& entry)
{
    return {entry.m_strText};
}

std::vector<CString> IndependentRow(const CAnalAdvDevModeIndDescData& entry)
{
    return {BinaryText(entry.m_nType, 8), entry.m_strValue};
}

std::vector<CString> RequestRow(const CAnalAdvDevModeClassReqData& entry)
{
    // The order has to follow kRequestColumns after its icon column, since the texts carry no
    // column of their own.
    return {entry.m_strName, DirectionText(entry.m_nDirection), RecipientText(entry.m_nRecipient),
            BinaryText(entry.m_nRequest, 8), entry.m_strData};
}

std::vector<CString> ColumnVocabulary(EColumnShows shows)
{
    switch (shows) {
    case EColumnShows::Direction:
        return {DirectionText(0), DirectionText(1)};
    case EColumnShows::Recipient:
        return {RecipientText(0), RecipientText(1), RecipientText(2)};
    case EColumnShows::EightBits:
        // Any mix of the two digits is no wider than the wider digit's run.
        return {BinaryText(0, 8), BinaryText(0xFF, 8)};
    case EColumnShows::Icon:
    case EColumnShows::UserText:
        break;
    }
    return {};
}

int ColumnWidth(const SColumn& column, const std::vector<CString>& rowTexts, int imageWidth,
                const std::function<int(const CString&)>& measure)
{
    int width = column.width;
    // The width only ever grows from the column's least width. A heading measured at 20 needs 32
    // with its margin, so a 40 wide column stays at 40.
    auto fit = [&](const CString& text) {
        if (!text.IsEmpty())
            width = std::max(width, measure(text) + kColumnTextMargin);
    };
    fit(column.heading);
    for (const CString& text : ColumnVocabulary(column.shows))
        fit(text);
    if (column.shows == EColumnShows::Icon)
        width = std::max(width, imageWidth + kColumnImageMargin);
    else
        for (const CString& text : rowTexts)
            fit(text);
    return width;
}

int RecipientEntryOf(const CString& rText)
{
    // The entry must begin with the given text, case included, so "I" finds "Interface" at 1. An
    // empty text would be a prefix of every entry, so it is ruled out; no match also gives 0.
    for (int i = 0; i < static_cast<int>(std::size(kRecipientEntries)); ++i)
        if (!rText.IsEmpty() && std::string(kRecipientEntries[i]).rfind(rText.str(), 0) == 0)
            return i;
    return 0;
}

int DirectionEntryOf(const CString& dirText)
{
    return dirText.str() == DirectionText(1) ? 1 : 0;
}

void ApplyTypeBits(CAnalAdvDevModeDoc& doc, const CString& bits)
{
    // Six type bits and two index bits fill one byte. Bits "000011" give 3, so the entry at index
    // 2 gets 3 * 4 + 2 = 14.
    const unsigned high = BitsValue(PadBits(bits, kTypeBits));
    auto& entries = doc.GetIndependents();
    for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(kMaxIndependents); ++i)
        if (entries[i])
            entries[i]->m_nType = static_cast<BYTE>((high << kTypeIndexBits) + i);
}

void ApplyRequestCodeBits(CAnalAdvDevModeDoc& doc, const CString& bits)
{
    // Here five code bits leave room for three index bits: "00010" gives 2, and the entry at index
    // 3 gets 2 * 8 + 3 = 19.
    const unsigned high = BitsValue(PadBits(bits, kRequestCodeBits));
    auto& entries = doc.GetRequests();
    for (size_t i = 0; i < entries.size() && i < static_cast<size_t>(kMaxRequests); ++i)
        if (entries[i])
            entries[i]->m_nRequest = static_cast<BYTE>((high << kRequestIndexBits) + i);
}

bool AddString(CAnalAdvDevModeDoc& doc)
{
    auto& entries = doc.GetStrings();
    // A full list is refused before anything is made, so a false return leaves the document
    // unchanged.
    if (entries.size() >= static_cast<size_t>(kMaxStrings))
        return false;
    auto entry = std::make_unique<CAnalAdvDevModeStringData>();
    entry->m_strText = kNewStringText;
    entry->m_bDefined = 0;
    entries.push_back(std::move(entry));
    return true;
}

bool AddIndependent(CAnalAdvDevModeDoc& doc, const CString& value, const CString& typeBits)
{
    auto& entries = doc.GetIndependents();
    if (entries.size() >= static_cast<size_t>(kMaxIndependents))
        return false;
    // The size before the push is the new entry's position, which becomes the low bits of its
    // type.
    const unsigned index = static_cast<unsigned>(entries.size());
    auto entry = std::make_unique<CAnalAdvDevModeIndDescData>(
        static_cast<BYTE>((BitsValue(PadBits(typeBits, kTypeBits)) << kTypeIndexBits) + index));
    entry->m_strValue = value;
    entries.push_back(std::move(entry));
    return true;
}

bool AddRequest(CAnalAdvDevModeDoc& doc, const CString& name, const CString& data, const CString& codeBits,
                int direction, int recipient)
{
    auto& entries = doc.GetRequests();
    if (entries.size() >= static_cast<size_t>(kMaxRequests))
        return false;
    const int index = static_cast<int>(entries.size());
    auto entry = std::make_unique<CAnalAdvDevModeClassReqData>(index);
    entry->m_strName = name;
    entry->m_strData = data;
    entry->m_nRequest =
        static_cast<BYTE>((BitsValue(PadBits(codeBits, kRequestCodeBits)) << kRequestIndexBits) + static_cast<unsigned>(index));
    // Unknown direction and recipient values are stored as 0, which keeps the entry inside the
    // text tables.
    entry->m_nDirection = static_cast<BYTE>(direction == 1 ? 1 : 0);
    entry->m_nRecipient = static_cast<BYTE>(recipient >= 0 && recipient <= 2 ? recipient : 0);
    entry->m_bDefined = 0;
    entries.push_back(std::move(entry));
    return true;
}

int ColumnAt(const std::vector<int>& widths, int x)
{
    if (x < 0)
        return -1;
    int left = 0;
    for (size_t column = 0; column < widths.size(); ++column) {
        // A column covers its left edge but not its right one. With widths 18 and 67, x = 17 is
        // column 0, 18 is column 1 and 85 is past the end.
        left += widths[column];
        if (x < left)
            return static_cast<int>(column);
    }
    return -1;
}

} // namespace devemgendesc
