/*
 * Decodes one storage command by looking at its first byte and taking one of three paths: a layout
 * table read here, the inherited SCSI decoder, or a fallback that shows the bytes as unexpected
 * data. InterpretPacketData starts the packet and calls ReadCommand, which picks the path. For its
 * own layouts and the fallback, Read adds one field at a time and keeps position, side and counts
 * in an SDecoding local to the call. The single spec instance is created and deleted under a lock.
 */
#include "decoders/massstorage/RbcProtocolSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/massstorage/RbcTexts.h"

#include <algorithm>
#include <span>

namespace {

const CFieldBlock kFieldBlock(RbcFieldRows());

// The commands the decoder reads itself.
enum RbcCommand : BYTE
{
    RbcFormatUnit = 0x04,
    RbcStartStopUnit = 0x1B,
    RbcReadCapacity = 0x25,
    RbcRead10 = 0x28,
    RbcWrite10 = 0x2A,
    RbcVerify10 = 0x2F,
    RbcSynchronizeCache = 0x35
};

// One field of a command's layout: its id, whether it arrives most
// significant byte first, and whether it belongs to the data stage.
struct SRbcStep
{
    WORD id;
    bool bigEndian = false;
    // In the layouts below the data steps come last. Bytes beyond the last step are counted on
    // that step's side, so a request step placed after them would move the surplus to the request.
    bool response = false;
};

constexpr bool BE = true;
constexpr bool Data = true;

constexpr SRbcStep kFormatUnit[] = {{RbcOperationCode}, {RbcReserved8}, {RbcReserved8},
                                    {RbcReserved8},     {RbcReserved8}, {RbcControl}};
// The address bytes 00 00 10 00 become 1000h, or 4096, because the step is marked BE. The data
// block is left as captured, since it is a run of bytes and not a number.
constexpr SRbcStep kRead10[] = {{RbcOperationCode},    {RbcReserved8},
                                {RbcLogicalBlockAddress, BE}, {RbcReserved8},
                                {RbcTransferLength, BE}, {RbcControl},
                                {RbcCommandDataBlock, false, Data}};
constexpr SRbcStep kReadCapacity[] = {{RbcOperationCode},
                                      {RbcReserved8},
                                      {RbcReserved8},
                                      {RbcReserved8},
                                      {RbcReserved8},
                                      {RbcReserved8},
                                      {RbcReserved8},
                                      {RbcReserved8},
                                      {RbcReserved8},
                                      {RbcControl},
                                      {RbcReturnedLogicalBlockAddress, BE, Data},
                                      {RbcBlockLength, BE, Data}};
// Bit fields are listed from bit 0 upwards, so Start comes before LoEj. A byte 4 of 03h gives
// Start 1, LoEj 1 and power conditions 0.
constexpr SRbcStep kStartStopUnit[] = {{RbcOperationCode}, {RbcImmed},    {RbcReserved7},
                                       {RbcReserved8},     {RbcReserved8}, {RbcStart},
                                       {RbcLoej},          {RbcReserved2}, {RbcPowerConditions},
                                       {RbcControl}};
constexpr SRbcStep kSynchronizeCache[] = {{RbcOperationCode}, {RbcReserved8}, {RbcReserved8}, {RbcReserved8},
                                          {RbcReserved8},     {RbcReserved8}, {RbcReserved8}, {RbcReserved8},
                                          {RbcReserved8},     {RbcControl}};
// Byte 1 holds the FUA bit, where READ (10) has a reserved byte.
constexpr SRbcStep kWrite10[] = {{RbcOperationCode},    {RbcReserved3},
                                 {RbcFua},              {RbcReserved4},
                                 {RbcLogicalBlockAddress, BE}, {RbcReserved8},
                                 {RbcTransferLength, BE}, {RbcControl},
                                 {RbcCommandDataBlock, false, Data}};
constexpr SRbcStep kVerify10[] = {{RbcOperationCode},    {RbcReserved8},
                                  {RbcLogicalBlockAddress, BE}, {RbcReserved8},
                                  {RbcVerificationLength, BE}, {RbcControl},
                                  {RbcCommandDataBlock, false, Data}};

struct SRbcCommandRow
{
    BYTE code;
    const char* request;
    // Null for a command without a data stage.
    const char* response;
    // A layout has data steps exactly when the row has a response name. ReadCommand takes the
    // response flag from the name but the counts from the steps, so the two must agree.
    std::span<const SRbcStep> steps;
};

// Codes here must not appear in kHandedOver as well: ReadCommand tests that list first, and the
// row would never be reached.
constexpr SRbcCommandRow kCommands[] = {
    {RbcFormatUnit, "FORMAT_UNIT", nullptr, kFormatUnit},
    {RbcRead10, "READ (10)", "READ (10)", kRead10},
    {RbcReadCapacity, "READ_CAPACITY", "READ_CAPACITY Data", kReadCapacity},
    {RbcStartStopUnit, "START_STOP_UNIT", nullptr, kStartStopUnit},
    {RbcSynchronizeCache, "SYNCHRONIZE_CACHE", nullptr, kSynchronizeCache},
    {RbcWrite10, "WRITE (10)", "WRITE (10)", kWrite10},
    {RbcVerify10, "VERIFY(10)", "VERIFY(10)", kVerify10},
};

// The primary commands the SCSI decoder reads for this one.
constexpr BYTE kHandedOver[] = {0x00, 0x03, 0x12, 0x15, 0x16, 0x17, 0x1A, 0x1E, 0x3B, 0x5E, 0x5F};
constexpr BYTE kWriteBuffer = 0x3B;

const SRbcCommandRow* FindCommand(BYTE code)
{
    for (const SRbcCommandRow& row : kCommands)
        if (row.code == code)
            return &row;
    return nullptr;
}

bool IsHandedOver(BYTE code)
{
    return std::find(std::begin(kHandedOver), std::end(kHandedOver), code) != std::end(kHandedOver);
}

} // namespace

// A decoding under way: where it reads, whether the packet still takes
// fields, the side it has reached and the fields counted on each.
struct CRBCProtocolSpec::SDecoding
{
    SFieldCursor cursor;
    // Set when a field could not be stored or the packet has reached MaxFields; from then on Read
    // refuses further fields.
    bool full = false;
    bool response = false;
    int requestFields = 0;
    int responseFields = 0;
};

std::mutex CRBCProtocolSpec::s_lock;
CRBCProtocolSpec* CRBCProtocolSpec::s_instance = nullptr;

// --- CRBCProtocolSpec ------------------------------------------------------------------

CRBCProtocolSpec* CRBCProtocolSpec::GetInstance()
{
    // Taken before the test, so two threads asking for the first time cannot each create a spec.
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_instance)
        s_instance = new CRBCProtocolSpec;
    return s_instance;
}

void CRBCProtocolSpec::KillInstance()
{
    std::lock_guard<std::mutex> guard(s_lock);
    delete s_instance;
    // Cleared so that a later GetInstance creates a new spec instead of returning the deleted one.
    s_instance = nullptr;
}

CRBCProtocolSpec::CRBCProtocolSpec()
{
    InitOptions();
    InitFormats();
}

CRBCProtocolSpec::~CRBCProtocolSpec() = default;

void CRBCProtocolSpec::InitOptions()
{
    for (const SOptionListRows& list : RbcOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CRBCProtocolSpec::InitFormats()
{
    for (const SFormatRow& format : RbcFormatRows())
        AddFormat(static_cast<BYTE>(format.id), format.name);
}

const SSpecFieldAttr* CRBCProtocolSpec::GetDefaultFieldAttr(WORD fieldId) const
{
    const SSpecFieldAttr* attr = kFieldBlock.Find(fieldId);
    // The qualified call passes over the SCSI base class, which is why SCSI ids are not answered
    // here.
    return attr ? attr : CProtocolSpec::GetDefaultFieldAttr(fieldId);
}

int CRBCProtocolSpec::GetNumberOfLayerFields() const
{
    return kFieldBlock.Count();
}

WORD CRBCProtocolSpec::GetLayerFieldId(int index) const
{
    return kFieldBlock.IdAt(index);
}

CString CRBCProtocolSpec::GetLayerFieldName(WORD fieldId) const
{
    return kFieldBlock.NameOf(fieldId);
}

// The decoding does not use these lengths. A command added to kCommands or kHandedOver needs its
// case here too, or callers get 0 for it.
BYTE CRBCProtocolSpec::GetCommandLength(BYTE operationCode)
{
    switch (operationCode) {
    case 0x00:
    case 0x03:
    case 0x04:
    case 0x12:
    case 0x15:
    case 0x16:
    case 0x17:
    case 0x1A:
    case 0x1B:
    case 0x1E:
        return 6;
    case 0x25:
    case 0x28:
    case 0x2A:
    case 0x2F:
    case 0x35:
    case 0x3B:
    case 0x5E:
    case 0x5F:
        return 10;
    default:
        return 0;
    }
}

int CRBCProtocolSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* command = StartDecoding(packet);
    if (!command)
        return 0;
    ReadCommand(data, *command);
    // Comes after the reading, so errors that a handed-over command's SCSI decoding may have
    // recorded are dropped before the check.
    command->ClearPErrors();
    return CheckProtocol(*command) == 0 ? 1 : 0;
}

bool CRBCProtocolSpec::Read(SDecoding& decoding, WORD fieldId, FieldByteOrder order, ULONGLONG* number)
{
    const SSpecFieldAttr* attr = kFieldBlock.Find(fieldId);
    if (!attr || decoding.full || !decoding.cursor.DataRemains())
        return false;
    const DWORD before = decoding.cursor.startBit;
    // A big-endian field cut inside a byte by the end of the data is kept
    // as captured: reversing it would pad it to whole bytes.
    const DWORD left = decoding.cursor.data.GetLength() - before;
    // With 20 bits left of a 32-bit address, 20 % 8 is 4 and the bits stay as captured; with 16
    // left, the two bytes are still reversed.
    if (order == FieldBytesReversed && std::min(attr->m_dwLength, left) % 8 != 0)
        order = FieldBytesAsCaptured;
    // Kept copies match all three texts: a handed-over WRITE BUFFER keeps
    // a copy of "Buffer Id" renamed, beside the one of the same layout.
    if (!ReadFieldMatching(decoding.cursor, *attr, attr->m_dwLength, KeptCopyMatch::LayoutAndTexts, order, number)) {
        decoding.full = true;
        return false;
    }
    if (decoding.cursor.packet.GetNumberOfFields() >= CAdvAnlzPacket::MaxFields)
        decoding.full = true;
    ++(decoding.response ? decoding.responseFields : decoding.requestFields);
    // False does not mean that nothing was stored: the field that ends the data or fills the
    // packet has already been counted. Requiring the cursor to have moved keeps ReadRest from
    // looping forever on a field that takes no bits.
    return decoding.cursor.startBit > before && decoding.cursor.DataRemains() && !decoding.full;
}

// For example, 20000 bytes are 160000 bits and give three fields of 65535, 65535 and 28930 bits.
// The second one starts inside a byte.
void CRBCProtocolSpec::ReadRest(SDecoding& decoding)
{
    // The field's length is 65535 bits: longer data takes several.
    while (Read(decoding, RbcUnexpectedData)) {
    }
}

DWORD CRBCProtocolSpec::ReadCommand(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    SDecoding decoding{SFieldCursor(data, packet)};
    const DWORD startBit = decoding.cursor.startBit;
    const auto finish = [&] {
        packet.SetNumberOfRequestFields(static_cast<BYTE>(decoding.requestFields));
        packet.SetNumberOfResponseFields(static_cast<BYTE>(decoding.responseFields));
        return decoding.cursor.startBit - startBit;
    };
    if (!decoding.cursor.DataRemains())
        return finish();

    // Only looks at the code and leaves the cursor at the start, so the operation code is still
    // read as the first field of the layout.
    const auto code = static_cast<BYTE>(data.GetBits(0, 8).Cast8Bits());
    if (IsHandedOver(code)) {
        // Returns without finish, whose counts are still zero here and would overwrite those set
        // by the SCSI decoder.
        HandOver(data, packet, code);
        return packet.GetPacketLength();
    }
    const SRbcCommandRow* command = FindCommand(code);
    if (!command) {
        packet.SetRequestName("UnKnnown");
        packet.SetHasResponse(0);
        if (Read(decoding, RbcOperationCode))
            ReadRest(decoding);
        return finish();
    }
    packet.SetRequestName(command->request);
    if (command->response)
        packet.SetResponseName(command->response);
    // Follows the command, not the bytes present: a READ (10) of ten bytes without data has the
    // flag set, six request fields and no response fields.
    packet.SetHasResponse(command->response ? 1 : 0);
    bool more = true;
    for (const SRbcStep& step : command->steps) {
        decoding.response = step.response;
        more = Read(decoding, step.id, step.bigEndian ? FieldBytesReversed : FieldBytesAsCaptured);
        if (!more)
            break;
    }
    // What follows the command stays on the side reached: after response
    // fields it is response data.
    if (more)
        ReadRest(decoding);
    return finish();
}

// The base is called by its qualified name; a virtual call would come back to this class's
// InterpretPacketData and recurse without end.
void CRBCProtocolSpec::HandOver(const CAdvAnlzData& data, CReqRespProtocolPacket& packet, BYTE operationCode)
{
    // The SCSI decoder names the packet, counts its fields and sets its
    // response flag; its fields' kept copies join this spec's.
    CSCSIProtocolSpec::InterpretPacketData(data, packet, 1);
    if (operationCode != kWriteBuffer)
        return;
    // Index 0 means the packet has no such field, as when the command was cut off before it; the
    // packet then stays as decoded.
    const BYTE n = packet.GetFieldIndex(static_cast<WORD>(ScsiBufferId));
    const SSpecFieldAttr* bufferId = n ? packet.GetFieldExtraAttr(n) : nullptr;
    if (!bufferId || bufferId->m_wFieldId != ScsiBufferId)
        return;
    // A copy is renamed because the kept attribute is shared and other packets may point to it. If
    // no kept copy of the renamed one can be had, the field goes on showing its SCSI texts.
    SSpecFieldAttr reserved(*bufferId);
    reserved.m_strName = "Reserved";
    reserved.m_strAbbr = "Reserved";
    reserved.m_strDescription = "Reserved";
    if (const SSpecFieldAttr* kept = GetFieldReference(reserved, KeptCopyMatch::LayoutAndTexts))
        packet.SetFieldExtraAttr(n, kept);
}

// --- CRBCProtocolPacket ----------------------------------------------------------------

CRBCProtocolPacket::CRBCProtocolPacket() : CReqRespProtocolPacket(CRBCProtocolSpec::GetInstance())
{
}

// Delegating first gives the packet its spec before RestructBy decodes the data.
CRBCProtocolPacket::CRBCProtocolPacket(const CAdvAnlzData& data) : CRBCProtocolPacket()
{
    RestructBy(data);
}

CRBCProtocolPacket::CRBCProtocolPacket(const CByteArray& bytes) : CRBCProtocolPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CRBCProtocolPacket::~CRBCProtocolPacket() = default;

BYTE CRBCProtocolPacket::GetCommandLength(BYTE operationCode) const
{
    return CRBCProtocolSpec::GetCommandLength(operationCode);
}
