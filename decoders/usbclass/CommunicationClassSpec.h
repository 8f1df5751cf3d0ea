// The communication-device class request decoder: one class-specific
// control request (the 8-byte SETUP packet, then the bytes of its data
// stage, whichever their direction) becomes a packet whose request side
// holds the SETUP fields and whose response side the fields of the data
// stage, with a request name, a response name and the counts of both sides.
//
//   CCommunicationClassSpec    the process-wide spec: field ids 25000 to
//                              25070, their texts and named values, and the
//                              decoding
//   CCommunicationClassPacket  one decoded request; constructing it from
//                              bytes decodes them
//
// Fields are read from the front of the data, low bits first, end to end:
// bmRequestType as Recipient, Type and Direction, then bRequest, whose code
// chooses the further SETUP fields (wValue split into its parts where the
// request gives it parts) and the fields of the data stage. Multi-byte
// fields keep the USB byte order. Short input is no error: fields take the
// bits that remain, possibly none. A packet decoded again keeps the
// response name its new request does not write. The decoder raises no
// protocol errors. Decoding is safe on several threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids.
enum CommunicationClassField : WORD
{
    CdcDirection = 25000,
    CdcType = 25001,
    CdcRecipient = 25002,
    CdcRequest = 25003,
    CdcValue = 25004,
    CdcFeatureSelector = 25005,
    CdcAuxLineState = 25006,
    CdcRelayConfiguration = 25007,
    CdcPulseSetup = 25008,
    CdcIndex = 25009,
    CdcInterface = 25010,
    CdcLength = 25011,
    CdcStructureSize = 25012,
    CdcData = 25013,
    CdcEncapsulatedCommand = 25014,
    CdcEncapsulatedResponse = 25015,
    CdcRingerExists = 25016,
    CdcRingerReserved = 25017,
    CdcRingerVolume = 25018,
    CdcRingerPattern = 25019,
    CdcIdleSetting = 25020,
    CdcDataMultiplexed = 25021,
    CdcAbstractStateReserved = 25022,
    CdcCountryCode = 25023,
    CdcDteRate = 25024,
    CdcCharFormat = 25025,
    CdcParityType = 25026,
    CdcDataBits = 25027,
    CdcCurrentOperationMode = 25028,
    CdcOperationMode = 25029,
    CdcLineStateChange = 25030,
    CdcLineStatusLength = 25031,
    CdcRingerBitmap = 25032,
    CdcLineState = 25033,
    CdcCallState = 25034,
    CdcLineStateIndex = 25035,
    CdcLineStateReserved = 25036,
    CdcLineActive = 25037,
    CdcCallStateValue = 25038,
    CdcCallStateChange = 25039,
    CdcCallStateReserved = 25040,
    CdcCallActive = 25041,
    CdcDialingString = 25042,
    CdcUnitParameter = 25043,
    CdcEntityId = 25044,
    CdcParameterIndex = 25045,
    CdcProfile = 25046,
    CdcFilterNumber = 25047,
    CdcMulticastAddresses = 25048,
    CdcMaskSize = 25049,
    CdcMask = 25050,
    CdcPattern = 25051,
    CdcPatternActive = 25052,
    CdcPacketPromiscuous = 25053,
    CdcPacketAllMulticast = 25054,
    CdcPacketDirected = 25055,
    CdcPacketBroadcast = 25056,
    CdcPacketMulticast = 25057,
    CdcPacketFilterReserved = 25058,
    CdcEthernetStatistic = 25059,
    CdcAtmDataFormat = 25060,
    CdcAtmDeviceStatistic = 25061,
    CdcAtmVcStatistic = 25062,
    CdcPulseCycles = 25063,
    CdcPulseTiming = 25064,
    CdcRings = 25065,
    CdcBreakDuration = 25066,
    CdcPresentStatus = 25067,
    CdcCarrierActivity = 25068,
    CdcControlLineReserved = 25069,
    CdcVpiVci = 25070,
    CdcFirstField = CdcDirection,
    CdcLastField = CdcVpiVci
};

class CCommunicationClassSpec : public CFieldBlockSpec<CCommunicationClassSpec>
{
public:
    ~CCommunicationClassSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the request into the packet (see the top of this file); the
    // int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

    // The SETUP fields and, by the request code, the further request
    // fields and the data stage's fields; sets the counts, the response
    // flag and the names. The packet is expected empty. Returns the bits
    // read.
    DWORD ReadRequestFields(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

private:
    friend class CSingleProtocolSpec<CCommunicationClassSpec>;
    // Made by GetInstance only.
    CCommunicationClassSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads one field of the default length, or of length bits when length
    // is not 0; number, when given, receives the field's value. The field's
    // sequence position, 0 when the packet holds no more.
    BYTE ReadField(SFieldCursor& cursor, WORD fieldId, ULONGLONG* number = nullptr, DWORD length = 0);
    // The data stage of GET_COMM_FEATURE and SET_COMM_FEATURE, chosen by
    // the feature selector; and of GET_LINE_PARMS, the line status with its
    // call states.
    void ReadCommFeatureFields(SFieldCursor& cursor, BYTE selector);
    void ReadLineParamFields(SFieldCursor& cursor);
};

class CCommunicationClassPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CCommunicationClassPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CCommunicationClassPacket(const CAdvAnlzData& data);
    explicit CCommunicationClassPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CCommunicationClassPacket(const CCommunicationClassPacket& other) = default;
    CCommunicationClassPacket& operator=(const CCommunicationClassPacket& other) = default;
    ~CCommunicationClassPacket() override;
};
