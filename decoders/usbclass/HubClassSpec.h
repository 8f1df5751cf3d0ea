// The hub class request decoder: one class request as a control transfer to
// a hub carries it (the 8 SETUP bytes, then the bytes of the data stage)
// becomes a packet whose request side holds the SETUP fields and whose
// response side the fields of the data stage.
//
//   CHubClassSpec    the process-wide spec: field ids 23000 to 23056, their
//                    texts and named values, and the decoding
//   CHubClassPacket  one decoded request; constructing it from bytes decodes
//                    them
//
// Fields are read from the front of the data, low bits first, end to end:
// bmRequestType as Recipient, Type and Direction, then bRequest. The
// request code and the recipient choose the layout: wIndex as port and
// selector for a port's CLEAR_FEATURE, wValue as the transaction
// translator's buffer address for a port's CLEAR_TT_BUFFER; the hub or port
// status words of GET_STATUS, the hub descriptor of a hub's GET_DESCRIPTOR
// and SET_DESCRIPTOR, the translator state of GET_TT_STATE. Every code from
// 12 up is "UnKnown" with the plain SETUP fields. Decoding stops at the
// first field after which no data remains. Every port bit of the hub
// descriptor's two port bitmaps is a field named after its port; when one
// field per port would take the packet past the fields it holds, each
// bitmap keeps half of the room left and its remaining port bits, with the
// pad, are one further field. A packet decoded again keeps the names and
// the response flag its new request does not write. The decoder raises no
// protocol errors. Decoding is safe on several threads at once: the named
// port attributes the spec makes take its lock.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "decoders/DecoderTables.h"

#include <memory>
#include <mutex>
#include <vector>

// The spec's field ids.
enum HubClassField : WORD
{
    HubRecipient = 23000,
    HubType = 23001,
    HubDirection = 23002,
    HubRequest = 23003,
    HubValueWord = 23004,
    HubValue = 23005,
    HubTtEndpoint = 23006,
    HubTtDeviceAddress = 23007,
    HubTtEndpointType = 23008,
    HubTtReserved = 23009,
    HubTtDirection = 23010,
    HubIndex = 23011,
    HubPort = 23012,
    HubSelector = 23013,
    HubLength = 23014,
    HubData = 23015,
    HubLocalPower = 23016,
    HubOverCurrent = 23017,
    HubStatusReserved = 23018,
    HubLocalPowerChange = 23019,
    HubOverCurrentChange = 23020,
    HubChangeReserved = 23021,
    HubPortConnection = 23022,
    HubPortEnable = 23023,
    HubPortSuspend = 23024,
    HubPortOverCurrent = 23025,
    HubPortReset = 23026,
    HubPortStatusReserved = 23027,
    HubPortPower = 23028,
    HubPortLowSpeed = 23029,
    HubPortHighSpeed = 23030,
    HubPortTest = 23031,
    HubPortIndicator = 23032,
    HubPortStatusHighReserved = 23033,
    HubPortConnectionChange = 23034,
    HubPortEnableChange = 23035,
    HubPortSuspendChange = 23036,
    HubPortOverCurrentChange = 23037,
    HubPortResetChange = 23038,
    HubPortChangeReserved = 23039,
    HubDescLength = 23040,
    HubDescType = 23041,
    HubPortCount = 23042,
    HubPowerSwitching = 23043,
    HubCompound = 23044,
    HubOverCurrentMode = 23045,
    HubTtThinkTime = 23046,
    HubPortIndicators = 23047,
    HubCharacteristicsReserved = 23048,
    HubPowerOnToGood = 23049,
    HubControllerCurrent = 23050,
    HubRemovableReserved = 23051,
    HubRemovable = 23052,
    HubPowerMask = 23053,
    HubPowerMaskReserved = 23054,
    HubTtReturnFlag = 23055,
    HubTtState = 23056,
    HubFirstField = HubRecipient,
    HubLastField = HubTtState
};

class CHubClassSpec : public CFieldBlockSpec<CHubClassSpec>
{
public:
    ~CHubClassSpec() override;

    using CProtocolSpec::InterpretPacketData;
    // Decodes the request into the packet (see the top of this file); the
    // int is not used. Always 1: the decoder finds no protocol errors.
    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag) override;

private:
    friend class CSingleProtocolSpec<CHubClassSpec>;
    struct SDecoding;
    struct SPortBitmap;

    // Made by GetInstance only.
    CHubClassSpec();

    // Appends the option lists of the spec's fields.
    void InitOptions();
    // Reads the request into the (empty) packet and names it; sets the
    // counts. Returns the bits read.
    DWORD ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet);
    // The SETUP fields, then the data stage's; names the packet as it goes.
    void ReadRequest(SDecoding& decoding);
    // Reads one field with the attribute given, of its default length or
    // of length bits when length is not 0, and counts it on the side the
    // decoding is at; number, when given, receives its value. False when
    // the decoding ends with it: the data is used up, or the packet full.
    bool Read(SDecoding& decoding, const SSpecFieldAttr& attr, ULONGLONG* number = nullptr, DWORD length = 0);
    bool Read(SDecoding& decoding, WORD fieldId, ULONGLONG* number = nullptr, DWORD length = 0);
    // The hub descriptor, and one of its port bitmaps with at most
    // maxFields fields; false when the decoding ends in them.
    bool ReadHubDescriptor(SDecoding& decoding);
    bool ReadPortBitmap(SDecoding& decoding, const SPortBitmap& bitmap, int ports, int maxFields);
    // The default attribute of the bitmap's port field named after the
    // port, made on first use and kept.
    const SSpecFieldAttr& PortAttr(const SPortBitmap& bitmap, int port);

    // By bitmap, then port: the named attributes made so far. An attribute
    // once made stays where it is; the lists take the lock.
    std::vector<std::unique_ptr<SSpecFieldAttr>> m_PortAttrs[2];
    std::mutex m_PortAttrsLock;
};

class CHubClassPacket : public CReqRespProtocolPacket
{
public:
    // An empty packet of the spec.
    CHubClassPacket();
    // A packet decoded from the bits / from all bits of the bytes.
    explicit CHubClassPacket(const CAdvAnlzData& data);
    explicit CHubClassPacket(const CByteArray& bytes);
    // Copies the source whole, as assignment does.
    CHubClassPacket(const CHubClassPacket& other) = default;
    CHubClassPacket& operator=(const CHubClassPacket& other) = default;
    ~CHubClassPacket() override;
};
