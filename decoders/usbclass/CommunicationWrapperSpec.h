// The communication-device wrapper decoder: the protocol wrapper of the
// class's data interface, a header naming the wrapper's size in bytes, a
// destination and a source protocol, then the payload.
//
//   CCommunicationWrapperSpec    the process-wide spec: field ids 24000 to
//                                24003, no named values
//   CCommunicationWrapperPacket  one decoded wrapper, all of its fields on
//                                the request side
//
// The size is read low byte first, as every multi-byte field of the class,
// and the payload is shown in the order captured. The payload takes the
// size less the four header bytes; a size below 4 leaves its length open,
// and it takes what remains, up to 65535 bits. Short input gives short or
// missing fields, never an error. A packet decoded again keeps the names
// its new wrapper does not write.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

enum CommunicationWrapperField : WORD
{
    WrapperSize = 24000,
    WrapperDestination = 24001,
    WrapperSource = 24002,
    WrapperData = 24003
};

class CCommunicationWrapperSpec : public CFieldBlockSpec<CCommunicationWrapperSpec>
{
public:
    ~CCommunicationWrapperSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the wrapper into the packet; the int is not used. Always 1.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

private:
    friend class CSingleProtocolSpec<CCommunicationWrapperSpec>;
    // Made by GetInstance only.
    CCommunicationWrapperSpec();

    // Reads the wrapper's fields into the (empty) packet and names it;
    // returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);
};

class CCommunicationWrapperPacket : public CReqRespProtocolPacket
{
public:
    CCommunicationWrapperPacket();
    explicit CCommunicationWrapperPacket(const CAdvAnlzData& data);
    explicit CCommunicationWrapperPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CCommunicationWrapperPacket(const CCommunicationWrapperPacket& other) = default;
    CCommunicationWrapperPacket& operator=(const CCommunicationWrapperPacket& other) = default;
    ~CCommunicationWrapperPacket() override;
};
