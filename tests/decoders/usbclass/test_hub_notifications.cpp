// The hub status-change notification decoder: one field per bit of the
// bitmap, each port's field named after the port, reports of any bit count,
// the attributes kept once, and a report of more ports than a packet has
// fields for.
#include "ClassTestSupport.h"

#include "decoders/usbclass/HubNotificationSpec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace kelvadectest;

CHubNotificationPacket DecodeReport(const CAdvAnlzData& bits)
{
    CHubNotificationPacket packet(bits);
    const std::string fault = PacketFault(packet, bits);
    EXPECT_TRUE(fault.empty()) << fault;
    return packet;
}

// The first bits of the bytes.
CAdvAnlzData FirstBits(const Bytes& bytes, DWORD bits)
{
    CByteArray array;
    ToByteArray(bytes, array);
    return CAdvAnlzData(array, bits);
}

std::string PortName(int port)
{
    return "Status of port" + std::to_string(port);
}

TEST(HubNotification, OneFieldPerBitHubFirst)
{
    struct Case
    {
        const char* what;
        CAdvAnlzData bits;
        // Bit n of the report: the hub for n = 0, port n after it.
        ULONGLONG value;
        int fields;
    };
    const Case cases[] = {
        {"0x05: the hub and port 2 changed", Bits({0x05}), 0x05, 8},
        {"0x00: nothing changed", Bits({0x00}), 0x00, 8},
        // The second byte's bit 0 is port 8.
        {"two bytes", Bits({0x80, 0x41}), 0x4180, 16},
        {"9 bits", FirstBits({0x02, 0x01}, 9), 0x102, 9},
        {"1 bit", FirstBits({0x01}, 1), 0x01, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CHubNotificationPacket packet = DecodeReport(c.bits);
        EXPECT_STREQ("HUB_CHANGED_STATUS", packet.GetRequestName());
        EXPECT_STREQ("", packet.GetResponseName());
        EXPECT_EQ(0, packet.GetHasResponse());
        ASSERT_EQ(c.fields, packet.GetNumberOfRequestFields());
        EXPECT_EQ(0, packet.GetNumberOfResponseFields());
        EXPECT_EQ(DWORD(c.fields), packet.GetPacketLength());
        const std::vector<Field> fields = Fields(packet, RequestSide);
        for (int n = 0; n < c.fields; ++n) {
            const ULONGLONG bit = (c.value >> n) & 1;
            EXPECT_EQ((Field{n == 0 ? HubNotifyHubStatus : HubNotifyPortStatus, DWORD(n), 1, bit}), fields[n]);
            EXPECT_EQ(n == 0 ? "Hub Status" : PortName(n),
                      std::string(packet.GetFieldName(static_cast<BYTE>(n + 1), RequestSide)));
            // Every port's value is named by the port list, whatever its
            // number.
            EXPECT_EQ(bit ? "Changed" : "NoChanged", Brief(packet, n + 1, RequestSide)) << n;
        }
    }
}

TEST(HubNotification, NoDataNoFieldNoName)
{
    const CHubNotificationPacket packet = DecodeReport(CAdvAnlzData());
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ(0, packet.GetNumberOfRequestFields());
    EXPECT_STREQ("", packet.GetRequestName());

    // Decoded again from nothing: no field, the name kept.
    CHubNotificationPacket again(Bits({0x02}));
    EXPECT_EQ(1, again.RestructBy(CAdvAnlzData()));
    EXPECT_EQ(0, again.GetNumberOfFields());
    EXPECT_STREQ("HUB_CHANGED_STATUS", again.GetRequestName());
}

TEST(HubNotification, ASecondDecodeKeepsNothingNew)
{
    const CAdvAnlzData report = Bits({0x12, 0x34, 0x56});
    const CHubNotificationPacket first = DecodeReport(report);
    const INT_PTR kept = CHubNotificationSpec::GetInstance()->GetNumberOfFieldReferences();
    const CHubNotificationPacket second = DecodeReport(report);
    EXPECT_EQ(kept, CHubNotificationSpec::GetInstance()->GetNumberOfFieldReferences());
    for (BYTE n = 1; n <= 24; ++n)
        EXPECT_EQ(first.GetFieldExtraAttr(n), second.GetFieldExtraAttr(n)) << int(n);
    // Each port has its own copy, apart from the plain port attribute.
    EXPECT_NE(first.GetFieldExtraAttr(2), first.GetFieldExtraAttr(3));
    EXPECT_STREQ("Status of port1", first.GetFieldExtraAttr(2)->m_strName);
    EXPECT_STREQ("Port Status", CHubNotificationSpec::GetInstance()->GetDefaultFieldAttr(HubNotifyPortStatus)->m_strName);
}

TEST(HubNotification, MorePortsThanAPacketHoldsEndInOneField)
{
    struct Case
    {
        size_t bits;
        // The ports with fields of their own; the last field holds the rest.
        int namedPorts;
        DWORD restBits;
    };
    const Case cases[] = {
        {31 * 8, 247, 0},  // 247 ports: every port its field
        {254, 253, 0},     // the last field is the last port's
        {255, 252, 2},
        {32 * 8, 252, 3},  // 255 ports: ports 253 to 255 in the last field
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        // Every third port changed.
        Bytes bytes((c.bits + 7) / 8, 0);
        for (size_t bit = 0; bit < c.bits; bit += 3)
            bytes[bit / 8] |= static_cast<BYTE>(1 << (bit % 8));
        const CAdvAnlzData report = FirstBits(bytes, static_cast<DWORD>(c.bits));
        const CHubNotificationPacket packet = DecodeReport(report);
        const int fields = 1 + c.namedPorts + (c.restBits ? 1 : 0);
        ASSERT_EQ(fields, packet.GetNumberOfRequestFields());
        EXPECT_LE(fields, CAdvAnlzPacket::MaxFields);
        EXPECT_EQ(DWORD(c.bits), packet.GetPacketLength());
        EXPECT_EQ(PortName(c.namedPorts), std::string(packet.GetFieldName(static_cast<BYTE>(1 + c.namedPorts))));
        if (c.restBits) {
            const Field rest = Fields(packet, RequestSide).back();
            EXPECT_EQ((Field{HubNotifyPortStatus, DWORD(c.bits) - c.restBits, c.restBits,
                             report.GetBits(DWORD(c.bits) - c.restBits, c.restBits).Cast64Bits()}),
                      rest);
            EXPECT_STREQ("Port Status", packet.GetFieldName(static_cast<BYTE>(fields)));
        }
    }
}

TEST(HubNotification, SpecTexts)
{
    const CHubNotificationSpec& spec = *CHubNotificationSpec::GetInstance();
    ASSERT_EQ(2, spec.GetNumberOfLayerFields());
    const SSpecFieldAttr* hub = spec.GetDefaultFieldAttr(HubNotifyHubStatus);
    const SSpecFieldAttr* port = spec.GetDefaultFieldAttr(HubNotifyPortStatus);
    ASSERT_TRUE(hub && port);
    EXPECT_STREQ("Hub Notification-HubStatus", hub->m_strAbbr);
    EXPECT_STREQ("The Hub Status Change Bitmap", hub->m_strDescription);
    EXPECT_STREQ("Hub Notification-PortStatus", port->m_strAbbr);
    EXPECT_STREQ("The Port Status Change Bitmap", port->m_strDescription);
    EXPECT_EQ(1u, port->m_dwStartBit);
    EXPECT_EQ(1u, port->m_dwLength);
    EXPECT_STREQ("Port Status", spec.GetLayerFieldName(spec.GetLayerFieldId(1)));
    EXPECT_EQ(nullptr, spec.GetDefaultFieldAttr(HubNotifyFirstField - 1));
    EXPECT_EQ(nullptr, spec.GetDefaultFieldAttr(HubNotifyLastField + 1));
    EXPECT_STREQ("Hub Notification-Hub-No Changed", spec.GetFieldOptionName(HubNotifyHubStatus, CAdvAnlzData(0, 1)));
    EXPECT_STREQ("Hub Notification-Hub-Changed", spec.GetFieldOptionName(HubNotifyHubStatus, CAdvAnlzData(1, 1)));
    EXPECT_STREQ("Hub Notification-Port-No Changed", spec.GetFieldOptionName(HubNotifyPortStatus, CAdvAnlzData(0, 1)));
    EXPECT_STREQ("Hub Notification-Port-Changed", spec.GetFieldOptionName(HubNotifyPortStatus, CAdvAnlzData(1, 1)));
}

} // namespace
