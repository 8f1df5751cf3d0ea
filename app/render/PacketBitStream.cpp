#include "app/render/PacketBitStream.h"

#include "app/model/ColourRef.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"

#include <algorithm>
#include <cstdio>
#include <wx/dc.h>

namespace {

// The fields in the order they go on the bus, with their widths in bits.
struct BitField
{
    int id;
    int bits;
};
constexpr BitField kBitFields[] = {
    {CUSBPacket::FieldPid, 4},     {CUSBPacket::FieldCheck, 4}, {CUSBPacket::FieldAddress, 7},
    {CUSBPacket::FieldEndpoint, 4}, {CUSBPacket::FieldFrame, 11}, {CUSBPacket::FieldData, 8},
    {CUSBPacket::FieldHubAddress, 7}, {CUSBPacket::FieldSC, 1},  {CUSBPacket::FieldHubPort, 7},
    {CUSBPacket::FieldS, 1},       {CUSBPacket::FieldE, 1},     {CUSBPacket::FieldET, 2},
    {CUSBPacket::FieldCRC5, 5},    {CUSBPacket::FieldCRC16, 16},
};

// Hex digits as binary digits, four a digit, most significant first.
CString hexToBits(const CString& hex)
{
    CString bits;
    for (char c : hex.str()) {
        const int v = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::toupper(c) - 'A' + 10);
        for (int k = 3; k >= 0; --k)
            bits += ((v >> k) & 1) ? '1' : '0';
    }
    return bits;
}

CString reversed(CString s)
{
    s.MakeReverse();
    return s;
}

CString byteName(const char* prefix, int digits, int i)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%s%0*X", prefix, digits, i);
    return CString(buffer);
}

} // namespace

void CPacketBitStream::Clear()
{
    m_segments.clear();
    m_firstLine.RemoveAll();
    m_secondLine.RemoveAll();
    m_pPacket = nullptr;
    m_nValid = 0;
}

int CPacketBitStream::GetBitCount() const
{
    return m_segments.empty() ? 0 : m_segments.back()->m_nEnd;
}

void CPacketBitStream::addSegment(const CString& name, COLORREF colour, const CString& bits)
{
    auto segment = std::make_unique<CBitSegment>();
    segment->m_strName = name;
    segment->m_crColour = colour;
    segment->m_strBits = bits;
    segment->m_nStart = GetBitCount();
    segment->m_nEnd = segment->m_nStart + bits.GetLength();
    m_segments.push_back(std::move(segment));
}

void CPacketBitStream::SetPacket(const CUSBPacket* packet)
{
    m_pPacket = packet;
    m_segments.clear();
    m_firstLine.RemoveAll();
    m_secondLine.RemoveAll();
    m_nValid = 0;
    if (!packet || !m_pSettings || !packet->IsPacket())
        return;
    m_nValid = 1;

    auto colourOfCell = [&](int id) {
        const CDisplayCell* cell = m_pSettings->FindCell(id);
        return cell ? cell->m_crText : COLORREF(0);
    };
    // Eight bits of each byte of a hex text, least significant first.
    auto addBytes = [&](const CString& hex, const char* prefix, int digits, COLORREF colour) {
        const CString bits = hexToBits(hex);
        for (int i = 0; i + 8 <= bits.GetLength(); i += 8)
            addSegment(byteName(prefix, digits, i / 8), colour, reversed(bits.Mid(i, 8)));
    };

    for (const BitField& field : kBitFields) {
        if (!packet->HasField(field.id))
            continue;
        if (field.id == CUSBPacket::FieldData) {
            addBytes(packet->GetDataText(3), "D_", 3, colourOfCell(CUSBPacket::FieldData));
            continue;
        }
        // The field's binary text at exactly its width, most significant
        // first; the CRCs go most significant first, the others least.
        CString bits = packet->GetFieldText(field.id, 4);
        bits.Replace("X", "0");
        if (bits.GetLength() < field.bits)
            bits = CString(std::string(static_cast<size_t>(field.bits - bits.GetLength()), '0').c_str()) + bits;
        else if (bits.GetLength() > field.bits)
            bits = bits.Right(field.bits);
        const bool crc = field.id == CUSBPacket::FieldCRC5 || field.id == CUSBPacket::FieldCRC16;
        addSegment(CUSBPacket::GetFieldName(field.id), colourOfCell(field.id), crc ? bits : reversed(bits));
    }
    if (packet->GetSpeed() == CUSBPacket::SpeedHigh) {
        const CDisplayCell* eop = m_pSettings->FindEventTypeCell(5);
        addBytes(packet->GetRawBytesText(2, FALSE), "HEOP-", 2, eop ? eop->m_crText : 0);
    }

    // NRZI: a 0 bit changes the line state, a 1 keeps it. Full and high
    // speed idle with D+ high (J), low speed with D- high.
    int e = 0;
    const bool low = packet->GetSpeed() == CUSBPacket::SpeedLow;
    for (const auto& segment : m_segments)
        for (char c : segment->m_strBits.str()) {
            if (c == '0')
                e = 1 - e;
            m_firstLine.Add(low ? 1 - e : e);
            m_secondLine.Add(low ? e : 1 - e);
        }
}

CString CBitFieldRuler::GetFieldNameAt(int bit) const
{
    for (const auto& segment : m_stream.GetSegments())
        if (segment->Holds(bit))
            return segment->m_strName;
    return CString();
}

int CBitFieldRuler::GetBitAt(int bit) const
{
    for (const auto& segment : m_stream.GetSegments())
        if (segment->Holds(bit))
            return segment->GetBit(bit);
    return 0;
}

void CBitFieldRuler::Draw(wxDC& dc) const
{
    const int w = m_stream.m_nBitWidth;
    const int h = m_stream.m_nCharHeight;
    const int f = m_nFirst;
    const int l = m_nLast;
    const wxSize zero = dc.GetTextExtent("0");
    for (const auto& segment : m_stream.GetSegments()) {
        const int start = segment->m_nStart;
        const int end = segment->m_nEnd;
        const bool overlaps = (start >= f && start <= l) || (end >= f && end <= l) || (start < f && end > l);
        if (!overlaps)
            continue;
        const int xs = m_nX + (start - f) * w;
        const int xe = xs + (end - start) * w;
        const wxString name(segment->m_strName.c_str());
        if (dc.GetTextExtent(name).GetWidth() < (xe - 1) - (xs + 1)) {
            dc.SetTextForeground(ToWxColour(segment->m_crColour));
            dc.DrawLabel(name, wxRect(xs + 1, m_nY, xe - xs - 2, h), wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
        }
        dc.SetPen(*wxBLACK_PEN);
        dc.DrawLine(xs, m_nY, xs, m_nY + 15);
        dc.DrawLine(xe, m_nY, xe, m_nY + 15);
        int x = xs;
        for (int bit = start; bit < end; ++bit, x += w) {
            if (w - 2 >= zero.GetWidth()) {
                dc.SetTextForeground(*wxBLACK);
                dc.DrawLabel(segment->GetBit(bit) ? "1" : "0",
                             wxRect(x + 1, m_nY + 26 - zero.GetHeight(), w - 2, zero.GetHeight()),
                             wxALIGN_CENTRE_HORIZONTAL | wxALIGN_TOP);
            }
            dc.DrawLine(x, bit == start ? m_nY + 20 : m_nY + 23, x, m_nY + 25);
            dc.DrawLine(x, m_nY + 25, x + w, m_nY + 25);
        }
        if (end - start > 1)
            dc.DrawLine(x, m_nY + 25, x, m_nY + 20);
    }
}

void CSignalTrace::Draw(wxDC& dc) const
{
    const int w = m_stream.m_nBitWidth;
    auto yOf = [&](int level) { return level ? m_nY : m_nY + 35; };
    int previous = m_nFirst == 0 ? m_line.GetInvertedLevel(0) : m_line.GetLevel(m_nFirst - 1);
    int x = m_nX;
    dc.SetPen(wxPen(ToWxColour(m_line.m_crColour)));
    const int last = std::min(m_nLast, m_line.GetCount());
    for (int i = m_nFirst; i < last; ++i, x += w) {
        const int level = m_line.GetLevel(i);
        if (level != previous)
            dc.DrawLine(x, m_nY, x, m_nY + 35);
        dc.DrawLine(x, yOf(level), x + w, yOf(level));
        previous = level;
    }
}
