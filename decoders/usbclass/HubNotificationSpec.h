// The hub status-change notification decoder: the bitmap a hub sends on its
// status-change endpoint (bit 0: the hub has a change to report, bit n:
// port n has one) becomes a packet of one field per bit, all of them request
// fields.
//
//   CHubNotificationSpec    the process-wide spec: field ids 23500 and 23501,
//                           their texts and named values, and the decoding
//   CHubNotificationPacket  one decoded report; constructing it from bytes
//                           decodes them
//
// Bit 0 of the first byte is the "Hub Status" field; every further bit is a
// port field of id 23501 named after its port ("Status of port%d"), its
// attribute kept with its name, so that each port keeps a copy of its own.
// The decoder reads every bit it is given: it does not know how many ports
// the hub has. A report of more bits than a packet has fields for (a hub of
// 255 ports sends 32 bytes) ends with one "Port Status" field holding the
// ports left. The request name is "HUB_CHANGED_STATUS"; the decoder writes
// no response name and leaves the response flag as it is. No data gives no
// field and no name. Decoding is safe on several threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

#include <vector>

// The spec's field ids.
enum HubNotificationField : WORD
{
    HubNotifyHubStatus = 23500,
    HubNotifyPortStatus = 23501,
    HubNotifyFirstField = HubNotifyHubStatus,
    HubNotifyLastField = HubNotifyPortStatus
};

class CHubNotificationSpec : public CFieldBlockSpec<CHubNotificationSpec>
{
public:
    ~CHubNotificationSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the report into the packet (see the top of this file); the
    // int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

protected:
    // The ports a packet has no field for are one "Port Status" field.
    WORD GetRestFieldId() const override { return HubNotifyPortStatus; }

private:
    friend class CSingleProtocolSpec<CHubNotificationSpec>;
    // Made by GetInstance only.
    CHubNotificationSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the report into the (empty) packet, names it and counts its
    // fields. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

    // The default attribute of every port's field, named after the port
    // (index port - 1); made once, read by every decoding.
    std::vector<SSpecFieldAttr> m_PortAttrs;
};

class CHubNotificationPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CHubNotificationPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CHubNotificationPacket(const CAdvAnlzData& data);
    explicit CHubNotificationPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CHubNotificationPacket(const CHubNotificationPacket& other) = default;
    CHubNotificationPacket& operator=(const CHubNotificationPacket& other) = default;
    ~CHubNotificationPacket() override;
};
