// The communication-device notification decoder: one notification as a
// communication interface sends it on its interrupt-IN endpoint (the 8-byte
// notification header, then the notification's data) becomes a packet whose
// request side holds the header's fields and whose response side the fields
// of the data.
//
//   CCommunicationNotificationSpec    the process-wide spec: field ids 27500
//                                     to 27530, their texts and named
//                                     values, and the decoding
//   CCommunicationNotificationPacket  one decoded notification; constructing
//                                     it from bytes decodes them
//
// Fields are read from the front of the data, low bits first, end to end:
// bmRequestType as Recipient, Type and Direction, then bNotification, whose
// code chooses how wValue is read and what the data holds (the UART state
// bits of SERIAL_STATE, the extra bytes of a call state change, the line
// state structure of wLength bytes, the two bit rates of a connection speed
// change). Short input is no error: fields take the bits that remain,
// possibly none, and every field of the layout is there. A packet decoded
// again keeps the names and the response flag its new notification does not
// write. The decoder raises no protocol errors. Decoding is safe on several
// threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids.
enum CommunicationNotificationField : WORD
{
    NotifyDirection = 27500,
    NotifyType = 27501,
    NotifyRecipient = 27502,
    NotifyCode = 27503,
    NotifyValue = 27504,
    NotifyCallIndex = 27505,
    NotifyCallStateChange = 27506,
    NotifyLineStateChange = 27507,
    NotifyNetworkConnection = 27508,
    NotifyHookState = 27509,
    NotifyInterface = 27510,
    NotifyLength = 27511,
    NotifyDataLength = 27512,
    NotifyRxCarrier = 27513,
    NotifyTxCarrier = 27514,
    NotifyBreak = 27515,
    NotifyRingSignal = 27516,
    NotifyFraming = 27517,
    NotifyParity = 27518,
    NotifyOverRun = 27519,
    NotifyUartReserved = 27520,
    NotifyStructure = 27521,
    NotifyLineStateStructure = 27522,
    NotifyUpstreamRate = 27523,
    NotifyDownstreamRate = 27524,
    NotifyRingback = 27525,
    NotifyConnection = 27526,
    NotifyRingingPattern = 27527,
    NotifyCallTimeSize = 27528,
    NotifyCallingNumberSize = 27529,
    NotifyCallingNameSize = 27530,
    NotifyFirstField = NotifyDirection,
    NotifyLastField = NotifyCallingNameSize
};

class CCommunicationNotificationSpec : public CFieldBlockSpec<CCommunicationNotificationSpec>
{
public:
    ~CCommunicationNotificationSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the notification into the packet (see the top of this file);
    // the int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

    // The header's fields and, by the notification code, the data's; sets
    // the counts, and the names and response flag the code gives. The
    // packet is expected empty. Returns the bits read.
    DWORD ReadRequestFields(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

private:
    friend class CSingleProtocolSpec<CCommunicationNotificationSpec>;
    // Made by GetInstance only.
    CCommunicationNotificationSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
};

class CCommunicationNotificationPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CCommunicationNotificationPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CCommunicationNotificationPacket(const CAdvAnlzData& data);
    explicit CCommunicationNotificationPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CCommunicationNotificationPacket(const CCommunicationNotificationPacket& other) = default;
    CCommunicationNotificationPacket& operator=(const CCommunicationNotificationPacket& other) = default;
    ~CCommunicationNotificationPacket() override;
};
