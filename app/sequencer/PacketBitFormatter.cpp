#include "app/sequencer/PacketBitFormatter.h"

#include "app/model/DataPattern.h"
#include "app/model/USBPacket.h"

#include <algorithm>

CString CPacketBitFormatter::GetPacketBits(const CUSBPacket& packet, const CString& payloadOverride)
{
    m_pPacket = &packet;
    m_override = payloadOverride;
    switch (packet.GetFieldValue(CUSBPacket::FieldPid)) {
    case CUSBPacket::PidOut:
    case CUSBPacket::PidPing:
    case CUSBPacket::PidIn:
    case CUSBPacket::PidSetup:
        return GetTokenBits();
    case CUSBPacket::PidSof:
        return GetSofBits();
    case CUSBPacket::PidAck:
    case CUSBPacket::PidNyet:
    case CUSBPacket::PidNak:
    case CUSBPacket::PidPre:
    case CUSBPacket::PidStall:
        return GetHandshakeBits();
    case CUSBPacket::PidData0:
    case CUSBPacket::PidData2:
    case CUSBPacket::PidData1:
    case CUSBPacket::PidMData:
        return GetDataPacketBits();
    case CUSBPacket::PidSplit:
        return GetSplitBits();
    case CUSBPacket::PidUserDefined:
        return GetRawDataBits();
    default:
        return CString();
    }
}

CString CPacketBitFormatter::AppendField(const CString& bits)
{
    CString out;
    int left = bits.GetLength();
    // The field's least significant bits are sent first: they complete the
    // pending byte, the more significant ones start the next.
    while (left > 0) {
        const int take = std::min(8 - m_pending.GetLength(), left);
        m_pending = bits.Mid(left - take, take) + m_pending;
        left -= take;
        if (m_pending.GetLength() == 8) {
            out += m_pending;
            m_pending.Empty();
        }
    }
    return out;
}

CString CPacketBitFormatter::field(int id) const
{
    return m_pPacket->GetFieldText(id, CDataPattern::FormatBinaryDontCare);
}

CString CPacketBitFormatter::crc5() const
{
    // The field's text is the CRC's value; its first bit on the bus, the
    // value's most significant, goes lowest in the byte.
    CString bits = field(CUSBPacket::FieldCRC5);
    bits.MakeReverse();
    return bits;
}

CString CPacketBitFormatter::payload() const
{
    if (m_pPacket->GetPayload().UsesDataBlock())
        return m_override;
    return m_pPacket->GetPayload().GetBinText(FALSE);
}

CString CPacketBitFormatter::pidByte()
{
    Reset();
    CString bits = AppendField(field(CUSBPacket::FieldPid));
    bits += AppendField(field(CUSBPacket::FieldCheck));
    return bits;
}

CString CPacketBitFormatter::GetTokenBits()
{
    CString bits = pidByte();
    bits += AppendField(field(CUSBPacket::FieldAddress));
    bits += AppendField(field(CUSBPacket::FieldEndpoint));
    bits += AppendField(crc5());
    return bits;
}

CString CPacketBitFormatter::GetSofBits()
{
    CString bits = pidByte();
    bits += AppendField(field(CUSBPacket::FieldFrame));
    bits += AppendField(crc5());
    return bits;
}

CString CPacketBitFormatter::GetHandshakeBits()
{
    return pidByte();
}

CString CPacketBitFormatter::GetDataPacketBits()
{
    CString bits = pidByte();
    bits += payload();
    // The CRC16's text is its value, most significant bit first, which is
    // the order its bits are sent: the first 8 make the first byte, and each
    // byte is written as every group is, its first bit on the bus lowest.
    const CString crc = field(CUSBPacket::FieldCRC16);
    CString first = crc.Left(8);
    CString second = crc.Mid(8);
    bits += first.MakeReverse();
    bits += second.MakeReverse();
    return bits;
}

CString CPacketBitFormatter::GetSplitBits()
{
    CString bits = pidByte();
    for (int id : {CUSBPacket::FieldHubAddress, CUSBPacket::FieldSC, CUSBPacket::FieldHubPort, CUSBPacket::FieldS,
                   CUSBPacket::FieldE, CUSBPacket::FieldET})
        bits += AppendField(field(id));
    bits += AppendField(crc5());
    return bits;
}

CString CPacketBitFormatter::GetRawDataBits()
{
    return payload();
}
