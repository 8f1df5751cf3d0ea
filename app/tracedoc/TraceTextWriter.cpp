#include "app/tracedoc/TraceTextWriter.h"

#include "app/capture/TransferList.h"
#include "app/model/DescriptorTable.h"
#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/ItemRowLayout.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "platform/File.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr const char* kEol = "\r\n";
constexpr int kDashes = 105;

// The packet fields of a packet block, in the order they are written.
constexpr int kPacketFields[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 20};
// Request fields 1 to 9 of a control transfer.
constexpr int kRequestFieldCount = 9;

// Transaction types with a header of their own.
constexpr int kTypeHnpRun = CUSBTransaction::TypeKeepAlives;  // 0x1C
constexpr int kTypeSofRun = CUSBTransaction::TypeSofs;        // 0x1D

std::string Printf(const char* format, const std::string& a, const std::string& b = {})
{
    // Every format here takes one or two texts.
    const int n = std::snprintf(nullptr, 0, format, a.c_str(), b.c_str());
    std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
    std::snprintf(out.data(), out.size() + 1, format, a.c_str(), b.c_str());
    return out;
}

std::string Number(const char* format, int value)
{
    char buffer[96];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

std::string Fixed(const char* format, double value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

// Whether the items below a path prefix meet a span: the prefix lies
// between the span's ends cut to the same length.
bool Meets(const STextSpan& span, const int* prefix, int length)
{
    const auto lo = std::lexicographical_compare(prefix, prefix + length, span.from.begin(), span.from.begin() + length);
    const auto hi = std::lexicographical_compare(span.to.begin(), span.to.begin() + length, prefix, prefix + length);
    return !lo && !hi;
}

bool MeetsAny(const std::vector<STextSpan>& spans, std::initializer_list<int> prefix)
{
    return std::any_of(spans.begin(), spans.end(), [&](const STextSpan& span) {
        return Meets(span, prefix.begin(), static_cast<int>(prefix.size()));
    });
}

const char* TransactionHeader(int type)
{
    switch (type) {
    case kTypeHnpRun:
    case CUSBTransaction::TypeHighSpeedReset:
    case CUSBTransaction::TypeUserDefined:
        return "********** Event Header **********\r\n";
    case kTypeSofRun:
        return "********** Packet Header **********\r\n";
    default:
        return "********** Transaction Header **********\r\n";
    }
}

} // namespace

CTraceTextWriter::CTraceTextWriter(const CDisplaySettings& settings)
    : m_settings(settings)
    , m_bBitTime(settings.m_nDurationUnit == 1)
{
}

std::string CTraceTextWriter::FileHeader(std::time_t now)
{
    std::string dashes(kDashes, '-');
    dashes += kEol;
    char when[128] = {};
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(when, sizeof when, "%A, %B %d, %Y at %H:%M:%S\r\n", &local);
    // Appended piece by piece: GCC 12 warns falsely (array bounds) on a
    // chain of + over temporaries.
    std::string header = "Tarvenel  -  Ostrelva Software  Text File For Viewer : \r\n\r\n\r\n";
    header += dashes;
    header += when;
    header += dashes;
    return header;
}

std::string CTraceTextWriter::ListText(CTransferList& list, std::time_t now) const
{
    std::string text = FileHeader(now);
    for (int i = 0; i < list.GetCount(); ++i)
        if (CUSBTransfer* transfer = list.GetAt(i))
            text += TransferBlocks(*transfer, {STextSpan{}});
    return text;
}

std::string CTraceTextWriter::TransferBlocks(CUSBTransfer& transfer, const std::vector<STextSpan>& spans) const
{
    std::string out;
    if (spans.empty())
        return out;
    if (transfer.GetType() != CUSBTransfer::TypeNone)
        out += "********** Transfer Header **********\r\n" + TransferText(transfer) + DescriptorText(transfer) +
               InterpretedText(transfer.GetDecodingResult());
    else
        out += InterpretedText(transfer.GetLoneDecodingResult());
    for (int s = 0; s < transfer.GetSplitCount(); ++s) {
        if (!MeetsAny(spans, {s}))
            continue;
        CUSBSplit* split = transfer.GetSplitAt(s);
        if (split->GetType() != CUSBSplit::TypePlain)
            out += "********** Split Header **********\r\n" + SplitText(*split);
        for (int r = 0; r < split->GetTransactionCount(); ++r) {
            if (!MeetsAny(spans, {s, r}))
                continue;
            CUSBTransaction* transaction = split->GetTransactionAt(r);
            if (transaction->GetType() != CUSBTransaction::TypeSingle)
                out += TransactionHeader(transaction->GetType()) + TransactionText(*transaction);
            for (int k = 0; k < transaction->GetPacketCount(); ++k) {
                if (!MeetsAny(spans, {s, r, k}))
                    continue;
                CUSBPacket* record = transaction->GetPacketAt(k);
                out += record->IsPacket() ? PacketBlock(*record) : EventBlock(*record);
            }
        }
    }
    return out;
}

std::string CTraceTextWriter::TransferText(const CUSBTransfer& transfer) const
{
    const int type = transfer.GetType();
    const bool endpointType = type >= CUSBTransfer::TypeIsoIn && type <= CUSBTransfer::TypeIntOut;
    std::string out = Printf("Transfer Number : %s  \r\n", transfer.GetName().str());
    out += Printf("Transfer Type : %s  \r\n", transfer.GetTypeName().str());
    out += Printf("Transfer Name : %s\r\n",
                  (endpointType ? transfer.GetDirectionText() : transfer.GetRequestName()).str());
    out += Printf("Speed : %s  \r\n", SpeedName(transfer.GetSpeed()));
    out += Number("Port No : %d  \r\n", transfer.GetPort());
    out += Number("Device Address : %d  \r\n", transfer.GetDeviceAddress());
    if (endpointType) {
        out += Number("Endpoint Number : %d  \r\n", transfer.GetEndpoint());
        out += Number("Transfered Bytes : %d  \r\n", transfer.GetBytesTransferred());
        return out;
    }
    for (int code = 1; code <= kRequestFieldCount; ++code) {
        if (!transfer.HasSetupField(code))
            continue;
        const CDisplayCell* cell = nullptr;
        for (int i = 0; i < m_settings.GetTransferFieldCellCount() && !cell; ++i) {
            const CDisplayCell* c = m_settings.GetTransferFieldCell(i);
            if (c && c->GetIdWord() == (CDisplayCell::TransferFieldFlag | code))
                cell = c;
        }
        const std::string caption = cell ? cell->m_strHeader.str() : CUSBTransfer::GetSetupFieldLabel(code);
        const int format = cell ? cell->m_nDataFormat : CDisplayCell::Hex;
        out += Printf("%s : %s  \r\n", caption, transfer.GetFieldText(code, format, FALSE).str());
    }
    return out;
}

std::string CTraceTextWriter::InterpretedText(const CHLDTransferInfo* caption) const
{
    if (!caption || !itemrows::IsDecodingCellShown(m_settings))
        return {};
    const CString protocol = caption->GetProtocolText();
    if (protocol.IsEmpty())
        return {};
    return Printf("Interpreted %s : %s  \r\n", protocol.str(), caption->GetShortCommandName().str());
}

std::string CTraceTextWriter::DescriptorText(CUSBTransfer& transfer) const
{
    if (!itemrows::IsDecodingCellShown(m_settings) || transfer.GetSetupType() != 0)
        return {};
    const CString name = transfer.GetDescriptorCaption();
    if (name.IsEmpty())
        return {};
    CDescriptorTable table;
    table.SetDisplaySettings(&m_settings);
    if (!table.SetTransfer(&transfer))
        return {};
    CMemFile file;
    table.WriteText(&file);
    return Printf("Interpreted Data : %s  \r\n", name.str()) +
           std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<size_t>(file.GetLength()));
}

std::string CTraceTextWriter::SplitText(const CUSBSplit& split) const
{
    std::string out = Printf("%s : %s\r\n", "Split Name ", split.GetCaption().str());
    std::string time;
    if (const CUSBTransaction* first = split.GetTransactionAt(0))
        if (const CUSBPacket* record = first->GetPacketAt(0))
            time = record->FormatTime(FALSE).str();
    return out + Printf("%s : %s\r\n", "Start Time", time);
}

std::string CTraceTextWriter::TransactionText(CUSBTransaction& transaction) const
{
    const int type = transaction.GetType();
    CString caption;
    transaction.GetCaption(caption);
    CString typeName;
    transaction.GetTypeName(typeName);
    switch (type) {
    case CUSBTransaction::TypeSingle:
        return {};
    case kTypeHnpRun:
        return std::string("Event Type : HNP \r\n") + Printf("Event Number : %s \r\n", caption.str());
    case kTypeSofRun:
        return Printf("Packet Type : %s \r\n", typeName.str()) + Printf("Packets Number : %s \r\n", caption.str());
    case CUSBTransaction::TypeHighSpeedReset:
    case CUSBTransaction::TypeUserDefined:
        return Printf("Event Type : %s \r\n", typeName.str()) + Printf("Events Number : %s \r\n", caption.str());
    default:
        break;
    }
    std::string out;
    if (type == CUSBTransaction::TypeAsyncIn)
        out = "Transaction Type : In \r\n";
    else if (type == CUSBTransaction::TypeAsyncOut)
        out = "Transaction Type : Out \r\n";
    else
        out = Printf("Transaction Type : %s \r\n", typeName.str());
    return out + Printf("Transaction Number : %s \r\n", caption.str());
}

std::string CTraceTextWriter::durationLine(CUSBPacket& record) const
{
    if (m_bBitTime)
        return Printf("%s\t : %s\r\n", "Duration Time", Fixed("%.2f", record.GetDurationBits()) + " Bit Time");
    const double ps = record.GetDuration() * 1e12;
    const double size = std::fabs(ps);
    const int unit = size >= 1e12 ? 0 : size >= 1e9 ? 1 : size >= 1e6 ? 2 : size >= 1e3 ? 3 : 4;
    const std::string value = Fixed("%.3f", ps / std::pow(10.0, 12 - 3 * unit));
    return Printf("%s\t : %s\r\n", "Duration Time", value + " " + UnitName(unit));
}

std::string CTraceTextWriter::PacketBlock(CUSBPacket& packet) const
{
    std::string out = "********** Packet Fields **********\r\n";
    out += Printf("Packet Number\t : %s  \r\nPacketType\t : %s\r\n", packet.GetName().str(),
                  PacketTypeName(packet.GetPid(), packet.GetSpeed()));
    out += Printf("%s\t : %s\r\n", "Start Time ", packet.FormatTime(FALSE).str());
    out += durationLine(packet);
    if (packet.HasEOP()) {
        packet.SetEOPInBits(m_bBitTime ? TRUE : FALSE);
        const std::string unit = m_bBitTime ? " Bit Time" : std::string(" ") + UnitName(packet.GetTimeUnit(1));
        out += Printf("%s\t : %s\r\n", "EOP Duration Time", packet.GetEOPText().str() + unit);
    }
    for (int id : kPacketFields)
        if (packet.HasField(id))
            out += PacketFieldText(packet, id);
    return out;
}

std::string CTraceTextWriter::PacketFieldText(const CUSBPacket& packet, int fieldId) const
{
    const CDisplayCell* cell = m_settings.FindCell(fieldId);
    const int format = cell ? cell->m_nDataFormat : CDisplayCell::Hex;
    const std::string label = (cell ? cell->m_strHeader.str() : std::string()) + RadixSuffix(format);
    const std::string value = fieldId == CUSBPacket::FieldData ? packet.GetPayload().GetDisplayText(format).str()
                                                                : packet.GetFieldText(fieldId, format).str();
    const bool twoTabs = label.size() <= 9 && fieldId != CUSBPacket::FieldData;
    return Printf(twoTabs ? "%s\t\t : %s\r\n" : "%s\t : %s\r\n", label, value);
}

std::string CTraceTextWriter::EventBlock(CUSBPacket& event) const
{
    std::string out = "********** Event Fields **********\r\n";
    out += Printf("Event Number\t : %s  \r\n", event.GetName().str());
    const int code = event.GetEventCode();
    out += Printf("%s : %s\r\n", "Event Name ", EventName(code));
    out += Printf("%s : %s\r\n", "Start Time ", event.FormatTime(FALSE).str());
    if (code < 17 || code > 21)
        out += durationLine(event);
    return out;
}

const char* CTraceTextWriter::PacketTypeName(int pid, int speed)
{
    static const char* const kNames[] = {"",        "Token Out", "ACK",      "DATA0", "PING", "SOF",
                                         "NYET",    "DATA2",     "SPLIT",    "TOKEN IN", "NAK", "DATA1",
                                         "PREAMBLE", "SETUP",    "STALL",    "MDATA", "Unknown"};
    if (pid == CUSBPacket::PidPre && speed == CUSBPacket::SpeedHigh)
        return "ERR";
    return pid >= 0 && pid < static_cast<int>(std::size(kNames)) ? kNames[pid] : "";
}

const char* CTraceTextWriter::EventName(int code)
{
    switch (code) {
    case 1:
    case 5:
    case 13:
        return "End_Of_Packet";
    case 2:
        return "Bus_Idle";
    case 4:
        return "Resume";
    case 6:
        return "Bus_Reset";
    case 11:
        return "Disconnect";
    case 12:
        return "Keep_Alive";
    case 15:
        return "Suspend";
    case 17:
        return "Session_A_Valid";
    case 18:
        return "Session_B_Valid";
    case 19:
        return "Session_End";
    case 20:
        return "Connect_A";
    case 21:
        return "Connect_B";
    case 22:
        return "SRP_DPlus";
    case 23:
        return "SRP_DMinus";
    case 24:
        return "SRP_VBus";
    case 26:
        return "Chirp_K";
    case 27:
        return "Chirp_J";
    case 28:
        return "SE0";
    case 29:
        return "HNP";
    default:
        return "Unknown Event";
    }
}

const char* CTraceTextWriter::UnitName(int unit)
{
    static const char* const kUnits[] = {"Second", "Mili Second", "Micro Second", "Nano Second", "Pico Second"};
    return unit >= 0 && unit < 5 ? kUnits[unit] : "";
}

const char* CTraceTextWriter::RadixSuffix(int dataFormat)
{
    switch (dataFormat) {
    case CDisplayCell::Decimal:
        return "(Dec)";
    case CDisplayCell::Hex:
    case CDisplayCell::HexDontCare:
        return "(Hex)";
    case CDisplayCell::Binary:
    case CDisplayCell::BinaryDontCare:
        return "(Bin)";
    case CDisplayCell::String:
        return "(ASCII)";
    default:
        return "";
    }
}

const char* CTraceTextWriter::SpeedName(int speed)
{
    switch (speed) {
    case 0:
        return "High-Speed";
    case 1:
        return "Full-Speed";
    case 2:
        return "Low-Speed";
    default:
        return "";
    }
}
