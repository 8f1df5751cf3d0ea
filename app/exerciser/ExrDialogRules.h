// What the exerciser editor's dialogs decide, as plain code: the class and
// request dialogs (type and code, setup text, their refusals), the endpoints
// setting dialog (what it offers, its rows, the Add checks), the bit-width
// dialogs (which packet bit each control edits) and the refresh dialog (its
// range choices, kind lists and number checks). The windows gather their
// controls' state, call these and show the result.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <functional>
#include <vector>

class CDataBlockList;
class CEndpointTable;
class CExrProgramBuilder;
class CExrClassesData;
class CExrClassReqCodes;
class CTransferList;
class CUSBPacket;

namespace exrdialogs {

// --- classes and class requests ---------------------------------------------------------

constexpr const char* kEnterClassName = "Please enter class name.";
constexpr const char* kDuplicateRequest = "A request with this type and code already is defined.";
constexpr const char* kClassWithoutRequests = "Please enter proper request(s) for class %s.";

// The type and code entry fitted to four digits (cut on the right, padded
// with '0' on the left) and made a class request: bit 12 cleared, bit 13
// set ("8" gives "2008", "FFFF" gives "EFFF").
CString NormaliseTypeCode(const CString& entered);
// The setup entry fitted to 16 digits the same way, its first four digits
// replaced by the type and code.
CString PrefixSetup(const CString& typeCode, const CString& setup);
// The class-name dialog's refusal, or empty.
CString CheckClassName(const CString& name);
// The request dialog's OK: the refusal when another request of the class
// (not the edited one) has the setup's type and code; empty otherwise.
CString CheckRequest(const CExrClassReqCodes* cls, int editedIndex, const CString& setup);
// The definition dialog's OK: the refusal naming the first class without
// requests, or empty.
CString CheckClassesHaveRequests(const CExrClassesData& set);

// A choice list entry: its text and item data.
struct SChoice
{
    CString text;
    int data = -1;
};
// The classes of the set in order (data: the class id), then "None" (-1).
std::vector<SChoice> ClassChoices(const CExrClassesData& set);
// The selection after removing entry i of a list now count long: i when
// still in range, else the new last entry (-1 when empty).
int SelectionAfterRemove(int removed, int count);

// The request value dialog: the value shown (two hex digits) and the value
// read back from the entry (hex, empty gives 0).
CString RequestValueText(int value);
int ReadRequestValue(const CString& entry);

// --- endpoints setting --------------------------------------------------------------------

constexpr const char* kInvalidMaxPacketSize = "Invalid maximum packet size.\nPlease enter non-zero number smaller than 1025.";
constexpr const char* kNoAddress = "There is not any selected device address";
constexpr const char* kNoEndpoint = "There is not any selected endpoint.";
constexpr const char* kEndpointAssigned =
    "Selected endpoint is assigned before.\nPlease remove previous assigned endpoint.";

// Where addresses and endpoints are offered from (the program's inventory).
struct SInventoryView
{
    std::function<bool(int address)> addressPresent;
    std::function<bool(int address, int endpoint)> endpointPresent;
};
// Addresses 0 to 127 present with at least one endpoint 0 to 15 ("Dev Addr
// 0x%.2X"), and the endpoints 0 to 15 of one address ("Endpoint 0x%.2X").
std::vector<SChoice> OfferedAddresses(const SInventoryView& inventory);
std::vector<SChoice> OfferedEndpoints(const SInventoryView& inventory, int address);

// The four texts of a table entry's row.
std::array<CString, 4> EndpointRowTexts(BYTE address, BYTE endpoint, WORD maxPacketSize, WORD classId,
                                        const CExrClassesData& classes);

// The Add command: addressData, endpointData and classData are the item
// data of the selections (-1 when nothing is selected). Checked in order:
// the size, the address, the endpoint, an existing entry; the refusal
// (focusSize set for the size) or, when none, the entry is appended.
struct SAddEndpoint
{
    CString refusal;
    bool focusSize = false;
};
SAddEndpoint AddEndpoint(CEndpointTable& table, int addressData, int endpointData, int maxPacketSize,
                         int classData);

constexpr const char* kSizeChangedQuestion =
    "Endpoint size is changed, do you want update program according to new changes.";
constexpr const char* kUpdatingProgram = "Updating Host Exerciser Program";
constexpr const char* kPartlyModified = "Only part of program is modified.";
// Above this many transfers the refit shows its progress.
constexpr int kRefitProgressAbove = 1000;

// Fits every transfer's data stage to the table's maximum packet size of
// its device address and endpoint, without asking (a transfer that takes
// its data from a data block rebuilds it), then lays the program out once
// (a full re-timing when the builder re-times on its own, else a
// renumbering). keepGoing(i) is asked before transfer i; false stops there
// and keeps what was refitted. Gives how many transfers were refitted.
int RefitTransfers(CTransferList& program, const CEndpointTable& table, const CDataBlockList* blocks,
                   CExrProgramBuilder* builder, const std::function<bool(int)>& keepGoing);

// The class id a control transfer takes from the table (its device's
// endpoint-0 entry); 0xFFFF for other transfers.
WORD ClassIdOfTransfer(int transferType, BYTE address, const CEndpointTable* table);

// --- bit widths ------------------------------------------------------------------------------

// The list entry that stands for the two end-of-packet bits.
constexpr int kEopField = 16;
constexpr const char* kHighSpeedRefusal = "Can not set bit widths of High Speed packets";

// A field of the slider dialog: its id, name, bit count and first position.
struct SBitField
{
    int id = 0;
    CString name;
    int bits = 0;
    int first = 0;
};
// The fields the slider dialog lists for a packet, in id order (not Data),
// then "EOP".
std::vector<SBitField> SliderFields(const CUSBPacket& packet);
// The bit position that slider i of a field edits (most significant bit
// first, CRC fields least significant first); for "EOP" the end-of-packet
// bit i.
int SliderBitPosition(const SBitField& field, int slider);
// The code a slider position stands for, and back (top is 100%).
inline int CodeOfSliderPosition(int position) { return 3 - position; }
inline int SliderPositionOfCode(int code) { return 3 - code; }
// The code slider i of the field shows, and storing one.
int SliderCode(const CUSBPacket& packet, const SBitField& field, int slider);
void SetSliderCode(CUSBPacket& packet, const SBitField& field, int slider, int code);
// The "All Bits" slider: the common code of the field's bits, else 3.
int CommonCode(const CUSBPacket& packet, const SBitField& field);
void SetAllCodes(CUSBPacket& packet, const SBitField& field, int code);

// The option-button dialog: the packet kind text by PID (empty for an
// unknown one) and its field list.
CString PacketKindText(int pid);
std::vector<SBitField> OptionFields(int pid);
// The position row r of the field edits (rows most significant first); for
// "EOP" the end-of-packet bit 1 - r.
int OptionRowPosition(const SBitField& field, int row);

// --- refresh ---------------------------------------------------------------------------------

enum RangeChoice
{
    RangeAll = 0,
    RangeByPosition = 1,
    RangeByNumber = 2,
    RangeSelected = 3
};
// Item kinds of the dialog by index.
constexpr const char* kItemKinds[5] = {"Event", "Packet", "Transaction", "Split", "Transfer"};
constexpr int kKindTransfer = 4;
constexpr int kProgramEnd = 4;
constexpr int kXCursorSide = 1;

constexpr const char* kInvalidStartNumber = "Invalid start %s number %d,\nPlease enter a non-zero number smaller than %d.";
constexpr const char* kInvalidEndNumber = "Invalid end %s number %d,\nPlease enter a non-zero number smaller than %d.";

// The kinds with a nonzero count, in kind order (data: the kind index).
std::vector<SChoice> KindChoices(const std::array<int, 5>& counts);
// The range a dialog opens on.
inline int InitialRange(int selectionCount) { return selectionCount > 0 ? RangeSelected : RangeAll; }
// The position sides offered ("Start of Sample"/"End of Sample", then
// "X-Cursor" when the cursor is set).
std::vector<SChoice> PositionChoices(bool start, bool xCursorValid);

// OK with range choice 2: the refusal of the start number (startEdit set) or
// of the end number; empty when both are below their kind's counts.
struct SNumberCheck
{
    CString refusal;
    bool startEdit = false;
};
SNumberCheck CheckNumbers(int range, int startKind, DWORD startNumber, int endKind, DWORD endNumber,
                          const std::array<int, 5>& counts);

// The transfers a refresh re-times, from first to last inclusive; first -1
// when nothing is re-timed. Sides left unset by the dialog (the program's
// ends) stand for the first and the last transfer; "All Samples" is the
// whole program, "Selected Samples" the first to the last selected.
struct STransferRange
{
    int first = -1;
    int last = -1;
};
STransferRange RetimedTransfers(int range, int transferCount, int startTransfer, int endTransfer,
                                const std::vector<int>& selectedTransfers);

} // namespace exrdialogs
