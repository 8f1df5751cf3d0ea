// The Class Requests\Other Descriptors page's rules, without a display: the
// rows of its three lists (string descriptors, independent descriptors,
// class requests), the bits a row's index fills in an independent
// descriptor's type and a class request's code, the entries Add makes and
// how many each list holds, and which column of a list a point falls in.
// The page (app/emulation/ui) shows them.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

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

// The lists' columns (heading, width).
struct SColumn
{
    const char* heading;
    int width;
};
inline constexpr SColumn kRequestColumns[] = {{"-", 18},         {"Req. Name", 70},  {"Dir", 40},
                                              {"R", 20},         {"Code (Bin)", 67}, {"Request (Hex)", 152}};
inline constexpr SColumn kIndependentColumns[] = {{"-", 18}, {"Type (Bin)", 67}, {"Independent Descriptor Value", 183}};
inline constexpr SColumn kStringColumns[] = {{"-", 18}, {"String Descriptor Value", 234}};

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
