/*
 * Decodes 28 optical-drive commands by walking constant tables of bit fields, so a new command is
 * mostly a new table and a row in kLayouts. A row pairs an operation code with the steps of its
 * command block and the kind of data phase that follows. Walk reads the block and keeps at most
 * one value from it; that value then decides whether the data phase is read, how long its variable
 * field is, or how large its descriptors are. Both parts share one cursor, so the block has to be
 * read completely before the data. ReadRecordingCommand runs the whole sequence and splits the
 * field counts into request and response.
 */
#include "decoders/massstorage/AtapiRecordingReaders.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

namespace atapi {
namespace {

// How a step of a layout is read.
enum StepFlag : BYTE
{
    // The flags combine: Msb | Keep (3) marks a big-endian number whose value is also kept. Fields
    // of a single byte or less go without Msb, as they have no bytes to swap.
    AsCaptured = 0,
    // A number sent most significant byte first.
    Msb = 1,
    // The value is kept: the command's handed-out value, or the length
    // (in bytes) or count that a later part of the layout depends on.
    Keep = 2,
    // The field is as long as the kept value in bytes; not read when that
    // is 0.
    Sized = 4
};

// One field of a layout. Steps stand in the order of the data and, within a byte, from the lowest
// bit up. Nothing stores an offset, so a wrong width shifts every field after it.
struct SStep
{
    WORD id;
    // Width in bits; 0 is used only together with Sized, where Walk computes the width from the
    // kept value.
    WORD bits;
    BYTE flags;
};

// Short names that keep the tables readable. Reserved bits are read as fields too, because reading
// is what moves the cursor over them.
constexpr WORD R = AtapiReserved;
constexpr WORD C = AtapiControlByte;

// --- command blocks, after the operation code ----------------------------------------

constexpr SStep kFormatUnit[] = {
    {AtapiFormatCode, 3, 0}, {AtapiCmdList, 1, 0}, {AtapiFmtData, 1, Keep}, {R, 11, 0},
    {AtapiInterleave, 16, Msb}, {C, 8, 0}};
constexpr SStep kReadCapacity[] = {
    {AtapiRelAdr, 1, 0}, {R, 7, 0}, {AtapiBlockAddress, 32, Msb}, {R, 16, 0}, {AtapiPmi, 1, 0}, {R, 7, 0}, {C, 8, 0}};
constexpr SStep kWrite10[] = {
    {AtapiRelAdr, 1, 0}, {R, 2, 0}, {AtapiFua, 1, 0}, {AtapiDpo, 1, 0}, {R, 3, 0},
    {AtapiBlockAddress, 32, Msb}, {R, 8, 0}, {AtapiTransferLength, 16, Msb}, {C, 8, 0}};
constexpr SStep kWriteAndVerify[] = {
    {AtapiRelAdr, 1, 0}, {AtapiBytChk, 1, 0}, {R, 2, 0}, {AtapiDpo, 1, 0}, {R, 3, 0},
    {AtapiBlockAddress, 32, Msb}, {R, 8, 0}, {AtapiTransferLength, 16, Msb}, {C, 8, 0}};
constexpr SStep kSynchronizeCache[] = {
    {AtapiRelAdr, 1, 0}, {AtapiImmed, 1, 0}, {R, 6, 0}, {AtapiBlockAddress, 32, Msb}, {R, 8, 0},
    {AtapiNumberOfBlocks, 16, Msb}, {C, 8, 0}};
constexpr SStep kPlayAudio10[] = {
    {AtapiRelAdr, 1, 0}, {R, 7, 0}, {AtapiStartingBlockAddress, 32, Msb}, {R, 8, 0},
    {AtapiPlayLength, 16, Msb}, {C, 8, 0}};
// The allocation length needs Msb to be usable as a number: the bytes 00h 08h give 8, where the
// captured order would give 2048.
constexpr SStep kGetConfiguration[] = {
    {AtapiRt, 2, 0}, {R, 6, 0}, {AtapiStartingFeature, 16, Msb}, {R, 24, 0},
    {AtapiAllocationLength, 16, Msb | Keep}, {C, 8, 0}};
constexpr SStep kPlayAudioMsf[] = {
    {R, 16, 0}, {AtapiStartingM, 8, 0}, {AtapiStartingS, 8, 0}, {AtapiStartingF, 8, 0},
    {AtapiEndingM, 8, 0}, {AtapiEndingS, 8, 0}, {AtapiEndingF, 8, 0}, {C, 8, 0}};
constexpr SStep kGetEventStatus[] = {
    {AtapiImmed, 1, 0}, {R, 23, 0}, {AtapiNotificationClassRequest, 8, 0}, {R, 16, 0},
    {AtapiAllocationLength, 16, Msb | Keep}, {C, 8, 0}};
constexpr SStep kPauseResume[] = {{R, 56, 0}, {AtapiResume, 1, 0}, {R, 7, 0}, {C, 8, 0}};
constexpr SStep kStopPlayScan[] = {{R, 64, 0}, {C, 8, 0}};
constexpr SStep kReadDiscInformation[] = {{R, 48, 0}, {AtapiAllocationLength, 16, Msb | Keep}, {C, 8, 0}};
constexpr SStep kReserveTrack[] = {{R, 32, 0}, {AtapiReservationSize, 32, Msb}, {C, 8, 0}};
// The kept length only decides whether the parameter list is read; the list itself has the fixed
// layout of kOpcParameters.
constexpr SStep kSendOpcInformation[] = {
    {AtapiDoOpc, 1, 0}, {R, 47, 0}, {AtapiParameterListLength, 16, Msb | Keep}, {C, 8, 0}};
constexpr SStep kCloseTrackSession[] = {
    {AtapiImmed, 1, 0}, {R, 7, 0}, {AtapiTrack, 1, 0}, {AtapiSession, 1, 0}, {R, 14, 0},
    {AtapiTrackNumber, 16, Msb}, {R, 24, 0}, {C, 8, 0}};
// Here the kept size is also the width of the data: kCueSheet has no length of its own and is
// sized by this value.
constexpr SStep kSendCueSheet[] = {{R, 40, 0}, {AtapiCueSheetSize, 24, Msb | Keep}, {C, 8, 0}};
constexpr SStep kBlank[] = {
    {AtapiBlankingType, 3, 0}, {R, 1, 0}, {AtapiImmed, 1, 0}, {R, 3, 0}, {AtapiStartAddressTrack, 32, Msb},
    {R, 40, 0}, {C, 8, 0}};
constexpr SStep kSendEvent[] = {
    {AtapiImmed, 1, 0}, {R, 55, 0}, {AtapiParameterListLength, 16, Msb | Keep}, {R, 8, 0}, {C, 8, 0}};
constexpr SStep kSendKey[] = {
    {R, 56, 0}, {AtapiParameterListLength, 16, Msb | Keep}, {AtapiKeyFormat, 6, 0}, {AtapiAgid, 2, 0}, {C, 8, 0}};
constexpr SStep kPlayAudio12[] = {
    {AtapiRelAdr, 1, 0}, {R, 7, 0}, {AtapiBlockAddress, 32, Msb}, {AtapiPlayLength, 32, Msb}, {R, 8, 0}, {C, 8, 0}};
constexpr SStep kSetReadAhead[] = {
    {R, 8, 0}, {AtapiTriggerLba, 32, Msb}, {AtapiReadAheadLba, 32, Msb}, {R, 8, 0}, {C, 8, 0}};
// The value handed out is Except and not a length. The returned data is read whatever it is, and
// ReadPerformance picks the descriptor size by it.
constexpr SStep kGetPerformance[] = {
    {AtapiExcept, 2, Keep}, {AtapiWrite, 1, 0}, {AtapiTolerance, 2, 0}, {R, 3, 0}, {AtapiStartingLba, 32, Msb},
    {R, 16, 0}, {AtapiMaximumDescriptors, 16, Msb}, {R, 8, 0}, {C, 8, 0}};
constexpr SStep kSetStreaming[] = {{R, 64, 0}, {AtapiParameterListLength, 16, Msb | Keep}, {C, 8, 0}};
constexpr SStep kReadCdMsf[] = {
    {R, 2, 0}, {AtapiSectorType, 3, 0}, {R, 11, 0}, {AtapiStartingM, 8, 0}, {AtapiStartingS, 8, 0},
    {AtapiStartingF, 8, 0}, {AtapiEndingM, 8, 0}, {AtapiEndingS, 8, 0}, {AtapiEndingF, 8, 0}, {R, 1, 0},
    {AtapiErrorField, 2, 0}, {AtapiEdcEcc, 1, 0}, {AtapiUserData, 1, 0}, {AtapiHeaderCodes, 2, 0},
    {AtapiSync, 1, 0}, {AtapiSubChannelBits, 3, 0}, {R, 5, 0}, {C, 8, 0}};
constexpr SStep kScan[] = {
    {AtapiRelAdr, 1, 0}, {R, 3, 0}, {AtapiDirect, 1, 0}, {R, 3, 0}, {AtapiScanStart, 32, Msb}, {R, 30, 0},
    {AtapiScanType, 2, 0}, {R, 8, 0}, {C, 8, 0}};
constexpr SStep kMechanismStatus[] = {{R, 56, 0}, {AtapiAllocationLength, 16, Msb | Keep}, {R, 8, 0}, {C, 8, 0}};
constexpr SStep kReadCd[] = {
    {AtapiRelAdr, 1, 0}, {R, 1, 0}, {AtapiSectorType, 3, 0}, {R, 3, 0}, {AtapiStartingBlockAddress, 32, Msb},
    {AtapiTransferLength, 24, Msb}, {R, 1, 0}, {AtapiErrorField, 2, 0}, {AtapiEdcEcc, 1, 0},
    {AtapiUserData, 1, 0}, {AtapiHeaderCodes, 2, 0}, {AtapiSync, 1, 0}, {AtapiSubChannelBits, 3, 0},
    {R, 5, 0}, {C, 8, 0}};
constexpr SStep kSendDvdStructure[] = {
    {R, 48, 0}, {AtapiStructureFormat, 8, 0}, {AtapiStructureLength, 16, Msb | Keep}, {R, 8, 0}, {C, 8, 0}};

// --- data phases, offsets from the first byte after the block -------------------------

constexpr SStep kFormatListHeader[] = {
    {AtapiFormatHeaderReserved, 8, 0}, {AtapiFormatHeaderVs, 1, 0}, {AtapiFormatHeaderImmed, 1, 0},
    {AtapiFormatHeaderTryOut, 1, 0}, {AtapiFormatHeaderIp, 1, Keep}, {AtapiFormatHeaderStpf, 1, 0},
    {AtapiFormatHeaderDcrt, 1, 0}, {AtapiFormatHeaderDpry, 1, 0}, {AtapiFormatHeaderFov, 1, 0},
    {AtapiFormatDescriptorLength, 16, Msb}};
// Four fixed bytes, then the pattern. The kept length is that of the pattern alone, and a length
// of 0 adds no pattern field.
constexpr SStep kInitializationPattern[] = {
    {AtapiPatternReserved, 5, 0}, {AtapiPatternSi, 1, 0}, {AtapiPatternModifier, 2, 0}, {AtapiPatternType, 8, 0},
    {AtapiPatternLength, 16, Msb | Keep}, {AtapiPattern, 0, Msb | Sized}};
// One descriptor of 8 bytes. The descriptor length in the list header is shown as a field but does
// not control how many are read.
constexpr SStep kFormatDescriptor[] = {{AtapiFormatDescriptor, 64, 0}};
// The length that sizes the last field comes from the returned data, not from the command. Walk
// cuts that field to the bytes present, so a short transfer still shows its descriptors.
constexpr SStep kConfiguration[] = {
    {AtapiFeatureDataLength, 32, Msb | Keep}, {AtapiFeatureReserved, 16, 0}, {AtapiCurrentProfile, 16, Msb},
    {AtapiFeatureDescriptors, 0, Sized}};
constexpr SStep kEventStatus[] = {
    {AtapiEventDataLength, 16, Msb | Keep}, {AtapiEventNotificationClass, 3, 0}, {AtapiEventReserved, 4, 0},
    {AtapiEventNea, 1, 0}, {AtapiSupportedEventClasses, 8, 0}, {AtapiEventData, 0, Sized}};
constexpr SStep kPerformanceHeader[] = {
    {AtapiPerformanceDataLength, 32, Msb | Keep}, {AtapiPerformanceExcept, 1, 0}, {AtapiPerformanceWrite, 1, 0},
    {AtapiPerformanceReserved, 30, 0}};
// Eight fixed bytes, then the slot table. The slot number arrives in two parts, 5 low bits in the
// first byte and 3 high bits in the second, and they stay separate fields.
constexpr SStep kMechanism[] = {
    {AtapiSlotLow, 5, 0}, {AtapiChangerState, 2, 0}, {AtapiFault, 1, 0}, {AtapiSlotHigh, 3, 0},
    {AtapiMechanismReserved, 1, 0}, {AtapiDoorOpen, 1, 0}, {AtapiMechanismState, 3, 0},
    {AtapiCurrentLba, 24, Msb}, {AtapiSlotsAvailable, 8, 0}, {AtapiSlotTableLength, 16, Msb | Keep},
    {AtapiSlotTable, 0, Sized}};
constexpr SStep kCapacity[] = {{AtapiBlockAddress, 32, Msb}, {AtapiBlockLength, 32, Msb}};
// A fixed part of 34 bytes. The count of OPC entries has to stay the last step, since
// ReadDiscInformation reads the entries from where this walk ends. Track and session numbers are
// shown as separate low and high bytes.
constexpr SStep kDiscInformation[] = {
    {AtapiDiscInfoLength, 16, Msb}, {AtapiDiscStatus, 2, 0}, {AtapiLastSessionState, 2, 0},
    {AtapiErasable, 1, 0}, {AtapiDiscReserved, 3, 0}, {AtapiFirstTrack, 8, 0}, {AtapiSessionsLsb, 8, 0},
    {AtapiFirstTrackLastSessionLsb, 8, 0}, {AtapiLastTrackLastSessionLsb, 8, 0}, {AtapiDiscReserved, 5, 0},
    {AtapiUru, 1, 0}, {AtapiDbcV, 1, 0}, {AtapiDidV, 1, 0}, {AtapiDiscType, 8, 0}, {AtapiSessionsMsb, 8, 0},
    {AtapiFirstTrackLastSessionMsb, 8, 0}, {AtapiLastTrackLastSessionMsb, 8, 0}, {AtapiDiscId, 32, Msb},
    {AtapiLeadInStart, 32, Msb}, {AtapiLeadOutStart, 32, Msb}, {AtapiDiscBarCode, 64, Msb},
    {AtapiDiscReserved, 8, 0}, {AtapiOpcEntryCount, 8, Keep}};
// This table and the next two consist of one sized step, so the caller must pass the command's
// length in as the kept value; with 0 they read nothing.
constexpr SStep kCueSheet[] = {{AtapiCueSheetData, 0, Sized}};
constexpr SStep kStructureData[] = {{AtapiCommandData, 0, Sized}};
constexpr SStep kKeyParameters[] = {{AtapiKeyParameterList, 0, Sized}};
// Always the same 8 bytes; the list's own length field is displayed but sizes nothing.
constexpr SStep kEventParameters[] = {
    {AtapiEventParameterLength, 16, Msb}, {AtapiSendNotificationClass, 3, 0}, {AtapiSendHeaderReserved, 13, 0},
    {AtapiOperationalEvent, 4, 0}, {AtapiListReserved, 4, 0}, {AtapiOperationalStatus, 4, 0},
    {AtapiListReserved, 3, 0}, {AtapiPersistentPrevent, 1, 0}, {AtapiOperationalRequest, 16, Msb}};
constexpr SStep kOpcParameters[] = {{AtapiOpcSpeed, 16, Msb}, {AtapiOpcValue, 48, Msb}};
// One descriptor of 28 bytes: 4 bytes of flags and reserved bits, then six 32-bit numbers.
constexpr SStep kStreamingDescriptor[] = {
    {AtapiStreamingRa, 1, 0}, {AtapiStreamingExact, 1, 0}, {AtapiStreamingRdd, 1, 0}, {AtapiListReserved, 29, 0},
    {AtapiStreamingStartLba, 32, Msb}, {AtapiStreamingEndLba, 32, Msb}, {AtapiStreamingReadSize, 32, Msb},
    {AtapiStreamingReadTime, 32, Msb}, {AtapiStreamingWriteSize, 32, Msb}, {AtapiStreamingWriteTime, 32, Msb}};

// The data phase of a command: which reader, on which side of the packet,
// and when it runs.
enum class Data : BYTE
{
    // Used as well for commands that do transfer data which is not decoded here, such as the
    // writes and Read CD (BEh).
    None,
    // Sent by the host with the command, counted with the request; read
    // when the handed-out value is not 0.
    FormatList,
    CueSheet,
    StructureData,
    EventParameters,
    KeyParameters,
    OpcParameters,
    StreamingDescriptor,
    // Returned by the device: the response part. Read always.
    Capacity,
    Performance,
    // Returned by the device; read when the allocation length is not 0.
    Configuration,
    EventStatus,
    DiscInformation,
    MechanismStatus
};

// Relies on the order of the enumerators: host-sent kinds stand before Capacity and
// device-returned ones from Capacity on. A new kind put on the wrong side would be counted on the
// wrong side of the packet.
bool IsResponse(Data data)
{
    return data >= Data::Capacity;
}

// These two kinds cannot be gated by the handed-out value: the Read Capacity block keeps nothing,
// and Get Performance hands out Except, for which 0 is an ordinary value.
bool RunsAlways(Data data)
{
    return data == Data::Capacity || data == Data::Performance;
}

struct SCommandLayout
{
    BYTE code;
    // The steps after the operation code. They add up to 40, 72 or 88 bits, which with the code
    // byte makes a block of 6, 10 or 12 bytes. The data phase starts right where they end, so a
    // changed table must keep its sum.
    std::span<const SStep> block;
    Data data;
};

// In code order.
constexpr SCommandLayout kLayouts[] = {
    {0x04, kFormatUnit, Data::FormatList},
    {0x25, kReadCapacity, Data::Capacity},
    {0x2A, kWrite10, Data::None},
    {0x2E, kWriteAndVerify, Data::None},
    {0x35, kSynchronizeCache, Data::None},
    {0x45, kPlayAudio10, Data::None},
    {0x46, kGetConfiguration, Data::Configuration},
    {0x47, kPlayAudioMsf, Data::None},
    {0x4A, kGetEventStatus, Data::EventStatus},
    {0x4B, kPauseResume, Data::None},
    {0x4E, kStopPlayScan, Data::None},
    {0x51, kReadDiscInformation, Data::DiscInformation},
    {0x53, kReserveTrack, Data::None},
    {0x54, kSendOpcInformation, Data::OpcParameters},
    {0x5B, kCloseTrackSession, Data::None},
    {0x5D, kSendCueSheet, Data::CueSheet},
    {0xA1, kBlank, Data::None},
    {0xA2, kSendEvent, Data::EventParameters},
    {0xA3, kSendKey, Data::KeyParameters},
    {0xA5, kPlayAudio12, Data::None},
    {0xA7, kSetReadAhead, Data::None},
    {0xAC, kGetPerformance, Data::Performance},
    {0xB6, kSetStreaming, Data::StreamingDescriptor},
    {0xB9, kReadCdMsf, Data::None},
    {0xBA, kScan, Data::None},
    {0xBD, kMechanismStatus, Data::MechanismStatus},
    {0xBE, kReadCd, Data::None},
    {0xBF, kSendDvdStructure, Data::StructureData},
};
// Ties the table to the count stated in the header; adding or removing a row means changing both.
static_assert(std::size(kLayouts) == 28);

// Returns null for a code without a row, because the table starts out zeroed. A BYTE index cannot
// leave the 256 entries, and the initialization of a local static is thread-safe, so concurrent
// decodings may share it.
const SCommandLayout* FindLayout(BYTE code)
{
    // Looked up once per command: a table by code.
    static const std::array<const SCommandLayout*, 256> byCode = [] {
        std::array<const SCommandLayout*, 256> table{};
        for (const SCommandLayout& layout : kLayouts)
            table[layout.code] = &layout;
        return table;
    }();
    return byCode[code];
}

// The check comes first because the subtraction is unsigned: with the cursor past the end it would
// wrap to a huge length.
DWORD BitsLeft(const SFieldCursor& cursor)
{
    return cursor.DataRemains() ? cursor.data.GetLength() - cursor.startBit : 0;
}

// Reads the steps in order at the cursor; kept holds, on the way in, the
// value a first sized step uses and, on the way out, the last value kept.
// Returns the bits read.
DWORD Walk(CATAPISpec& spec, std::span<const SStep> steps, SFieldCursor& cursor, ULONGLONG& kept)
{
    DWORD bits = 0;
    for (const SStep& step : steps) {
        const FieldByteOrder order = step.flags & Msb ? FieldBytesReversed : FieldBytesAsCaptured;
        DWORD width = step.bits;
        if (step.flags & Sized) {
            // A skipped step adds no field at all, unlike a field read at the end of the data,
            // which is added empty. The number of fields in a packet therefore depends on the
            // lengths in it.
            if (kept == 0)
                continue;
            // A length larger than the data gives a field of what is left
            // (none: width 0 reads an empty field); kept * 8 cannot
            // overflow, kept being a length of at most 32 bits.
            width = static_cast<DWORD>(std::min<ULONGLONG>(kept * 8, BitsLeft(cursor)));
        }
        // Only a kept value is asked for: making the number costs time.
        if (step.flags & Keep)
            bits += spec.ReadField(cursor, step.id, order, width, &kept);
        else
            bits += spec.ReadField(cursor, step.id, order, width);
    }
    return bits;
}

// Reads count fields of width bits, one after the other, stopping when a
// read adds no field (the packet is full) and, when untilDataEnds, when no
// data is left before a field.
DWORD Repeat(CATAPISpec& spec, WORD fieldId, DWORD width, ULONGLONG count, bool untilDataEnds,
             SFieldCursor& cursor)
{
    DWORD bits = 0;
    for (ULONGLONG n = 0; n < count; ++n) {
        if (untilDataEnds && !cursor.DataRemains())
            break;
        // The field count is the only sign that the packet is full. Without this comparison a
        // large count taken from the data would keep the loop running with nothing added.
        const int before = cursor.packet.GetNumberOfFields();
        bits += spec.ReadField(cursor, fieldId, FieldBytesAsCaptured, width);
        if (cursor.packet.GetNumberOfFields() == before)
            break;
    }
    return bits;
}

// The pattern is optional, so the descriptor has no fixed position. With Ip clear it starts at
// byte 4 of the list; with Ip set and a pattern of 4 bytes it starts at byte 12: 4 of header, 4 of
// pattern header, 4 of pattern.
DWORD ReadFormatList(CATAPISpec& spec, SFieldCursor& cursor)
{
    ULONGLONG ip = 0;
    DWORD bits = Walk(spec, kFormatListHeader, cursor, ip);
    if (ip != 0) {
        ULONGLONG patternLength = 0;
        bits += Walk(spec, kInitializationPattern, cursor, patternLength);
    }
    // Walk needs a variable to pass, but the descriptor table neither keeps nor uses a value.
    ULONGLONG none = 0;
    return bits + Walk(spec, kFormatDescriptor, cursor, none);
}

// The except argument is the value from the command block; the Except bit of the returned header
// is only displayed.
DWORD ReadPerformance(CATAPISpec& spec, ULONGLONG except, SFieldCursor& cursor)
{
    ULONGLONG length = 0;
    DWORD bits = Walk(spec, kPerformanceHeader, cursor, length);
    const DWORD size = except != 0 ? 4 : 16;
    // The length also covers the 4 header bytes that follow it, so they come off first; the test
    // for less than 4 stops the unsigned subtraction from wrapping. For 16-byte descriptors a
    // length of 36 gives (36 - 4) / 16 = 2, and a partial descriptor at the end is not counted.
    const ULONGLONG count = length < 4 ? 0 : (length - 4) / size;
    return bits + Repeat(spec, AtapiPerformanceDescriptor, size * 8, count, true, cursor);
}

// The number of entries comes from the count byte, so at most 255 are read; the length at the
// start of the data is not consulted.
DWORD ReadDiscInformation(CATAPISpec& spec, SFieldCursor& cursor)
{
    ULONGLONG entries = 0;
    DWORD bits = Walk(spec, kDiscInformation, cursor, entries);
    // The count is taken as read: its entries are added even past the end
    // of the data, empty there.
    return bits + Repeat(spec, AtapiOpcEntry, 64, entries, false, cursor);
}

// None is tested on its own because ReadDataPhase accepts any handed-out value, and a nonzero one
// must not start a data phase that the command does not have.
bool Runs(Data data, ULONGLONG handedOut)
{
    return data != Data::None && (RunsAlways(data) || handedOut != 0);
}

DWORD ReadData(CATAPISpec& spec, Data data, ULONGLONG handedOut, SFieldCursor& cursor)
{
    // Starts as the command's value, which the single-step tables use directly as their size. The
    // fixed layouts ignore it.
    ULONGLONG kept = handedOut;
    switch (data) {
    case Data::None:
        return 0;
    case Data::FormatList:
        return ReadFormatList(spec, cursor);
    case Data::CueSheet:
        return Walk(spec, kCueSheet, cursor, kept);
    case Data::StructureData:
        return Walk(spec, kStructureData, cursor, kept);
    case Data::KeyParameters:
        return Walk(spec, kKeyParameters, cursor, kept);
    case Data::EventParameters:
        return Walk(spec, kEventParameters, cursor, kept);
    case Data::OpcParameters:
        return Walk(spec, kOpcParameters, cursor, kept);
    case Data::StreamingDescriptor:
        return Walk(spec, kStreamingDescriptor, cursor, kept);
    case Data::Capacity:
        return Walk(spec, kCapacity, cursor, kept);
    case Data::Performance:
        return ReadPerformance(spec, handedOut, cursor);
    case Data::Configuration:
        // The allocation length is only the room the host offered. Starting from 0 makes sure that
        // the variable part is sized by the length in the returned data and never by that offer;
        // the same holds for the two resets below.
        kept = 0;
        return Walk(spec, kConfiguration, cursor, kept);
    case Data::EventStatus:
        kept = 0;
        return Walk(spec, kEventStatus, cursor, kept);
    case Data::DiscInformation:
        return ReadDiscInformation(spec, cursor);
    case Data::MechanismStatus:
        kept = 0;
        return Walk(spec, kMechanism, cursor, kept);
    }
    return 0;
}

// Without a layout nothing is read, yet out is still set to 0, so a caller can pass it on to the
// data phase unchecked.
DWORD ReadBlock(CATAPISpec& spec, const SCommandLayout* layout, SFieldCursor& cursor, ULONGLONG* out)
{
    ULONGLONG kept = 0;
    const DWORD bits = layout ? Walk(spec, layout->block, cursor, kept) : 0;
    if (out)
        *out = kept;
    return bits;
}

// Both entry points to the data phase come through here, so the rule for when it runs is the same
// for each.
DWORD ReadDataOf(CATAPISpec& spec, const SCommandLayout* layout, ULONGLONG handedOut, SFieldCursor& cursor)
{
    if (!layout || !Runs(layout->data, handedOut))
        return 0;
    return ReadData(spec, layout->data, handedOut, cursor);
}

} // namespace

bool HasRecordingCommand(BYTE operationCode)
{
    return FindLayout(operationCode) != nullptr;
}

DWORD ReadCommandBlock(CATAPISpec& spec, BYTE operationCode, SFieldCursor& cursor, ULONGLONG* out)
{
    return ReadBlock(spec, FindLayout(operationCode), cursor, out);
}

// Continues at the cursor, so it expects ReadCommandBlock to have run for the same code on the
// same cursor, with the value that call handed out.
DWORD ReadDataPhase(CATAPISpec& spec, BYTE operationCode, ULONGLONG handedOut, SFieldCursor& cursor)
{
    return ReadDataOf(spec, FindLayout(operationCode), handedOut, cursor);
}

// The packet must be the one the cursor adds its fields to: fields arrive through the cursor,
// while the counts are taken from the packet. Those counts are totals, so they include the
// operation code field read before this call.
bool ReadRecordingCommand(CATAPISpec& spec, const CATAPISpec::SCommandRow& command, SFieldCursor& cursor,
                          CReqRespProtocolPacket& packet, DWORD& bits)
{
    // Looked up before anything is touched, so a false return leaves cursor, packet and bits as
    // they were for the caller to go on with.
    const SCommandLayout* layout = FindLayout(command.code);
    if (!layout)
        return false;
    ULONGLONG handedOut = 0;
    bits += ReadBlock(spec, layout, cursor, &handedOut);
    packet.SetRequestName(command.request);
    if (!IsResponse(layout->data)) {
        // A parameter list goes with the command: all fields are the request.
        bits += ReadDataOf(spec, layout, handedOut, cursor);
        packet.SetNumberOfRequestFields(static_cast<BYTE>(packet.GetNumberOfFields()));
        return true;
    }
    // Taken between block and data, as the response count is the difference. For Get Configuration
    // the operation code and six block fields make 7; four returned fields bring the total to 11
    // and the response to 4.
    const int request = packet.GetNumberOfFields();
    packet.SetNumberOfRequestFields(static_cast<BYTE>(request));
    // With an allocation length of 0 this is skipped, and the response count, flag and name stay
    // as the caller left them.
    if (Runs(layout->data, handedOut)) {
        bits += ReadDataOf(spec, layout, handedOut, cursor);
        packet.SetNumberOfResponseFields(static_cast<BYTE>(packet.GetNumberOfFields() - request));
        // Flagged and named even when the data phase added no field.
        packet.SetHasResponse(1);
        if (command.response)
            packet.SetResponseName(command.response);
    }
    return true;
}

} // namespace atapi
