#include "decoders/usbclass/HubNotificationSpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/usbclass/HubNotificationTexts.h"

namespace {

const CFieldBlock kHubNotificationFieldBlock(HubNotificationFieldRows());

// The most port fields a packet holds: all its fields but the hub's.
constexpr int kMaxPortFields = CAdvAnlzPacket::MaxFields - 1;

} // namespace

// --- CHubNotificationSpec ---------------------------------------------------------------

CHubNotificationSpec::CHubNotificationSpec() : CFieldBlockSpec(kHubNotificationFieldBlock)
{
    InitOptions();
    m_PortAttrs.reserve(kMaxPortFields);
    for (int port = 1; port <= kMaxPortFields; ++port) {
        SSpecFieldAttr& attr = m_PortAttrs.emplace_back(*kHubNotificationFieldBlock.Find(HubNotifyPortStatus));
        attr.m_strName.Format(kHubNotifyPortName, port);
    }
}

CHubNotificationSpec::~CHubNotificationSpec() = default;

void CHubNotificationSpec::InitOptions()
{
    for (const SOptionListRows& list : HubNotificationOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

int CHubNotificationSpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/)
{
    CReqRespProtocolPacket* report = StartDecoding(packet);
    if (!report)
        return 0;
    ReadElements(data, *report);
    return CheckProtocol(*report) == 0 ? 1 : 0;
}

DWORD CHubNotificationSpec::ReadElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    SFieldCursor cursor(data, packet);
    const DWORD startBit = cursor.startBit;
    if (!cursor.DataRemains())
        return 0;
    packet.SetRequestName(kHubNotifyRequestName);
    int fields = 0;
    if (ReadNextField(cursor, HubNotifyHubStatus))
        ++fields;
    // One bit per port while bits remain; a packet's last field takes the
    // ports left.
    for (size_t port = 1; cursor.DataRemains() && port <= m_PortAttrs.size(); ++port) {
        if (!ReadNamedField(cursor, m_PortAttrs[port - 1], 1))
            break;
        ++fields;
    }
    packet.SetNumberOfRequestFields(static_cast<BYTE>(fields));
    return cursor.startBit - startBit;
}

// --- CHubNotificationPacket -------------------------------------------------------------

CHubNotificationPacket::CHubNotificationPacket() : CReqRespProtocolPacket(CHubNotificationSpec::GetInstance())
{
}

CHubNotificationPacket::CHubNotificationPacket(const CAdvAnlzData& data) : CHubNotificationPacket()
{
    RestructBy(data);
}

CHubNotificationPacket::CHubNotificationPacket(const CByteArray& bytes) : CHubNotificationPacket()
{
    RestructBy(CAdvAnlzData(bytes));
}

CHubNotificationPacket::~CHubNotificationPacket() = default;
