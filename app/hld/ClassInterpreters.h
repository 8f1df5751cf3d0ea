// The interpreters of the USB class decoders: hub class requests,
// communication (CDC) class requests and communication notifications. Each
// serves one assignment of one device: it captions the transfers that
// carry its protocol and builds their decoded packets when the rows need
// them.
#pragma once

#include "app/model/HLDInterpreter.h"
#include "platform/CString.h"

class CReqRespProtocolPacket;

// The text of a decoded field's named value ("SET_LINE_CODING" for a CDC
// bRequest of 0x20), the request side of the packet; empty when the
// packet lacks the field.
CString BriefFieldText(const CReqRespProtocolPacket& packet, WORD fieldId);

// The class requests of one decoder on the control endpoint: a control
// transfer of the device on an assigned endpoint whose setup stage holds a
// class request is captioned with the name of its bRequest.
class CHLDClassRequestInterpreter : public CHLDInterpreter
{
public:
    void Interpret(CTracePosition position) override;
    // One packet of the decoder from the whole transfer (setup and data
    // stages).
    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;

protected:
    // A new packet decoded from the bytes (the caller owns it).
    virtual CReqRespProtocolPacket* Decode(const CByteArray& bytes) const = 0;
    // The decoder's bRequest field.
    virtual WORD RequestField() const = 0;
};

class CHLDHubInterpreter : public CHLDClassRequestInterpreter
{
protected:
    CReqRespProtocolPacket* Decode(const CByteArray& bytes) const override;
    WORD RequestField() const override { return 23003; }
};

class CHLDCommClassInterpreter : public CHLDClassRequestInterpreter
{
protected:
    CReqRespProtocolPacket* Decode(const CByteArray& bytes) const override;
    WORD RequestField() const override { return 25003; }
};

// Notifications of a communication device on its interrupt IN endpoint:
// the data of a plain IN transaction captioned with its bNotification.
class CHLDCommNotificationInterpreter : public CHLDInterpreter
{
public:
    void Interpret(CTracePosition position) override;
    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;

private:
    // The data of the notification the transfer of the position carries;
    // FALSE when it carries none for this interpreter.
    BOOL notificationData(const CTracePosition& position, CByteArray& data) const;
};
