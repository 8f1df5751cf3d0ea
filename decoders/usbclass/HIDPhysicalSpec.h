// The HID physical descriptor decoder (descriptor type 0x23): which part of
// the user's body works each control. Packets are CUSBHIDPacket of kind 3
// (HIDReportSpec.h).
//
//   CUSBHIDPhysicalSpec  the process-wide spec: field ids 27700 to 27707,
//                        their texts and named values (bias, designator,
//                        qualifier), and the reader
//
// Fields are read from the front of the data, end to end: bNumber, bLength
// (16 bits), bPhysicalInfo as Preference (5 bits) and Bias (3 bits), then,
// while data is left, up to bNumber designator entries of bDesignator and
// bFlags as Effort (5 bits) and Qualifier (3 bits), then one "Unexpected"
// field with whatever is left. bNumber is read as the number of entries
// that follow (the decoder is not told which descriptor set it reads, so
// any set reads as if it were set 0). The fields of entry k take the names
// "dPhysical<k>-bDesignator", "dPhysical<k>-bFlag-Effort" and
// "dPhysical<k>-bFlag-Qualifier", each name with kept copies of its own; they
// keep their ids, so their named values are the designator's and the
// qualifier's. A packet holds at most 254 fields: the 84th entry reaches
// that limit, and the last field then holds all that is left. Request name
// "Physical Descriptor"; empty data gives no field and leaves the names as
// they were. No protocol errors; decoding is safe on several threads.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

#include <vector>

// The spec's field ids.
enum HIDPhysicalField : WORD
{
    HidPhysNumber = 27700,
    HidPhysLength = 27701,
    HidPhysBias = 27702,
    HidPhysPreference = 27703,
    HidPhysDesignator = 27704,
    HidPhysQualifier = 27705,
    HidPhysEffort = 27706,
    HidPhysUnexpected = 27707,
    HidPhysFirstField = HidPhysNumber,
    HidPhysLastField = HidPhysUnexpected
};

class CUSBHIDPhysicalSpec : public CFieldBlockSpec<CUSBHIDPhysicalSpec>
{
public:
    ~CUSBHIDPhysicalSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the descriptor into the packet (see the top of this file);
    // the int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

private:
    friend class CSingleProtocolSpec<CUSBHIDPhysicalSpec>;

    // Made by GetInstance only.
    CUSBHIDPhysicalSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the descriptor into the (empty) packet, names it and counts its
    // fields. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);

    // The attributes of each designator entry's three fields, named after
    // the entry: built in the constructor for every entry a packet can
    // hold, so that decoding only reads them.
    struct SEntryAttrs
    {
        SSpecFieldAttr designator;
        SSpecFieldAttr effort;
        SSpecFieldAttr qualifier;
    };
    std::vector<SEntryAttrs> m_EntryAttrs;
};
