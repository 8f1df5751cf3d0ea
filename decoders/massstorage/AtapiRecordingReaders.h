// The ATAPI readers of the recording, playback and device-control commands:
// their command blocks, the parameter lists the host sends with seven of
// them and the data the device returns for six.
//
// Every layout is a table of (field id, bits, byte order) walked by one
// routine; a field that a later part depends on (an allocation or
// parameter-list length, FmtData, Except) is handed out from the same walk.
// Short data never fails: a field that reaches past the end takes what is
// left, a field read when nothing is left is added empty, and every field
// of a layout is read in turn. Lengths read from the data are bytes; a part
// sized by a length of 0 is not read. The variable parts that repeat (the
// disc information's OPC entries, the performance descriptors) stop at the
// packet's field limit, the descriptors also at the end of the data.
#pragma once

#include "decoders/massstorage/AtapiProtocolSpec.h"

// Field ids of these readers (the rest of the block is in AtapiTexts.cpp).
enum AtapiRecordingField : WORD
{
    AtapiBlankingType = 26501,
    AtapiImmed = 26503,
    AtapiStartAddressTrack = 26504,
    AtapiTrack = 26506,
    AtapiSession = 26507,
    AtapiTrackNumber = 26508,
    AtapiFormatCode = 26509,
    AtapiCmdList = 26510,
    AtapiFmtData = 26511,
    AtapiInterleave = 26512,
    AtapiFormatHeaderReserved = 26513,
    AtapiFormatHeaderVs = 26514,
    AtapiFormatHeaderImmed = 26515,
    AtapiFormatHeaderTryOut = 26516,
    AtapiFormatHeaderIp = 26517,
    AtapiFormatHeaderStpf = 26518,
    AtapiFormatHeaderDcrt = 26519,
    AtapiFormatHeaderDpry = 26520,
    AtapiFormatHeaderFov = 26521,
    AtapiFormatDescriptorLength = 26522,
    AtapiFormatDescriptor = 26524,
    AtapiPatternReserved = 26525,
    AtapiPatternSi = 26526,
    AtapiPatternModifier = 26527,
    AtapiPatternType = 26528,
    AtapiPatternLength = 26529,
    AtapiPattern = 26530,
    AtapiRt = 26531,
    AtapiStartingFeature = 26532,
    AtapiAllocationLength = 26533,
    AtapiFeatureDataLength = 26534,
    AtapiFeatureReserved = 26535,
    AtapiCurrentProfile = 26536,
    AtapiFeatureDescriptors = 26537,
    AtapiNotificationClassRequest = 26538,
    AtapiEventDataLength = 26539,
    AtapiEventNotificationClass = 26540,
    AtapiEventReserved = 26541,
    AtapiEventNea = 26542,
    AtapiSupportedEventClasses = 26543,
    AtapiEventData = 26544,
    AtapiExcept = 26545,
    AtapiWrite = 26546,
    AtapiTolerance = 26547,
    AtapiStartingLba = 26548,
    AtapiMaximumDescriptors = 26549,
    AtapiPerformanceDataLength = 26550,
    AtapiPerformanceExcept = 26551,
    AtapiPerformanceWrite = 26552,
    AtapiPerformanceReserved = 26553,
    AtapiPerformanceDescriptor = 26554,
    AtapiSlotLow = 26558,
    AtapiChangerState = 26559,
    AtapiFault = 26560,
    AtapiSlotHigh = 26561,
    AtapiMechanismReserved = 26562,
    AtapiDoorOpen = 26563,
    AtapiMechanismState = 26564,
    AtapiCurrentLba = 26565,
    AtapiSlotsAvailable = 26566,
    AtapiSlotTableLength = 26567,
    AtapiSlotTable = 26568,
    AtapiResume = 26569,
    AtapiRelAdr = 26570,
    AtapiStartingBlockAddress = 26571,
    AtapiPlayLength = 26572,
    AtapiBlockAddress = 26573,
    AtapiStartingM = 26574,
    AtapiStartingS = 26575,
    AtapiStartingF = 26576,
    AtapiEndingM = 26577,
    AtapiEndingS = 26578,
    AtapiEndingF = 26579,
    AtapiSectorType = 26580,
    AtapiTransferLength = 26581,
    AtapiErrorField = 26582,
    AtapiEdcEcc = 26583,
    AtapiUserData = 26584,
    AtapiHeaderCodes = 26585,
    AtapiSync = 26586,
    AtapiSubChannelBits = 26587,
    AtapiPmi = 26588,
    AtapiBlockLength = 26589,
    AtapiNumberOfBlocks = 26590,
    AtapiDiscInfoLength = 26591,
    AtapiDiscStatus = 26592,
    AtapiLastSessionState = 26593,
    AtapiErasable = 26594,
    AtapiFirstTrack = 26595,
    AtapiSessionsLsb = 26596,
    AtapiFirstTrackLastSessionLsb = 26597,
    AtapiLastTrackLastSessionLsb = 26598,
    AtapiUru = 26599,
    AtapiDbcV = 26600,
    AtapiDidV = 26601,
    AtapiDiscType = 26602,
    AtapiSessionsMsb = 26603,
    AtapiFirstTrackLastSessionMsb = 26604,
    AtapiLastTrackLastSessionMsb = 26605,
    AtapiDiscId = 26606,
    AtapiLeadInStart = 26607,
    AtapiLeadOutStart = 26608,
    AtapiDiscBarCode = 26609,
    AtapiOpcEntryCount = 26610,
    AtapiOpcEntry = 26611,
    AtapiDiscReserved = 26612,
    AtapiAgid = 26616,
    AtapiDirect = 26744,
    AtapiScanStart = 26745,
    AtapiScanType = 26746,
    AtapiCueSheetSize = 26747,
    AtapiCueSheetData = 26748,
    AtapiStructureLength = 26749,
    AtapiStructureFormat = 26750,
    AtapiParameterListLength = 26751,
    AtapiEventParameterLength = 26752,
    AtapiSendNotificationClass = 26753,
    AtapiSendHeaderReserved = 26754,
    AtapiOperationalEvent = 26755,
    AtapiOperationalStatus = 26756,
    AtapiListReserved = 26757,
    AtapiPersistentPrevent = 26758,
    AtapiOperationalRequest = 26759,
    AtapiKeyFormat = 26760,
    AtapiKeyParameterList = 26761,
    AtapiOpcSpeed = 26762,
    AtapiOpcValue = 26763,
    AtapiDoOpc = 26764,
    AtapiTriggerLba = 26765,
    AtapiReadAheadLba = 26766,
    AtapiStreamingRa = 26767,
    AtapiStreamingExact = 26768,
    AtapiStreamingRdd = 26769,
    AtapiStreamingStartLba = 26770,
    AtapiStreamingEndLba = 26771,
    AtapiStreamingReadSize = 26772,
    AtapiStreamingReadTime = 26773,
    AtapiStreamingWriteSize = 26774,
    AtapiStreamingWriteTime = 26775,
    AtapiFua = 26776,
    AtapiDpo = 26777,
    AtapiBytChk = 26778,
    AtapiReservationSize = 26779
};

namespace atapi {

// True for the 28 operation codes whose command blocks these readers know.
bool HasRecordingCommand(BYTE operationCode);

// Reads the command block of the code after its operation code at the
// cursor, every field of its layout whether or not data remains; out, when
// given, receives the command's handed-out value (the allocation or
// parameter-list length, FmtData or Except; 0 for a command without one or
// when its field was not read). Returns the bits read; 0, with nothing
// read, for a code without a layout here.
DWORD ReadCommandBlock(CATAPISpec& spec, BYTE operationCode, SFieldCursor& cursor, ULONGLONG* out = nullptr);

// Reads the data phase that follows the command block of the code at the
// cursor (parameter list or returned data) given the block's handed-out
// value; nothing for a command whose data phase is not decoded, or when
// the value says there is none. Returns the bits read.
DWORD ReadDataPhase(CATAPISpec& spec, BYTE operationCode, ULONGLONG handedOut, SFieldCursor& cursor);

// The whole command after its operation code for the dispatch: the block,
// then its data phase where the command has one, then the names, counts
// and flag of the packet. False, with nothing read, for a code these
// readers do not know. bits grows by the bits read.
bool ReadRecordingCommand(CATAPISpec& spec, const CATAPISpec::SCommandRow& command, SFieldCursor& cursor,
                          CReqRespProtocolPacket& packet, DWORD& bits);

} // namespace atapi
