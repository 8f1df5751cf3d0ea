// The HID class descriptor decoder (descriptor type 0x21): its fixed part,
// a type and length pair per class descriptor it announces, then what is
// left. Packets are CUSBHIDPacket of kind 1 (HIDReportSpec.h).
//
//   CUSBHIDSpec  the process-wide spec: field ids 27700 to 27706, their
//                texts and named values (descriptor types, the countries),
//                and the reader
//
// Fields are read from the front of the data, end to end: bLength,
// bDescriptorType, bcdHID, bCountryCode, bNumDescriptors, then
// bNumDescriptors pairs of bDescriptorType and wDescriptorLength, then one
// "Unexpected" field with whatever is left. No value is tested: the pairs
// are read as announced, also past the end of the data (fields of no bits),
// until the packet's field limit (its last field then holds what is left).
// Request name "HID Descriptor"; empty data gives no field and leaves the
// names as they were. No protocol errors; decoding is safe on several
// threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids; bDescriptorType serves the descriptor's own type
// and the type of each class descriptor it announces.
enum HIDDescriptorField : WORD
{
    HidDescLength = 27700,
    HidDescType = 27701,
    HidDescVersion = 27702,
    HidDescCountry = 27703,
    HidDescNumDescriptors = 27704,
    HidDescClassLength = 27705,
    HidDescUnexpected = 27706,
    HidDescFirstField = HidDescLength,
    HidDescLastField = HidDescUnexpected
};

class CUSBHIDSpec : public CFieldBlockSpec<CUSBHIDSpec>
{
public:
    ~CUSBHIDSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the descriptor into the packet (see the top of this file);
    // the int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

private:
    friend class CSingleProtocolSpec<CUSBHIDSpec>;

    // Made by GetInstance only.
    CUSBHIDSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the descriptor into the (empty) packet, names it and counts its
    // fields. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);
};
