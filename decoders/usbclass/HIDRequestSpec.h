// The HID class request decoder: one control transfer to a HID interface
// (the 8 SETUP bytes, then the bytes of the data stage) becomes a packet of
// request fields. Packets are CUSBHIDPacket of kind 0 (HIDReportSpec.h).
//
//   CUSBHIDRequestSpec  the process-wide spec: field ids 27700 to 27715,
//                       their texts and named values, and the reader
//
// Fields are read from the front of the data, low bits first, end to end:
// bmRequestType as Recipient, Type and Direction, then bRequest; bRequest
// chooses how wValue divides:
//   1 Get Report, 9 Set Report  ReportID, ReportType (a byte each)
//   2 Get Idle                  ReportID, Zero
//   10 Set Idle                 ReportID, Duration
//   11 Set Protocol             one 16-bit "PotocolWvalue"
//   any other                   one 16-bit "wValue"
// then wIndex and wLength, and the data stage:
//   1, 9   "Data(Report)" of wLength bytes (one byte for a wLength of 0),
//          what is there when less came
//   2      "Data(Idle rate)", one byte whatever wLength says
//   3      "Data(Protocol Type)", one byte
// Whatever is left goes into one "Unexpected" field. A field the data no
// longer reaches is added with the bits left (none at the end). The type,
// recipient and direction bits are not consulted: the caller chooses which
// transfers are HID class requests, so a vendor request of code 1 decodes
// as Get Report. The request name is bRequest's short name. Empty data
// gives no field and leaves the names as they were. The decoder raises no
// protocol errors; decoding is safe on several threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids.
enum HIDRequestField : WORD
{
    HidRequestRecipient = 27700,
    HidRequestType = 27701,
    HidRequestDirection = 27702,
    HidRequestCode = 27703,
    HidRequestValue = 27704,
    HidRequestIndex = 27705,
    HidRequestLength = 27706,
    HidRequestReportData = 27707,
    HidRequestIdleRate = 27708,
    HidRequestReportType = 27709,
    HidRequestReportId = 27710,
    HidRequestZero = 27711,
    HidRequestDuration = 27712,
    HidRequestProtocolData = 27713,
    HidRequestProtocolValue = 27714,
    HidRequestUnexpected = 27715,
    HidRequestFirstField = HidRequestRecipient,
    HidRequestLastField = HidRequestUnexpected
};

// The HID class request codes.
enum HIDRequestCode : BYTE
{
    HidGetReport = 1,
    HidGetIdle = 2,
    HidGetProtocol = 3,
    HidSetReport = 9,
    HidSetIdle = 10,
    HidSetProtocol = 11
};

class CUSBHIDRequestSpec : public CFieldBlockSpec<CUSBHIDRequestSpec>
{
public:
    ~CUSBHIDRequestSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the request into the packet (see the top of this file); the
    // int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

    // The layer's name of an id: the field's name, none for "Unexpected".
    CString GetLayerFieldName(WORD fieldId) const override;

private:
    friend class CSingleProtocolSpec<CUSBHIDRequestSpec>;

    // Made by GetInstance only.
    CUSBHIDRequestSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the request into the (empty) packet, names it and counts its
    // fields. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);
};
