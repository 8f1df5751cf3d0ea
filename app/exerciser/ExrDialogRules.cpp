/*
 * Holds the decisions behind the exerciser dialogs as free functions: callers pass in the data and
 * get back texts, choice lists, positions or ranges. Most functions are pure; AddEndpoint,
 * RefitTransfers and the slider code setters change the object passed to them. The check functions
 * return an empty result when the input is acceptable. The bit width functions work as a chain:
 * SliderFields gives each field its first bit position, SliderBitPosition turns a slider into a
 * bit position, and the code readers and writers go through that mapping. Refitting changes the
 * transfers one by one and re-times the program once at the end.
 */
#include "app/exerciser/ExrDialogRules.h"

#include "app/exerciser/ExrClassesData.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/capture/TransferList.h"
#include "app/model/ConvertBases.h"
#include "app/model/EndpointTable.h"
#include "app/model/USBPacket.h"
#include "app/model/TransferProgram.h"
#include "app/model/USBTransfer.h"

#include <algorithm>

namespace exrdialogs {

namespace {

int hexValue(const CString& text)
{
    return ::CConvertBases::htoi(text);
}

} // namespace

// --- classes and class requests ---------------------------------------------------------

CString NormaliseTypeCode(const CString& entered)
{
    // Clears bit 12 and sets bit 13, leaving the other bits as entered: 1101 becomes 2101, and
    // A1FE stays as it is.
    const int v = hexValue(ostrelva::CConvertBases::FitLength(entered, 4)) & 0xFFFF;
    return FormatString("%.4X", (v & 0xEFFF) | 0x2000);
}

// Replaces the first four of the setup's sixteen digits with the type code and keeps the other
// twelve. The result has sixteen digits only if the type code has four.
CString PrefixSetup(const CString& typeCode, const CString& setup)
{
    return typeCode + ostrelva::CConvertBases::FitLength(setup, 16).Right(12);
}

CString CheckClassName(const CString& name)
{
    return name.IsEmpty() ? CString(kEnterClassName) : CString();
}

// Two requests of one class may not share a type code, the first four digits of the setup. A match
// at editedIndex is the request being edited, so saving it with its code unchanged is accepted.
// Without a class there is nothing to compare with and the check passes.
CString CheckRequest(const CExrClassReqCodes* cls, int editedIndex, const CString& setup)
{
    if (!cls)
        return CString();
    int found = -1;
    if (cls->FindRequestByTypeCode(setup.Left(4), found) && found != editedIndex)
        return kDuplicateRequest;
    return CString();
}

// Reports the first class in set order that has no request; an empty set passes.
CString CheckClassesHaveRequests(const CExrClassesData& set)
{
    for (int i = 0; i < set.GetCount(); ++i) {
        const CExrClassReqCodes* c = set.GetClassAt(i);
        if (c->GetRequestCount() == 0)
            return FormatString(kClassWithoutRequests, c->GetName().c_str());
    }
    return CString();
}

std::vector<SChoice> ClassChoices(const CExrClassesData& set)
{
    std::vector<SChoice> choices;
    for (int i = 0; i < set.GetCount(); ++i)
        choices.push_back({set.GetClassAt(i)->GetName(), set.GetClassAt(i)->GetId()});
    // "None" comes last and carries -1, so callers must use the entry's data and not its row as
    // the class id.
    choices.push_back({"None", -1});
    return choices;
}

// Returns a row that is valid among count rows, or -1 if there are none. The same index is kept,
// so the row that moved up gets selected; past the end it falls back to the last row: removed 4
// with count 4 gives 3.
int SelectionAfterRemove(int removed, int count)
{
    if (count <= 0)
        return -1;
    return removed < count ? std::max(removed, 0) : count - 1;
}

CString RequestValueText(int value)
{
    // The mask keeps the text at two digits: without it -1 would print as FFFFFFFF instead of FF.
    return FormatString("%.2X", value & 0xFF);
}

int ReadRequestValue(const CString& entry)
{
    return entry.IsEmpty() ? 0 : (hexValue(entry) & 0xFF);
}

// --- endpoints setting --------------------------------------------------------------------

std::vector<SChoice> OfferedAddresses(const SInventoryView& inventory)
{
    std::vector<SChoice> offered;
    for (int a = 0; a < 128; ++a) {
        if (!inventory.addressPresent(a))
            continue;
        // One present endpoint is enough to offer the address, and the break keeps it from being
        // listed once per endpoint. An address without endpoints is left out.
        for (int e = 0; e < 16; ++e)
            if (inventory.endpointPresent(a, e)) {
                offered.push_back({FormatString("Dev Addr 0x%.2X", a), a});
                break;
            }
    }
    return offered;
}

std::vector<SChoice> OfferedEndpoints(const SInventoryView& inventory, int address)
{
    std::vector<SChoice> offered;
    // A low byte of FF stands for no address, as in AddEndpoint, so -1 gives an empty list too.
    if ((address & 0xFF) == 0xFF)
        return offered;
    for (int e = 0; e < 16; ++e)
        if (inventory.endpointPresent(address, e))
            offered.push_back({FormatString("Endpoint 0x%.2X", e), e});
    return offered;
}

// Texts in column order: address, endpoint, packet size, class. Only endpoint 0 shows a class; the
// others show "---" whatever id is stored with them.
std::array<CString, 4> EndpointRowTexts(BYTE address, BYTE endpoint, WORD maxPacketSize, WORD classId,
                                        const CExrClassesData& classes)
{
    CString name = "---";
    if (endpoint == 0) {
        if (classId == CEndpointTable::kNoClass) {
            name = "None";
        } else if (const CExrClassReqCodes* c = classes.FindClassById(classId)) {
            name = c->GetName();
        } else {
            // The class was removed since the entry was made.
            name = FormatString("Removed class %d", classId);
        }
    }
    return {FormatString("0x%.2X", address), FormatString("0x%.2X", endpoint), FormatString("%d", maxPacketSize),
            name};
}

// Adds the entry only after all checks pass, so a refusal leaves the table unchanged. An address
// and endpoint pair already in the table is refused, not overwritten.
SAddEndpoint AddEndpoint(CEndpointTable& table, int addressData, int endpointData, int maxPacketSize,
                         int classData)
{
    // Checked on the int, before the cast to WORD: 65537 would otherwise be cut to 1 and accepted.
    if (maxPacketSize < 1 || maxPacketSize > 1024)
        return {kInvalidMaxPacketSize, true};
    // Narrowing turns a choice of -1 into FF, which the two tests below take as nothing chosen.
    const BYTE address = static_cast<BYTE>(addressData);
    const BYTE endpoint = static_cast<BYTE>(endpointData);
    if (address == 0xFF)
        return {kNoAddress, false};
    if (endpoint == 0xFF)
        return {kNoEndpoint, false};
    if (table.Contains(address, endpoint))
        return {kEndpointAssigned, false};
    const WORD classId = endpoint == 0 ? static_cast<WORD>(classData) : CEndpointTable::kNoClass;
    table.Add(address, endpoint, static_cast<WORD>(maxPacketSize), classId);
    return {};
}

namespace {

// Takes each refitted transfer into the program without re-timing the
// whole program for each one: that is done once, after the refit.
class CRefitProgram : public ITransferProgram
{
public:
    // The builder is borrowed and may be null; both callbacks then do nothing.
    explicit CRefitProgram(CExrProgramBuilder* builder) : m_pBuilder(builder) {}
    void RetimeTransfer(CUSBTransfer* transfer) override
    {
        if (m_pBuilder)
            m_pBuilder->RefreshTransfer(transfer);
    }
    void FillDataPacket(CUSBPacket* packet) override
    {
        if (m_pBuilder)
            m_pBuilder->FillDataPacket(packet);
    }

private:
    CExrProgramBuilder* m_pBuilder;
};

} // namespace

// Fits each transfer to its endpoint's packet size in the table and returns how many were handled.
// Null entries are skipped and not counted. If keepGoing returns false the loop stops, but
// transfers already refitted stay changed and the closing re-timing still runs for them.
int RefitTransfers(CTransferList& program, const CEndpointTable& table, const CDataBlockList* blocks,
                   CExrProgramBuilder* builder, const std::function<bool(int)>& keepGoing)
{
    CRefitProgram refit(builder);
    int done = 0;
    for (int i = 0; i < program.GetCount(); ++i) {
        if (keepGoing && !keepGoing(i))
            break;
        CUSBTransfer* t = program.GetAt(i);
        if (!t)
            continue;
        const int size = table.GetMaxPacketSize(t->GetDeviceAddress(), t->GetEndpoint());
        // UpdateDataStage is not given the refit object, so a control transfer is re-timed
        // explicitly; the other types receive it through ApplyBytesTransferred.
        if (CUSBTransfer::IsControlType(t->GetType())) {
            t->UpdateDataStage(size, FALSE);
            refit.RetimeTransfer(t);
        } else {
            t->ApplyBytesTransferred(size, FALSE, &refit);
        }
        if (t->UsesDataBlock())
            t->RebuildDataStage(blocks, &table, &refit);
        ++done;
    }
    // Done once for the whole program, and skipped if no transfer was handled. The builder's speed
    // code is the command only when auto refresh is on and the code is not zero; otherwise the
    // items are just renumbered.
    if (builder && done > 0) {
        builder->SetInsertPosition(-1, -1, -1, -1, -1);
        const DWORD code = builder->GetSpeedCode();
        builder->AddItem(builder->IsAutoRefresh() && code ? static_cast<int>(code)
                                                           : CExrProgramBuilder::CommandRenumber,
                         -1, -1);
        builder->UpdateDataToggles(-1);
    }
    return done;
}

// Only control and split control transfers have a class, looked up by device address alone. Other
// types, or a null table, give kNoClass.
WORD ClassIdOfTransfer(int transferType, BYTE address, const CEndpointTable* table)
{
    if (!table || (transferType != CUSBTransfer::TypeControl && transferType != CUSBTransfer::TypeSplitControl))
        return CEndpointTable::kNoClass;
    return table->GetClassCode(address);
}

// --- bit widths ------------------------------------------------------------------------------

namespace {

// Bit counts of the packet fields 0 to 15 (Data is not offered).
constexpr int kFieldBits[16] = {32, 8, 4, 4, 7, 4, 11, 0, 7, 1, 7, 1, 1, 2, 5, 16};

// The two CRCs are the fields whose sliders run in position order; SliderBitPosition reverses the
// others.
bool lsbFirst(const SBitField& f)
{
    return f.id == CUSBPacket::FieldCRC5 || f.id == CUSBPacket::FieldCRC16;
}

} // namespace

// Lists the packet's fields with their first bit positions, counted over the fields present. A
// packet with fields 1, 2 and 3 but not 0 has them at 0, 8 and 12. EOP starts at 0 again because
// its codes are kept apart from the others.
std::vector<SBitField> SliderFields(const CUSBPacket& packet)
{
    std::vector<SBitField> fields;
    int position = 0;
    for (int id = 0; id < 16; ++id) {
        if (!packet.HasField(id))
            continue;
        if (id != CUSBPacket::FieldData)
            fields.push_back({id, CUSBPacket::GetFieldName(id), kFieldBits[id], position});
        position += kFieldBits[id];
    }
    fields.push_back({kEopField, "EOP", 2, 0});
    return fields;
}

// For most fields slider 0 is the highest position: a 4-bit field starting at 8 maps sliders 0 to
// 3 to positions 11 down to 8. A CRC starting at 27 maps slider 0 to 27, and EOP uses the slider
// number itself.
int SliderBitPosition(const SBitField& field, int slider)
{
    if (field.id == kEopField)
        return slider;
    return lsbFirst(field) ? field.first + slider : field.first + field.bits - 1 - slider;
}

int SliderCode(const CUSBPacket& packet, const SBitField& field, int slider)
{
    const int position = SliderBitPosition(field, slider);
    return field.id == kEopField ? packet.GetSecondBitWidthCode(position) : packet.GetBitWidthCode(position);
}

void SetSliderCode(CUSBPacket& packet, const SBitField& field, int slider, int code)
{
    const int position = SliderBitPosition(field, slider);
    if (field.id == kEopField)
        packet.SetSecondBitWidthCode(position, code);
    else
        packet.SetBitWidthCode(position, code);
}

// Returns the code shared by all bits of the field, or 3 if they differ or the field has no bits.
int CommonCode(const CUSBPacket& packet, const SBitField& field)
{
    if (field.bits <= 0)
        return 3;
    const int first = SliderCode(packet, field, 0);
    for (int i = 1; i < field.bits; ++i)
        if (SliderCode(packet, field, i) != first)
            return 3;
    return first;
}

void SetAllCodes(CUSBPacket& packet, const SBitField& field, int code)
{
    for (int i = 0; i < field.bits; ++i)
        SetSliderCode(packet, field, i, code);
}

CString PacketKindText(int pid)
{
    switch (pid) {
    case 1:
        return "Token out Packet";
    case 2:
        return "ACK Packet";
    case 3:
        return "Data 0 Packet";
    case 5:
        return "SOF Packet";
    case 9:
        return "Token in Packet";
    case 10:
        return "NAK Packet";
    case 11:
        return "Data 1 Packet";
    case 12:
        return "Preamle Packet";
    case 13:
        return "Setup Packet";
    case 14:
        return "Stall Packet";
    default:
        return CString();
    }
}

// Works from the PID alone, so the positions are fixed and assume an 8-bit sync: after sync, PID
// and check comes 16, then a token's address (7) and endpoint (4) put its CRC at 27. A data
// packet's CRC sits at 16 because the payload takes no positions. Other PIDs get just the common
// fields and EOP.
std::vector<SBitField> OptionFields(int pid)
{
    std::vector<SBitField> fields = {{CUSBPacket::FieldSynch, "Synch", 8, 0},
                                     {CUSBPacket::FieldPid, "Pid", 4, 8},
                                     {CUSBPacket::FieldCheck, "Check", 4, 12}};
    if (pid == 1 || pid == 9 || pid == 13) {
        fields.push_back({CUSBPacket::FieldAddress, "Device addr", 7, 16});
        fields.push_back({CUSBPacket::FieldEndpoint, "End point", 4, 23});
        fields.push_back({CUSBPacket::FieldCRC5, "Crc 5", 5, 27});
    } else if (pid == 5) {
        fields.push_back({CUSBPacket::FieldFrame, "Frame No", 11, 16});
        fields.push_back({CUSBPacket::FieldCRC5, "Crc 5", 5, 27});
    } else if (pid == 3 || pid == 11) {
        fields.push_back({CUSBPacket::FieldCRC16, "Crc 16", 16, 16});
    }
    fields.push_back({kEopField, "EOP", 2, 0});
    return fields;
}

// Row 0 is the highest position for every field, the CRCs and EOP included, unlike
// SliderBitPosition. The check field at 12 with 4 bits maps row 0 to 15, and EOP maps rows 0 and 1
// to 1 and 0.
int OptionRowPosition(const SBitField& field, int row)
{
    if (field.id == kEopField)
        return 1 - row;
    return field.first + field.bits - 1 - row;
}

// --- refresh ---------------------------------------------------------------------------------

std::vector<SChoice> KindChoices(const std::array<int, 5>& counts)
{
    std::vector<SChoice> kinds;
    for (int k = 0; k < 5; ++k)
        if (counts[k] != 0)
            kinds.push_back({kItemKinds[k], k});
    return kinds;
}

std::vector<SChoice> PositionChoices(bool start, bool xCursorValid)
{
    std::vector<SChoice> sides = {{start ? "Start of Sample" : "End of Sample", kProgramEnd}};
    if (xCursorValid)
        sides.push_back({"X-Cursor", kXCursorSide});
    return sides;
}

// Numbers count from 0: with 5 items of a kind, 0 to 4 pass. The start is tested first, so only
// one error is reported, with true for the start and false for the end. A start after the end is
// not refused here; RetimedTransfers swaps the two.
SNumberCheck CheckNumbers(int range, int startKind, DWORD startNumber, int endKind, DWORD endNumber,
                          const std::array<int, 5>& counts)
{
    if (range != RangeByNumber)
        return {};
    // A kind outside 0 to 4 counts as having no items, so every number is refused for it.
    auto countOf = [&counts](int kind) { return kind >= 0 && kind < 5 ? counts[kind] : 0; };
    auto nameOf = [](int kind) { return kind >= 0 && kind < 5 ? kItemKinds[kind] : ""; };
    // Numbers are compared as the dialog holds them, signed.
    if (static_cast<int>(startNumber) >= countOf(startKind) || static_cast<int>(startNumber) < 0)
        return {FormatString(kInvalidStartNumber, nameOf(startKind), static_cast<int>(startNumber), countOf(startKind)),
                true};
    if (static_cast<int>(endNumber) >= countOf(endKind) || static_cast<int>(endNumber) < 0)
        return {FormatString(kInvalidEndNumber, nameOf(endKind), static_cast<int>(endNumber), countOf(endKind)),
                false};
    return {};
}

STransferRange RetimedTransfers(int range, int transferCount, int startTransfer, int endTransfer,
                                const std::vector<int>& selectedTransfers)
{
    // Must precede the clamp: with no transfers its upper bound would be -1, below the lower one,
    // which std::clamp does not allow.
    if (transferCount <= 0)
        return {};
    auto clamp = [transferCount](int t) { return std::clamp(t, 0, transferCount - 1); };
    switch (range) {
    case RangeSelected: {
        if (selectedTransfers.empty())
            return {};
        // The range spans the lowest to the highest selected transfer, including unselected ones
        // between: 7, 2 and 4 give 2 to 7.
        const auto [lo, hi] = std::minmax_element(selectedTransfers.begin(), selectedTransfers.end());
        return {clamp(*lo), clamp(*hi)};
    }
    case RangeByPosition:
    case RangeByNumber: {
        // A negative start means the first transfer and a negative end the last. Of 10 transfers,
        // start 8 and end 3 give 3 to 8, and start -1 with end 20 gives 0 to 9.
        const int first = startTransfer < 0 ? 0 : clamp(startTransfer);
        const int last = endTransfer < 0 ? transferCount - 1 : clamp(endTransfer);
        return {std::min(first, last), std::max(first, last)};
    }
    default:
        return {0, transferCount - 1};
    }
}

} // namespace exrdialogs
