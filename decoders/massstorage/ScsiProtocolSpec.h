// The SCSI primary command decoder (SPC-2): one command as it crosses a USB
// mass-storage device, its command descriptor block (CDB) followed by the
// parameter list or returned data of its data stage, becomes a packet
// whose request side holds the CDB's fields and whose response side the
// fields of the data.
//
//   CSCSIProtocolSpec    the spec: field ids 22000 to 22139, their texts,
//                        the named values of five fields, the command
//                        names as formats, and the decoding. The program
//                        uses one instance (GetInstance); the RBC and ATAPI
//                        specs derive from it and hand it the commands
//                        they do not decode themselves.
//   CSCSIProtocolPacket  one decoded command; constructing it from bytes
//                        decodes them
//
// Fields are read from the front of the data, end to end, the bit fields
// of a byte from bit 0 upwards; SCSI numbers arrive most significant byte
// first and are stored with their bytes reversed, so that a field's value
// is the number. The operation code chooses the CDB layout (27 commands;
// any other code shows its operation code, the number of bytes that follow
// modulo 256 and those bytes as one "Data" field) and the data record that
// follows it: sense data, standard inquiry data, the persistent
// reservation keys and descriptors, the EXTENDED COPY parameter list, the
// copy results, LUN lists, device identifiers, READ BUFFER headers and the
// SEND data. The buffer carries no direction: the operation code alone
// says whether the bytes after the CDB go to the device or come from it.
//
// Sense data and the echo buffer descriptor follow the SPC-2 layout: SKSV
// in bit 7 of byte 15, the sense-key-specific bits around it, the
// additional sense bytes from byte 18; EBOS in bit 0 of byte 0 and the
// buffer capacity in bytes 2 and 3.
//
// Data that ends early gives the fields that are still read with what is
// left, possibly none; counts taken from the data never give more list
// entries than the data fills (plus at most one empty entry); lengths
// taken from the data that exceed it take what is there. A packet holds
// at most 254 fields: the last one takes all that is left. The decoder
// raises no protocol errors. A decoding on a derived spec reads only the
// SCSI field table and keeps its attribute copies in that spec. Decoding
// is safe on several threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids. Some names recur under several ids.
enum ScsiField : WORD
{
    ScsiOperationCode = 22000,
    ScsiReserved = 22001,
    ScsiParameterListLength = 22002,
    ScsiControl = 22003,
    ScsiEVPD = 22004,
    ScsiCmdDt = 22005,
    ScsiPageOrOperationCode = 22006,
    ScsiAllocationLength = 22007,
    ScsiSP = 22008,
    ScsiPCR = 22009,
    ScsiPC = 22010,
    ScsiPPC = 22011,
    ScsiPageCode = 22012,
    ScsiPF = 22013,
    ScsiDBD = 22014,
    ScsiLLBAA = 22015,
    ScsiParameterPointer = 22016,
    ScsiServiceAction = 22017,
    ScsiType = 22018,
    ScsiScope = 22019,
    ScsiMode = 22020,
    ScsiBufferId = 22021,
    ScsiBufferOffset = 22022,
    ScsiPrevent = 22023,
    ScsiListIdentifier = 22024,
    ScsiPCV = 22025,
    ScsiObsolete = 22026,
    ScsiLongId = 22027,
    Scsi3rdPty = 22028,
    ScsiThirdPartyDeviceId = 22029,
    ScsiRestricted = 22030,
    ScsiUnitOffL = 22031,
    ScsiSelfTestCode = 22032,
    ScsiSelfTest = 22033,
    ScsiDevOffL = 22034,
    ScsiAER = 22035,
    ScsiTransferLength = 22036,
    ScsiCopyListIdentifier = 22037,
    ScsiPeriority = 22038,
    ScsiCopyReserved = 22039,
    ScsiNRCR = 22040,
    ScsiSTR = 22041,
    ScsiTargetDescriptorLength = 22042,
    ScsiSegmentDescriptorLength = 22043,
    ScsiInlineDataLength = 22044,
    ScsiTargetDescriptor = 22045,
    ScsiSegmentDescriptors = 22046,
    ScsiInlineData = 22047,
    ScsiIdentifierLength = 22048,
    ScsiIdentifier = 22049,
    ScsiGeneration = 22050,
    ScsiAdditionalLength = 22051,
    ScsiReservationKey = 22052,
    ScsiServiceActionReservationKey = 22053,
    ScsiServiceScopeSpecificAddress = 22054,
    ScsiAPTPL = 22055,
    ScsiParameterReserved = 22056,
    ScsiParameterObsolete = 22057,
    ScsiLunsListLength = 22058,
    ScsiLun = 22059,
    ScsiThirdPartyDeviceIdData = 22060,
    ScsiPeripheralDeviceType = 22061,
    ScsiPeripheralQualifier = 22062,
    ScsiDataReserved = 22063,
    ScsiSCSI3 = 22064,
    ScsiSendLun = 22065,
    ScsiSenseDataType = 22066,
    ScsiRMB = 22067,
    ScsiVersion = 22068,
    ScsiResponseDataFormat = 22069,
    ScsiHiSup = 22070,
    ScsiNormACA = 22071,
    ScsiInquiryObsolete = 22072,
    ScsiAERC = 22073,
    ScsiInquiryAdditionalLength = 22074,
    ScsiSCCS = 22075,
    ScsiAddr16 = 22076,
    ScsiMChngr = 22077,
    ScsiMultiP = 22078,
    ScsiVS = 22079,
    ScsiEncServ = 22080,
    ScsiBQUE = 22081,
    ScsiCmdQue = 22082,
    ScsiLinked = 22083,
    ScsiSync = 22084,
    ScsiWBus16 = 22085,
    ScsiRelAdr = 22086,
    ScsiVendorIdentification = 22087,
    ScsiProductIdentification = 22088,
    ScsiProductVersionLevel = 22089,
    ScsiVendorSpecific = 22090,
    ScsiIUS = 22091,
    ScsiQAS = 22092,
    ScsiClocking = 22093,
    ScsiVersionDescriptor = 22094,
    ScsiResponseCode = 22095,
    ScsiValid = 22096,
    ScsiSenseKey = 22097,
    ScsiILI = 22098,
    ScsiEOM = 22099,
    ScsiFileMark = 22100,
    ScsiInformation = 22101,
    ScsiAdditionalSenseLength = 22102,
    ScsiCommandSpecificInformation = 22103,
    ScsiAdditionalSenseCode = 22104,
    ScsiAdditionalSenseCodeQualifier = 22105,
    ScsiFieldReplaceableUnitCode = 22106,
    ScsiSenseKeySpecific = 22107,
    ScsiSKSV = 22108,
    ScsiAdditionalSenseBytes = 22109,
    ScsiBufferReserved = 22110,
    ScsiBufferCapacity = 22111,
    ScsiOffsetBoundary = 22112,
    ScsiEBOS = 22113,
    ScsiAvailableData = 22114,
    ScsiStatus = 22115,
    ScsiHDD = 22116,
    ScsiSegmentProcessed = 22117,
    ScsiTransferCountUnits = 22118,
    ScsiTransferCount = 22119,
    ScsiHeld = 22120,
    ScsiCopyResultReserved = 22121,
    ScsiMaxTargetDescriptorCount = 22122,
    ScsiMaxSegmentDescriptorCount = 22123,
    ScsiMaxDescriptorListLength = 22124,
    ScsiMaxSegmentLength = 22125,
    ScsiMaxInlineDataLength = 22126,
    ScsiMaxHeldDataLimit = 22127,
    ScsiMaxStreamDeviceTransferSize = 22128,
    ScsiMaxConcurrentCopies = 22129,
    ScsiDataSegmentGranularity = 22130,
    ScsiInlineDataGranularity = 22131,
    ScsiHeldDataGranularity = 22132,
    ScsiImplementedDescriptorTypeCodes = 22133,
    ScsiListOfImplementedDescriptorTypeCodes = 22134,
    ScsiExtendedCopyCommandStatus = 22135,
    ScsiSenseDataLength = 22136,
    ScsiSenseData = 22137,
    ScsiLength = 22138,
    ScsiData = 22139,
    ScsiFirstField = ScsiOperationCode,
    ScsiLastField = ScsiData
};

class CSCSIProtocolSpec : public CFieldBlockSpec<CSCSIProtocolSpec>
{
public:
    // Public: the RBC and ATAPI specs are built on it. The program's own
    // instance is GetInstance's.
    CSCSIProtocolSpec();
    ~CSCSIProtocolSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes one command with its data into the packet (see the top of
    // this file); the int is not used. Always 1: the decoder finds no
    // protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

    // The CDB length in bytes of the operation code: 6, 10, 12 or 16 for
    // the commands the decoder reads, 0 for every other code.
    static BYTE GetCommandLength(BYTE operationCode);

protected:
    struct SDecoding;

    // Reads one command into the packet, names it, counts its fields and
    // sets its response flag. Returns the bits read (the unknown command's
    // "Length" field counted).
    DWORD ReadCommand(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

private:
    // One SCSI field from the SCSI table, of its default length when length
    // is 0; number, when given, receives its value. Returns the bits read;
    // a packet that takes no more fields ends the decoding.
    DWORD Read(SDecoding& decoding, WORD fieldId, DWORD length = 0, FieldByteOrder order = FieldBytesAsCaptured,
               ULONGLONG* number = nullptr);
    // Reads the fields of a layout table.
    void ReadLayout(SDecoding& decoding, const struct SScsiLayout& layout);
    // A list of count entries of one field: the first is read even when
    // nothing is left; the list stops after any entry that uses the data up.
    void ReadList(SDecoding& decoding, ULONGLONG count, WORD fieldId, DWORD length, FieldByteOrder order);

    void ReadUnknown(SDecoding& decoding, CReqRespProtocolPacket& packet);
    void ReadSenseData(SDecoding& decoding);
    void ReadInquiryData(SDecoding& decoding, ULONGLONG allocationLength);
    void ReadExtendedCopyParameter(SDecoding& decoding);
    void ReadParameterReadKeys(SDecoding& decoding);
    void ReadParameterReservations(SDecoding& decoding);
    void ReadReadEchoDescriptorHeader(SDecoding& decoding);
    void ReadOperatingParameters(SDecoding& decoding);
    void ReadReportLunsParameterList(SDecoding& decoding);
    void ReadSendData(SDecoding& decoding, ULONGLONG transferLength);
};

class CSCSIProtocolPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CSCSIProtocolPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CSCSIProtocolPacket(const CAdvAnlzData& data);
    explicit CSCSIProtocolPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CSCSIProtocolPacket(const CSCSIProtocolPacket& other) = default;
    CSCSIProtocolPacket& operator=(const CSCSIProtocolPacket& other) = default;
    ~CSCSIProtocolPacket() override;

    // The CDB length of the operation code (CSCSIProtocolSpec::GetCommandLength).
    BYTE GetCommandLength(BYTE operationCode) const;
};
