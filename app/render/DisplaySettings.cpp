#include "app/render/DisplaySettings.h"

namespace {

struct CellDefault
{
    int idWord;
    const char* header;
    const char* tip;
    int format;
    BYTE length;
    COLORREF text;
};

// The packet field cells, in the order of their group.
const CellDefault kPacketFields[] = {
    {0x0100, "HSync", "High Speed Synchronize: ", 3, 10, 0x400080},
    {0x0101, "Sync", "Synchronize: ", 5, 9, 0x008000},
    {0x0102, "PID", "Packet Identifier: ", 4, 6, 0x408000},
    {0x0103, "Check", "Check Packet Identifier: ", 4, 9, 0x8000FF},
    {0x0104, "Dev. Addr", "Device Address: ", 3, 12, 0x404080},
    {0x0105, "EndP", "Endpoint Number: ", 5, 8, 0xFF8080},
    {0x0106, "Frame No.", "Frame Number: ", 3, 12, 0xFF0000},
    {0x0107, "Data", "Data Payload: ", 2, 30, 0x400080},
    {0x010E, "CRC5", "Cyclic Redundancy Check(CRC5): ", 4, 8, 0x0000FF},
    {0x010F, "CRC16", "Cyclic Redundancy Check(CRC16): ", 2, 10, 0x808000},
    {0x0108, "Hub Addr", "Hub Address: ", 3, 11, 0x008000},
    {0x0109, "SC", "Start/Complete: ", 4, 6, 0x800080},
    {0x010A, "Hub Port", "Hub Port Number: ", 3, 11, 0x408080},
    {0x010B, "S", "Start: ", 5, 5, 0x400080},
    {0x010C, "E", "End: ", 5, 5, 0xFF0000},
    {0x010D, "ET", "Endpoint Type: ", 5, 6, 0xFF8080},
    {0x0110, "P", "Port Number: ", 6, 3, 0x408080},
    {0x0111, "Name", "Name: ", 6, 10, 0x000000},
    {0x0112, "S", "Speed Type: ", 6, 2, 0x000080},
    {0x0114, "Start Time", "Start Time: ", 1, 13, 0xA00000},
    {0x0115, "Duration Time", "Duration Time: ", 1, 14, 0x804000},
    {0x0119, "EOP Duration Time", "EOP Duration Time: ", 1, 17, 0x4080FF},
    {0x001F, "Data Length", "Data Length", 2, 12, 0x404080},
};

void Apply(CDisplayCell& cell, int idWord, const char* header, const char* tip, int format, BYTE length,
           COLORREF text, COLORREF background)
{
    cell.SetIdWord(idWord);
    cell.m_strHeader = header;
    cell.m_strTip = tip;
    cell.m_nDataFormat = format;
    cell.m_nLength = length;
    cell.m_crText = text;
    cell.m_crBackground = background;
}

} // namespace

CDisplaySettings::CDisplaySettings()
    : m_pHandshake(std::make_unique<CDisplayCell>()), m_pInterpretedData(std::make_unique<CDisplayCell>())
{
    BuildDefaultCells();
}

CDisplaySettings::~CDisplaySettings() = default;

void CDisplaySettings::BuildDefaultCells()
{
    RemoveAllPacketFieldCells();
    for (const CellDefault& d : kPacketFields)
        Apply(*AddPacketFieldCell(), d.idWord, d.header, d.tip, d.format, d.length, d.text, 0xC0C0C0);

    Apply(m_vbusValue, 0x011C, "VBus Value", "VBus Value: ", 6, 15, 0x00FFFF, 0x1841FF);
    Apply(m_operatingCurrent, 0x011D, "Operating Current Value", "Operating Current Value: ", 6, 25, 0x00FFFF,
          0x1841FF);
    Apply(m_dataPatternTriggered, 0x011E, "Data Pattern Triggered On", "Data Pattern Triggered On: ", 6, 25,
          0x000000, 0xFFB0B0);
    Apply(*m_pHandshake, 0x0118, "Handshake", "Handshake Type: ", 7, 14, 0x8000FF, 0xC0C0C0);
    Apply(*m_pInterpretedData, 0x011A, "Interpreted Data", "Interpreted Data: ", 7, 22, 0x8000FF, 0xC0C0C0);
    Apply(m_protocolError, 0x0116, "Protocol Error", "Protocol Error(s) Type: ", 6, 17, 0x0000FF, 0xC0C0C0);
    Apply(m_mnemonics, 0x0117, "Mnemonics", "Matched Mnemonic(s): ", 6, 17, 0x000000, 0xC0C0C0);
    Apply(m_compactMode, 0x0128, "Compact Mode Type", "Type", 6, 0, 0x000000, 0xC0C0C0);
    m_compactMode.m_nDrawKind = 5;
    Apply(m_idleTime, 0x001B, "Idle Time", "", 6, 0, 0xFF0000, 0xC0C0C0);
}

const CDisplayCell* CDisplaySettings::FindCell(int id) const
{
    switch (id)
    {
    case HandshakeId:
        return m_pHandshake.get();
    case InterpretedDataId:
        return m_pInterpretedData.get();
    case ProtocolErrorId:
        return &m_protocolError;
    case MnemonicsId:
        return &m_mnemonics;
    case CompactModeId:
        return &m_compactMode;
    case IdleTimeId:
        return &m_idleTime;
    case VBusValueId:
        return &m_vbusValue;
    case OperatingCurrentId:
        return &m_operatingCurrent;
    case DataPatternTriggeredId:
        return &m_dataPatternTriggered;
    default:
        break;
    }
    for (const auto& cell : m_packetFields)
        if (cell->GetId() == id)
            return cell.get();
    return nullptr;
}

CDisplayCell* CDisplaySettings::GetPacketFieldCell(int i) const
{
    if (i < 0 || i >= GetPacketFieldCellCount())
        return nullptr;
    return m_packetFields[static_cast<size_t>(i)].get();
}

CDisplayCell* CDisplaySettings::AddPacketFieldCell()
{
    m_packetFields.push_back(std::make_unique<CDisplayCell>());
    return m_packetFields.back().get();
}

void CDisplaySettings::SetCharSize(int cx, int cy)
{
    m_nCharWidth = cx;
    m_nCharHeight = cy;
    if (m_nRowHeight < 35)
        m_nRowHeight = 35;
    if (cy / 2 > m_nCharWidth)
        m_nCharWidth = cy / 2;
}
