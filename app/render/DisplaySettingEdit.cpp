#include "app/render/DisplaySettingEdit.h"

#include "app/model/USBPacket.h"

#include <algorithm>
#include <cstdlib>
#include <initializer_list>

namespace {

constexpr int kDataFieldId = CUSBPacket::FieldData;
constexpr int kSpeedFieldId = CUSBPacket::FieldSpeed;
constexpr int kPortFieldId = CUSBPacket::FieldPort;

constexpr CDisplaySettingEdit::FormatChoice kBinary{"Binary", CDisplayCell::Binary};
constexpr CDisplaySettingEdit::FormatChoice kHex{"Hex", CDisplayCell::Hex};
constexpr CDisplaySettingEdit::FormatChoice kDecimal{"Decimal", CDisplayCell::Decimal};
constexpr CDisplaySettingEdit::FormatChoice kAscii{"ASCII", CDisplayCell::String};

// Fields listed per group are those a user can style; the others are
// drawn with a neighbour's cell.
bool isIn(int id, std::initializer_list<int> ids)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The radix a format is shown as in the combo box.
int baseFormat(int format)
{
    if (format == CDisplayCell::HexDontCare)
        return CDisplayCell::Hex;
    if (format == CDisplayCell::BinaryDontCare)
        return CDisplayCell::Binary;
    return format;
}

// Bits of a packet field whatever the speed: the sync fields at the
// speed that has them, the header fields at their fixed widths.
int packetFieldBits(int id)
{
    if (id == CUSBPacket::FieldHSynch)
        return 32;
    if (id == CUSBPacket::FieldSynch)
        return 8;
    CUSBPacket packet;
    return packet.GetFieldWidth(id);
}

} // namespace

CDisplaySettingEdit::CDisplaySettingEdit()
{
    SelectGroup(PacketFields);
}

void CDisplaySettingEdit::Load(const CDisplaySettings& source)
{
    m_settings.Copy(source);
    m_nDurationUnit = m_settings.m_nDurationUnit;
    m_nBytesPerRow = m_settings.m_nDataBytesPerRow;
    m_bBitOrderingAll = m_settings.m_bBitOrderingAll != 0;
    m_nBitOrdering = m_settings.m_nBitOrdering;
    SelectGroup(PacketFields);
}

CString CDisplaySettingEdit::ListText(const CDisplayCell& cell)
{
    if (cell.GetIdFlags() == CDisplayCell::PacketFieldFlag) {
        if (cell.GetId() == kSpeedFieldId)
            return "Speed";
        if (cell.GetId() == kPortFieldId)
            return "Port";
    }
    return cell.m_strHeader;
}

void CDisplaySettingEdit::SelectGroup(int group)
{
    if (group < 0 || group >= GroupCount)
        return;
    m_nGroup = group;
    m_items.clear();
    m_bBytesPerRowEnabled = false;

    auto addGroup = [this](int count, CDisplayCell* (CDisplaySettings::*cellAt)(int) const,
                           std::initializer_list<int> skipped) {
        for (int i = 0; i < count; ++i) {
            const CDisplayCell* cell = (m_settings.*cellAt)(i);
            if (cell && !isIn(cell->GetId(), skipped))
                m_items.push_back({ListText(*cell), i});
        }
    };

    switch (group) {
    case PacketFields: {
        const int count = m_settings.GetPacketFieldCellCount();
        addGroup(count, &CDisplaySettings::GetPacketFieldCell, {CUSBPacket::FieldName});
        if (const CDisplayCell* idle = m_settings.FindCell(CDisplaySettings::IdleTimeId))
            m_items.push_back({ListText(*idle), count});
        m_bFormatEnabled = true;
        break;
    }
    case PacketTypes:
        addGroup(m_settings.GetPacketTypeCellCount(), &CDisplaySettings::GetPacketTypeCell, {});
        m_bFormatEnabled = false;
        break;
    case EventTypes:
        addGroup(m_settings.GetEventTypeCellCount(), &CDisplaySettings::GetEventTypeCell, {13, 25});
        m_bFormatEnabled = false;
        break;
    case TransactionTypes:
        addGroup(m_settings.GetTransactionTypeCellCount(), &CDisplaySettings::GetTransactionTypeCell,
                 {16, 20, 29, 30, 31});
        m_bFormatEnabled = false;
        break;
    case SplitTypes:
        addGroup(m_settings.GetSplitTypeCellCount(), &CDisplaySettings::GetSplitTypeCell, {9});
        m_bFormatEnabled = false;
        break;
    case TransferFields:
        addGroup(m_settings.GetTransferFieldCellCount(), &CDisplaySettings::GetTransferFieldCell, {});
        if (const CDisplayCell* interpreted = m_settings.GetInterpretedDataCell())
            m_items.push_back({ListText(*interpreted), CDisplaySettings::InterpretedDataId});
        m_bFormatEnabled = false;
        break;
    case OtherFields:
        if (const CDisplayCell* handshake = m_settings.GetHandshakeCell())
            m_items.push_back({ListText(*handshake), handshake->GetId()});
        if (const CDisplayCell* frames = m_settings.FindOtherFieldCell(0))
            m_items.push_back({ListText(*frames), frames->GetId()});
        m_bFormatEnabled = false;
        break;
    }
    m_nSelected = -1;
    m_pCell = nullptr;
    SelectItem(0);
}

void CDisplaySettingEdit::SelectItem(int index)
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return;
    m_bBytesPerRowEnabled = false;
    const int data = m_items[static_cast<size_t>(index)].data;
    CDisplayCell* cell = nullptr;
    switch (m_nGroup) {
    case PacketFields:
        cell = data < m_settings.GetPacketFieldCellCount() ? m_settings.GetPacketFieldCell(data)
                                                           : m_settings.FindCell(CDisplaySettings::IdleTimeId);
        break;
    case PacketTypes:
        cell = m_settings.GetPacketTypeCell(data);
        break;
    case EventTypes:
        cell = m_settings.GetEventTypeCell(data);
        break;
    case TransactionTypes:
        cell = m_settings.GetTransactionTypeCell(data);
        break;
    case SplitTypes:
        cell = m_settings.GetSplitTypeCell(data);
        break;
    case TransferFields:
        cell = data == CDisplaySettings::InterpretedDataId && index == static_cast<int>(m_items.size()) - 1
                   ? m_settings.GetInterpretedDataCell()
                   : m_settings.GetTransferFieldCell(data);
        break;
    case OtherFields:
        if (data < 1) {
            cell = m_settings.FindOtherFieldCell(data);
        } else {
            cell = m_settings.GetHandshakeCell();
            if (cell)
                cell->m_nDataFormat = CDisplayCell::Name;
        }
        break;
    }
    if (!cell)
        return;
    m_nSelected = index;
    m_pCell = cell;
    buildFormats();
}

void CDisplaySettingEdit::buildFormats()
{
    const int id = m_pCell->GetId();
    switch (m_nGroup) {
    case PacketFields:
        if (m_pCell == m_settings.FindCell(CDisplaySettings::IdleTimeId) ||
            isIn(id, {kPortFieldId, kSpeedFieldId, 20, 21, 25, 27})) {
            m_bFormatEnabled = false;
        } else {
            m_formats = {kBinary, kHex, id == kDataFieldId ? kAscii : kDecimal};
            m_bBytesPerRowEnabled = id == kDataFieldId;
            m_bFormatEnabled = true;
        }
        break;
    case EventTypes:
        m_bFormatEnabled = id == 5;
        if (m_bFormatEnabled)
            m_formats = {kBinary, kHex, kDecimal};
        break;
    case TransferFields:
        m_bFormatEnabled = !isIn(id, {1, 2, 19, 23, 24, 25, 26, 27});
        if (m_bFormatEnabled)
            m_formats = {kBinary, kHex, kDecimal};
        break;
    case OtherFields:
        m_bFormatEnabled = m_pCell != m_settings.GetHandshakeCell() && id == 0;
        if (m_bFormatEnabled)
            m_formats = {kBinary, kHex, kDecimal};
        break;
    default:
        break;
    }
}

int CDisplaySettingEdit::GetFormatIndex() const
{
    if (!m_pCell)
        return -1;
    const int format = baseFormat(m_pCell->m_nDataFormat);
    for (size_t i = 0; i < m_formats.size(); ++i)
        if (m_formats[i].format == format)
            return static_cast<int>(i);
    return -1;
}

bool CDisplaySettingEdit::IsCellBitOrderingEnabled() const
{
    return m_pCell && !m_bBitOrderingAll && CDisplaySettings::HasBitOrdering(m_pCell->GetId(), m_pCell->GetIdFlags());
}

void CDisplaySettingEdit::SetFormat(int format)
{
    if (!m_pCell)
        return;
    m_pCell->m_nDataFormat = format;
    const int id = m_pCell->GetId();
    const int flags = m_pCell->GetIdFlags();
    if (isIn(id, {kDataFieldId, 20, 21}))
        return;
    // The high-speed end-of-packet cells keep the length they have.
    if (flags == CDisplayCell::EventTypeFlag && (id == 5 || id == 13))
        return;
    int bits = 0;
    if (flags == CDisplayCell::PacketFieldFlag && id < 19)
        bits = packetFieldBits(id);
    else if (flags == CDisplayCell::EventTypeFlag && (id == 1 || id == 9))
        bits = 8;
    int length = baseFormat(format) == CDisplayCell::Binary ? bits : (bits + 3) / 4;
    length = std::max(length, m_pCell->m_strHeader.GetLength() + 5);
    m_pCell->m_nLength = static_cast<BYTE>(std::min(length, 255));
}

void CDisplaySettingEdit::SetFieldLength(int length)
{
    if (m_pCell)
        m_pCell->m_nLength = static_cast<BYTE>(std::clamp(length, 0, 255));
}

void CDisplaySettingEdit::SetCellBitOrdering(int ordering)
{
    if (m_pCell && ordering >= 0)
        m_pCell->m_nBitOrdering = static_cast<BYTE>(ordering);
}

void CDisplaySettingEdit::SetForeground(COLORREF colour)
{
    if (!m_pCell)
        return;
    m_pCell->m_crText = colour;
    // The transaction types that show only one kind of packet or event
    // take its colour.
    if (CDisplayCell* linked = m_settings.FindLinkedTransactionTypeCell(*m_pCell))
        linked->m_crText = colour;
}

void CDisplaySettingEdit::SetBackground(COLORREF colour)
{
    if (m_pCell)
        m_pCell->m_crBackground = colour;
}

void CDisplaySettingEdit::SetFont(const LOGFONT& font)
{
    LOGFONT limited = font;
    const LONG height = std::labs(limited.lfHeight);
    if (height > 18)
        limited.lfHeight = -18;
    else if (height < 2)
        limited.lfHeight = -2;
    m_settings.SetLogFont(limited);
}

bool CDisplaySettingEdit::isDataBinary() const
{
    const CDisplayCell* data = m_settings.FindCell(kDataFieldId);
    return data && baseFormat(data->m_nDataFormat) == CDisplayCell::Binary;
}

int CDisplaySettingEdit::GetMaxBytesPerRow() const
{
    return isDataBinary() ? 20 : 100;
}

CString CDisplaySettingEdit::GetBytesPerRowLabel() const
{
    return isDataBinary() ? "Number of bytes in data field row (1 -  20) :"
                          : "Number of bytes in data field row (1 - 100) :";
}

CString CDisplaySettingEdit::Apply()
{
    m_settings.m_nDurationUnit = m_nDurationUnit;
    const int most = GetMaxBytesPerRow();
    if (m_nBytesPerRow < 1 || m_nBytesPerRow > most) {
        SelectGroup(PacketFields);
        SelectItem(7);
        return most == 20 ? "Number of bytes in data field row must be between 1 and 20."
                          : "Number of bytes in data field row must be between 1 and 100.";
    }
    m_settings.m_nDataBytesPerRow = m_nBytesPerRow;
    m_settings.m_bBitOrderingAll = m_bBitOrderingAll ? 1 : 0;
    if (m_nBitOrdering >= 0)
        m_settings.m_nBitOrdering = static_cast<BYTE>(m_nBitOrdering);
    if (m_bBitOrderingAll)
        m_settings.SetBitOrderingAll(m_settings.m_nBitOrdering);
    return CString();
}
