/*
 * Decodes a captured SCSI command into the fields of a request and response packet. The operation
 * code selects a row of a command table, the row's layout reads the rest of the command descriptor
 * block, and values just read there decide which data record follows. One decoding state passes
 * through all the reading methods; it holds the position, a stop flag and the last value of each
 * field id. Fields are added through a single method, which the layout and list readers call in
 * loops. Fields read before the data record count as the request, later ones as the response.
 */
#include "decoders/massstorage/ScsiProtocolSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/massstorage/ScsiTexts.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <span>

namespace {

// Shared by the constructor, which passes it to the base class, and by Read, which looks every
// field up in it directly.
const CFieldBlock kFieldBlock(ScsiFieldRows());

// Stands as the third value of a step. A step without it is read as captured, which makes no
// difference to a field of eight bits or fewer within one byte.
constexpr bool BE = true;

// One field of a fixed layout: its id, its width in bits and whether it
// arrives most significant byte first.
struct SScsiStep
{
    // Must lie between ScsiFirstField and ScsiLastField, because Read uses it as an index into the
    // table of last values.
    WORD id;
    // A width of 0 would not mean an empty field: Read replaces 0 by the default length of the
    // field.
    WORD bits;
    // Only a request: Read falls back to the captured order when the end of the data cuts the
    // field inside a byte.
    bool bigEndian = false;
};

} // namespace

// The member function ReadLayout has this type in its signature, so it needs a name outside the
// unnamed namespace, while the step type itself stays private to this file.
struct SScsiLayout
{
    // A view that owns nothing. The callers build the layout as a temporary around one of the
    // static step arrays, which outlive it.
    std::span<const SScsiStep> steps;
};

namespace {

// The CDBs after their operation code.
constexpr SScsiStep kTestUnitReady[] = {{ScsiReserved, 32}, {ScsiControl, 8}};
// Steps run from the first byte on and, inside a byte, from the lowest bit up. Together with the
// eight bits of the operation code the widths must give the command length: here 24 + 8 + 8 is 40
// bits, and one more byte makes the 6 that GetCommandLength returns.
constexpr SScsiStep kRequestSense[] = {{ScsiReserved, 24}, {ScsiAllocationLength, 8}, {ScsiControl, 8}};
constexpr SScsiStep kReceive[] = {{ScsiReserved, 8}, {ScsiTransferLength, 24, BE}, {ScsiControl, 8}};
// AER is bit 0 of its byte and the seven reserved bits lie above it. The transfer length read here
// later decides whether ReadCommand expects a data record at all.
constexpr SScsiStep kSend[] = {{ScsiAER, 1}, {ScsiReserved, 7}, {ScsiTransferLength, 24, BE}, {ScsiControl, 8}};
// Three values of this layout steer the data record: EVPD and CmdDt must both be 0 for it to be
// read, and the allocation length tells ReadInquiryData where to stop.
constexpr SScsiStep kInquiry[] = {{ScsiEVPD, 1},
                                  {ScsiCmdDt, 1},
                                  {ScsiReserved, 6},
                                  {ScsiPageOrOperationCode, 8},
                                  {ScsiReserved, 8},
                                  {ScsiAllocationLength, 8},
                                  {ScsiControl, 8}};
constexpr SScsiStep kModeSelect6[] = {{ScsiSP, 1},       {ScsiReserved, 3}, {ScsiPF, 1}, {ScsiReserved, 19},
                                      {ScsiParameterListLength, 8}, {ScsiControl, 8}};
constexpr SScsiStep kReserve6[] = {{ScsiObsolete, 5}, {ScsiReserved, 3}, {ScsiObsolete, 24}, {ScsiControl, 8}};
constexpr SScsiStep kRelease6[] = {
    {ScsiObsolete, 5}, {ScsiReserved, 3}, {ScsiObsolete, 8}, {ScsiReserved, 16}, {ScsiControl, 8}};
// The page code takes the low six bits of its byte and PC the top two, so a byte of 0x9C is shown
// as page code 0x1C and PC 2.
constexpr SScsiStep kModeSense6[] = {{ScsiReserved, 3}, {ScsiDBD, 1},      {ScsiReserved, 4},
                                     {ScsiPageCode, 6}, {ScsiPC, 2},       {ScsiReserved, 8},
                                     {ScsiAllocationLength, 8}, {ScsiControl, 8}};
constexpr SScsiStep kReceiveDiagnostic[] = {
    {ScsiPCV, 1}, {ScsiReserved, 7}, {ScsiPageCode, 8}, {ScsiAllocationLength, 16, BE}, {ScsiControl, 8}};
constexpr SScsiStep kSendDiagnostic[] = {{ScsiUnitOffL, 1},  {ScsiDevOffL, 1},
                                         {ScsiSelfTest, 1},  {ScsiReserved, 1},
                                         {ScsiPF, 1},        {ScsiSelfTestCode, 3},
                                         {ScsiReserved, 8},  {ScsiParameterListLength, 16, BE},
                                         {ScsiControl, 8}};
constexpr SScsiStep kPreventAllow[] = {{ScsiReserved, 24}, {ScsiPrevent, 2}, {ScsiReserved, 6}, {ScsiControl, 8}};
// WRITE BUFFER shows its parameter list length as "Allocation Length" too.
constexpr SScsiStep kBuffer[] = {{ScsiMode, 4},
                                 {ScsiReserved, 4},
                                 {ScsiBufferId, 8},
                                 {ScsiBufferOffset, 24, BE},
                                 {ScsiAllocationLength, 24, BE},
                                 {ScsiControl, 8}};
constexpr SScsiStep kLogSelect[] = {{ScsiSP, 1},       {ScsiPCR, 1},      {ScsiReserved, 12},
                                    {ScsiPC, 2},       {ScsiReserved, 32}, {ScsiParameterListLength, 16, BE},
                                    {ScsiControl, 8}};
constexpr SScsiStep kLogSense[] = {{ScsiSP, 1},       {ScsiPPC, 1},       {ScsiReserved, 6},
                                   {ScsiPageCode, 6}, {ScsiPC, 2},        {ScsiReserved, 16},
                                   {ScsiParameterPointer, 16, BE}, {ScsiAllocationLength, 16, BE},
                                   {ScsiControl, 8}};
constexpr SScsiStep kModeSelect10[] = {{ScsiSP, 1},        {ScsiReserved, 3},
                                       {ScsiPF, 1},        {ScsiReserved, 43},
                                       {ScsiParameterListLength, 16, BE}, {ScsiControl, 8}};
// Used for both RESERVE(10) and RELEASE(10). LongId and 3rdPty are bits 1 and 4 of the first byte,
// and ReadCommand tests them to see whether a device id follows in the data.
constexpr SScsiStep kReserveRelease10[] = {{ScsiObsolete, 1},  {ScsiLongId, 1},
                                           {ScsiReserved, 2},  {Scsi3rdPty, 1},
                                           {ScsiReserved, 3},  {ScsiObsolete, 8},
                                           {ScsiThirdPartyDeviceId, 8}, {ScsiReserved, 24},
                                           {ScsiParameterListLength, 16, BE}, {ScsiControl, 8}};
constexpr SScsiStep kModeSense10[] = {{ScsiReserved, 3}, {ScsiDBD, 1},      {ScsiLLBAA, 1},
                                      {ScsiReserved, 3}, {ScsiPageCode, 6}, {ScsiPC, 2},
                                      {ScsiReserved, 32}, {ScsiAllocationLength, 16, BE}, {ScsiControl, 8}};
// The service action is the low five bits; the 43 reserved bits are the three above it and the
// next five bytes, which puts the allocation length on a byte boundary.
constexpr SScsiStep kReserveIn[] = {
    {ScsiServiceAction, 5}, {ScsiReserved, 43}, {ScsiAllocationLength, 16, BE}, {ScsiControl, 8}};
constexpr SScsiStep kReserveOut[] = {{ScsiServiceAction, 5}, {ScsiReserved, 3},
                                     {ScsiType, 4},          {ScsiScope, 4},
                                     {ScsiReserved, 32},     {ScsiParameterListLength, 16, BE},
                                     {ScsiControl, 8}};
// A 16-byte command: 72 + 32 + 8 + 8 is 120 bits, or 15 bytes after the operation code.
constexpr SScsiStep kExtendedCopy[] = {
    {ScsiReserved, 72}, {ScsiParameterListLength, 32, BE}, {ScsiReserved, 8}, {ScsiControl, 8}};
constexpr SScsiStep kReceiveCopyResults[] = {{ScsiServiceAction, 5}, {ScsiReserved, 3},
                                             {ScsiListIdentifier, 8}, {ScsiReserved, 56},
                                             {ScsiAllocationLength, 32, BE}, {ScsiReserved, 8},
                                             {ScsiControl, 8}};
// A 12-byte command: 40 + 32 + 8 + 8 is 88 bits, or 11 bytes after the operation code.
constexpr SScsiStep kReportLuns[] = {
    {ScsiReserved, 40}, {ScsiAllocationLength, 32, BE}, {ScsiReserved, 8}, {ScsiControl, 8}};
constexpr SScsiStep kReportDeviceIdentifier[] = {{ScsiServiceAction, 5}, {ScsiReserved, 19},
                                                 {ScsiRestricted, 16},   {ScsiAllocationLength, 32, BE},
                                                 {ScsiReserved, 1},      {ScsiRestricted, 1},
                                                 {ScsiReserved, 6},      {ScsiControl, 8}};
constexpr SScsiStep kSetDeviceIdentifier[] = {{ScsiServiceAction, 5}, {ScsiReserved, 19},
                                              {ScsiRestricted, 16},   {ScsiParameterListLength, 32, BE},
                                              {ScsiReserved, 1},      {ScsiRestricted, 1},
                                              {ScsiReserved, 6},      {ScsiControl, 8}};

// The data records of fixed layout.
constexpr SScsiStep kSenseData[] = {{ScsiResponseCode, 7},
                                    {ScsiValid, 1},
                                    {ScsiInquiryObsolete, 8},
                                    {ScsiSenseKey, 4},
                                    {ScsiDataReserved, 1},
                                    {ScsiILI, 1},
                                    {ScsiEOM, 1},
                                    {ScsiFileMark, 1},
                                    {ScsiInformation, 32, BE},
                                    {ScsiAdditionalSenseLength, 8},
                                    {ScsiCommandSpecificInformation, 32, BE},
                                    {ScsiAdditionalSenseCode, 8},
                                    {ScsiAdditionalSenseCodeQualifier, 8},
                                    {ScsiFieldReplaceableUnitCode, 8},
                                    // Byte 15: the sense-key-specific bits below SKSV, then SKSV; bytes 16
                                    // and 17 the rest of the sense-key-specific field.
                                    {ScsiSenseKeySpecific, 7},
                                    {ScsiSKSV, 1},
                                    {ScsiSenseKeySpecific, 16, BE}};
// Exactly four bytes, which is why ReadInquiryData can stop after it when the allocation length is
// 4.
constexpr SScsiStep kInquiryHead[] = {{ScsiPeripheralDeviceType, 5}, {ScsiPeripheralQualifier, 3},
                                      {ScsiDataReserved, 7},         {ScsiRMB, 1},
                                      {ScsiVersion, 8},              {ScsiResponseDataFormat, 4},
                                      {ScsiHiSup, 1},                {ScsiNormACA, 1},
                                      {ScsiInquiryObsolete, 1},      {ScsiAERC, 1}};
// Bytes 4 to 35. Its first field, the additional length, is picked up again by ReadInquiryData
// once the whole layout has been read.
constexpr SScsiStep kInquiryStandard[] = {{ScsiInquiryAdditionalLength, 8},
                                          {ScsiDataReserved, 7},
                                          {ScsiSCCS, 1},
                                          {ScsiAddr16, 1},
                                          {ScsiInquiryObsolete, 1},
                                          {ScsiInquiryObsolete, 1},
                                          {ScsiMChngr, 1},
                                          {ScsiMultiP, 1},
                                          {ScsiVS, 1},
                                          {ScsiEncServ, 1},
                                          {ScsiBQUE, 1},
                                          {ScsiVS, 1},
                                          {ScsiCmdQue, 1},
                                          {ScsiInquiryObsolete, 1},
                                          {ScsiLinked, 1},
                                          {ScsiSync, 1},
                                          {ScsiWBus16, 1},
                                          {ScsiInquiryObsolete, 1},
                                          {ScsiRelAdr, 1},
                                          {ScsiVendorIdentification, 64, BE},
                                          {ScsiProductIdentification, 128, BE},
                                          {ScsiProductVersionLevel, 32, BE}};
// Bytes 36 to 57: 20 vendor-specific bytes, then two bytes with IUS, QAS and the clocking bits
// lowest. The version descriptors come directly after.
constexpr SScsiStep kInquiryExtended[] = {{ScsiVendorSpecific, 160}, {ScsiIUS, 1},         {ScsiQAS, 1},
                                          {ScsiClocking, 2},         {ScsiDataReserved, 12}};
// Sixteen bytes that end with three lengths, each counted in bytes. ReadExtendedCopyParameter uses
// them in this order for the three parts that follow.
constexpr SScsiStep kExtendedCopyHeader[] = {{ScsiCopyListIdentifier, 8},
                                             {ScsiPeriority, 3},
                                             {ScsiCopyReserved, 1},
                                             {ScsiNRCR, 1},
                                             {ScsiSTR, 1},
                                             {ScsiCopyReserved, 2},
                                             {ScsiTargetDescriptorLength, 16, BE},
                                             {ScsiCopyReserved, 32},
                                             {ScsiSegmentDescriptorLength, 32, BE},
                                             {ScsiInlineDataLength, 32, BE}};
// Begins both PERSISTENT RESERVE IN records. The additional length counts the bytes after these
// eight and is divided by the size of an entry, 8 for a key and 16 for a reservation.
constexpr SScsiStep kReservationHeader[] = {{ScsiGeneration, 32, BE}, {ScsiAdditionalLength, 32, BE}};
// One reservation descriptor of READ RESERVATION, 16 bytes.
constexpr SScsiStep kReservationDescriptor[] = {{ScsiReservationKey, 64, BE},
                                                {ScsiServiceScopeSpecificAddress, 32, BE},
                                                {ScsiParameterReserved, 8},
                                                {ScsiType, 4},
                                                {ScsiScope, 4},
                                                {ScsiParameterObsolete, 16, BE}};
constexpr SScsiStep kReserveOutParameters[] = {{ScsiReservationKey, 64, BE},
                                               {ScsiServiceActionReservationKey, 64, BE},
                                               {ScsiServiceScopeSpecificAddress, 32, BE},
                                               {ScsiAPTPL, 1},
                                               {ScsiParameterReserved, 15},
                                               {ScsiParameterObsolete, 16, BE}};
constexpr SScsiStep kCombinedHeader[] = {{ScsiBufferReserved, 8}, {ScsiBufferCapacity, 24, BE}};
constexpr SScsiStep kDescriptorHeader[] = {{ScsiOffsetBoundary, 8}, {ScsiBufferCapacity, 24, BE}};
// The echo buffer descriptor: EBOS in bit 0 of byte 0, the capacity in
// bytes 2 and 3 (its top bits reserved, shown with it).
constexpr SScsiStep kEchoDescriptor[] = {
    {ScsiEBOS, 1}, {ScsiBufferReserved, 7}, {ScsiBufferReserved, 8}, {ScsiBufferCapacity, 16, BE}};
constexpr SScsiStep kCopyStatus[] = {{ScsiAvailableData, 32, BE}, {ScsiStatus, 7},
                                     {ScsiHDD, 1},                {ScsiSegmentProcessed, 16, BE},
                                     {ScsiTransferCountUnits, 8}, {ScsiTransferCount, 32, BE}};
// Bytes 0 to 43 of the operating parameters; the descriptor type codes
// follow.
constexpr SScsiStep kOperatingParameters[] = {{ScsiAvailableData, 32, BE},
                                              {ScsiCopyResultReserved, 32},
                                              {ScsiMaxTargetDescriptorCount, 16, BE},
                                              {ScsiMaxSegmentDescriptorCount, 16, BE},
                                              {ScsiMaxDescriptorListLength, 32, BE},
                                              {ScsiMaxSegmentLength, 32, BE},
                                              {ScsiMaxInlineDataLength, 32, BE},
                                              {ScsiMaxHeldDataLimit, 32, BE},
                                              {ScsiMaxStreamDeviceTransferSize, 32, BE},
                                              {ScsiCopyResultReserved, 32},
                                              {ScsiMaxConcurrentCopies, 8},
                                              {ScsiDataSegmentGranularity, 8},
                                              {ScsiInlineDataGranularity, 8},
                                              {ScsiHeldDataGranularity, 8},
                                              {ScsiCopyResultReserved, 24}};
// These 58 bytes end just before the 16-bit sense data length, which ReadCommand reads on its own
// because it needs the value for the next field.
constexpr SScsiStep kFailedSegmentHead[] = {{ScsiAvailableData, 32, BE},
                                            {ScsiCopyResultReserved, 416},
                                            {ScsiExtendedCopyCommandStatus, 8},
                                            {ScsiCopyResultReserved, 8}};
constexpr SScsiStep kLunListHeader[] = {{ScsiLunsListLength, 32, BE}, {ScsiParameterReserved, 32}};
constexpr SScsiStep kSendDataHeader[] = {
    {ScsiDataReserved, 7}, {ScsiSCSI3, 1}, {ScsiDataReserved, 16}, {ScsiSendLun, 64, BE}};

// The commands the decoder reads.
enum ScsiCommand : BYTE
{
    CmdTestUnitReady = 0x00,
    CmdRequestSense = 0x03,
    CmdReceive = 0x08,
    CmdSend = 0x0A,
    CmdInquiry = 0x12,
    CmdModeSelect6 = 0x15,
    CmdReserve6 = 0x16,
    CmdRelease6 = 0x17,
    CmdModeSense6 = 0x1A,
    CmdReceiveDiagnostic = 0x1C,
    CmdSendDiagnostic = 0x1D,
    CmdPreventAllow = 0x1E,
    CmdWriteBuffer = 0x3B,
    CmdReadBuffer = 0x3C,
    CmdLogSelect = 0x4C,
    CmdLogSense = 0x4D,
    CmdModeSelect10 = 0x55,
    CmdReserve10 = 0x56,
    CmdRelease10 = 0x57,
    CmdModeSense10 = 0x5A,
    CmdReserveIn = 0x5E,
    CmdReserveOut = 0x5F,
    CmdExtendedCopy = 0x83,
    CmdReceiveCopyResults = 0x84,
    CmdReportLuns = 0xA0,
    CmdReportDeviceIdentifier = 0xA3,
    CmdSetDeviceIdentifier = 0xA4
};

// Joins what the decoder needs to know of a command; the data record is chosen separately, in the
// switch of ReadCommand.
struct SScsiCommandRow
{
    // Has to be unique in the table, since the search stops at the first match.
    BYTE code;
    const char* name;
    // The layout starts after the operation code, which ReadCommand has already read to find this
    // row.
    std::span<const SScsiStep> cdb;
};

// A row here is what makes a code known, both to the decoding and to GetCommandLength. A new
// command also needs its group code handled there, and a case in ReadCommand if a data record
// follows it. The name becomes the request name of the packet as it stands.
constexpr SScsiCommandRow kCommands[] = {
    {CmdTestUnitReady, "TEST UNIT READY", kTestUnitReady},
    {CmdRequestSense, "REQUEST SENSE", kRequestSense},
    {CmdReceive, "RECEIVE", kReceive},
    {CmdSend, "SEND", kSend},
    {CmdInquiry, "INQUIRY", kInquiry},
    {CmdModeSelect6, "MODE SELECT(6)", kModeSelect6},
    {CmdReserve6, "RESERVE(6)", kReserve6},
    {CmdRelease6, "RELEASE(6)", kRelease6},
    {CmdModeSense6, "MODE SENSE(6)", kModeSense6},
    {CmdReceiveDiagnostic, "DIAGNOSTIC RESULT", kReceiveDiagnostic},
    {CmdSendDiagnostic, "SEND DIAGNOSTIC", kSendDiagnostic},
    {CmdPreventAllow, "PREVENT ALLOW MEDIUM REMOVAL", kPreventAllow},
    {CmdWriteBuffer, "WRITE BUFFER", kBuffer},
    {CmdReadBuffer, "READ BUFFER", kBuffer},
    {CmdLogSelect, "LOG SELECT", kLogSelect},
    {CmdLogSense, "LOG SENSE", kLogSense},
    {CmdModeSelect10, "MODE SELECT(10)", kModeSelect10},
    {CmdReserve10, "RESERVE(10)", kReserveRelease10},
    {CmdRelease10, "RELEASE(10)", kReserveRelease10},
    {CmdModeSense10, "MODE SNSE(10)", kModeSense10},
    {CmdReserveIn, "PERSISTENT RESERVE IN", kReserveIn},
    {CmdReserveOut, "PERSISTENT RESERVE OUT", kReserveOut},
    {CmdExtendedCopy, "EXTENDED COPY", kExtendedCopy},
    {CmdReceiveCopyResults, "RECEIVE COPY RESULTS", kReceiveCopyResults},
    {CmdReportLuns, "REPORT LUNS", kReportLuns},
    {CmdReportDeviceIdentifier, "REPORT DEVICE IDENTIFIER", kReportDeviceIdentifier},
    {CmdSetDeviceIdentifier, "SET DEVICE IDENTIFIER", kSetDeviceIdentifier},
};

// Compares the rows one by one, so their order has no meaning. The result points into the static
// table and stays valid; null means the code has no row, which both callers test.
const SScsiCommandRow* FindCommand(BYTE code)
{
    for (const SScsiCommandRow& row : kCommands)
        if (row.code == code)
            return &row;
    return nullptr;
}

// The bits of count bytes, a count taken from the data: all that is left
// when it does not fit 32 bits, 0 (the field's default length) for 0.
DWORD BytesToBits(ULONGLONG count)
{
    // The limit is divided rather than the count multiplied, so that the comparison itself cannot
    // overflow. A count of 10 gives 80 bits.
    return count >= CProtocolSpec::RestOfData / 8 ? CProtocolSpec::RestOfData : static_cast<DWORD>(count * 8);
}

} // namespace

// A decoding under way: where it reads, whether the packet still takes
// fields, and the last value read of every id (the CDB values that choose
// the data record).
struct CSCSIProtocolSpec::SDecoding
{
    // Holds the data, the packet and the next bit to read. The distance startBit has moved is what
    // Read and ReadCommand report as consumed.
    SFieldCursor cursor;
    // Set when a field could not be read or the packet has reached its field limit, and not
    // cleared again during the decoding. From then on Read adds nothing, so callers can go through
    // their remaining steps without testing each one.
    bool full = false;
    // Starts as zeros, so a field the data was too short for counts as 0 in later decisions. An id
    // that occurs several times keeps only its latest value: after the sense data, the
    // sense-key-specific entry holds the last 16 bits and not the earlier seven.
    std::array<ULONGLONG, ScsiLastField - ScsiFirstField + 1> last{};

    // The id must belong to the SCSI range, as it is turned into an index: ScsiFirstField itself
    // gives position 0.
    ULONGLONG Last(WORD fieldId) const { return last[fieldId - ScsiFirstField]; }
};

// --- CSCSIProtocolSpec ------------------------------------------------------------------

CSCSIProtocolSpec::CSCSIProtocolSpec() : CFieldBlockSpec(kFieldBlock)
{
    // The base class has been given the fields by this point; the value lists and then the command
    // names are added in the order of their tables.
    for (const SOptionListRows& list : ScsiOptionLists())
        AddFieldOptionList(NewOptionList(list));
    // The id is narrowed to a byte, which is the size of an operation code.
    for (const SFormatRow& format : ScsiFormatRows())
        AddFormat(static_cast<BYTE>(format.id), format.name);
}

CSCSIProtocolSpec::~CSCSIProtocolSpec() = default;

// Gives the whole command length in bytes, operation code included, and 0 for a code without a row
// in kCommands. For example 0x12 has group 0 and gives 6, and 0x83 has group 4 and gives 16.
BYTE CSCSIProtocolSpec::GetCommandLength(BYTE operationCode)
{
    // The group alone would also give a length to commands that are not decoded: 0x28 has group 1
    // and would yield 10, but has no row and so yields 0.
    if (!FindCommand(operationCode))
        return 0;
    // The group code, the top three bits, gives the length of every
    // command the decoder reads.
    switch (operationCode >> 5) {
    case 0:
        return 6;
    case 1:
    case 2:
        return 10;
    case 4:
        return 16;
    case 5:
        return 12;
    // Groups 3, 6 and 7, the codes 0x60 to 0x7F and 0xC0 to 0xFF, have no row in the table. A row
    // added there gets no length until its group has a case.
    default:
        return 0;
    }
}

// Returns 1 when the packet was decoded and CheckProtocol reported 0, otherwise 0. The bit count
// from ReadCommand is not used here, so bits left over do not change the result by that route.
int CSCSIProtocolSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    // Null means there is no request and response packet to fill, so nothing further is touched.
    CReqRespProtocolPacket* command = StartDecoding(packet);
    if (!command)
        return 0;
    command->SetHasResponse(0);
    ReadCommand(data, *command);
    // Has to stand between reading and checking: the check needs the finished fields, and errors
    // it records must not be cleared afterwards.
    command->ClearPErrors();
    return CheckProtocol(*command) == 0 ? 1 : 0;
}

// Adds one field at the current position and returns the number of bits it took, which can be less
// than the length asked for at the end of the data. The value goes to number, if given, and into
// the table of last values. A return of 0 means no field was taken.
DWORD CSCSIProtocolSpec::Read(SDecoding& decoding, WORD fieldId, DWORD length, FieldByteOrder order,
                              ULONGLONG* number)
{
    // Done before any early return, so a caller that uses the number as a length sees 0 when the
    // field could not be read.
    if (number)
        *number = 0;
    // The SCSI table itself, not the virtual lookup: a derived spec decodes
    // SCSI commands with the SCSI fields.
    const SSpecFieldAttr* attr = kFieldBlock.Find(fieldId);
    if (!attr || decoding.full)
        return 0;
    // Lets callers pass a computed length of 0 and still get the default length from the field
    // table.
    if (length == 0)
        length = attr->m_dwLength;
    const DWORD before = decoding.cursor.startBit;
    // A big-endian field cut inside a byte by the end of the data is kept
    // as captured: reversing it would pad it to whole bytes, so that it
    // held more bits than it took from the data.
    const DWORD left = decoding.cursor.data.GetLength() > before ? decoding.cursor.data.GetLength() - before : 0;
    // With 12 bits left, a 24-bit field is kept as captured, since 12 is no multiple of 8. With 16
    // bits left it is still reversed, as two whole bytes.
    if (order == FieldBytesReversed && std::min(length, left) % 8 != 0)
        order = FieldBytesAsCaptured;
    ULONGLONG value = 0;
    // The first failure ends the decoding: a later field read from the same position would appear
    // under the wrong name.
    if (!ReadFieldMatching(decoding.cursor, *attr, length, KeptCopyMatch::Layout, order, &value)) {
        decoding.full = true;
        return 0;
    }
    // Tested after the field has been added, so the field that reaches the limit still counts and
    // its value is stored below.
    if (decoding.cursor.packet.GetNumberOfFields() >= CAdvAnlzPacket::MaxFields)
        decoding.full = true;
    decoding.last[fieldId - ScsiFirstField] = value;
    if (number)
        *number = value;
    return decoding.cursor.startBit - before;
}

// Reads the steps strictly in order, each starting where the one before ended, so a wrong width
// moves every field after it. Once the decoding is full, the remaining steps pass without effect.
void CSCSIProtocolSpec::ReadLayout(SDecoding& decoding, const SScsiLayout& layout)
{
    for (const SScsiStep& step : layout.steps)
        Read(decoding, step.id, step.bits, step.bigEndian ? FieldBytesReversed : FieldBytesAsCaptured);
}

// Reads up to count fields of the same id and length. The count is taken from the data, so it is
// an upper limit and not a promise that so many entries exist.
void CSCSIProtocolSpec::ReadList(SDecoding& decoding, ULONGLONG count, WORD fieldId, DWORD length,
                                 FieldByteOrder order)
{
    for (ULONGLONG n = 0; n < count; ++n) {
        const INT_PTR before = decoding.cursor.packet.GetNumberOfFields();
        Read(decoding, fieldId, length, order);
        // Without these stops a false length would keep the loop running: a list length of
        // 0xFFFFFFFF divided by 8 asks for 536870911 entries. The loop ends when a pass adds no
        // field, when the packet is full or when the data is used up.
        if (decoding.cursor.packet.GetNumberOfFields() == before || decoding.full ||
            !decoding.cursor.DataRemains())
            return;
    }
}

// Reads the operation code, the rest of the command and then its data record, and returns the
// number of bits the cursor moved. The counts and the request name are set last, so a return
// before the table lookup leaves both counts at 0.
DWORD CSCSIProtocolSpec::ReadCommand(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    // Clears what an earlier decoding may have left in the packet, because the early returns below
    // do not set these values again.
    packet.SetNumberOfRequestFields(0);
    packet.SetNumberOfResponseFields(0);
    packet.SetHasResponse(0);
    SDecoding decoding{SFieldCursor(data, packet)};
    const DWORD startBit = decoding.cursor.startBit;
    if (!decoding.cursor.DataRemains())
        return 0;
    ULONGLONG code = 0;
    // Fewer than eight bits are no complete operation code and must not be looked up.
    if (Read(decoding, ScsiOperationCode, 8, FieldBytesAsCaptured, &code) < 8)
        return decoding.cursor.startBit - startBit;

    const SScsiCommandRow* command = FindCommand(static_cast<BYTE>(code));
    if (!command) {
        // Sets the counts and the name itself, so the code at the end of this method is skipped.
        ReadUnknown(decoding, packet);
        return decoding.cursor.startBit - startBit;
    }
    // Must come before the switch, whose decisions rest on the values this layout leaves in the
    // decoding.
    ReadLayout(decoding, SScsiLayout{command->cdb});
    // SET DEVICE IDENTIFIER's identifier counts with the request.
    if (command->code == CmdSetDeviceIdentifier)
        Read(decoding, ScsiIdentifier, BytesToBits(decoding.Last(ScsiParameterListLength)));
    // Marks the border between request and response. Whatever is read after this line counts as
    // response, so request data has to be read above it.
    const int requestFields = packet.GetNumberOfFields();

    // Flags the packet as having a response. It does not depend on whether any field could be
    // read, so a record cut off entirely is still announced.
    const auto respond = [&](const char* responseName) {
        if (responseName)
            packet.SetResponseName(responseName);
        packet.SetHasResponse(1);
    };
    // Commands without a case, such as MODE SENSE(6) or WRITE BUFFER, end with their descriptor
    // block and keep the response flag at 0.
    switch (command->code) {
    case CmdRequestSense:
        ReadSenseData(decoding);
        respond("Sense Data");
        break;
    case CmdSend:
        // A transfer length of 0 means no data follows, so neither fields nor a response are
        // added.
        if (decoding.Last(ScsiTransferLength) != 0) {
            ReadSendData(decoding, decoding.Last(ScsiTransferLength));
            respond("Send Data");
        }
        break;
    case CmdInquiry:
        // With either bit set the data would not have the standard format, so it is not read and
        // no response is flagged.
        if (decoding.Last(ScsiEVPD) == 0 && decoding.Last(ScsiCmdDt) == 0) {
            ReadInquiryData(decoding, decoding.Last(ScsiAllocationLength));
            respond("Standard Inquiry Data");
        }
        break;
    case CmdReadBuffer:
        // The mode of the command tells the format of the data header. Other modes add no fields
        // but are still given a response below.
        switch (decoding.Last(ScsiMode)) {
        case 0x0:
            ReadLayout(decoding, SScsiLayout{kCombinedHeader});
            break;
        case 0x3:
            ReadLayout(decoding, SScsiLayout{kDescriptorHeader});
            break;
        case 0xB:
            ReadLayout(decoding, SScsiLayout{kEchoDescriptor});
            break;
        default:
            break;
        }
        respond("Read Buffer Data");
        break;
    case CmdReserve10:
        // Either bit is enough here, while RELEASE(10) below looks at 3rdPty alone.
        if (decoding.Last(ScsiLongId) || decoding.Last(Scsi3rdPty))
            Read(decoding, ScsiThirdPartyDeviceIdData, 64);
        respond("Reserve 10 Parameter List");
        break;
    case CmdRelease10:
        if (decoding.Last(Scsi3rdPty))
            Read(decoding, ScsiThirdPartyDeviceIdData, 64);
        respond("Release 10 Parameter List");
        break;
    case CmdReserveIn:
        // Service action 0 lists keys and 1 lists reservations. Any other action is flagged as a
        // response without fields.
        if (decoding.Last(ScsiServiceAction) == 0)
            ReadParameterReadKeys(decoding);
        else if (decoding.Last(ScsiServiceAction) == 1)
            ReadParameterReservations(decoding);
        respond("Persistent Reserve in Parameter Data");
        break;
    case CmdReserveOut:
        ReadLayout(decoding, SScsiLayout{kReserveOutParameters});
        respond("Persistent Reserve Out Parameter List");
        break;
    case CmdExtendedCopy:
        ReadExtendedCopyParameter(decoding);
        respond("Extended Copy Parameter List");
        break;
    case CmdReceiveCopyResults:
        switch (decoding.Last(ScsiServiceAction)) {
        case 0:
            ReadLayout(decoding, SScsiLayout{kCopyStatus});
            respond("Copy Status");
            break;
        // The count in front is in bytes and gives the length of the data held, which is shown as
        // one field: a count of 20 asks for 160 bits.
        case 1: {
            ULONGLONG available = 0;
            Read(decoding, ScsiAvailableData, 32, FieldBytesReversed, &available);
            Read(decoding, ScsiHeld, BytesToBits(available));
            respond("Receive Data");
            break;
        }
        case 3:
            ReadOperatingParameters(decoding);
            respond("Operating Parameters");
            break;
        // The sense data length follows the 58-byte head, so the sense data itself starts at byte
        // 60 of the record.
        case 4: {
            ReadLayout(decoding, SScsiLayout{kFailedSegmentHead});
            ULONGLONG senseLength = 0;
            Read(decoding, ScsiSenseDataLength, 16, FieldBytesReversed, &senseLength);
            Read(decoding, ScsiSenseData, BytesToBits(senseLength));
            respond("Failed Segment Details");
            break;
        }
        default:
            // Flags the response without setting a name, as the record of such a service action is
            // not known here.
            respond(nullptr);
            break;
        }
        break;
    case CmdReportLuns:
        ReadReportLunsParameterList(decoding);
        respond("Report Luns Parameter List");
        break;
    // The 32-bit length counts the identifier bytes after it. The identifier is the same field
    // that SET DEVICE IDENTIFIER reads into its request.
    case CmdReportDeviceIdentifier: {
        ULONGLONG length = 0;
        Read(decoding, ScsiIdentifierLength, 32, FieldBytesReversed, &length);
        Read(decoding, ScsiIdentifier, BytesToBits(length));
        respond("Report Device Identifier Parameter List");
        break;
    }
    default:
        break;
    }

    // Reached by every command with a table row, even when its data ended early; the counts then
    // cover just the fields that were added.
    packet.SetRequestName(command->name);
    packet.SetNumberOfRequestFields(static_cast<BYTE>(requestFields));
    // The total less the border taken earlier. A complete TEST UNIT READY gives 3 request fields,
    // the code, the reserved bits and the control byte, and 0 response fields.
    packet.SetNumberOfResponseFields(static_cast<BYTE>(packet.GetNumberOfFields() - requestFields));
    return decoding.cursor.startBit - startBit;
}

// Shows a command without a table row. It sets the counts, flag and name for itself, and relies on
// the operation code being in the packet already.
void CSCSIProtocolSpec::ReadUnknown(SDecoding& decoding, CReqRespProtocolPacket& packet)
{
    // The fields show the operation code, the number of whole bytes that
    // follow it (modulo 256, as the field has 8 bits) and those bits as
    // one field: read from a copy with the count put in after the code.
    const CAdvAnlzData& data = decoding.cursor.data;
    const DWORD codeEnd = decoding.cursor.startBit;
    // Counted in bits. It cannot wrap, since the operation code has been read completely and
    // codeEnd therefore lies within the data.
    const DWORD rest = data.GetLength() - codeEnd;
    CAdvAnlzData shown = data.GetBits(0, codeEnd);
    // With 300 bytes after the code the inserted count is 300 & 0xFF, or 44, while the data field
    // below still asks for all 2400 bits.
    shown += CAdvAnlzData(static_cast<ULONGLONG>((rest / 8) & 0xFF), 8);
    shown += data.GetBits(codeEnd, rest);
    // A second decoding on the extended copy that adds to the same packet. Its first read is the
    // inserted count, so its cursor has to begin behind the operation code the packet already
    // holds.
    SDecoding unknown{SFieldCursor(shown, packet)};
    Read(unknown, ScsiLength, 8);
    Read(unknown, ScsiData, rest);
    // ReadCommand works out its return value from the outer cursor, so the new position has to be
    // carried back.
    decoding.cursor.startBit = unknown.cursor.startBit;
    // Everything counts as request, the operation code included, because nothing tells where a
    // response would begin.
    packet.SetNumberOfRequestFields(static_cast<BYTE>(packet.GetNumberOfFields()));
    packet.SetNumberOfResponseFields(0);
    packet.SetHasResponse(0);
    packet.SetRequestName("Unknown");
}

// Reads the 18 bytes common to the record and then whatever the additional length says lies beyond
// them.
void CSCSIProtocolSpec::ReadSenseData(SDecoding& decoding)
{
    ReadLayout(decoding, SScsiLayout{kSenseData});
    // The additional sense bytes run from byte 18 to byte 7 + the
    // additional sense length.
    const ULONGLONG additional = decoding.Last(ScsiAdditionalSenseLength);
    // The length counts from byte 8, and the layout has already taken ten of those bytes, 8 to 17.
    // A length of 18 leaves 8 bytes, or 64 bits. The test also keeps the unsigned subtraction from
    // wrapping, and at exactly 10 keeps a length of 0 from turning into the default.
    if (additional > 10)
        Read(decoding, ScsiAdditionalSenseBytes, BytesToBits(additional - 10));
}

// Reads the record in three stages that end at byte 4, at byte 36 or with the vendor-specific
// bytes.
void CSCSIProtocolSpec::ReadInquiryData(SDecoding& decoding, ULONGLONG allocationLength)
{
    ReadLayout(decoding, SScsiLayout{kInquiryHead});
    // Only the exact values 4 and 36 end the record early. With any other allocation length,
    // larger or smaller, the later stages are tried as well.
    if (allocationLength == 4)
        return;
    ReadLayout(decoding, SScsiLayout{kInquiryStandard});
    if (allocationLength == 36)
        return;
    const ULONGLONG additional = decoding.Last(ScsiInquiryAdditionalLength);
    ReadLayout(decoding, SScsiLayout{kInquiryExtended});
    // Eight descriptors of two bytes fill bytes 58 to 73, and the 176 reserved bits after them are
    // the 22 bytes 74 to 95.
    for (int n = 0; n < 8; ++n)
        Read(decoding, ScsiVersionDescriptor, 16, FieldBytesReversed);
    Read(decoding, ScsiDataReserved, 176, FieldBytesReversed);
    // The vendor-specific bytes after byte 95, counted as the additional
    // length less 4 bytes: below 4 the 32-bit count wraps and the field
    // takes all that is left, at 4 it is 0 and the default 20 bytes apply.
    Read(decoding, ScsiVendorSpecific, static_cast<DWORD>(static_cast<DWORD>(additional) * 8u - 32u));
}

// The parts follow one another without padding: header, target descriptors, segment descriptors
// and inline data. Each length comes from the header, so the header must be read first.
void CSCSIProtocolSpec::ReadExtendedCopyParameter(SDecoding& decoding)
{
    ReadLayout(decoding, SScsiLayout{kExtendedCopyHeader});
    ReadList(decoding, decoding.Last(ScsiTargetDescriptorLength) / 32, ScsiTargetDescriptor, 256,
             FieldBytesAsCaptured);
    // Target descriptors are split into entries of 32 bytes, so a length of 64 gives two. The
    // segment descriptors are kept together as a single field.
    Read(decoding, ScsiSegmentDescriptors, BytesToBits(decoding.Last(ScsiSegmentDescriptorLength)));
    Read(decoding, ScsiInlineData, BytesToBits(decoding.Last(ScsiInlineDataLength)));
}

// Each key has 8 bytes, so an additional length of 24 asks for three. A remainder smaller than a
// key is dropped by the division.
void CSCSIProtocolSpec::ReadParameterReadKeys(SDecoding& decoding)
{
    ReadLayout(decoding, SScsiLayout{kReservationHeader});
    ReadList(decoding, decoding.Last(ScsiAdditionalLength) / 8, ScsiReservationKey, 64, FieldBytesReversed);
}

// Has its own loop because an entry is a layout of several fields, which ReadList cannot repeat.
void CSCSIProtocolSpec::ReadParameterReservations(SDecoding& decoding)
{
    ReadLayout(decoding, SScsiLayout{kReservationHeader});
    // Descriptors of 16 bytes: an additional length of 32 gives two, and one below 16 gives none.
    const ULONGLONG descriptors = decoding.Last(ScsiAdditionalLength) / 16;
    for (ULONGLONG n = 0; n < descriptors; ++n) {
        ReadLayout(decoding, SScsiLayout{kReservationDescriptor});
        // The number of descriptors comes from the data, so the loop must also end when the packet
        // or the data does.
        if (decoding.full || !decoding.cursor.DataRemains())
            return;
    }
}

// The layout covers 43 bytes. The byte after it holds the number of type codes, one byte each, and
// so gives the length of the last field.
void CSCSIProtocolSpec::ReadOperatingParameters(SDecoding& decoding)
{
    ReadLayout(decoding, SScsiLayout{kOperatingParameters});
    ULONGLONG codes = 0;
    Read(decoding, ScsiImplementedDescriptorTypeCodes, 8, FieldBytesAsCaptured, &codes);
    Read(decoding, ScsiListOfImplementedDescriptorTypeCodes, BytesToBits(codes));
}

// The list length counts bytes and each LUN has 8, so a length of 16 asks for two LUNs.
void CSCSIProtocolSpec::ReadReportLunsParameterList(SDecoding& decoding)
{
    ReadLayout(decoding, SScsiLayout{kLunListHeader});
    // The LUNs in the order of the wire.
    ReadList(decoding, decoding.Last(ScsiLunsListLength) / 8, ScsiLun, 64, FieldBytesAsCaptured);
}

void CSCSIProtocolSpec::ReadSendData(SDecoding& decoding, ULONGLONG transferLength)
{
    ReadLayout(decoding, SScsiLayout{kSendDataHeader});
    // The sense data types after the 12-byte header, one byte each.
    const auto types = static_cast<int32_t>(static_cast<DWORD>(transferLength) - 12u);
    if (types > 0)
        ReadList(decoding, static_cast<ULONGLONG>(types), ScsiSenseDataType, 8, FieldBytesAsCaptured);
}

// --- CSCSIProtocolPacket ----------------------------------------------------------------

CSCSIProtocolPacket::CSCSIProtocolPacket() : CReqRespProtocolPacket(CSCSIProtocolSpec::GetInstance())
{
}

// The delegated constructor has finished before this body runs, so the packet already has its spec
// when the data is taken in.
CSCSIProtocolPacket::CSCSIProtocolPacket(const CAdvAnlzData& data) : CSCSIProtocolPacket()
{
    RestructBy(data);
}

// Same path as above, with the bytes first wrapped as bit data.
CSCSIProtocolPacket::CSCSIProtocolPacket(const CByteArray& bytes) : CSCSIProtocolPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CSCSIProtocolPacket::~CSCSIProtocolPacket() = default;

// Passes the question to the static method of the spec, so a packet and the spec cannot disagree
// on a length; 0 again means a code without a table row.
BYTE CSCSIProtocolPacket::GetCommandLength(BYTE operationCode) const
{
    return CSCSIProtocolSpec::GetCommandLength(operationCode);
}
