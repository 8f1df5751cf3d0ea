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

// Deletes the packets of the array and empties it.
void EmptyDecodedPackets(CObArray* packets);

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
    // The control transfer of the position when its setup stage holds a
    // class request of the device on an assigned endpoint, with those
    // setup bytes; nullptr otherwise.
    CUSBTransfer* ClassRequestOf(const CTracePosition& position, CByteArray& setup) const;
    // The caption of a decoded request: the text of its bRequest.
    virtual CString Caption(const CReqRespProtocolPacket& packet, const CUSBTransfer& transfer) const;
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

class CHLDPrinterInterpreter : public CHLDClassRequestInterpreter
{
protected:
    CReqRespProtocolPacket* Decode(const CByteArray& bytes) const override;
    WORD RequestField() const override { return 22503; }
};

// HID class requests; a class-specific descriptor that a standard
// GET_DESCRIPTOR or SET_DESCRIPTOR request carries is decoded as the HID,
// report or physical descriptor the request asked for.
class CHLDHIDInterpreter : public CHLDClassRequestInterpreter
{
public:
    // The kind of decoded packet is taken from the descriptor type the
    // request asked for: a report or physical descriptor has no type byte
    // of its own. A packet of a single field (nothing decoded) or of none
    // (a kind without a decoder) is dropped.
    void InterpretDescriptorObject(CTracePosition position, CObArray* packets,
                                   CUSBDesNonStandard* descriptor) override;
    // Only the HID descriptor (type 0x21) of an interface: a class
    // descriptor packet, kept whatever the decoder made of the bytes.
    void DecodeClassDescriptor(const CByteArray& bytes, BYTE type, BYTE interfaceClass, BYTE subClass,
                               BYTE protocol, CObArray& packets) const override;

protected:
    CReqRespProtocolPacket* Decode(const CByteArray& bytes) const override;
    WORD RequestField() const override { return 27703; }
};

class CHLDCommClassInterpreter : public CHLDClassRequestInterpreter
{
protected:
    CReqRespProtocolPacket* Decode(const CByteArray& bytes) const override;
    WORD RequestField() const override { return 25003; }
};

// A protocol carried in the encapsulated command and response requests of
// the communication class (AT commands, PPP frames): such a request is
// captioned with the carried message too, and its decoded packets are the
// class request's followed by the carried message's.
class CHLDEncapsulatedInterpreter : public CHLDCommClassInterpreter
{
public:
    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;

protected:
    CString Caption(const CReqRespProtocolPacket& packet, const CUSBTransfer& transfer) const override;
    // What follows "SEND_ENCAPSULATED_COMMAND" for the data stage.
    virtual CString CarriedCaption(const CByteArray& data) const = 0;
    // A new packet of the carried message decoded from the bytes.
    virtual CReqRespProtocolPacket* DecodeCarried(const CByteArray& bytes) const = 0;
};

class CHLDATCommandInterpreter : public CHLDEncapsulatedInterpreter
{
protected:
    CString CarriedCaption(const CByteArray& data) const override;
    CReqRespProtocolPacket* DecodeCarried(const CByteArray& bytes) const override;
};

class CHLDPPPInterpreter : public CHLDEncapsulatedInterpreter
{
protected:
    CString CarriedCaption(const CByteArray& data) const override;
    CReqRespProtocolPacket* DecodeCarried(const CByteArray& bytes) const override;
};

// Notifications of a communication device on its interrupt IN endpoint:
// the data of a plain IN transaction captioned with its bNotification.
class CHLDCommNotificationInterpreter : public CHLDInterpreter
{
public:
    void Interpret(CTracePosition position) override;
    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;

protected:
    // The data of the notification the transfer of the position carries;
    // FALSE when it carries none for this interpreter.
    BOOL notificationData(const CTracePosition& position, CByteArray& data) const;
};

// Status change notifications of a hub on its interrupt IN endpoint:
// "Is Changed" when any bit of the first three bytes is set, else
// "No Changes".
class CHLDHubNotificationInterpreter : public CHLDCommNotificationInterpreter
{
public:
    void Interpret(CTracePosition position) override;
    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;
};
