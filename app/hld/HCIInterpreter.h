// The interpreter of a USB Bluetooth controller's HCI traffic: commands as
// class requests on the control endpoint, and events, ACL data and SCO
// data on the other endpoints, where one HCI packet may span several
// transfers. The assignment's protocol type (9 command, 10 event, 11 ACL,
// 12 SCO) tells which packet kind an endpoint other than 0 carries.
#pragma once

#include "app/model/HLDInterpreter.h"
#include "platform/CString.h"

class CHLDHCIInterpreter : public CHLDInterpreter
{
public:
    // The result of looking at a further fragment of a packet.
    enum FragmentCheck
    {
        FragmentMore = 0,  // a full fragment: the packet goes on
        FragmentLast = 1,  // the fragment ends the packet exactly
        FragmentBad = 2    // missing, empty, too long, or short before the end
    };

    void Interpret(CTracePosition position) override;
    // One HCI packet of the item, also when nothing could be gathered (then
    // of no bytes).
    void InterpretToPackets(CTracePosition position, CTracePosition* second, CObArray* packets) override;

    // The data stage of the class request the transfer of the position
    // holds; their count (0 for another transfer).
    int GetCommandData(const CTracePosition& position, CByteArray& bytes) const;
    // One packet reassembled from the transfer of the position and the
    // transfers that follow it on its endpoint: its length, or 0 with the
    // bytes emptied when the packet is malformed, cut short or overrun.
    int GatherEvent(const CTracePosition& position, CByteArray& bytes) const;
    int GatherACL(const CTracePosition& position, CByteArray& bytes) const;
    int GatherSCO(const CTracePosition& position, CByteArray& bytes) const;
    // The next transfer of the same device, endpoint and direction (NAKed
    // ones passed over); a null position (page -1) when there is none.
    CTracePosition NextFragment(const CTracePosition& position) const;
    // Judges a further fragment of a packet of total bytes when gathered
    // bytes are in and the first fragment had maximum bytes.
    int CheckFragment(const CTracePosition* fragment, int total, int gathered, int maximum) const;

    // The HCI packet kind of the assignment for a first split of the
    // direction (1 IN, 2 OUT).
    int PacketKind(int direction) const;

private:
    enum class Kind
    {
        Event,
        Acl,
        Sco
    };
    int gather(const CTracePosition& position, CByteArray& bytes, Kind kind) const;
    // The bytes of the item by the assignment's type (commands on endpoint
    // 0); FALSE when there is no transfer.
    BOOL itemBytes(const CTracePosition& position, CByteArray& bytes, int& direction, int& transferType) const;
};
