// The printer class request decoder: one control transfer of the USB
// printer class (the 8 SETUP bytes, then the bytes of the data stage)
// becomes a packet whose request side holds the SETUP fields and whose
// response side the fields of the data stage.
//
//   CPrinterClassSpec    the process-wide spec: field ids 22500 to 22512,
//                        their texts and named values, and the decoding
//   CPrinterClassPacket  one decoded request; constructing it from bytes
//                        decodes them
//
// Fields are read from the front of the data, low bits first, end to end:
// bmRequestType as Recipient, Type and Direction, then bRequest, wValue,
// wIndex and wLength in the USB byte order. Decoding stops after any of the
// first six SETUP fields that uses the data up; once wLength is read,
// bRequest names the request and chooses the data stage:
//   0 GET_DEVICE_ID    one "Data" field of wLength bytes (what is there),
//                      the IEEE 1284 device ID with its two-byte length
//                      prefix; a wLength of 0 reads whole bytes, 32 at most
//   1 GET_PORT_STATUS  the status byte's bits, low bit first: Reserved (3),
//                      Error, Select, Paper, Reserved (2)
//   2 SOFT_RESET       nothing
// Any other code gives no name and no data stage. Type, recipient and
// direction are not consulted: the caller chooses which transfers are
// printer requests. Data beyond the stage is not decoded. A packet decoded
// again keeps the names and the response flag its new request does not
// write. The decoder raises no protocol errors. Decoding is safe on several
// threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

// The spec's field ids.
enum PrinterClassField : WORD
{
    PrinterRecipient = 22500,
    PrinterType = 22501,
    PrinterDirection = 22502,
    PrinterRequest = 22503,
    PrinterValue = 22504,
    PrinterIndex = 22505,
    PrinterLength = 22506,
    PrinterDeviceId = 22507,
    PrinterStatusHighReserved = 22508,
    PrinterPaper = 22509,
    PrinterSelect = 22510,
    PrinterError = 22511,
    PrinterStatusLowReserved = 22512,
    PrinterFirstField = PrinterRecipient,
    PrinterLastField = PrinterStatusLowReserved
};

// The printer class's request codes.
enum PrinterRequestCode : BYTE
{
    PrinterGetDeviceId = 0,
    PrinterGetPortStatus = 1,
    PrinterSoftReset = 2
};

class CPrinterClassSpec : public CFieldBlockSpec<CPrinterClassSpec>
{
public:
    ~CPrinterClassSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the request into the packet (see the top of this file); the
    // int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

private:
    friend class CSingleProtocolSpec<CPrinterClassSpec>;
    struct SDecoding;

    // Made by GetInstance only.
    CPrinterClassSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the request into the (empty) packet, names it and counts its
    // fields. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);
    // Reads one field of its default length, or of length bits when length
    // is not 0, counted on the side the decoding is at; number, when given,
    // receives its value. False when the packet took no field.
    bool Read(SDecoding& decoding, WORD fieldId, ULONGLONG* number = nullptr, DWORD length = 0);
};

class CPrinterClassPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CPrinterClassPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CPrinterClassPacket(const CAdvAnlzData& data);
    explicit CPrinterClassPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CPrinterClassPacket(const CPrinterClassPacket& other) = default;
    CPrinterClassPacket& operator=(const CPrinterClassPacket& other) = default;
    ~CPrinterClassPacket() override;
};
