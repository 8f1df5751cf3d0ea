#include "decoders/massstorage/AtapiProtocolSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/massstorage/AtapiTexts.h"
#include "decoders/massstorage/AtapiRecordingReaders.h"

#include <algorithm>

namespace {

const CFieldBlock kFieldBlock(AtapiFieldRows());

using Counts = CATAPISpec::Counts;
using Response = CATAPISpec::Response;

// The commands the decoder names itself, in code order. A row with a reader
// reads its layouts with it; the recording, playback and control commands are
// read by their table walk; any other row shows the rest of its command as one
// "Data" field, and a row whose response part is always there keeps its flag
// and name.
constexpr CATAPISpec::SCommandRow kCommands[] = {
    {0x04, "Format Unit", Counts::Dispatch},
    {0x23, "Read Format Capacities", Counts::Reader, nullptr, Response::None, atapidisc::ReadFormatCapacity},
    {0x25, "Read Capacity", Counts::Dispatch, "Capacity", Response::Always},
    {0x28, "Read(10)", Counts::Rest},
    {0x2A, "Write(10)", Counts::Reader},
    {0x2B, "Seek", Counts::Rest},
    {0x2C, "Erase(10)", Counts::Rest},
    {0x2E, "Write And Verify(10)", Counts::Reader},
    {0x35, "Synchronize Cache", Counts::Dispatch},
    {0x42, "Resd Sub Channel", Counts::Reader, nullptr, Response::None, atapidisc::ReadSubChannel},
    {0x43, "Read TOC/PMA/ATIP", Counts::Reader, nullptr, Response::None, atapidisc::ReadTocPmaAtip},
    {0x44, "Read Header", Counts::Rest},
    {0x45, "Play Audio(10)", Counts::Dispatch},
    {0x46, "Get Configuration", Counts::Dispatch, "Configuration", Response::WhenReported},
    {0x47, "Play Audio MSF", Counts::Dispatch},
    {0x4A, "Get Event/Status Notification", Counts::Dispatch, "Event_Status_Notification", Response::WhenReported},
    {0x4B, "Pause Resume", Counts::Dispatch},
    {0x4E, "Stop Play Unit", Counts::Reader},
    {0x51, "Read Disk Information", Counts::Dispatch, "Disc_Information", Response::WhenReported},
    {0x52, "Read Track Information", Counts::Reader, nullptr, Response::None, atapidisc::ReadTrackInformation},
    {0x53, "Reserve Track", Counts::Reader},
    {0x54, "Send OPC Information", Counts::Reader},
    {0x58, "Repair track", Counts::Rest},
    {0x59, "Read Master CUE", Counts::Rest},
    {0x5B, "Close Track/Session", Counts::Dispatch},
    {0x5C, "Read Buffer Capacity", Counts::Rest},
    {0x5D, "Send CUE Sheet", Counts::Reader},
    {0xA1, "Blank", Counts::Dispatch},
    {0xA2, "Send Event", Counts::Reader},
    {0xA3, "Send Key", Counts::Reader},
    {0xA4, "Report Key", Counts::Reader, nullptr, Response::None, atapidisc::ReadReportKey},
    {0xA5, "Play Audio(12)", Counts::Dispatch},
    {0xA6, "Load/Unload Medium", Counts::Dispatch, nullptr, Response::None, atapidisc::ReadLoadUnloadMedium},
    {0xA7, "Set Read Ahead", Counts::Reader},
    {0xA8, "Read(12)", Counts::Rest},
    {0xAA, "Write(12)", Counts::Rest},
    {0xAC, "Get Performance", Counts::Dispatch, "Performance", Response::Always},
    {0xAD, "Read DVD Structure", Counts::Reader, nullptr, Response::None, atapidisc::ReadDvdStructure},
    {0xB6, "Set Streaming", Counts::Reader},
    {0xB9, "Read CD MSF", Counts::Dispatch},
    {0xBA, "Scan", Counts::Reader},
    {0xBB, "Set CD Speed", Counts::Rest},
    {0xBC, "Play CD", Counts::Rest},
    {0xBD, "Mechanism Status", Counts::Dispatch, "Mechanism_Status", Response::WhenReported},
    {0xBE, "Read CD", Counts::Dispatch},
    {0xBF, "Send DVD Structure", Counts::Reader},
};
static_assert(std::size(kCommands) == 46);

// The commands MMC-2 shares with SPC-2, read by the SCSI decoder.
constexpr BYTE kHandedToScsi[] = {0x00, 0x03, 0x12, 0x1B, 0x1E, 0x2F, 0x3B, 0x3C, 0x55, 0x5A};

// Command-block lengths by operation code (0: none given).
constexpr BYTE kLength6[] = {0x00, 0x03, 0x04, 0x12, 0x1B, 0x1E};
constexpr BYTE kLength10[] = {0x23, 0x25, 0x2A, 0x2E, 0x2F, 0x35, 0x3B, 0x3C, 0x42, 0x43, 0x44, 0x45, 0x46, 0x47,
                              0x4A, 0x4B, 0x4E, 0x51, 0x52, 0x53, 0x54, 0x55, 0x58, 0x59, 0x5A, 0x5B, 0x5C, 0x5D};
constexpr BYTE kLength12[] = {0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xAC, 0xAD,
                              0xB6, 0xB9, 0xBA, 0xBB, 0xBC, 0xBD, 0xBE, 0xBF};

template <size_t N>
bool Holds(const BYTE (&codes)[N], BYTE code)
{
    return std::find(std::begin(codes), std::end(codes), code) != std::end(codes);
}

} // namespace

std::mutex CATAPISpec::s_lock;
CATAPISpec* CATAPISpec::s_instance = nullptr;

// --- CATAPISpec ------------------------------------------------------------------------

CATAPISpec* CATAPISpec::GetInstance()
{
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_instance)
        s_instance = new CATAPISpec;
    return s_instance;
}

void CATAPISpec::KillInstance()
{
    std::lock_guard<std::mutex> guard(s_lock);
    delete s_instance;
    s_instance = nullptr;
}

CATAPISpec::CATAPISpec()
{
    InitOptions();
}

CATAPISpec::~CATAPISpec() = default;

void CATAPISpec::InitOptions()
{
    for (const SOptionListRows& list : AtapiOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

const SSpecFieldAttr* CATAPISpec::GetDefaultFieldAttr(WORD fieldId) const
{
    const SSpecFieldAttr* attr = kFieldBlock.Find(fieldId);
    return attr ? attr : CProtocolSpec::GetDefaultFieldAttr(fieldId);
}

int CATAPISpec::GetNumberOfLayerFields() const
{
    return kFieldBlock.Count();
}

WORD CATAPISpec::GetLayerFieldId(int index) const
{
    return kFieldBlock.IdAt(index);
}

CString CATAPISpec::GetLayerFieldName(WORD fieldId) const
{
    return kFieldBlock.NameOf(fieldId);
}

BYTE CATAPISpec::GetCommandLength(BYTE operationCode)
{
    if (Holds(kLength6, operationCode))
        return 6;
    if (Holds(kLength10, operationCode))
        return 10;
    if (Holds(kLength12, operationCode))
        return 12;
    return 0;
}

const CATAPISpec::SCommandRow* CATAPISpec::FindCommand(BYTE operationCode)
{
    const auto* row = std::lower_bound(std::begin(kCommands), std::end(kCommands), operationCode,
                                       [](const SCommandRow& r, BYTE code) { return r.code < code; });
    return row != std::end(kCommands) && row->code == operationCode ? row : nullptr;
}

bool CATAPISpec::IsHandedToScsi(BYTE operationCode)
{
    return Holds(kHandedToScsi, operationCode);
}

int CATAPISpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* command = StartDecoding(packet);
    if (!command)
        return 1;
    ReadElements(data, *command);
    return CheckProtocol(*command) == 0 ? 1 : 0;
}

DWORD CATAPISpec::ReadField(SFieldCursor& cursor, WORD fieldId, FieldByteOrder order, DWORD width,
                            ULONGLONG* number)
{
    const SSpecFieldAttr* attr = kFieldBlock.Find(fieldId);
    if (number)
        *number = 0;
    if (!attr)
        return 0;
    if (width == 0)
        width = attr->m_dwLength;
    const DWORD before = cursor.startBit;
    const DWORD left = cursor.data.GetLength() > before ? cursor.data.GetLength() - before : 0;
    // A number cut inside a byte by the end of the data is kept as
    // captured: reversing it would pad it to whole bytes.
    if (order == FieldBytesReversed && std::min(width, left) % 8 != 0)
        order = FieldBytesAsCaptured;
    ReadNextField(cursor, fieldId, width, order, number);
    return cursor.startBit - before;
}

DWORD CATAPISpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    packet.SetNumberOfRequestFields(0);
    packet.SetNumberOfResponseFields(0);
    packet.SetHasResponse(0);
    if (data.GetLength() == 0)
        return 0;

    const auto code = static_cast<BYTE>(data.GetBits(0, 8).Cast8Bits());
    if (IsHandedToScsi(code))
        return static_cast<DWORD>(CSCSIProtocolSpec::InterpretPacketData(data, packet, 1));

    SFieldCursor cursor(data, packet);
    DWORD bits = ReadField(cursor, AtapiOperationCode);
    const SCommandRow* command = FindCommand(code);
    if (!command) {
        bits += ReadField(cursor, AtapiUnknownLength);
        bits += ReadField(cursor, AtapiUnknownData, FieldBytesAsCaptured, CProtocolSpec::RestOfData);
        packet.SetRequestName("Unknown");
        packet.SetNumberOfRequestFields(static_cast<BYTE>(packet.GetNumberOfFields()));
        return bits;
    }

    // Recording, playback and device-control commands with their data.
    if (atapi::ReadRecordingCommand(*this, *command, cursor, packet, bits))
        return bits;

    // A command with a reader of its own: the reader reads the rest and sets
    // the counts, the flag and the response.
    if (command->reader) {
        bits += command->reader(*this, cursor, packet);
        packet.SetRequestName(command->request);
        return bits;
    }

    // The rest of the command as one field: what is left, or, when nothing
    // is, an empty field of the default width.
    bits += ReadField(cursor, AtapiCommandData, FieldBytesAsCaptured, data.GetLength() - cursor.startBit);
    packet.SetRequestName(command->request);
    packet.SetNumberOfRequestFields(static_cast<BYTE>(packet.GetNumberOfFields()));
    // A response part that is always there is flagged and named even when
    // no field of it was read.
    if (command->when == Response::Always) {
        packet.SetHasResponse(1);
        packet.SetResponseName(command->response);
    }
    return bits;
}

// --- CATAPIPacket ----------------------------------------------------------------------

CATAPIPacket::CATAPIPacket() : CReqRespProtocolPacket(CATAPISpec::GetInstance())
{
}

CATAPIPacket::CATAPIPacket(const CAdvAnlzData& data) : CATAPIPacket()
{
    RestructBy(data);
}

CATAPIPacket::CATAPIPacket(const CByteArray& bytes) : CATAPIPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CATAPIPacket::~CATAPIPacket() = default;

BYTE CATAPIPacket::GetCommandLength(BYTE operationCode) const
{
    return CATAPISpec::GetCommandLength(operationCode);
}
