// The Class Requests\Other Descriptors page's rules, without a display: the
// rows of its three lists (string descriptors, independent descriptors,
// class requests), the bits a row's index fills in an independent
// descriptor's type and a class request's code, the entries Add makes and
// how many each list holds, and which column of a list a point falls in.
// The page (app/emulation/ui) shows them.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CAnalAdvDevModeClassReqData;
class CAnalAdvDevModeDoc;
class CAnalAdvDevModeIndDescData;
class CAnalAdvDevModeStringData;

namespace devemgendesc {

// The lists' rows: the index bits fill 3 bits of a request code and 2 of a
// descriptor type, so a list holds at most this many entries.
inline constexpr int kMaxRequests = 8;
inline constexpr int kMaxStrings = 7;
inline constexpr int kMaxIndependents = 4;
inline constexpr int kRequestCodeBits = 5;
inline constexpr int kRequestIndexBits = 3;
inline constexpr int kTypeBits = 6;
inline constexpr int kTypeIndexBits = 2;

// The combo boxes' entries, by stored value.
inline constexpr const char* kDirectionEntries[] = {"Host-To-Device", "Device-To-Host"};
inline constexpr const char* kRecipientEntries[] = {"Device", "Interface", "Endpoint"};
inline constexpr const char* kNewStringText = "Tarvenel";

// The lists' columns: heading, least width, and what the column shows
// besides its heading.
enum class EColumnShows
{
    Icon,       // the defined flag's image, no text
    UserText,   // the user's own texts (names, values)
    Direction,  // DirectionText
    Recipient,  // RecipientText
    EightBits   // a code or type as 8 binary digits
};
struct SColumn
{
    const char* heading;
    int width;
    EColumnShows shows;
};
using EShows = EColumnShows;
inline constexpr SColumn kRequestColumns[] = {
    {"-", 18, EShows::Icon},           {"Req. Name", 70, EShows::UserText},  {"Dir", 40, EShows::Direction},
    {"R", 20, EShows::Recipient},      {"Code (Bin)", 67, EShows::EightBits}, {"Request (Hex)", 152, EShows::UserText}};
inline constexpr SColumn kIndependentColumns[] = {{"-", 18, EShows::Icon},
                                                  {"Type (Bin)", 67, EShows::EightBits},
                                                  {"Independent Descriptor Value", 183, EShows::UserText}};
inline constexpr SColumn kStringColumns[] = {{"-", 18, EShows::Icon}, {"String Descriptor Value", 234, EShows::UserText}};

// What a list keeps beside a cell's text or a heading (its inner margins
// and the gap before the next column), and beside the icon of the first
// column.
inline constexpr int kColumnTextMargin = 12;
inline constexpr int kColumnImageMargin = 10;
// The texts a column may show whatever its rows hold (the user's own texts
// are the rows'); none for the icon column.
std::vector<CString> ColumnVocabulary(EColumnShows shows);
// The width a column needs to show its heading and every text it can show
// uncut: at least its least width, each of its heading, its vocabulary and
// the rows' texts as wide as measure finds it plus kColumnTextMargin, and
// the icon column its image (imageWidth) plus kColumnImageMargin.
int ColumnWidth(const SColumn& column, const std::vector<CString>& rowTexts, int imageWidth,
                const std::function<int(const CString&)>& measure);

// A value as binary digits, most significant first.
CString BinaryText(unsigned value, int digits);
// A binary text padded on the left with "0" to digits (its last digits
// when longer).
CString PadBits(const CString& bits, int digits);
// "H->D" or "D->H"; "D", "I" or "E". Values outside the tables show the
// first.
const char* DirectionText(int direction);
const char* RecipientText(int recipient);

// The texts of a row after its first (icon) column.
std::vector<CString> StringRow(const CAnalAdvDevModeStringData& entry);
std::vector<CString> IndependentRow(const CAnalAdvDevModeIndDescData& entry);
std::vector<CString> RequestRow(const CAnalAdvDevModeClassReqData& entry);

// The combo entries a selected class-request row selects: the recipient
// entry beginning with its R text, the direction whose text is its Dir.
int RecipientEntryOf(const CString& rText);
int DirectionEntryOf(const CString& dirText);

// Every independent descriptor's type becomes the 6 type bits followed by
// its index as 2 bits; every class request's code the 5 code bits followed
// by its index as 3 bits.
void ApplyTypeBits(CAnalAdvDevModeDoc& doc, const CString& bits);
void ApplyRequestCodeBits(CAnalAdvDevModeDoc& doc, const CString& bits);

// Add: the new entry at the end, or none when the list is full.
bool AddString(CAnalAdvDevModeDoc& doc);
bool AddIndependent(CAnalAdvDevModeDoc& doc, const CString& value, const CString& typeBits);
bool AddRequest(CAnalAdvDevModeDoc& doc, const CString& name, const CString& data, const CString& codeBits,
                int direction, int recipient);

// The column a point's x falls in (x from the list's left edge, scrolled
// columns included); -1 past the last column.
int ColumnAt(const std::vector<int>& widths, int x);

} // namespace devemgendesc
