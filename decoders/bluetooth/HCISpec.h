// The Bluetooth HCI decoder: one HCI packet carried over USB (a command, an
// ACL data packet in either direction, an SCO data packet, an event)
// becomes a packet of fields. Every field is a request field; there is no
// response side.
//
//   HCIPacketType  the kind of packet, passed with its bytes
//   CHCISpec       the process-wide spec: field ids 27000 to 27280, their
//                  texts and named values, and the decoding
//   CHCIPacket     one decoded HCI packet; constructing it from bytes and a
//                  type decodes them
//
// Commands: the 16-bit opcode (OCF bits 0 to 9, OGF bits 10 to 15), the
// parameter total length byte, the parameters. A command of a known group
// (OGF 1 to 6) whose OCF is a command of Bluetooth 1.1 is read by its
// group's reader into the group's own opcode fields; a vendor command (OGF
// 63) shows its OCF, OGF and the rest as "Vendor Data"; any other opcode is
// named "UnKnown" and shows the rest as "UnExpected". The packet's
// GetOpCodeOCF names the field whose option names the command.
// An opcode's OCF goes into one field by its group wherever it stands (a
// command, a Command Status, a Command Complete): the group's own for OGF 1
// to 6, the vendor field for OGF 63 (every OCF "Vendor Command"), and for
// any other OGF a field that names no command (every OCF "UnKnown").
// ACL data: 12-bit handle, boundary flag, broadcast flag (its field id by
// direction), 16-bit length, data; SCO data: 12-bit handle, 4 reserved
// bits, 8-bit length, data. Whatever no layout covers is one "UnExpected"
// field (several when it holds more than 65535 bits, so nothing is lost).
// Events: the event code and the parameter total length, then the
// parameters of the event's layout (counted records for Inquiry Result,
// Number Of Completed Packets and Return Link Keys), whatever follows as
// "UnExpected". A Command Complete event reads the finished command's
// opcode as the OCF and OGF fields of its group and then that command's
// return parameters; a Command Status event is named after the command.
// Codes outside 0x01 to 0x20 (unknown, logo testing 0xFE, vendor 0xFF) keep
// their bytes in one field after the code; the vendor event's data is as
// long as its length byte says. The length byte bounds nothing else: the
// data decides where decoding stops.
// Multi-byte values are little-endian, as HCI sends them. Malformed input
// shows as fields; the decoder raises no protocol errors.
//
// Fields are kept by layout and description, so a parameter that carries a
// command's own description keeps a copy of its own. Decoding is safe on
// several threads at once: what a decoding needs lives in the call. Texts
// are Windows-1252 bytes; link keys and PIN codes show as they passed.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

#include <map>
#include <span>
#include <utility>

// The kind of an HCI packet.
enum HCIPacketType : int
{
    HCICommandPacket = 0,
    HCIAclHostToControllerPacket = 1,
    HCIAclControllerToHostPacket = 2,
    HCIScoDataPacket = 3,
    HCIEventPacket = 4
};

// The spec's field ids (the ones its readers name).
enum HCIField : WORD
{
    HCIVendorOcf = 27000,
    HCILinkOcf = 27001,
    HCILinkOgf = 27002,
    HCIPolicyOcf = 27003,
    HCIPolicyOgf = 27004,
    HCIHostOcf = 27005,
    HCIHostOgf = 27006,
    HCIInformationOcf = 27007,
    HCIInformationOgf = 27008,
    HCIStatusOcf = 27009,
    HCIStatusOgf = 27010,
    HCITestingOcf = 27011,
    HCITestingOgf = 27012,
    HCITotalLength = 27013,
    HCILap = 27014,
    HCIInquiryLength = 27015,
    HCINumResponses = 27016,
    HCIMaxPeriodLength = 27017,
    HCIMinPeriodLength = 27018,
    HCIBdAddr = 27019,
    HCIPacketTypeField = 27020,
    HCIPageScanRepetitionMode = 27021,
    HCIPageScanMode = 27022,
    HCIClockOffsetClockType = 27023,
    HCIClockOffsetValidFlag = 27024,
    HCIAllowRoleSwitch = 27025,
    HCIConnectionHandle = 27026,
    HCIReason = 27027,
    HCIRole = 27028,
    HCILinkKey = 27029,
    HCIPinCodeLength = 27030,
    HCIPinCode = 27031,
    HCIEncryptionEnable = 27032,
    HCIKeyFlag = 27033,
    HCIHoldModeMaxInterval = 27034,
    HCIHoldModeMinInterval = 27035,
    HCISniffMaxInterval = 27036,
    HCISniffMinInterval = 27037,
    HCISniffAttempt = 27038,
    HCISniffTimeout = 27039,
    HCIBeaconMaxInterval = 27040,
    HCIBeaconMinInterval = 27041,
    HCIFlags = 27042,
    HCIServiceType = 27043,
    HCITokenRate = 27044,
    HCIPeakBandwidth = 27045,
    HCILatency = 27046,
    HCIDelayVariation = 27047,
    HCILinkPolicySettings = 27048,
    HCIEventMask = 27049,
    HCIFilterType = 27050,
    HCIInquiryResultFilterConditionType = 27051,
    HCIConnectionSetupFilterConditionType = 27052,
    HCICondition = 27053,
    HCIConditionClassOfDevice = 27054,
    HCIConditionClassOfDeviceMask = 27055,
    HCIConditionAutoAcceptFlag = 27056,
    HCIPINType = 27057,
    HCIReadAllFlag = 27058,
    HCINumKeysToWrite = 27059,
    HCIDeleteAllFlag = 27060,
    HCIName = 27061,
    HCIConnAcceptTimeout = 27062,
    HCIPageTimeout = 27063,
    HCIScanEnable = 27064,
    HCIPageScanInterval = 27065,
    HCIPageScanWindow = 27066,
    HCIInquiryScanInterval = 27067,
    HCIInquiryScanWindow = 27068,
    HCIAuthenticationEnable = 27069,
    HCIEncryptionMode = 27070,
    HCIClassOfDevice = 27071,
    HCIVoiceSetting = 27072,
    HCIFlushTimeout = 27073,
    HCINumBroadcastRetran = 27074,
    HCIHoldModeActivity = 27075,
    HCIPowerLevelType = 27076,
    HCISCOFlowControlEnable = 27077,
    HCIFlowControlEnable = 27078,
    HCIHostACLDataPacketLength = 27079,
    HCIHostSCODataPacketLength = 27080,
    HCIHostTotalNumACLDataPackets = 27081,
    HCIHostTotalNumSCODataPackets = 27082,
    HCINumberOfHandles = 27083,
    HCIHostNumOfCompletedPackets = 27084,
    HCILinkSupervisionTimeout = 27085,
    HCINumCurrentIAC = 27086,
    HCIIACLAP = 27087,
    HCIPageScanPeriodMode = 27088,
    HCILoopbackMode = 27089,
    HCIEventCode = 27090,
    HCIEventTotalLength = 27091,
    HCINumCommandPackets = 27126,
    HCIErrorMessageCode = 27266,
    HCIUnexpected = 27267,
    HCIVendorData = 27268,
    HCILogoTestingData = 27269,
    HCIAclHandle = 27270,
    HCIAclBoundaryFlag = 27271,
    HCIAclHostBroadcastFlag = 27272,
    HCIAclControllerBroadcastFlag = 27273,
    HCIAclLength = 27274,
    HCIAclData = 27275,
    HCIScoHandle = 27276,
    HCIScoReserved = 27277,
    HCIScoLength = 27278,
    HCIScoData = 27279,
    HCIUnknownGroupOcf = 27280,
    HCIFirstField = HCIVendorOcf,
    HCILastField = HCIUnknownGroupOcf
};

class CHCIPacket;
struct SHCICommand;
struct SHCICommandGroup;

class CHCISpec : public CFieldBlockSpec<CHCISpec>
{
public:
    ~CHCISpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the bits as a command (the int is not used). Returns 0 what
    // ever the data, as this decoder always has.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;
    // Decodes the bits as a packet of the type; another type leaves the
    // packet empty. An HCI packet learns the id of its command's OCF field
    // (0 when there is none). Always 1: the decoder finds no protocol
    // errors; 0 only when the packet is not a request/response packet.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag, HCIPacketType type);

    // A stand-alone error message: one "Error Message Code" byte for codes
    // 0x01 to 0x2A, otherwise the request name "UnKnown" and the data as one
    // "UnExpected" field. No packet type selects it. Replaces the packet's
    // fields; returns the bits of the code field read (0 when the code is
    // refused or the data is empty).
    DWORD ReadHCIErrorMessagePacketTypeElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

protected:
    WORD GetRestFieldId() const override { return HCIUnexpected; }

private:
    friend class CSingleProtocolSpec<CHCISpec>;
    struct SDecoding;

    // Made by GetInstance only.
    CHCISpec();

    void InitOptions_HCIVendorCommand();
    void InitOptions_HCILinkControl();
    void InitOptions_HCIPolicyControl();
    void InitOptions_HCIHostControl();
    void InitOptions_HCIInformationParameters();
    void InitOptions_HCIStatusParameters();
    void InitOptions_HCITestingCommand();
    // The event codes, the event status fields, the event parameters.
    void InitOptions_HCIEvent();
    // The status and parameter fields of Command Complete's return
    // parameters.
    void InitOptions_HCIReturnParameter();
    void InitOptions_HCIDATAPacket();
    // Appends the error-code list of the status field, then its success
    // text.
    void AddStatusOptions(WORD fieldId, const char* abbr, const char* name);
    // Appends the error-code list for a status field (the event and return
    // parameter builders call it, each with the field's success text after).
    void InitOptions_HCIErrorMessage(WORD fieldId);

    // The readers: each reads from the front of the data left and returns
    // the bits it read.
    DWORD ReadHCICommandPacketTypeElements(SDecoding& decoding);
    DWORD ReadHCIACLDataPacketTypeElements(SDecoding& decoding, WORD broadcastFieldId);
    DWORD ReadHCISCODataPacketTypeElements(SDecoding& decoding);
    DWORD ReadHCIEventPacketTypeElements(SDecoding& decoding);
    // True when the event code is 0x01 to 0x20 (nothing read); otherwise
    // reads the unknown, logo testing or vendor event itself.
    bool CheckEventCode(SDecoding& decoding);
    // Command Complete after its header: the packet count, the opcode and
    // the command's return parameters. The bits read; 0 when the data ended
    // right after the OCF or the OGF field.
    DWORD ReadHCIReturnParameters(SDecoding& decoding);
    // Reads the fields in order; false when the data ended in them.
    bool ReadFieldsInOrder(SDecoding& decoding, std::span<const WORD> fields);
    DWORD ReadLinkCommandElements(SDecoding& decoding);
    // The readers of groups 2 to 6, each walking its group's command table.
    DWORD ReadPolicyCommandElements(SDecoding& decoding);
    DWORD ReadHostCommandElements(SDecoding& decoding);
    DWORD ReadInformationParametersElements(SDecoding& decoding);
    DWORD ReadStatusParametersElements(SDecoding& decoding);
    DWORD ReadTestingCommandElements(SDecoding& decoding);
    // The walk: the group's opcode fields, the total length, the command's
    // parameters by its layout, and the rest as one "UnExpected" field.
    DWORD ReadGroupCommandElements(SDecoding& decoding, const SHCICommandGroup& group);
    // The parameters after the header; false when the data ended in them.
    bool ReadCommandParameters(SDecoding& decoding, const SHCICommandGroup& group, const SHCICommand& command);
    // True when the opcode is a command a group reader takes; otherwise
    // reads the vendor or unknown command itself.
    bool CheckCommandCode(SDecoding& decoding);

    // Reads one field: of its default length when length is 0, kept with
    // the attribute's description (attr, when given, replaces the id's
    // default attribute). value, when given, receives its low 64 bits.
    // Returns the bits read (0 also when the packet took no more fields).
    DWORD Read(SDecoding& decoding, WORD fieldId, ULONGLONG* value = nullptr, DWORD length = 0,
               const SSpecFieldAttr* attr = nullptr);
    // Reads what is left as fields of the id, 65535 bits at most each.
    DWORD ReadRest(SDecoding& decoding, WORD fieldId);

    // The link control parameters that carry a command's own description,
    // by OCF: built once, so decodings only read them.
    std::map<WORD, SSpecFieldAttr> m_LinkCommandAttrs;
    // The same for groups 2 to 6, by opcode.
    std::map<WORD, SSpecFieldAttr> m_GroupCommandAttrs;
};

class CHCIPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CHCIPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    CHCIPacket(const CAdvAnlzData& data, HCIPacketType type);
    CHCIPacket(const CByteArray& bytes, HCIPacketType type);
    // Copies the source whole, the OCF field id included.
    CHCIPacket(const CHCIPacket& other) = default;
    CHCIPacket& operator=(const CHCIPacket& other) = default;
    ~CHCIPacket() override;

    using CReqRespProtocolPacket::RestructBy;
    // Decodes the bits again as a packet of the type; returns 1.
    int RestructBy(const CAdvAnlzData& data, HCIPacketType type);

    // The id of the field whose option names the decoded command (an OCF
    // field, 27000 to 27011), 0 when there is none (no command, or data
    // that ends within the opcode). An event answering an opcode outside
    // groups 1 to 6 with more data after it names "UnExpected" (27267).
    int GetOpCodeOCF() const { return m_nOpCodeOCF; }

private:
    friend class CHCISpec;
    int m_nOpCodeOCF = 0;
};
